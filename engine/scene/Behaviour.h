#pragma once
// Behaviours carry the game's logic. Every hook is optional; the most derived declaration
// is the one called.
//
// Lifecycle: Awake once when the behaviour first exists in an active hierarchy; OnEnable
// whenever "enabled and active in hierarchy" becomes true; Start once, in the Start phase of
// the next frame, before the first Update; OnDisable when that condition becomes false;
// OnDestroy when the object is destroyed (only if Awake ran).
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"
#include "Sequence.h"

namespace exposure {

class Collider;
struct Collision;
struct ControllerColliderHit;
struct PointerEventData;

namespace detail {
struct InvokeRecord;
}

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool value);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return _activeAndEnabled; }

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics hooks (delivered by the physics module).
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnControllerColliderHit(const ControllerColliderHit& /*hit*/) {}
    // Application focus gained (true) or lost (false).
    virtual void OnApplicationFocus(bool /*focus*/) {}
    // Pointer hooks (delivered by the UI module's event system).
    virtual void OnPointerEnter(PointerEventData& /*e*/) {}
    virtual void OnPointerExit(PointerEventData& /*e*/) {}
    virtual void OnPointerDown(PointerEventData& /*e*/) {}
    virtual void OnPointerUp(PointerEventData& /*e*/) {}
    virtual void OnPointerClick(PointerEventData& /*e*/) {}
    virtual void OnBeginDrag(PointerEventData& /*e*/) {}
    virtual void OnDrag(PointerEventData& /*e*/) {}
    virtual void OnEndDrag(PointerEventData& /*e*/) {}

    // Timed sequences. Starting one on an inactive object logs an error and returns an
    // empty handle. Sequences stop when the object is deactivated or destroyed, not when
    // only this behaviour is disabled.
    Coroutine StartCoroutine(Sequence sequence);
    void StopCoroutine(const Coroutine& c);
    void StopAllCoroutines();
    size_t RunningCoroutineCount() const;

    // Delayed calls in game time; cancelled by CancelInvoke or destruction.
    void Invoke(std::function<void()> fn, float seconds);
    // By method name (a method registered with the behaviour's type).
    void Invoke(std::string_view method, float seconds);
    void InvokeRepeating(std::string_view method, float seconds, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    bool started() const { return _started; }
    bool awoken() const { return _awoken; }

private:
    friend class WorldScheduler;
    friend class GameObject;
    void StartInvoke(std::string name, std::function<void()> fn, float seconds, float repeat);
    bool _enabled = true;
    bool _activeAndEnabled = false;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _destroyedHooks = false;
    int _listIndex[3] = {-1, -1, -1};  // FixedUpdate, Update, LateUpdate lists
    // Running sequences and pending delayed calls; allocated on first use so that the many
    // behaviours that never use them stay small.
    struct Scheduled {
        std::vector<std::shared_ptr<detail::SequenceState>> coroutines;
        std::vector<std::shared_ptr<detail::InvokeRecord>> invokes;
    };
    Scheduled& scheduled() {
        if (!_scheduled) _scheduled = std::make_unique<Scheduled>();
        return *_scheduled;
    }
    std::unique_ptr<Scheduled> _scheduled;
};

}  // namespace exposure
