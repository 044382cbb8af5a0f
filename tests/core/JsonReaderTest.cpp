#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/JsonReader.h"

using namespace exposure;

namespace {

std::string Nested(int levels, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
}

std::string Refusal(const std::string& text, const std::string& label = "f.json") {
    try {
        (void)JsonReader::Parse(text, label);
    } catch (const JsonError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

TEST(JsonReader, RefusalsNameFileLineAndColumn) {
    struct Case {
        std::string text;
        std::string starts;
    };
    const Case cases[] = {
        {R"({"a": })", "f.json:1:7: syntax error while parsing value"},
        {"{\n  \"a\": [1,,2]\n}", "f.json:2:11: syntax error"},
        {"[1, 2", "f.json:1:6: syntax error while parsing array - unexpected end of input"},
        {"[0, 1e99999]", "f.json:1:5: number overflow parsing '1e99999'"},
        // One level past the limit: the 257th bracket is refused, where it stands.
        {Nested(JsonReader::kMaxDepth + 1), "f.json:1:257: nested deeper than 256 levels"},
        {"{\"a\":\n" + Nested(300), "f.json:2:256: nested deeper than 256 levels"},
        {"[" + std::string(300, '{'), "f.json:1:3: syntax error"},  // the earlier fault is the one reported
        {"[1,,\n" + Nested(300), "f.json:1:4: syntax error"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.text).rfind(c.starts, 0), 0u) << c.text.substr(0, 40) << " -> " << Refusal(c.text);
    // Without a label the position reads on its own, for messages that name the file first.
    EXPECT_EQ(Refusal(R"({"a": })", "").rfind("line 1, column 7: syntax error", 0), 0u) << Refusal(R"({"a": })", "");
}

TEST(JsonReader, DepthLimitCountsOnlyRealNesting) {
    EXPECT_EQ(JsonReader::Parse(Nested(JsonReader::kMaxDepth)).dump().size(), 2u * JsonReader::kMaxDepth + 1);
    // Brackets inside strings (escaped quotes included) are text, not nesting.
    std::string brackets(5000, '[');
    auto j = JsonReader::Parse(R"({"a": "\")" + brackets + R"(", "b": [")" + std::string(5000, '{') + "\"]}");
    EXPECT_EQ(j["a"].get<std::string>(), "\"" + brackets);
    // A hostile file far deeper than any stack is refused before anything walks it.
    EXPECT_NE(Refusal(Nested(100000)).find("nested deeper than 256 levels"), std::string::npos);
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i) deepObjects += "{\"a\":";
    EXPECT_EQ(Refusal(deepObjects).rfind("f.json:1:1281: nested deeper", 0), 0u) << Refusal(deepObjects);
}

TEST(JsonReader, TryParseReportsInsteadOfThrowing) {
    nlohmann::json j;
    std::string error;
    EXPECT_TRUE(JsonReader::TryParse(R"({"levels": [1, 2]})", "q.json", j, error));
    EXPECT_EQ(j["levels"].size(), 2u);
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(JsonReader::TryParse("{", "q.json", j, error));
    EXPECT_EQ(error.rfind("q.json:1:2:", 0), 0u) << error;
}
