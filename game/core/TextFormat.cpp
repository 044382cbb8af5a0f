/*
 * Builds display text: PlayTime splits seconds into hours, minutes and a rest, and Fill copies a
 * text once from left to right while putting arguments in place of numbered marks.
 */
#include "core/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/NumberFormat.h"

using exposure::NumberFormat;

namespace TextFormat {

std::string PlayTime(double seconds) {
    const double t = std::max(0.0, seconds);
    // For 3725.5 s: 1 hour leaves 125.5, then 2 minutes leave 5.5 seconds.
    const int hours = static_cast<int>(std::floor(t / 3600.0));
    const double rest = t - hours * 3600.0;
    const int minutes = static_cast<int>(std::floor(rest / 60.0));
    return NumberFormat::TwoDigits(hours) + " : " + NumberFormat::TwoDigits(minutes) + " : " +
           NumberFormat::ZeroZeroDotHash(rest - minutes * 60.0);
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const size_t close = text.find('}', i + 1);
            const char* first = text.data() + i + 1;
            const char* last = text.data() + (close == std::string_view::npos ? i + 1 : close);
            size_t n = 0;
            const auto [stop, ec] = std::from_chars(first, last, n);
            // The whole span between the braces must be a number below the argument count. With
            // two arguments, "{}", "{1a}", "{2}" and an unclosed "{" are copied as they stand.
            if (first < last && ec == std::errc() && stop == last && n < args.size()) {
                out += *(args.begin() + n);
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace TextFormat
