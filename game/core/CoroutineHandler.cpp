/*
 * Gives a sequence a newly created host object and polls it every frame to know when that object
 * can go. The host is destroyed either by Stop, which also ends the sequence, or by Update.
 */
#include "CoroutineHandler.h"

using namespace exposure;

EXPOSURE_REGISTER(CoroutineHandler)
EXPOSURE_REGISTER(DontDestoyGameObject)
EXPOSURE_REGISTER(DontDestoy)
EXPOSURE_REGISTER(SingletonIterator)
EXPOSURE_REGISTER(Gizmo)

void CoroutineHandler::Reflect(TypeBuilder<CoroutineHandler>&) {}

CoroutineHandler* CoroutineHandler::StartCorou(Sequence coro) {
    Log::Warning("코루틴 핸들러를 사용합니다.");
    GameObject* host = GameObject::Create("CoroutineHandler");
    auto* handler = host->AddComponent<CoroutineHandler>();
    // Without a component the sequence is dropped and the caller gets null.
    if (handler) handler->Coroutine(std::move(coro));
    return handler;
}

void CoroutineHandler::Coroutine(Sequence coro) {
    DontDestroyOnLoad(gameObject());
    enumerator = StartCoroutine(std::move(coro));
}

void CoroutineHandler::Stop() {
    Log::Warning("코루틴 핸들러를 제거합니다.");
    StopCoroutine(enumerator);
    Destroy(gameObject());
}

void CoroutineHandler::Update() {
    if (!enumerator) {
        Log::Info("코루틴 핸들러를 제거합니다.");
        Destroy(gameObject());
        return;
    }
    // HasCurrent comes first so that Current is read only once the sequence has yielded a value.
    if (enumerator.HasCurrent() && enumerator.Current() == -1) {
        Log::Warning("코루틴 핸들러를 제거합니다.");
        enumerator = {};
        Destroy(gameObject());
    }
}

void DontDestoyGameObject::Awake() { DontDestroyOnLoad(gameObject()); }
