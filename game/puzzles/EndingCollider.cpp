/*
 * Fires once when the player's collider enters: shows the line, switches on the lamp, plays a
 * sound, then disables its own box. A missing part is passed over, and the volume still counts as
 * fired.
 */
#include "puzzles/EndingCollider.h"

#include "audio/AudioManager.h"
#include "core/LocalLanguageSetting.h"
#include "engine/physics/Collider.h"
#include "ui/StaticUI.h"
#include "ui/UI.h"

using namespace exposure;

EXPOSURE_REGISTER(EndingCollider)

namespace {
constexpr float kLineSeconds = 10.0f;
constexpr float kImpactVolume = 1.0f;
}  // namespace

void EndingCollider::Reflect(TypeBuilder<EndingCollider>& t) {
    t.Field("txt_line", &EndingCollider::txt_line).Field("m_light", &EndingCollider::m_light);
}

void EndingCollider::OnTriggerEnter(Collider* other) {
    // The fired flag alone keeps this to one run when the object has no BoxCollider to switch off.
    if (fired || !other || !other->CompareTag("PlayerCollision")) return;
    if (CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get()) {
        lines->EnterLine(LocalLanguageSetting::Instance().GetLocalText("Main", txt_line), kLineSeconds, false);
        lines->ShowLine();
    }
    if (m_light) m_light->SetActive(true);
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayEffectiveSound("ScaryImpact2", kImpactVolume, true);
    // Once only: the volume stops listening.
    fired = true;
    if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
}
