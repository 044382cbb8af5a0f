#pragma once
// The game's state that outlives every scene: the saved settings and difficulty (DataSet), the
// text lookup (LocalLanguageSetting) and the volume-change notification. It belongs to the
// world: the game runs one world per process, so this lives for the whole run and across
// scene changes; each test builds a fresh world and so starts clean.
#include <memory>

#include "engine/core/Action.h"
#include "engine/scene/Subsystem.h"

class DataSet;
class LocalLanguageSetting;

class GameServices : public exposure::Subsystem {
public:
    explicit GameServices(exposure::World& world);
    ~GameServices() override;

    // The current world's services (created on first use).
    static GameServices& Get();

    // Created on first use: reads the saved records then.
    DataSet& dataSet();
    // Tests: forget the records so the next use reads the store again.
    void ForgetDataSet();
    LocalLanguageSetting& text();
    // Emptied whenever a scene is about to wake, so handlers of the scene before never run.
    exposure::Action<>& soundChanger() { return _soundChanger; }

private:
    std::unique_ptr<DataSet> _dataSet;
    std::unique_ptr<LocalLanguageSetting> _text;
    exposure::Action<> _soundChanger;
};
