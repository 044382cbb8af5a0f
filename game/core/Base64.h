#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Base64 {
    static std::string Encode(const std::vector<uint8_t>& bytes);
    // Empty when the text is not canonical Base64 (bad characters, length or padding).
    static std::optional<std::vector<uint8_t>> Decode(std::string_view text);
};
