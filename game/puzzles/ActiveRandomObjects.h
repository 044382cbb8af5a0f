#pragma once
// Groups of look-alike objects scattered for the safe: on its first frame each group shows a
// random number of its members (1 to all, every count equally likely), and that number is one
// digit of the safe's code. A group of at most 9 keeps its digit on the wheel.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

struct ActiveObjects {
    static void Reflect(exposure::TypeBuilder<ActiveObjects>& t);
    std::string Name;  // a label for the group
    std::vector<exposure::Ref<exposure::GameObject>> Objects;
    int32_t ActivatedNum = 0;  // members shown in this game: the digit
};

class ActiveRandomObjects : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ActiveRandomObjects>& t);
    std::vector<ActiveObjects> activeObjects;

    void Start() override;
    // Hides every member of every group.
    void InitObjects();
    // Draws each group's count and shows that many distinct members.
    void ActiveObject();
    // The safe is open: the counting objects go.
    void SetDestroy();
};
