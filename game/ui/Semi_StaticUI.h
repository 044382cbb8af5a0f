#pragma once
// The equipment layer of the HUD: the camera's viewfinder with its flash, the ghost meter with
// its direction needles, the paper reading panel, the safe's two-digit password panel, the
// wire-box panel and the item description with its help video.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "player/VideoType.h"
#include "ui/UI.h"

namespace exposure {
class Canvas;
class Image;
class Text;
}  // namespace exposure
class ShowItemDescription;

namespace CustomUI {

// The text of the paper panel and its backgrounds (left as placed).
class PaperUI : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PaperUI>& t);
    exposure::Ref<exposure::Text> txt_content;
    std::vector<exposure::Ref<exposure::Image>> image_backs;
};

class Semi_StaticUI;

// The newest layer takes over the registration.
class Semi_StaticUI
    : public SingletonBehaviour<Semi_StaticUI, DuplicatePolicy::TakeOver, ReleasePolicy::ClearOwn, RegisterAt::Awake, &UI::semiStaticUI> {
public:
    static void Reflect(exposure::TypeBuilder<Semi_StaticUI>& t);
    using PasswordHandler = std::function<void(std::array<int32_t, 2>)>;

    // Required: every panel and widget.
    exposure::Ref<exposure::GameObject> Panel_GhostMeter;
    std::vector<exposure::Ref<exposure::Image>> Image_Needles;  // one per bearing shown
    exposure::Ref<exposure::Image> image_Roundary;              // the needles sit on its outline
    float needleHalfSize = 0.0f;     // worked out on the first frame
    float roundaryHalfSizeX = 0.0f;
    float roundaryHalfSizeY = 0.0f;
    float screen_yHalf = 0.0f;
    exposure::Ref<exposure::GameObject> go_paper;
    exposure::Ref<PaperUI> paperUI;  // found on go_paper
    exposure::Ref<exposure::GameObject> go_EnterPassword;
    exposure::Ref<exposure::GameObject> go_WireBox;
    exposure::Ref<exposure::Canvas> cam_canvas;      // the viewfinder
    exposure::Ref<exposure::Image> camFlash_image;   // the full-screen flash on it
    exposure::Ref<ShowItemDescription> cs_ItemDescription;
    bool ghostMeter = false;
    bool isflashing = false;
    float DegreeToRadian = 0.017453292f;
    PasswordHandler action_enterPassword;  // empty while no password panel is open

    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Handler of the camera's raise (true) and lower: the viewfinder and the ambient light.
    void CameraEquip(bool _equip);
    // Handler of a picture: one flash at a time.
    void CameraFlash();
    void GhostMeterEquip(bool b);
    // One needle per bearing (degrees, 0 up, 90 right); spare needles are hidden.
    void GhostMeterDirection(const std::vector<float>& dics);
    // Shows the paper panel with `_content`, or hides it when there is none.
    void ShowPaper(const std::optional<std::string>& _content);
    void ShowVideo(VideoType type);
    // The safe's panel: the handler gets the entered pair on a decision, and (-1, -1) whenever
    // the panel closes.
    void ShowEnterPassword(PasswordHandler _action);
    void DecideEnterPassword(std::array<int32_t, 2> pw);
    void HideEnterPassword();
    void FrozenOffSafeBox();
    // The wire-box minigame; `action` gets the result. False when the layer has no panel to open.
    bool WireBox(std::function<void(bool)> action);

    bool paperShown() const;
    bool viewfinderShown() const;

private:
    exposure::Sequence CameraFlashCroutine();
    void SetFlashAlpha(float a);
};

}  // namespace CustomUI
