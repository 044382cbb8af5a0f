/*
 * Switches the equipment panels of the HUD and animates the flash and the meter's needles. Start
 * puts the viewfinder, meter, password panel, description and paper in their closed state and
 * measures the needle outline once; after that the layer answers the camera events and direct
 * calls. Panels that freeze the game give GameManager a callback that closes them, so they are
 * closed by unfreezing and not by hiding them directly. Where there is no GameManager, the
 * password panel calls its own closing step instead.
 */
#include "ui/Semi_StaticUI.h"

#include <cmath>

#include "core/DataSet.h"
#include "core/RequiredReferences.h"
#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "flow/IntroSystem.h"
#include "ui/ShowItemDescription.h"
#include "ui/WireBox.h"

using namespace exposure;

namespace CustomUI {

EXPOSURE_REGISTER(PaperUI)
EXPOSURE_REGISTER(Semi_StaticUI)

namespace {
// The viewfinder lights the scene with the camera's colour: brighter in the tutorial's
// evening than in the house.
constexpr float kCameraLightInHouse = 1.5f;
constexpr float kCameraLightInTutorial = 3.0f;
constexpr float kFlashFadePerSecond = 3.5f;
constexpr int kFlashPulses = 2;
constexpr float kFlashPulseStep = 0.5f;       // the pulses start at 0.5, then 1.0
constexpr float kNeedleFadePerSecond = 0.5f;  // an unrefreshed needle is gone in 2 s
constexpr float kNeedleVisible = 0.001f;
constexpr float kRoundaryWidthShare = 0.4f;   // the needles keep inside 80 % of the width
constexpr float kHalf = 0.5f;
constexpr std::array<int32_t, 2> kNoPassword{-1, -1};

void SetAlpha(Image* image, float a) {
    if (image) image->color.a = a;
}
// A missing image or RectTransform measures 0, so Start can work out the needle geometry without
// checks of its own.
float Width(Image* image) {
    RectTransform* rect = image ? image->GetComponent<RectTransform>() : nullptr;
    return rect ? rect->rect().width : 0.0f;
}
float Height(Image* image) {
    RectTransform* rect = image ? image->GetComponent<RectTransform>() : nullptr;
    return rect ? rect->rect().height : 0.0f;
}
}  // namespace

void PaperUI::Reflect(TypeBuilder<PaperUI>& t) {
    t.Field("txt_content", &PaperUI::txt_content).Field("image_backs", &PaperUI::image_backs);
}

void Semi_StaticUI::Reflect(TypeBuilder<Semi_StaticUI>& t) {
    t.Field("Panel_GhostMeter", &Semi_StaticUI::Panel_GhostMeter)
        .Field("Image_Needles", &Semi_StaticUI::Image_Needles)
        .Field("image_Roundary", &Semi_StaticUI::image_Roundary)
        .Field("go_paper", &Semi_StaticUI::go_paper)
        .Field("go_EnterPassword", &Semi_StaticUI::go_EnterPassword)
        .Field("go_WireBox", &Semi_StaticUI::go_WireBox)
        .Field("cam_canvas", &Semi_StaticUI::cam_canvas)
        .Field("camFlash_image", &Semi_StaticUI::camFlash_image)
        .Field("cs_ItemDescription", &Semi_StaticUI::cs_ItemDescription)
        .Method("HideEnterPassword", &Semi_StaticUI::HideEnterPassword);
}

void Semi_StaticUI::Start() {
    SingletonBehaviour::Start();
    // The code still checks each of these before use, so a layer with a missing widget goes on
    // without that one feature.
    RequireReferences(this, {{"Panel_GhostMeter", Panel_GhostMeter},
                             {"image_Roundary", image_Roundary},
                             {"go_paper", go_paper},
                             {"go_EnterPassword", go_EnterPassword},
                             {"go_WireBox", go_WireBox},
                             {"cam_canvas", cam_canvas},
                             {"camFlash_image", camFlash_image},
                             {"cs_ItemDescription", cs_ItemDescription}});
    if (Image_Needles.empty()) Log::Error("{}: Semi_StaticUI.Image_Needles holds no needle", gameObject()->name());
    if (EventManager* hub = EventManager::instance.get()) {
        hub->Action_CameraEquip.Add(this, &Semi_StaticUI::CameraEquip);
        hub->Action_CameraFlash.Add(this, &Semi_StaticUI::CameraFlash);
    }
    if (cam_canvas) cam_canvas->SetEnabled(false);
    GhostMeterEquip(false);
    screen_yHalf = Screen::height * kHalf;
    // The half axes of the needles' ellipse: an outline 1000 wide and 600 high gives 400 and 300,
    // so the needles span 800 across and the full 600 down.
    roundaryHalfSizeX = kRoundaryWidthShare * Width(image_Roundary.get());
    roundaryHalfSizeY = kHalf * Height(image_Roundary.get());
    // The first needle's width stands for all of them, and serves as the inset on both axes.
    needleHalfSize = Image_Needles.empty() ? 0.0f : kHalf * Width(Image_Needles.front().get());
    if (go_EnterPassword) go_EnterPassword->SetActive(false);
    if (cs_ItemDescription) cs_ItemDescription->gameObject()->SetActive(false);
    if (go_paper) {
        paperUI = go_paper->GetComponentInChildren<PaperUI>(true);
        if (!paperUI || !paperUI->txt_content)
            Log::Error("{}: Semi_StaticUI.go_paper holds no PaperUI with a txt_content", gameObject()->name());
        go_paper->SetActive(false);
    }
}

// --- the viewfinder ---

void Semi_StaticUI::CameraEquip(bool _equip) {
    // The same IntroSystem flag picks the factor on raising (1.5 when active, 3 when not) and the
    // colour put back on lowering. It is read on each call, so lowering follows the state at that
    // moment, not the one at the raise.
    const DataSet& data = DataSet::Instance();
    if (_equip) {
        const float factor = IntroSystem::Active ? kCameraLightInHouse : kCameraLightInTutorial;
        RenderSettings::ambientLight = data.Color_Camera * factor;
        if (cam_canvas) cam_canvas->SetEnabled(true);
        // Clears any alpha left on the overlay, which would otherwise cover the picture as the
        // viewfinder opens.
        SetFlashAlpha(0.0f);
    } else {
        RenderSettings::ambientLight = IntroSystem::Active ? data.GetDefaultColor() : data.Color_Evening;
        if (cam_canvas) cam_canvas->SetEnabled(false);
    }
}

// Read from the canvas itself, so there is no separate flag to keep in step with CameraEquip.
bool Semi_StaticUI::viewfinderShown() const { return cam_canvas && cam_canvas->enabled(); }

void Semi_StaticUI::SetFlashAlpha(float a) { SetAlpha(camFlash_image.get(), a); }

void Semi_StaticUI::CameraFlash() {
    // A picture taken during a flash gets no flash of its own; the request is dropped, not queued.
    if (!isflashing) StartCoroutine(CameraFlashCroutine());
}

Sequence Semi_StaticUI::CameraFlashCroutine() {
    Log::Info("플래시를 촬영합니다.");
    // Holds back further flashes until the coroutine reaches its end or OnDisable clears it; a new
    // early exit would have to clear it too.
    isflashing = true;
    SetFlashAlpha(0.0f);
    for (int pulse = 1; pulse <= kFlashPulses; ++pulse) {
        // The level falls by 3.5 per second of game time, so the first pulse, from 0.5, lasts
        // about 0.14 s and the second, from 1.0, about 0.29 s.
        for (float level = pulse * kFlashPulseStep; level > 0.0f; level -= kFlashFadePerSecond * Time::deltaTime) {
            SetFlashAlpha(level);
            co_await NextFrame();
        }
    }
    SetFlashAlpha(0.0f);
    isflashing = false;
}

void Semi_StaticUI::OnDisable() {
    // A flash cut short by the layer going inactive would otherwise block every later one.
    if (!isflashing) return;
    // The coroutine no longer reaches its own last lines, so the flag and the overlay's alpha are
    // both put back here.
    isflashing = false;
    SetFlashAlpha(0.0f);
}

// --- the ghost meter ---

void Semi_StaticUI::GhostMeterEquip(bool b) {
    // The flag lets Update fade the needles. Putting the meter away also disables every needle, so
    // taking it out again shows none until GhostMeterDirection brings new bearings.
    if (Panel_GhostMeter) Panel_GhostMeter->SetActive(b);
    ghostMeter = b;
    if (!b)
        for (const Ref<Image>& needle : Image_Needles)
            if (needle) needle->SetEnabled(false);
}

void Semi_StaticUI::Update() {
    if (!ghostMeter) return;
    // Fading stops once a needle's alpha is at or below the threshold, but its image stays enabled
    // until the meter is put away or a later reading has no bearing for it.
    const float fade = kNeedleFadePerSecond * Time::deltaTime;
    for (const Ref<Image>& needle : Image_Needles)
        if (needle && needle->enabled() && needle->color.a > kNeedleVisible) needle->color.a -= fade;
}

void Semi_StaticUI::GhostMeterDirection(const std::vector<float>& dics) {
    // Pairs needles and bearings by index up to the shorter list: with three needles, two bearings
    // hide the third needle, and a fourth bearing is ignored.
    const size_t shown = std::min(Image_Needles.size(), dics.size());
    for (size_t i = 0; i < shown; ++i) {
        Image* needle = Image_Needles[i].get();
        if (!needle) continue;
        needle->SetEnabled(true);
        // Each reading restores full opacity, and Update takes it down again, so a needle stays
        // visible only while readings keep coming.
        SetAlpha(needle, 1.0f);
        const float theta = dics[i] * DegreeToRadian;
        // Bearings count from up, so sine gives x and cosine gives y. With half axes 400 and 300
        // and a needle half size of 20, a bearing of 30 degrees gives (200, 260), and the inset
        // pulls it in to (180, 240).
        float x = roundaryHalfSizeX * std::sin(theta);
        // The outline may be taller than the screen, so y is limited to the half height. This
        // comes before the inset, so that the needle's own size is also taken off at the screen
        // edge.
        float y = Mathf::Clamp(roundaryHalfSizeY * std::cos(theta), -screen_yHalf, screen_yHalf);
        // Just inside the outline.
        x += x > 0.0f ? -needleHalfSize : needleHalfSize;
        y += y > 0.0f ? -needleHalfSize : needleHalfSize;
        if (RectTransform* rect = needle->GetComponent<RectTransform>()) rect->anchoredPosition = Vector2(x, y);
    }
    for (size_t i = shown; i < Image_Needles.size(); ++i)
        if (Image_Needles[i]) Image_Needles[i]->SetEnabled(false);
}

// --- the paper and the item description ---

void Semi_StaticUI::ShowPaper(const std::optional<std::string>& _content) {
    if (!go_paper) return;
    // Only a missing value hides the panel; an empty string still opens it, with blank text.
    if (!_content) {
        go_paper->SetActive(false);
        return;
    }
    go_paper->SetActive(true);
    if (paperUI && paperUI->txt_content) paperUI->txt_content->SetText(*_content);
}

bool Semi_StaticUI::paperShown() const { return go_paper && go_paper->activeSelf(); }

void Semi_StaticUI::ShowVideo(VideoType type) {
    // No video, no description: opened without a freeze, nothing would ever close it.
    if (!cs_ItemDescription || type == VideoType::None) return;
    // Show registers the freeze whose callback deactivates this object again, so nothing here has
    // to close it.
    cs_ItemDescription->gameObject()->SetActive(true);
    cs_ItemDescription->Show(type);
}

// --- the safe's password panel ---

void Semi_StaticUI::ShowEnterPassword(PasswordHandler _action) {
    GameManager* gm = GameManager::Instance.get();
    // The callback holds a Ref and tests it, because the layer may be gone by the time the game
    // unfreezes.
    if (gm) gm->FrozenOnGame([self = Ref<Semi_StaticUI>(this)] {
        if (self) self->FrozenOffSafeBox();
    });
    if (go_EnterPassword) go_EnterPassword->SetActive(true);
    action_enterPassword = std::move(_action);
    if (gm) gm->CursorShow();
}

void Semi_StaticUI::DecideEnterPassword(std::array<int32_t, 2> pw) {
    // The handler stays stored, so entering (3, 7) calls it with (3, 7) and then, as the panel
    // closes, with (-1, -1). A handler has to tell the two calls apart.
    if (action_enterPassword) action_enterPassword(pw);
    if (GameManager* gm = GameManager::Instance.get()) gm->FrozenOffGame();
    else FrozenOffSafeBox();
}

void Semi_StaticUI::HideEnterPassword() {
    // Goes through the unfreeze, which runs FrozenOffSafeBox; calling that directly while a
    // GameManager exists would hide the panel and leave the game frozen.
    if (GameManager* gm = GameManager::Instance.get()) gm->FrozenOffGame();
    else FrozenOffSafeBox();
}

void Semi_StaticUI::FrozenOffSafeBox() {
    if (go_EnterPassword) go_EnterPassword->SetActive(false);
    // Taken out first: the handler may open the panel again.
    PasswordHandler action = std::move(action_enterPassword);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
    // a later close could call a stale handler.
    action_enterPassword = nullptr;
    if (action) action(kNoPassword);
    if (GameManager* gm = GameManager::Instance.get()) gm->CursorHide();
}

// --- the wire box ---

bool Semi_StaticUI::WireBox(std::function<void(bool)> action) {
    // Inside this class the plain name WireBox means this method, so the minigame's class is
    // written ::WireBox.
    if (!go_WireBox) return false;  // reported at load
    // Checked before the panel shows: without its minigame nothing would ever close it again.
    Ref<::WireBox> box = go_WireBox->GetComponent<::WireBox>();
    if (!box) {
        Log::Error("{}: Semi_StaticUI.go_WireBox holds no WireBox", gameObject()->name());
        return false;
    }
    go_WireBox->SetActive(true);
    // Handed over before the freeze is registered, so the close callback cannot reach a box that
    // still lacks its result handler.
    box->SetEvent(std::move(action));
    if (GameManager* gm = GameManager::Instance.get()) gm->FrozenOnGame([box] {
        if (box) box->Close();
    });
    return true;
}

}  // namespace CustomUI
