// TEMPORARY: definitions owned by the other branches of this work, only so this branch links.
// Deleted before the final commit.
#include <cmath>

#include "core/Calculator.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/GameManager.h"
#include "engine/platform/Application.h"
#include "player/PlayerEvent.h"

using namespace exposure;

LayerSet::LayerSet() = default;
DataSet::DataSet() = default;
DataSet& DataSet::Instance() {
    static DataSet* d = new DataSet();
    return *d;
}
bool Calculator::GetBetweenHeight(Vector3 a, Vector3 b) { return std::fabs(a.y - b.y) < 0.9f; }
bool GameConfig::IsPc() { return Application::platform() == RuntimePlatform::DesktopPlayer; }
void PlayerEvent::Reflect(TypeBuilder<PlayerEvent>&) {}
void PlayerEvent::Awake() { instance = this; }
void PlayerEvent::OnDestroy() {}
Vector3 PlayerEvent::GetPosition() const { return transform()->position(); }
void GameManager::FrozenOnGame(std::function<void()>) {}
void GameManager::CursorShow() {}
void GameManager::CursorHide() {}
void GameManager::Awake() {}
void GameManager::Start() {}
void GameManager::OnDestroy() {}
