#pragma once
// Small text helpers the screens share.
#include <initializer_list>
#include <string>
#include <string_view>

namespace TextFormat {

// A play or clear time as the screens show it: "00 : 02 : 05.5" for 125.5 s, whole hours and
// minutes, then the seconds to one decimal (none when it is zero). Below zero reads as zero.
std::string PlayTime(double seconds);

// `text` with every "{0}" replaced by the first argument, "{1}" by the second and so on, as the
// translated texts mark them. Marks without an argument stay, and nothing inside an argument is
// replaced again.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace TextFormat
