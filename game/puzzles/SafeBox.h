#pragma once
// The safe in the study. Its two-digit code is the number of visible members of the first and
// second group of its ActiveRandomObjects. Used once the library's trial is cleared, it opens the
// entry panel; a wrong pair makes a noise and locks it for 3 s, the right one swings the door open.
#include <array>
#include <cstdint>

#include "world/InteractionObjects.h"

namespace exposure {
class AudioSource;
}
class ActiveRandomObjects;

class SafeBox : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<SafeBox>& t);

    // Set by the safe when it is opened; from then on equipment pick-ups unlock silently
    // (the player knows the keys by then).
    static inline bool Activation = false;
    // Game seconds the safe stays locked after a wrong entry.
    static constexpr float kWrongLockSeconds = 3.0f;

    // Required: the groups (when not configured, the scene's set), the door and the effect.
    exposure::Ref<ActiveRandomObjects> safeBox;
    exposure::Ref<exposure::Transform> Door;  // turned about its vertical axis
    exposure::Ref<exposure::GameObject> fx;
    bool isWrong = false;  // the lock after a wrong entry runs
    exposure::Ref<exposure::AudioSource> _source;  // taken from the safe at Init

    bool GrabOn(exposure::Transform* parent) override;
    bool Func(const std::string& name) override;
    // The entry panel's report: the pair entered, or (-1, -1) when the panel closes.
    void CheckPassword(std::array<int32_t, 2> pass);
    void WrongTimeOut();
    exposure::Sequence Croutine();

    int32_t attempts = 0;  // pairs judged, closing reports left out
    bool opened() const { return _opened; }

protected:
    void Init() override;

private:
    bool _opened = false;
};
