#include "ui/Semi_StaticUI.h"

#include "core/RequiredReferences.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace exposure;

namespace CustomUI {

EXPOSURE_REGISTER(PaperUI)
EXPOSURE_REGISTER(Semi_StaticUI)

void PaperUI::Reflect(TypeBuilder<PaperUI>& t) {
    t.Field("txt_content", &PaperUI::txt_content).Field("image_backs", &PaperUI::image_backs);
}

void Semi_StaticUI::Reflect(TypeBuilder<Semi_StaticUI>& t) { t.Field("go_paper", &Semi_StaticUI::go_paper); }

void Semi_StaticUI::Start() {
    if (!RequireReferences(this, {{"go_paper", go_paper}})) return;
    paperUI = go_paper->GetComponentInChildren<PaperUI>(true);
    if (!paperUI || !paperUI->txt_content)
        Log::Error("{}: Semi_StaticUI.go_paper holds no PaperUI with a txt_content", gameObject()->name());
    go_paper->SetActive(false);
}

void Semi_StaticUI::ShowPaper(const std::optional<std::string>& _content) {
    if (!go_paper) return;
    if (!_content) {
        go_paper->SetActive(false);
        return;
    }
    go_paper->SetActive(true);
    if (paperUI && paperUI->txt_content) paperUI->txt_content->SetText(*_content);
}

bool Semi_StaticUI::paperShown() const { return go_paper && go_paper->activeSelf(); }

}  // namespace CustomUI
