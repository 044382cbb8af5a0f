/*
 * Plays a tool's help video with its caption while the game is frozen. Show starts the video and
 * gives GameManager a callback to FrozenGame, which stops the player and hides the object.
 * Meanwhile Update keeps the close hint in step with DeviceHints.
 */
#include "ui/ShowItemDescription.h"

#include "core/RequiredReferences.h"
#include "engine/ui/Text.h"
#include "flow/GameManager.h"
#include "player/VideoController.h"
#include "ui/DeviceHints.h"

using namespace exposure;

EXPOSURE_REGISTER(ShowItemDescription)

void ShowItemDescription::Reflect(TypeBuilder<ShowItemDescription>& t) {
    t.Field("video_text", &ShowItemDescription::video_text)
        .Field("videoPlayer", &ShowItemDescription::videoPlayer)
        .Field("close_text", &ShowItemDescription::close_text)
        .Method("FrozenGame", &ShowItemDescription::FrozenGame);
}

void ShowItemDescription::Start() {
    RequireReferences(this, {{"video_text", video_text}});
    ShowCloseHint();
}

void ShowItemDescription::Update() {
    // Comparing generations means the text is set only after a change, not on every frame.
    if (_hintGeneration != DeviceHints::Generation()) ShowCloseHint();
}

void ShowItemDescription::ShowCloseHint() {
    _hintGeneration = DeviceHints::Generation();
    if (close_text) close_text->SetText(DeviceHints::BackBadge());
}

void ShowItemDescription::Show(VideoType type) {
    // Its own player first: the camera's screen has one too.
    if (!videoPlayer) videoPlayer = GetComponentInChildren<VideoController>(true);
    if (!videoPlayer) videoPlayer = FindObjectOfType<VideoController>(true);
    if (type == VideoType::None) return;
    // Without a player the caption and the freeze still follow, so the screen can be read and
    // closed.
    if (videoPlayer) videoPlayer->Play(type);
    if (video_text) video_text->SetText(VideoController::Caption(type));
    // The Ref is tested on unfreezing, as this object may be gone by then.
    if (GameManager* gm = GameManager::Instance.get()) gm->FrozenOnGame([self = Ref<ShowItemDescription>(this)] {
        if (self) self->FrozenGame();
    });
}

void ShowItemDescription::FrozenGame() {
    if (videoPlayer) videoPlayer->Stop();
    gameObject()->SetActive(false);
}
