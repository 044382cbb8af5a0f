#pragma once
// The death scares, seen through the death camera: one for the ghost (white), where a figure
// walks up and a face swells into the lens, and one for the black ghost, where a figure jitters
// closer, leaps and flickers past in flashes. Each fades to black and then runs its end action
// (respawn or the way back to the title), chosen by the player state.
//
// A holder without a staging area (the bare one every game scene carries) plays the same beats
// without figures, so a death always hands over; the staged one (Prefabs/DeathScene) is the one
// the player state prefers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioClip;
class AudioSource;
class ReportValue;
class VirtualCamera;
}  // namespace exposure

class DeadScene : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<DeadScene>& t);

    exposure::Ref<exposure::VirtualCamera> VirtualCamera;  // optional: its roll is shaken
    bool endDeadScene = true;
    exposure::Ref<exposure::AudioSource> source;  // optional: the black ghost's sounds
    exposure::Ref<exposure::Transform> Head;       // the close-up's face
    float paintHeadScale = 8.3f;
    float paintTime = 2.0f;
    exposure::Ref<exposure::GameObject> Part1;  // the approaching figure
    exposure::Ref<exposure::GameObject> Part2;  // the close-up
    exposure::Ref<exposure::Transform> start;
    exposure::Ref<exposure::Transform> end;
    exposure::Ref<exposure::GameObject> Part1_black;
    exposure::Ref<exposure::Transform> position_Start1;
    exposure::Ref<exposure::Transform> position_End1;
    exposure::Ref<exposure::GameObject> Part2_black;
    exposure::Ref<exposure::Transform> position_Start2;
    exposure::Ref<exposure::Transform> position_End2;
    std::vector<exposure::Ref<exposure::GameObject>> go_Moment;  // flash images
    float random_Black = 7.0f;
    std::shared_ptr<exposure::AudioClip> clip_Black1;  // the approach loop
    std::shared_ptr<exposure::AudioClip> clip_Black2;  // the leap
    // One step of the ghost's scare, in game time; made once and reused.
    const exposure::WaitForSeconds waitPaint{0.05f};

    void Start() override;
    void OnDestroy() override;

    void PaintWhite(std::function<void()> EndAction);
    void PaintBlack(std::function<void()> EndAction);
    void Init();

    // True when any staging reference is set: the scene meant this holder to show figures.
    bool HasStage() const;
    // Where the approaching figure stands with `remaining` seconds of approach left.
    exposure::Vector3 ApproachPosition(float remaining) const;
    // The run report's "death" section (the staged holder's): each death with its variant and
    // the chances left after it, and how many scenes have played to their end.
    exposure::ReportValue Section() const;

private:
    struct Death {
        std::string variant;
        int chancesLeft;
    };
    void Record(const char* variant);
    std::vector<Death> _deaths;
    int _ended = 0;
    exposure::Sequence PaintCroutine(std::function<void()> EndAction);
    exposure::Sequence PaintCroutineBlack(std::function<void()> EndAction);
    void Begin();
    void Finish(const std::function<void()>& EndAction, bool hideWhiteFigures);
    void PlaceApproach(float remaining);
    void ShakeRoll();
    bool WhiteStaged() const;
    bool BlackStaged() const;
    // Steps the approach from `seconds` down to nothing in game time, placing the figure and
    // shaking the lens each step; stops early when a staged figure is gone.
    exposure::Sequence PaintSteps(float seconds, bool staged);
};
