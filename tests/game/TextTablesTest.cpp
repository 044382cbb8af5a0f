#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// English is the table every other language is read against.
constexpr const char* kLocales[] = {"en", "ja", "ko"};

// "{0}", "{1:>3}": what the callers fill in with fmt.
std::set<std::string> Placeholders(const std::string& text) {
    static const std::regex kPlaceholder(R"(\{([0-9]*)(?::[^{}]*)?\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kPlaceholder); it != std::sregex_iterator(); ++it)
        found.insert("{" + (*it)[1].str() + "}");
    return found;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string Join(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& p : s) out += (out.empty() ? "" : " ") + p;
    return out.empty() ? "none" : out;
}

// One line per fault of a table: a language missing or blank, a locale nobody reads, or a
// translation whose placeholders differ from the English ones (the caller's fmt would throw or
// drop a value).
std::vector<std::string> Faults(const nlohmann::json& table) {
    std::vector<std::string> faults;
    for (const auto& [key, entry] : table.at("entries").items()) {
        if (!entry.is_object()) {
            faults.push_back(key + ": not an entry");
            continue;
        }
        for (const auto& [locale, text] : entry.items())
            if (std::find(std::begin(kLocales), std::end(kLocales), locale) == std::end(kLocales))
                faults.push_back(key + ": unknown locale " + locale);
        std::set<std::string> english;
        for (const char* locale : kLocales) {
            if (!entry.contains(locale) || !entry.at(locale).is_string()) {
                faults.push_back(key + ": no " + locale);
                continue;
            }
            const std::string text = entry.at(locale).get<std::string>();
            if (Blank(text)) faults.push_back(key + ": blank " + locale);
            if (locale == std::string("en")) english = Placeholders(text);
            else if (entry.contains("en") && Placeholders(text) != english)
                faults.push_back(key + ": " + locale + " has " + Join(Placeholders(text)) + ", en has " + Join(english));
        }
    }
    return faults;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(TextTables, FaultsNameTheKeyAndTheLanguage) {
    const auto table = nlohmann::json::parse(R"({"table": "Tip", "entries": {
        "Fine":      {"en": "Press {0} to run.", "ja": "{0} で走る。", "ko": "{0}(으)로 달린다."},
        "Twice":     {"en": "{0} was {1}: {1} now {2}.", "ja": "{0} {1} {2}", "ko": "{2} {1} {0} {1}"},
        "Formatted": {"en": "{0:>3} left", "ja": "残り{0}", "ko": "{0:>3} 남음"},
        "NoKorean":  {"en": "Quit", "ja": "終了"},
        "Blank":     {"en": "Close", "ja": "  ", "ko": ""},
        "NotText":   {"en": "Apply", "ja": 3, "ko": "적용"},
        "Dropped":   {"en": "Saved to {0}", "ja": "保存しました", "ko": "{0}에 {1} 저장"},
        "Typo":      {"en": "Yes", "ja": "はい", "ko": "예", "jp": "はい"},
        "NoEnglish": {"ja": "はい", "ko": "예"}
    }})");
    EXPECT_EQ(Faults(table), (std::vector<std::string>{
                                 "Blank: blank ja",
                                 "Blank: blank ko",
                                 "Dropped: ja has none, en has {0}",
                                 "Dropped: ko has {0} {1}, en has {0}",
                                 "NoEnglish: no en",
                                 "NoKorean: no ko",
                                 "NotText: no ja",
                                 "Typo: unknown locale jp",
                             }));
}

TEST(TextTables, EveryLanguageHasEveryEnglishTextWithItsPlaceholders) {
    const fs::path folder = "content/localization";
    ASSERT_TRUE(fs::is_directory(folder)) << "run from the repository root";
    int tables = 0;
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().extension() != ".json") continue;
        ++tables;
        for (const std::string& fault : Faults(nlohmann::json::parse(ReadFile(file.path()))))
            ADD_FAILURE() << file.path().filename().string() << ": " << fault;
    }
    EXPECT_EQ(tables, 3) << "Main, Tip and Story";
}
