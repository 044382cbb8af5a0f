#pragma once
// The front door: leaving through it ends the game and goes back to the title.
#include "world/InteractionObjects.h"

class GoToTitleDoor : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<GoToTitleDoor>& t);
    exposure::Ref<exposure::AudioSource> source;  // the door opening onto the night

    bool Func(const std::string& name) override;
    using InteractionObjects::Func;
    void Start() override;
};
