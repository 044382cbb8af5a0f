#include "InGameSetting.h"

using namespace exposure;

EXPOSURE_REGISTER(InGameSetting)

void InGameSetting::Reflect(TypeBuilder<InGameSetting>& t) {
    t.Field("go_Setting", &InGameSetting::go_Setting).Field("go_Exit", &InGameSetting::go_Exit);
    t.Method("Init", &InGameSetting::Init);
}

void InGameSetting::Init() {
    if (go_Setting) go_Setting->SetActive(false);
    if (go_Exit) go_Exit->SetActive(false);
}
