#pragma once
// The library's trial, which opens the main game. Closing the library note slams and locks the
// doors, fills the room with gas and smoke and starts a count of game time heard as a rising
// pitch. Lighting every totem shown (one per soul in the house) before it runs out swings the
// bookshelf open, wakes the ghost and the souls and opens the main game (`Activation`); running
// out makes the player faint and resets the room, and the failure after the last survived one
// returns to the title.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioClip;
class AudioSource;
}  // namespace exposure
class Door;

class LibraryEvent : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LibraryEvent>& t);

    // The trial has been cleared in this scene: the main game is open (the wire boxes, the safe,
    // the locks, the well and the HUD's soul counter wait for it).
    static inline bool Activation = false;

    exposure::Ref<exposure::GameObject> BookShelf;  // required: the hinge of the shelf that swings open
    int32_t ActiveTotemNum = 0;                     // totems to light in this attempt
    float Duration = 60.0f;                         // s of game time an attempt allows
    float applyDuration = 0.0f;                     // s elapsed in the current attempt
    bool isActivation = false;                      // an attempt is running
    std::shared_ptr<exposure::AudioClip> SoulsScream;     // optional: as the shelf opens
    exposure::Ref<exposure::GameObject> ghost;            // optional: an apparition, hidden by the trial
    exposure::Ref<exposure::Transform> GhostSpawnPosition;  // required: where the ghost wakes
    exposure::Ref<exposure::GameObject> openParticle;     // optional: shown as the shelf opens
    int32_t ActivatedTotem = 0;                           // totems lit in the current attempt
    std::vector<exposure::Ref<exposure::GameObject>> go_totems;  // each carries a Totem; the first is always shown
    exposure::Ref<exposure::Transform> tf_totemLamp;      // optional: the home of go_totem
    exposure::Ref<exposure::GameObject> go_totem;         // optional: the light the totems are lit with
    std::shared_ptr<exposure::AudioClip> clip_GasLeak;    // optional: the gas hiss
    exposure::Ref<exposure::AudioSource> source;          // its own object's; its clip is the count
    std::vector<exposure::Ref<Door>> door;                // locked during an attempt
    exposure::Ref<exposure::GameObject> go_FxSmoke;       // optional: the smoke of an attempt
    exposure::Ref<exposure::GameObject> go_FxHard;        // optional: shown after clearing on hard
    exposure::Ref<exposure::GameObject> go_Paper;         // optional: a note shown after clearing
    bool first = false;   // the half-time line has been shown
    bool second = false;  // the near-end line has been shown
    bool clear = false;   // cleared; it never starts again
    int16_t deadCount = 0;  // attempts failed so far
    int16_t maxLife = 3;    // failed attempts survived; the next one ends the game

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Starts an attempt (the library note, once closed).
    void EventStart();
    // One more totem was lit (a totem, only while an attempt runs).
    void ActiveTotem();
    // Resets the room for an attempt.
    void Init();
    // Closes and locks the doors, or unlocks them where they stand.
    void DoorLock(bool Lock);
    exposure::Sequence OpenBookShelfCroutine();
    exposure::Sequence GameOverCroutine();
    // The lines after waking from a faint.
    void DeadDelay();

    // Totems shown in this attempt.
    int ShownTotems() const;

private:
    std::vector<exposure::GameObject*> DistinctTotems() const;
    void ShowLine(const char* table, const std::string& key, float seconds, bool now = true) const;
    // The player went out of play some other way during an attempt (a death): the attempt ends.
    void AbandonAttempt();
    exposure::Coroutine _gameOver;
    bool _opening = false;  // the shelf's scene holds the player and the camera
    bool _failing = false;  // a failure has marked the player out of play and not yet fainted it
};

// A stand-alone holder for totems, for houses that show them without the trial (the items and
// world demos): whether it "runs" is only its configured `isActivation`; there is no count, no
// reset, no clearing, and it leaves `Activation` alone.
class TotemShrine : public LibraryEvent {
public:
    static void Reflect(exposure::TypeBuilder<TotemShrine>& t);
    void Start() override {}
    void Update() override {}
    void OnDisable() override {}
    void OnDestroy() override {}
};
