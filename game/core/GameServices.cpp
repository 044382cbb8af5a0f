#include "core/GameServices.h"

#include "core/DataSet.h"
#include "core/LocalLanguageSetting.h"
#include "engine/scene/World.h"

using namespace exposure;

GameServices::GameServices(World& world) : Subsystem(world) {
    // Handlers of the scene before never run: emptied before the new scene's objects subscribe.
    world.sceneWaking.Add([this](Scene&) { _soundChanger.Clear(); });
}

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


// The process-wide objects the rest of the game reaches by their own names live here.
DataSet& DataSet::Instance() { return GameServices::Get().dataSet(); }

void DataSet::ResetForTests() {
    // Without a world there is nothing to forget: the next world reads the store afresh anyway.
    if (World* w = World::Current())
        if (auto* services = w->FindSubsystem<GameServices>()) services->ForgetDataSet();
}

LocalLanguageSetting& LocalLanguageSetting::Instance() { return GameServices::Get().text(); }
