#pragma once
// Texts a pickable object shows when it is taken: a notice and/or a subtitle line, a limited
// number of times over the object's life.
#include <cstdint>
#include <string>

#include "engine/scene/Reflection.h"

struct ItemShowText {
    static void Reflect(exposure::TypeBuilder<ItemShowText>& t);
    int16_t iterator = 1;    // how many times the texts may show
    int16_t m_iterator = 0;  // how many times they showed
    std::string table, key;            // the notice; none when table is empty
    std::string table_Line, key_Line;  // the line; none when table_Line is empty

    void ShowText();
};
