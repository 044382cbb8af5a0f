#include "puzzles/LibraryReport.h"

#include "core/RequiredReferences.h"
#include "engine/core/RunReport.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"
#include "puzzles/LibraryEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(LibraryReport)
EXPOSURE_REGISTER(MainGameOnLoad)

void LibraryReport::Start() {
    _event = GetComponent<LibraryEvent>();
    RequireReferences(this, {{"a LibraryEvent on its object", _event}});
    _sceneStart = Time::time;
    RunReport::Add("library", this, [this] { return Section(); });
}

void LibraryReport::LateUpdate() {
    const LibraryEvent* e = _event.get();
    if (!e) return;
    if (e->isActivation && !_running) {
        ++_attempts;
        if (_startedAt < 0.0f) _startedAt = Time::time - _sceneStart;
    }
    // The totems are drawn when an attempt starts and again when the room resets, so the count
    // is read when the attempt starts or ends, not every frame.
    if (e->isActivation != _running || !_totemsCounted) {
        _totemsShown = e->ShownTotems();
        _totemsCounted = true;
    }
    _running = e->isActivation;
    _totemsLit = e->ActivatedTotem;
    _failures = e->deadCount;
    if (LibraryEvent::Activation && _completedAt < 0.0f) {
        _completedAt = Time::time - _sceneStart;
        const EventManager* hub = EventManager::instance.get();
        _soulsWoken = hub && hub->SoulWrap && hub->SoulWrap->activeInHierarchy() ? static_cast<int>(hub->SoulWrap->transform()->childCount()) : 0;
    }
}

ReportValue LibraryReport::Section() const {
    ReportValue r = ReportValue::Record();
    r.Set("started", _attempts > 0)
        .Set("attempts", _attempts)
        .Set("failures", _failures)
        .Set("completed", _completedAt >= 0.0f)
        .Set("totemsShown", _totemsShown)
        .Set("totemsLit", _totemsLit);
    if (_startedAt >= 0.0f) r.Set("startedAt", _startedAt);
    if (_completedAt >= 0.0f) r.Set("completedAt", _completedAt).Set("soulsWoken", _soulsWoken);
    return r;
}

void MainGameOnLoad::Start() { StartCoroutine(StartMainGame()); }

Sequence MainGameOnLoad::StartMainGame() {
    // A frame after everyone's first, when the player's camera kit is ready for the light.
    co_await NextFrame();
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        Log::Warning("MainGameOnLoad: no GameManager in the scene; the main game is not started");
        co_return;
    }
    gm->GameStarted = true;
    FlowEvents::Get().Action_PlayBGM.Invoke("AmbientScary");
    // As a player wakes into the main game: with the flashlight on.
    if (PlayerEvent* player = PlayerEvent::instance.get()) player->FlashLightEquip(true);
}
