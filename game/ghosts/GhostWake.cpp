/*
 * Start checks the spawn reference and starts a coroutine that, after the delay, wakes the ghost
 * through the event hub, then the black ghost if asked, and shows the notice last. Without a spawn
 * point or a hub it ends early, so no notice appears either.
 */
#include "ghosts/GhostWake.h"

#include "core/LocalLanguageSetting.h"
#include "core/RequiredReferences.h"
#include "flow/EventManager.h"
#include "flow/FlowEvents.h"

using namespace exposure;

EXPOSURE_REGISTER(GhostWake)

void GhostWake::Reflect(TypeBuilder<GhostWake>& t) {
    t.Field("spawn", &GhostWake::spawn)
        .Field("delay", &GhostWake::delay)
        .Field("noticeKey", &GhostWake::noticeKey)
        .Field("noticeSeconds", &GhostWake::noticeSeconds)
        .Field("wakeBlackGhost", &GhostWake::wakeBlackGhost);
}

void GhostWake::Start() {
    RequireReferences(this, {{"spawn", spawn}});
    StartCoroutine(WakeCroutine());
}

Sequence GhostWake::WakeCroutine() {
    // After the flow's first frame, which puts every monster to sleep.
    co_await WaitForSeconds(delay);
    // Looked up after the delay, so a hub that appears during the wait still counts.
    EventManager* hub = EventManager::instance.get();
    if (!spawn) co_return;  // reported at start
    if (!hub) {
        Log::Error("GhostWake :: 이벤트 매니저가 없어 유령을 깨우지 못했습니다.");
        co_return;
    }
    hub->ActiveSouls(spawn->position());
    if (wakeBlackGhost) hub->ActiveGhostBlack();
    if (!noticeKey.empty())
        FlowEvents::Get().Action_ShowNotice.Invoke(LocalLanguageSetting::Instance().GetLocalText("Tip", noticeKey), false, noticeSeconds);
}
