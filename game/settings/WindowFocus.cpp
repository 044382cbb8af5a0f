#include "settings/WindowFocus.h"

#include <string>
#include <vector>

#include "core/PrefsStore.h"
#include "engine/audio/Audio.h"

using namespace exposure;

namespace WindowFocus {

namespace {
// The sources this pause stopped, so that only they resume (a sound the game had paused
// itself stays paused).
std::vector<Ref<AudioSource>>& Paused() {
    static std::vector<Ref<AudioSource>> paused;
    return paused;
}
}  // namespace

bool PauseOnFocusLoss() { return PrefsStore::GetInt(std::string(kStoreKey), 1) != 0; }

void SetPauseOnFocusLoss(bool on) { PrefsStore::SetInt(std::string(kStoreKey), on ? 1 : 0); }

bool Changed(bool hasFocus) {
    std::vector<Ref<AudioSource>>& paused = Paused();
    if (hasFocus) {
        for (const Ref<AudioSource>& s : paused)
            if (AudioSource* source = s.get()) source->UnPause();
        paused.clear();
        return false;
    }
    if (!PauseOnFocusLoss()) return false;
    // Told twice (two listeners in a scene), the second time finds nothing playing.
    for (AudioSource* source : FindObjectsOfType<AudioSource>())
        if (source->isPlaying()) {
            source->Pause();
            paused.emplace_back(source);
        }
    return true;
}

}  // namespace WindowFocus
