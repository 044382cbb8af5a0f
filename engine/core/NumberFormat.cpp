/*
 * Formats numbers by working on their decimal digits as text. RoundDigits splits the absolute
 * value into rounded integer and fraction strings, and the two double formats then add sign,
 * grouping or padding. They turn away NaN and infinities first, because RoundDigits needs a
 * decimal point to find.
 */
#include "NumberFormat.h"

#include <fmt/format.h>

#include <cmath>

namespace exposure {

namespace {

// Splits |value| rounded half away from zero at `decimals` places into integer and
// fraction digit strings, using the exact decimal expansion of the double.
void RoundDigits(double value, int decimals, std::string& intPart, std::string& fracPart) {
    // Rounding looks at the stored value: 0.25 is exact and gives 0.3 at one decimal, but 0.35 is
    // stored just below and gives 0.3 as well. decimals must be 0 to 29.
    std::string s = fmt::format("{:.30f}", std::fabs(value));
    size_t dot = s.find('.');
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, static_cast<size_t>(decimals));
    bool roundUp = s[dot + 1 + static_cast<size_t>(decimals)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        // The carry ran off the front: 9.96 at one decimal goes from "99" to "00" to "100", split
        // below as "10" and "0".
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    size_t intLen = digits.size() - static_cast<size_t>(decimals);
    intPart = digits.substr(0, intLen);
    fracPart = digits.substr(intLen);
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

bool IsZero(const std::string& i, const std::string& f) {
    return i == "0" && f.find_first_not_of('0') == std::string::npos;
}

}  // namespace

std::string NumberFormat::N1(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    std::string ip, fp;
    RoundDigits(value, 1, ip, fp);
    std::string grouped;
    int n = static_cast<int>(ip.size());
    for (int i = 0; i < n; ++i) {
        grouped += ip[static_cast<size_t>(i)];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) grouped += ',';
    }
    // The sign depends on the rounded digits, so -0.04 shows as "0.0".
    std::string sign = (value < 0 && !IsZero(ip, fp)) ? "-" : "";
    return sign + grouped + "." + fp;
}

std::string NumberFormat::ZeroZeroDotHash(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    std::string ip, fp;
    RoundDigits(value, 1, ip, fp);
    std::string sign = (value < 0 && !IsZero(ip, fp)) ? "-" : "";
    // Pad only after the sign is chosen: IsZero expects "0" and would miss "00".
    if (ip.size() < 2) ip.insert(ip.begin(), 2 - ip.size(), '0');
    return sign + ip + (fp == "0" ? "" : "." + fp);
}

std::string NumberFormat::TwoDigits(int value) {
    // Widened so that negating the lowest int cannot overflow.
    long long v = value;
    std::string digits = fmt::format("{:02d}", v < 0 ? -v : v);
    return (v < 0 ? "-" : "") + digits;
}

}  // namespace exposure
