#pragma once
#include <string>

namespace CustomUI {

// A queued subtitle line: the text as shown and how long it stays (game seconds).
struct LineText {
    std::string text;
    float timeout = 0.0f;
};

}  // namespace CustomUI
