/*
 * Runs the intro one requested step at a time: each call broadcasts the step, marks the intro
 * active, shows its story line if it has one and switches that step's group of objects. A step
 * beyond the prepared groups deletes the listed objects and raises the intro-end broadcast.
 * GameManager answers that with SkipTutorial, which calls Skip on the intro it holds, so finishing
 * and skipping share the same last stage.
 */
#include "flow/IntroSystem.h"

#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/render/Light.h"
#include "flow/FlowEvents.h"

using namespace exposure;

EXPOSURE_REGISTER(IntroSystem)

namespace {
constexpr float kNoticeSeconds = 5.0f;
constexpr float kFirstLineSeconds = 3.0f;  // the opening line, quickly followed by the next
constexpr float kLineSeconds = 5.0f;
}  // namespace

void ObjectsActiveInfo::Reflect(TypeBuilder<ObjectsActiveInfo>& t) {
    t.Field("obj", &ObjectsActiveInfo::obj).Field("active", &ObjectsActiveInfo::active);
}

void StepObjectInfo::Reflect(TypeBuilder<StepObjectInfo>& t) { t.Field("StepObejcts", &StepObjectInfo::StepObejcts); }

void StepObjectInfo::SetObjects() {
    // Entries apply in list order, so an object listed twice keeps the later state.
    for (const ObjectsActiveInfo& info : StepObejcts)
        if (info.obj) info.obj->SetActive(info.active);
}

void IntroSystem::Reflect(TypeBuilder<IntroSystem>& t) {
    t.Field("StepObejcts", &IntroSystem::StepObejcts)
        .Field("obj_delete", &IntroSystem::obj_delete)
        .Method("IntroStep", &IntroSystem::IntroStep)
        .Method("Skip", &IntroSystem::Skip);
}

void IntroSystem::SetStep(int index) {
    // An index without a prepared group is ignored, which lets Skip ask for step 4 even when the
    // list is shorter.
    if (index >= 0 && index < static_cast<int>(StepObejcts.size())) StepObejcts[static_cast<size_t>(index)].SetObjects();
}

void IntroSystem::Line(const std::string& text, float time) { FlowEvents::Get().Action_ShowLine.Invoke(text, time); }

void IntroSystem::IntroStep(int step) {
    FlowEvents::Get().Action_IntroStep.Invoke(step);
    // Past the last prepared step the intro is over.
    if (step > static_cast<int>(StepObejcts.size()) - 1) {
        Log::Info("Intro :: 다음 단계가 없습니다.");
        // The list's length decides where the intro ends: with ten groups step 10 becomes -1, with
        // five groups step 5 already does.
        step = -1;
    }
    Log::Info("Intro를 실행합니다.:: 다음 단계가 없습니다. {0}", step);
    Active = true;

    LocalLanguageSetting& lang = LocalLanguageSetting::Instance();
    switch (step) {
        case 0: {
            Log::Warning("Intro Step 0 :: 플레이어 활성화 및 카메라 줍기");
            RenderSettings::ambientLight = DataSet::Instance().GetDefaultColor();
            FlowEvents& events = FlowEvents::Get();
            events.Action_PlayEffect.Invoke("Sigh", 1.0f, true);
            events.Action_PlayBGM.Invoke("AmbientScary");
            events.Action_ShowNotice.Invoke(lang.GetLocalText("Tip", "EnterTheMansion"), true, kNoticeSeconds);
            Line(lang.GetLocalText("Main", "Intro1"), kFirstLineSeconds);
            Line(lang.GetLocalText("Main", "Intro2"), kLineSeconds);
            SetStep(0);
            break;
        }
        case 1: Line(lang.GetLocalText("Main", "Intro3"), kLineSeconds); SetStep(1); break;
        case 2: Line(lang.GetLocalText("Main", "Intro4"), kLineSeconds); SetStep(2); break;
        case 3: Line(lang.GetLocalText("Main", "Intro5"), kLineSeconds); SetStep(3); break;
        case 4: Line(lang.GetLocalText("Main", "Intro6"), kLineSeconds); SetStep(4); break;
        case 5: Line(lang.GetLocalText("Main", "Intro7"), kLineSeconds); SetStep(5); break;
        // These steps only switch objects and have no story line.
        case 6:
        case 7:
        case 8:
        case 9: SetStep(step); break;
        case -1:
            for (const Ref<GameObject>& go : obj_delete)
                if (go) Destroy(go.get());
            // Control comes back into Skip during this call when GameManager holds this intro, so
            // the object may already be marked for destruction afterwards.
            FlowEvents::Get().Action_IntroEnd.Invoke();
            break;
        default: break;
    }
}

void IntroSystem::Skip() {
    // Straight into the mansion: the world as it stands after step 4.
    SetStep(4);
    // The flag is static and outlives this object; GameManager::TutorialStart sets it back to
    // false.
    Active = true;
    Destroy(gameObject());
}
