#pragma once
// The language drop-down of the settings screens, and the text-size switch between the PC and
// the phone layouts.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Dropdown;
}

class LocalizationDropDown : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LocalizationDropDown>& t);
    exposure::Ref<exposure::Dropdown> dropdown;
    void Start() override;
    exposure::Sequence Init();
    void LocaleSelected(int index);
};

class TextSizeSet : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TextSizeSet>& t);
    float size_Default = 30.0f;
    float size_Mobile = 40.0f;
    void Start() override;
};
