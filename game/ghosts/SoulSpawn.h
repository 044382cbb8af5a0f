#pragma once
// Adds the souls the difficulty asks for beyond those placed in the house by hand.
#include <cstdint>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class SoulSpawn : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<SoulSpawn>& t);
    int32_t DefaultSoulCount = 6;  // souls placed in the house by hand
    std::string go_Souls = "Prefabs/Soul";  // one soul's template, by resource path

    void Awake() override;
};

