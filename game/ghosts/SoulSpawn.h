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

// Houses that show the souls without the library's trial wake the ghost's wrapper and the
// souls themselves, once the game flow has put them to sleep on its first frame.
class HouseAwake : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<HouseAwake>& t);
    exposure::Vector3 ghostPosition;  // where the ghost is let loose

    void Start() override;

private:
    exposure::Sequence WakeCroutine();
};
