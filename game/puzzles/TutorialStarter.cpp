#include "puzzles/TutorialStarter.h"

#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(TutorialStarter)

void TutorialStarter::Reflect(TypeBuilder<TutorialStarter>& t) { t.Field("tutorial", &TutorialStarter::tutorial); }

// On the first frame, as the loader does once the game scene is active.
void TutorialStarter::Start() {
    if (GameManager* gm = GameManager::Instance.get()) gm->GameStart(tutorial);
    else Log::Error("TutorialStarter : GameManager 가 없어 게임을 시작할 수 없습니다.");
}
