#pragma once
// A place in the epilogue that speaks once: the player walking in shows a closing line (table
// "Main") and lights its lamp.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Collider;
}

class EndingCollider : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<EndingCollider>& t);

    std::string txt_line;                          // key in table "Main"
    exposure::Ref<exposure::GameObject> m_light;  // optional: shown when it speaks
    bool fired = false;

    void OnTriggerEnter(exposure::Collider* other) override;
};
