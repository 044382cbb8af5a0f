#pragma once
// The few numeric formats the game shows. Halves round away from zero, as the game's
// displays have always done.
#include <string>

namespace exposure {

struct NumberFormat {
    // "N1": thousands separators, exactly one decimal: 1234.56 -> "1,234.6".
    static std::string N1(double value);
    // "00.#": at least two integer digits, at most one decimal, none when it is zero:
    // 5 -> "05", 5.25 -> "05.3", 12.04 -> "12".
    static std::string ZeroZeroDotHash(double value);
    // Two-digit integers ("D2"): 5 -> "05", 123 -> "123", -5 -> "-05".
    static std::string TwoDigits(int value);
};

}  // namespace exposure
