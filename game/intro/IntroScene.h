#pragma once
// What the intro's little scenes share: the subtitle line, the step hand-over, and the forced
// look that turns the player's view towards something.
#include <string>

#include "engine/core/Vector.h"
#include "engine/scene/Engine.h"

class PlayerEvent;
class FirstPersonController;

namespace intro {

inline constexpr float kLineSeconds = 7.0f;

// Queues a line of table "Main" on the subtitle line and shows it.
void Line(const std::string& key, float seconds = kLineSeconds, bool _short = false);
void SetIntroStep(int step);
void CameraShake(float seconds, float force);
void PlayEffect(const std::string& name, float volume);
float Volume();
// The volume setting on the object's own audio source, which then plays (when there is one).
void PlayOwnSource(exposure::GameObject* go, float volumeScale = 1.0f);
// True for the collider the intro's triggers answer: the player's, by its tag.
bool IsPlayer(const exposure::Collider* other);

PlayerEvent* Player();
FirstPersonController* Controller();

// The pitch and yaw (degrees, each 0..360) of a look along from → to.
exposure::Vector2 LookAngles(exposure::Vector3 from, exposure::Vector3 to);

// A turn of the player's view from where it looks now to `target`, set at a fraction.
struct ViewTurn {
    exposure::Vector2 start;
    exposure::Vector2 target;
    // Both angles the short way round, so a turn never spins the long way past 0°.
    void SetAt(float t) const;
};
// Starts a turn towards `point` seen from `from`; false without a player to turn.
bool BeginViewTurn(exposure::Vector3 from, exposure::Vector3 point, ViewTurn& turn);
// Runs the turn over frames of game time, the fraction growing by `rate` per second; the view
// is set before the fraction grows (`setFirst`) or after.
exposure::Sequence TurnView(ViewTurn turn, float rate, bool setFirst);

}  // namespace intro
