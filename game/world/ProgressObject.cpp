/*
 * Decides whether an interactive object may act, and picks the notice that tells what is still to
 * be done. A granted ask on an objective marks it activated and reports to its manager, which in a
 * sequence unlocks the next entry and then shows the hint of the first unperformed one. A refused
 * ask leaves every flag as it was and ends in a notice. Objects that wait for the whole list ask
 * the manager's own ActionObject instead, which latches its yes in completed.
 */
#include "world/ProgressObject.h"

#include <algorithm>

#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "engine/core/Log.h"
#include "ui/TopUI.h"
#include "world/InteractionObjects.h"

using namespace exposure;

EXPOSURE_REGISTER(ProgressObject)
EXPOSURE_REGISTER(ProgressObjectManager)

namespace {
constexpr float kNoticeSeconds = 5.0f;

void ShowTip(const std::string& key, bool isSave) {
    if (CustomUI::TopUI* top = CustomUI::UI::topUI.get())
        top->ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", key), isSave, kNoticeSeconds);
}
}  // namespace

// --- ProgressObject ---

void ProgressObject::Reflect(TypeBuilder<ProgressObject>& t) {
    t.Field("activated", &ProgressObject::activated)
        .Field("canActive", &ProgressObject::canActive)
        .Field("keyforTip", &ProgressObject::keyforTip)
        .Field("manager", &ProgressObject::manager);
}

void ProgressObject::Start() {
    if (InteractionObjects* gated = GetComponent<InteractionObjects>()) gated->SetProgress(this);
    else Log::Error("{0} (ProgressObject): gates nothing, there is no interactive object on it", ObjectPath(this));
}

bool ProgressObject::ActionObject() {
    if (canActive) {
        Log::Info("현재 오브젝트의 상호작용 가능.");
        // Set before the manager is told: CompleteAction looks for the first entry not yet
        // activated, and would otherwise show the hint of the objective just performed.
        activated = true;
        if (manager) manager->CompleteAction(this);
        return true;
    }
    Log::Info("현재 오브젝트의 상호작용이 불가능.");
    // Not listed by any manager, nothing can unlock it: at least say what it wants.
    if (manager) manager->ShowNextAction();
    else ShowNotice();
    return false;
}

void ProgressObject::ShowNotice() { ShowTip(keyforTip, false); }

void ProgressObject::SetManager(ProgressObjectManager* _manager) { manager = _manager; }

// --- ProgressObjectManager ---

void ProgressObjectManager::Reflect(TypeBuilder<ProgressObjectManager>& t) {
    t.Field("progressObjects", &ProgressObjectManager::progressObjects)
        .Field("isSequence", &ProgressObjectManager::isSequence)
        .Field("completed", &ProgressObjectManager::completed)
        .Field("str_key", &ProgressObjectManager::str_key);
}

void ProgressObjectManager::Init() {
    for (size_t i = 0; i < progressObjects.size(); ++i) {
        ProgressObject* objective = progressObjects[i].get();
        if (!objective) {
            Log::Error("{0} (ProgressObjectManager): 'progressObjects[{1}]' is not set", ObjectPath(this), i);
            continue;
        }
        if (!objective->GetComponent<InteractionObjects>())
            Log::Error("{0} (ProgressObjectManager): 'progressObjects[{1}]' ({2}) is on no interactive object", ObjectPath(this), i,
                       ObjectPath(objective));
        // Replaces whatever was configured on the objective; one listed by two managers keeps the
        // manager whose Init ran last. In a sequence every entry starts locked, and UnlockFrom(0)
        // below then frees the first.
        objective->manager = this;
        objective->canActive = !isSequence;
    }
    if (!isSequence) return;
    if (progressObjects.empty()) {
        Log::Error("{0} (ProgressObjectManager): 'progressObjects' is empty, a sequence needs at least one", ObjectPath(this));
        return;
    }
    UnlockFrom(0);
}

// A missing entry (reported at load) does not hold up the ones after it.
void ProgressObjectManager::UnlockFrom(size_t index) {
    for (; index < progressObjects.size(); ++index) {
        if (ProgressObject* objective = progressObjects[index].get()) {
            objective->canActive = true;
            return;
        }
    }
}

void ProgressObjectManager::ShowNextAction() {
    for (const Ref<ProgressObject>& objective : progressObjects) {
        if (objective && !objective->activated) {
            objective->ShowNotice();
            return;
        }
    }
    // Reached when no set entry is left unperformed, so the last objective brings this notice
    // while completed may still be false: only ActionObject sets that.
    ShowTip(str_key, true);
}

void ProgressObjectManager::CompleteAction(ProgressObject* _progressObject) {
    if (isSequence) {
        auto it = std::find_if(progressObjects.begin(), progressObjects.end(),
                               [_progressObject](const Ref<ProgressObject>& o) { return o.get() == _progressObject; });
        // With entries 0, 1 (unset) and 2, performing 0 calls UnlockFrom(1), which passes over 1
        // and frees 2; performing 2 calls UnlockFrom(3), which finds nothing to do. Performing an
        // entry again frees the same successor again, which changes nothing.
        if (it != progressObjects.end()) UnlockFrom(static_cast<size_t>(it - progressObjects.begin()) + 1);
    }
    ShowNextAction();
}

// An empty list yields true, so a manager without objectives grants its first ask.
bool ProgressObjectManager::AllPerformed() const {
    return std::all_of(progressObjects.begin(), progressObjects.end(),
                       [](const Ref<ProgressObject>& o) { return !o || o->activated; });
}

bool ProgressObjectManager::ActionObject() {
    if (completed) return true;
    if (AllPerformed()) {
        Log::Info("모든 이벤트 조건을 충족하여 완료합니다.");
        completed = true;
        return true;
    }
    Log::Info("아직 이전 단계의 이벤트가 충족되지 않아 작동되지 않습니다.");
    ShowNextAction();
    return false;
}
