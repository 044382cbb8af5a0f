#pragma once
// A totem of the library's trial: lit with its item (TargetObjectName) while the trial runs,
// put out again by the trial when an attempt resets.
#include "world/InteractionObjects.h"

namespace exposure {
class AudioSource;
}
class LibraryEvent;

class Totem : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<Totem>& t);

    exposure::Ref<exposure::GameObject> go_fxCandle;  // required: the flame
    exposure::Ref<exposure::GameObject> go_fx;        // required: its effect
    exposure::Ref<LibraryEvent> events;               // found among the parents

    bool Func(const std::string& name) override;
    void LightOFF();

protected:
    void Init() override;
};
