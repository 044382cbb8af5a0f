#include "CameraBattery.h"

#include "core/RequiredReferences.h"

#include "flow/GameManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace exposure;

EXPOSURE_REGISTER(CameraBattery)

void CameraBattery::Reflect(TypeBuilder<CameraBattery>& t) {
    t.Field("img_BatteryCharge", &CameraBattery::img_BatteryCharge)
        .Field("img_BatteryPermanentDamage", &CameraBattery::img_BatteryPermanentDamage)
        .Field("canvas", &CameraBattery::canvas)
        .Field("text", &CameraBattery::text);
}

void CameraBattery::Start() {
    RequireReferences(this, {{"img_BatteryCharge", img_BatteryCharge},
                             {"img_BatteryPermanentDamage", img_BatteryPermanentDamage},
                             {"canvas", canvas}});
}

void CameraBattery::SetBattery(float charge, float damged) {
    if (GameManager::Instance && GameManager::Instance->DontUseCamera) {
        if (canvas) canvas->SetEnabled(false);
        return;
    }
    if (canvas) canvas->SetEnabled(true);
    if (img_BatteryCharge) img_BatteryCharge->fillAmount = charge * 0.01f;
    if (img_BatteryPermanentDamage) img_BatteryPermanentDamage->fillAmount = damged * 0.01f;
}
