/*
 * Plays a looping help video by kind and shows or hides its screen to match. Play looks the kind
 * up in `videos` and hands the clip to the player found among the children; Stop undoes all of it.
 * Caption stands alone and needs no instance.
 */
#include "player/VideoController.h"

#include "core/LocalLanguageSetting.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPlayer.h"

using namespace exposure;

EXPOSURE_REGISTER(VideoController)

void VideoInfor::Reflect(TypeBuilder<VideoInfor>& t) { t.Field("type", &VideoInfor::type).Field("clip", &VideoInfor::clip); }

void VideoController::Reflect(TypeBuilder<VideoController>& t) {
    t.Field("videos", &VideoController::videos).Field("go_Screen", &VideoController::go_Screen);
}

void VideoController::Start() {
    Player();
    // Play may have come before the first frame; hiding the screen then would cover a running
    // video.
    if (go_Screen && !_playing) go_Screen->SetActive(false);
}

VideoPlayer* VideoController::Player() {
    // Looked up when first needed too: a screen may be asked to play before its first frame.
    if (!player) player = GetComponentInChildren<VideoPlayer>(true);
    return player.get();
}

void VideoController::Play(VideoType _type) {
    if (_type == VideoType::None) {
        Stop();
        return;
    }
    for (const VideoInfor& info : videos) {
        if (info.type != _type) continue;
        // An entry without a clip still counts as playing, with an empty path.
        _clip = info.clip ? info.clip->path : std::string();
        _playing = true;
        if (go_Screen) go_Screen->SetActive(true);
        if (VideoPlayer* p = Player()) {
            p->clip = info.clip;
            p->isLooping = true;
            p->Play();
        }
        // The first entry of a kind wins; later duplicates are never reached.
        return;
    }
    // Nothing was changed on this path, so a video already running goes on.
    Log::Error("비디오를 찾을 수 없습니다.");
}

void VideoController::Stop() {
    _clip.clear();
    _playing = false;
    if (VideoPlayer* p = Player()) {
        p->Stop();
        p->clip = nullptr;
    }
    if (go_Screen) go_Screen->SetActive(false);
}

std::string VideoController::Caption(VideoType type) {
    LocalLanguageSetting& lang = LocalLanguageSetting::Instance();
    switch (type) {
        case VideoType::METER: return lang.GetLocalText("Tip", "Meter");
        case VideoType::BALL: return lang.GetLocalText("Tip", "Chrystal");
        case VideoType::MUSICBOX: return lang.GetLocalText("Tip", "MusicBox");
        case VideoType::None: break;
    }
    return {};
}
