/*
 * Checks the localization tables in two ways: each key must have text in all three languages with
 * the English placeholders, and the texts listed for a UI box must fit it. Faults does the first
 * for each table file. For the second, keys are gathered into Entries, Shown turns them into
 * displayed strings, FindBox works out the box from the prefab's JSON and Overflows lays the
 * strings out in it. Faults and Overflows return one line per problem, so a run can report them
 * all. Paths are relative, so the working directory must be the repository root.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/TextLayout.h"

namespace fs = std::filesystem;

namespace {

// English is the table every other language is read against.
constexpr const char* kLocales[] = {"en", "ja", "ko"};

// "{0}", "{1:>3}": what the callers fill in with fmt, by index.
std::set<std::string> Placeholders(const std::string& text) {
    // A set, because a translation may reorder or repeat its values: "{0} {1} {2}" and "{2} {1}
    // {0} {1}" compare equal.
    std::set<std::string> found;
    // The search resumes just after the brace, so one that opens no placeholder cannot hide a
    // later one.
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        size_t end = open + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // The index is empty for "{}", which is then kept as a placeholder of its own.
        const std::string index = text.substr(open + 1, end - open - 1);
        // Skips a format, so "{0:>3}" and "{0}" both count as "{0}" and languages may pad
        // differently. Without a closing brace, `end` becomes npos and the next test rejects it.
        if (end < text.size() && text[end] == ':') end = text.find('}', end);
        if (end < text.size() && text[end] == '}') found.insert("{" + index + "}");
    }
    return found;
}

// An empty text is blank too, since the search then finds nothing. Only ASCII white space counts.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The set is sorted, so the same placeholders read the same in each message.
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
    // nlohmann::json keeps object keys sorted, so the faults come out in key order whatever the
    // order in the file.
    for (const auto& [key, entry] : table.at("entries").items()) {
        // The lookups below need an object, so any other value is reported once and skipped.
        if (!entry.is_object()) {
            faults.push_back(key + ": not an entry");
            continue;
        }
        for (const auto& [locale, text] : entry.items())
            if (std::find(std::begin(kLocales), std::end(kLocales), locale) == std::end(kLocales))
                faults.push_back(key + ": unknown locale " + locale);
        // Filled on the first pass of the loop below, which works only because "en" stands first
        // in kLocales.
        std::set<std::string> english;
        for (const char* locale : kLocales) {
            // A value that is not a string counts as missing; reading it as a string would throw.
            if (!entry.contains(locale) || !entry.at(locale).is_string()) {
                faults.push_back(key + ": no " + locale);
                continue;
            }
            const std::string text = entry.at(locale).get<std::string>();
            // No `continue` here: a blank translation of a text with placeholders is also reported
            // for lacking them.
            if (Blank(text)) faults.push_back(key + ": blank " + locale);
            // Converted to std::string because comparing two C strings would compare their
            // addresses. Without an "en" key the placeholder comparison is skipped, so a missing
            // English text is reported once and not again for each translation.
            if (locale == std::string("en")) english = Placeholders(text);
            else if (entry.contains("en") && Placeholders(text) != english)
                faults.push_back(key + ": " + locale + " has " + Join(Placeholders(text)) + ", en has " + Join(english));
        }
    }
    return faults;
}

// A file that cannot be opened gives an empty string, on which the JSON parser throws, so a wrong
// path fails the test.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using Entries = std::vector<std::pair<std::string, std::string>>;  // table, key

// Reads the file anew on each call. The entries are copied into the return value before the parsed
// document is destroyed.
nlohmann::json Table(const std::string& table) {
    return nlohmann::json::parse(ReadFile(fs::path("content/localization") / (table + ".json"))).at("entries");
}

// Keys of `table` that `pick` chooses, in file order.
template <class Pick>
Entries KeysOf(const std::string& table, Pick pick) {
    Entries out;
    // Kept in a local because items() only refers to the object it walks; a temporary could be
    // gone before the loop runs.
    const nlohmann::json entries = Table(table);
    for (const auto& [key, entry] : entries.items())
        if (pick(key)) out.emplace_back(table, key);
    return out;
}

// A key such as "Note_X" is a note's page, while "Note_X_Line" is left to the line box.
bool IsNote(const std::string& key) { return key.starts_with("Note_") && !key.ends_with("_Line"); }

struct Box {
    float width = 0, height = 0;
    // The same fallback FindBox uses when a Text component names no size.
    int fontSize = 14;
};

// The text box at `path` (object names from the root), sized through its parents' anchors on
// the 1280×720 reference canvas the HUD and the menus are laid out for. Phones scale the same
// canvas, only wider, so a text that fits here fits there.
std::optional<Box> FindBox(const nlohmann::json& object, std::string_view path, float parentW = 1280, float parentH = 720) {
    // On the last name there is no slash; `slash` is then npos and substr takes the whole rest of
    // the path.
    const size_t slash = path.find('/');
    // A wrong name yields nothing, which sends the caller on to the next child.
    if (object.value("name", std::string()) != path.substr(0, slash)) return std::nullopt;
    // An object without a RectTransform hands its parent's size on unchanged.
    Box box{parentW, parentH};
    const nlohmann::json components = object.value("components", nlohmann::json::array());
    // Searches all components, so a Canvas is found whether it stands before or after the
    // RectTransform.
    const auto has = [&](const char* type) {
        return std::any_of(components.begin(), components.end(), [&](const nlohmann::json& c) { return c.value("type", "") == type; });
    };
    for (const nlohmann::json& c : components) {
        const std::string type = c.value("type", std::string());
        if (type == "RectTransform" && !has("Canvas")) {  // a canvas covers the screen
            // Looks before it reads, since indexing a const JSON object by an absent key is not
            // allowed.
            const auto v = [&](const char* field, float dflt, int i) { return c.contains(field) ? c[field][i].get<float>() : dflt; };
            // Size is the parent's size times the anchor span, plus sizeDelta. Anchors 0 to 1 with
            // -880 on a 1280 wide parent give 1280 - 880 = 400; equal anchors give a span of 0 and
            // leave sizeDelta alone. With no fields at all the box is 100 by 100.
            box.width = parentW * (v("anchorMax", 0.5f, 0) - v("anchorMin", 0.5f, 0)) + v("sizeDelta", 100, 0);
            box.height = parentH * (v("anchorMax", 0.5f, 1) - v("anchorMin", 0.5f, 1)) + v("sizeDelta", 100, 1);
        } else if (type == "Text") {
            box.fontSize = c.value("fontSize", 14);
        }
    }
    if (slash == std::string_view::npos) return box;
    // A child with the right name but without the rest of the path does not end the search; its
    // later siblings are tried too.
    for (const nlohmann::json& child : object.value("children", nlohmann::json::array()))
        if (auto found = FindBox(child, path.substr(slash + 1), box.width, box.height)) return found;
    return std::nullopt;
}

// Every language's text of `entries` as the widget gets it: framed as its caller frames it,
// and with a gamepad badge, about as wide as a placeholder's value gets, for each placeholder.
std::vector<std::pair<std::string, std::string>> Shown(const Entries& entries, const std::string& before = "",
                                                       const std::string& after = "") {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [table, key] : entries) {
        // at() throws on an unknown key, so a misspelt or removed key in a hand-written list fails
        // the test instead of going unmeasured.
        const nlohmann::json entry = Table(table).at(key);
        for (const char* locale : kLocales) {
            // A missing language becomes an empty text here; Faults is what reports it.
            std::string text = before + entry.value(locale, std::string()) + after;
            // Ends because the replacement contains no "{0}" itself.
            for (size_t at; (at = text.find("{0}")) != std::string::npos;) text.replace(at, 3, "[ RT ]");
            out.emplace_back(table + "/" + key + " " + locale, text);
        }
    }
    return out;
}

// One line per text that needs more lines than its box shows: the widget drops them, or draws
// them over whatever lies below.
std::vector<std::string> Overflows(const Box& box, const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<std::string> out;
    for (const auto& [id, text] : texts) {
        std::vector<exposure::RichChar> chars;
        exposure::ParseRichText(text, exposure::Color::white(), true, chars);
        exposure::TextSettings s;
        s.pixelSize = box.fontSize;
        s.width = box.width;
        s.height = box.height;
        // Off so that lines below the box's bottom stay in the result and can be measured.
        s.truncate = false;
        exposure::TextLayoutResult r;
        exposure::LayoutText(chars, s, exposure::FontSystem::Get(), r);
        // The bottom edge of the last line, or 0 when the text produced no lines.
        const float needed = r.lines.empty() ? 0 : r.lines.back().y + r.lines.back().height;
        // Half a unit of slack absorbs rounding: in a box 64 high, 64.4 passes and 64.6 is
        // reported.
        if (needed > box.height + 0.5f)
            out.push_back(fmt::format("{}: {} lines, {:.0f} of {:.0f} high", id, r.lines.size(), needed, box.height));
    }
    return out;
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
    // "Fine", "Twice" and "Formatted" are absent because order, repetition and formats do not
    // count. In "NotText" the number 3 reads as a missing language. Within a key, unknown locales
    // would come first, then faults in the order of kLocales.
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
    // Must come before the iterator, which throws when the folder does not exist.
    ASSERT_TRUE(fs::is_directory(folder)) << "run from the repository root";
    int tables = 0;
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().extension() != ".json") continue;
        ++tables;
        for (const std::string& fault : Faults(nlohmann::json::parse(ReadFile(file.path()))))
            ADD_FAILURE() << file.path().filename().string() << ": " << fault;
    }
    // Keeps an empty folder from passing with nothing checked. The number has to change whenever a
    // table is added or removed.
    EXPECT_EQ(tables, 3) << "Main, Tip and Story";
}

TEST(TextTables, LayoutFindsTheBoxThroughItsParentsAndReportsWhatSpills) {
    // "Top" has a RectTransform without fields, which would make it 100 by 100 if the Canvas
    // beside it did not keep the full 1280 by 720. "Notice" stretches over "Group" and so takes
    // its size.
    const auto hud = nlohmann::json::parse(R"({"name": "HUD", "children": [
        {"name": "Top", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
            {"name": "Group", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "sizeDelta": [-880, 64]}],
             "children": [{"name": "Notice", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                                            {"type": "Text", "fontSize": 20}]}]}]}]})");
    const std::optional<Box> box = FindBox(hud, "HUD/Top/Group/Notice");
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->width, 400);  // 1280 - 880
    EXPECT_FLOAT_EQ(box->height, 64);
    EXPECT_EQ(box->fontSize, 20);
    // A path must name each level; "Notice" is not a direct child of "Top".
    EXPECT_FALSE(FindBox(hud, "HUD/Top/Notice"));

    const std::vector<std::string> spilled = Overflows(*box, {{"short", "Enter the mansion."},
                                                              {"japanese", "屋敷に入ろう。"},
                                                              {"two lines", "Two\nlines"},
                                                              {"long", "Something darker than the night has woken, and only your flashlight holds it back now."}});
    // Two lines at size 20 still fit into 64, a third does not, so only the long text is reported.
    ASSERT_EQ(spilled.size(), 1u);
    EXPECT_TRUE(spilled[0].starts_with("long: 3 lines")) << spilled[0];
}

TEST(TextTables, EveryTextFitsTheBoxItIsShownIn) {
    const auto hud = nlohmann::json::parse(ReadFile("content/prefabs/HUD.json")).at("object");
    const auto tutorial = nlohmann::json::parse(ReadFile("content/prefabs/Tutorial.json")).at("object");
    const auto tips = [](std::initializer_list<const char*> keys) {
        Entries out;
        for (const char* k : keys) out.emplace_back("Tip", k);
        return out;
    };
    // Measured in two places below, the camera screen and the item description.
    const Entries captions = tips({"Meter", "Chrystal", "MusicBox"});
    Entries notices = tips({"ActiveBlack2", "EnterTheMansion", "LibraryNotActivation", "WithoutCamera", "LibraryClear", "SoulsClear",
                            "SafeboxClear", "TapIsTip", "TapIsTip_Mobile", "TapIsTip_Pad", "GhostDemoWake"});
    // Tip keys with these prefixes are picked up by themselves; one named otherwise is measured
    // only if a list here names it. Main keys divide on "_Tip": those with it are notices, the
    // others lines, so none is left out.
    for (const auto& more : {KeysOf("Tip", [](const std::string& k) { return k.starts_with("Gate") || k.starts_with("Note_") || k.starts_with("Tutorial"); }),
                             KeysOf("Main", [](const std::string& k) { return k.find("_Tip") != std::string::npos; })})
        notices.insert(notices.end(), more.begin(), more.end());
    Entries lines = tips({"RemainLife0", "RemainLife1", "RemainLife2", "Shift", "Shift_Mobile", "Shift_Pad", "SoundPlayer0",
                          "SoundPlayer1", "SoundPlayer2", "WireBox0", "WireBox1", "WireBox2", "Lamp", "Candle"});
    // Story keys divide three ways: note pages go to the paper, "Synopsis" to the tutorial, and
    // the rest come here.
    for (const auto& more : {KeysOf("Main", [](const std::string& k) { return k.find("_Tip") == std::string::npos; }),
                             KeysOf("Story", [](const std::string& k) { return !IsNote(k) && k != "Synopsis"; })})
        lines.insert(lines.end(), more.begin(), more.end());

    // An equipment pick-up's hint: the key, or on a phone the button's name, then how to take it out.
    std::vector<std::pair<std::string, std::string>> pickups = Shown(tips({"FuncKey"}), "[ [ V ]", "]");
    // Built by hand because Shown takes one key per text, while these join a button's name and the
    // hint. Three buttons in three languages add nine strings.
    for (const char* button : {"V", "1", "2"})
        for (const char* locale : kLocales)
            pickups.emplace_back(std::string("Tip/") + button + " + FuncKey_Mobile " + locale,
                                 "[" + Table("Tip").at(button).at(locale).get<std::string>() +
                                     Table("Tip").at("FuncKey_Mobile").at(locale).get<std::string>() + "]");

    struct Case {
        // A reference, to avoid copying a whole prefab into each case; `hud` and `tutorial` must
        // outlive the array.
        const nlohmann::json& file;
        const char* box;
        std::vector<std::pair<std::string, std::string>> texts;
    };
    // The notice box appears twice because `pickups` already carries its brackets, while `notices`
    // gets them from Shown. Both answers of the last-chance question are measured against the
    // "Yes" button's label.
    const Case cases[] = {
        {hud, "HUD/Semi_StaticUI/Paper/PaperText", Shown(KeysOf("Story", IsNote))},
        {hud, "HUD/Semi_StaticUI/CameraScreen/Screen/Caption", Shown(captions)},
        {hud, "HUD/Semi_StaticUI/ItemDescription/Caption", Shown(captions)},
        {hud, "HUD/TopUI/NoticeGroup/NoticeText", Shown(notices, "[", "]")},
        {hud, "HUD/TopUI/NoticeGroup/NoticeText", pickups},
        {hud, "HUD/StaticUI/LineGroup/LineText", Shown(lines)},
        {hud, "HUD/Semi_StaticUI/EnterPassword/KeyHint", Shown(tips({"SafeKeyHint", "SafeKeyHint_Mobile", "SafeKeyHint_Pad"}))},
        {hud, "HUD/Semi_StaticUI/WireBox/KeyHint", Shown(tips({"WireBoxKeyHint", "WireBoxKeyHint_Pad"}))},
        {hud, "HUD/Semi_StaticUI/WireBox/Title", Shown(tips({"WireBoxTitle"}))},
        {hud, "HUD/TopUI/LastChanceAds_Mobile/Label", Shown(tips({"LastChance_Title"}))},
        {hud, "HUD/TopUI/LastChanceAds_Mobile/Yes/Label", Shown(tips({"LastChance_Yes", "LastChance_No"}))},
        {tutorial, "Tutorial/Synopsis/Text", Shown({{"Story", "Synopsis"}})},
    };
    for (const Case& c : cases) {
        const std::optional<Box> box = FindBox(c.file, c.box);
        // An object renamed or moved in the prefab stops the test here with its path, before the
        // empty optional is read.
        ASSERT_TRUE(box) << c.box;
        for (const std::string& o : Overflows(*box, c.texts)) ADD_FAILURE() << c.box << ": " << o;
    }
}
