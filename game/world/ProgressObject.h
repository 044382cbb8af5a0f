#pragma once
// Objective gates. A ProgressObject sits on an interactive object and says whether it may be
// used yet; a ProgressObjectManager owns a list of them, unlocks them all at once or one after
// the other, tells the player on the notice line what to do next, and says when all are done.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class ProgressObjectManager;

class ProgressObject : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ProgressObject>& t);

    bool activated = false;  // the objective has been performed
    bool canActive = false;  // it may be performed now (set by the manager)
    std::string keyforTip = "Enter The This Object Mission Content";  // "Tip" key of its hint
    exposure::Ref<ProgressObjectManager> manager;  // set by the manager that lists it

    void Start() override;

    // The gated object asks before it acts: true when it may act now (and the objective then
    // counts as performed); false shows what to do first.
    bool ActionObject();
    void ShowNotice();
    void SetManager(ProgressObjectManager* _manager);
};

class ProgressObjectManager : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ProgressObjectManager>& t);

    std::vector<exposure::Ref<ProgressObject>> progressObjects;  // the objectives, in order
    bool isSequence = false;  // one after the other in list order, else all at once
    bool completed = false;   // latched once every objective was found done
    std::string str_key;      // "Tip" key of the notice once all are done

    void Start() override { Init(); }

    void Init();
    void ShowNextAction();
    void CompleteAction(ProgressObject* _progressObject);
    // For an object that may act only once every objective is done.
    bool ActionObject();
    // Every objective done (one that is unset or gone counts as done).
    bool AllPerformed() const;

private:
    void UnlockFrom(size_t index);
};
