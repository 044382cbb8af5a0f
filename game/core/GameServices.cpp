#include "core/GameServices.h"

#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/scene/World.h"

using namespace exposure;

GameServices::GameServices(World& world) : Subsystem(world) {}

GameServices::~GameServices() = default;

GameServices& GameServices::Get() { return World::Get().GetSubsystem<GameServices>(); }

DataSet& GameServices::dataSet() {
    if (!_dataSet) _dataSet.reset(new DataSet());
    return *_dataSet;
}

void GameServices::ForgetDataSet() { _dataSet.reset(); }

LocalLanguageSetting& GameServices::text() {
    if (!_text) _text.reset(new LocalLanguageSetting());
    return *_text;
}

void GameServices::OnSceneUnloading(Scene& scene) {
    // Only the active scene's change matters; the persistent scene unloads with the world.
    if (&scene == &world().activeScene()) _soundChanger.Clear();
}
