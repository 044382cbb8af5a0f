/*
 * Checks that game settings survive being stored, and that bad stored data gives way to defaults.
 * PrefsStore turns a value into an NRBF record written as Base64 text, which lands in the store of
 * the current TestWorld, and DataSet::Instance() reads it back when it is first used. DataSet
 * outlives a single world, so a test that wants a fresh load calls ResetForTests() and asks for
 * the instance once its world exists. Two hand-written byte records pin the stored format. The
 * last tests cover layer lookup and objects that switch on or off by platform or setting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "core/Base64.h"
#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/NrbfFormat.h"
#include "core/PrefsStore.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/Layers.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Turns spaced hex text into bytes, so "01 1e" gives 1 and 30. Spaces may stand only between
// pairs: "1 e" would read as two bytes, 1 and 14, and shift nothing back into place.
std::vector<uint8_t> Hex(const std::string& h) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < h.size();) {
        if (h[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Spells a string as hex digits for Hex() to read back: "FPS" becomes "465053". The loop variable
// is unsigned because a byte above 7f held in a signed char would reach %x as a negative int and
// print as "fff" in this buffer.
std::string Ascii(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// Header (root 1), then the library record (id 2) with our library name.
std::string Prologue() {
    // Taking the name from NrbfFormat lets these bytes follow a change of it. The Base64 constants
    // below are fixed text, so they would have to be replaced as well.
    std::string lib = NrbfFormat::kLibraryName;
    char len[4];
    // The record format packs string lengths seven bits to a byte, so this single length byte
    // holds for names of up to 127 bytes.
    std::snprintf(len, sizeof len, "%02x", static_cast<unsigned>(lib.size()));
    return "00 01000000 ffffffff 01000000 00000000 0c 02000000 " + std::string(len) + Ascii(lib) + " ";
}

// Fixed text, not the output of Base64::Encode, so a mistake shared by the writer and the reader
// still shows up as a difference.
const char* kDefaultSettingBase64 =
    "AAEAAAD/////AQAAAAAAAAAMAgAAAD9FeHBvc3VyZSwgVmVyc2lvbj0xLjAuMC4wLCBDdWx0dXJlPW5ldXRyYWwsIFB1YmxpY0tleVRva2Vu"
    "PW51bGwFAQAAAAxTZXR0aW5nVmFsdWUGAAAAEE1vdXNlU2Vuc2l0aXZpdHkJQkdNVm91bG1lBlZvbHVtZQtDdXJyZW50RGlmZglDbGVhclRp"
    "bWUKSW50cm9DbGVhcgAAAAAHAAsLCwgLAQIAAAAAAAA/AAAAPwAAAD8BAAAACQMAAAAADwMAAAADAAAACwAAAAAAAAAAAAAAAAs=";
const char* kDefaultGraphicBase64 =
    "AAEAAAD/////AQAAAAAAAAAMAgAAAD9FeHBvc3VyZSwgVmVyc2lvbj0xLjAuMC4wLCBDdWx0dXJlPW5ldXRyYWwsIFB1YmxpY0tleVRva2Vu"
    "PW51bGwFAQAAAA9HcmFwaGljU2V0VmFsdWUFAAAABVZTeW5jDEFudGlBbGlhc2luZwpCcmlnaHRuZXNzB1F1YWxpdHkDRlBTAAAAAAAICAsI"
    "CAIAAAABAAAAAgAAAAAAAD8AAAAAHgAAAAs=";

// Builds the expected first-run record by hand. The array is not stored in line: the value list
// holds a reference to object 3, and the array record with that id follows before the end mark.
std::vector<uint8_t> DefaultSettingBytes() {
    // Each name is preceded by its length in hex: "MouseSensitivity" has 16 letters, hence 10.
    // Renaming a member means changing that byte too, and the names, types and values must keep
    // one common order.
    return Hex(Prologue() + "05 01000000 0c" + Ascii("SettingValue") + " 06000000" + " 10" + Ascii("MouseSensitivity") +
               " 09" + Ascii("BGMVoulme") + " 06" + Ascii("Volume") + " 0b" + Ascii("CurrentDiff") + " 09" +
               Ascii("ClearTime") + " 0a" + Ascii("IntroClear") +
               " 00 00 00 00 07 00"                                 // primitive x4, primitive array, primitive
               " 0b 0b 0b 08 0b 01"                                 // Single x3, Int32, Single[], Boolean
               " 02000000"                                          // library id
               " 0000003f 0000003f 0000003f 01000000 09 03000000 00"  // values, ClearTime -> object 3
               " 0f 03000000 03000000 0b 00000000 00000000 00000000"  // ClearTime: Single[3]
               " 0b");                                                // message end
}

std::vector<uint8_t> DefaultGraphicBytes() {
    // With five primitive members there is no second object, so the end mark comes straight after
    // the values. Numbers are little-endian: 1e000000 is 30.
    return Hex(Prologue() + "05 01000000 0f" + Ascii("GraphicSetValue") + " 05000000" + " 05" + Ascii("VSync") +
               " 0c" + Ascii("AntiAliasing") + " 0a" + Ascii("Brightness") + " 07" + Ascii("Quality") + " 03" +
               Ascii("FPS") +
               " 00 00 00 00 00"                                 // all primitive
               " 08 08 0b 08 08"                                 // Int32 Int32 Single Int32 Int32
               " 02000000"                                       // library id
               " 01000000 02000000 0000003f 00000000 1e000000"  // 1, 2, 0.5, 0, 30
               " 0b");
}

NrbfClass SettingShape() {
    // Tells ReadClass which names and kinds to expect, and receives the values it reads. The tests
    // address members by position, with CurrentDiff at 3 and ClearTime at 4, so the order matters
    // beyond the format itself. BGMVoulme must keep this spelling, because the name is part of the
    // stored bytes.
    return NrbfClass{"SettingValue",
                     {{"MouseSensitivity", NrbfMemberKind::Single},
                      {"BGMVoulme", NrbfMemberKind::Single},
                      {"Volume", NrbfMemberKind::Single},
                      {"CurrentDiff", NrbfMemberKind::Int32},
                      {"ClearTime", NrbfMemberKind::SingleArray},
                      {"IntroClear", NrbfMemberKind::Boolean}}};
}

// DataSet lives for the process; each test starts it over on its own world's store.
class SettingsStore : public ::testing::Test {
protected:
    // Resetting on both sides keeps an instance from leaking in from an earlier test or out to a
    // later one. TearDown runs after the test body has destroyed its TestWorld, so the reset there
    // has to work without a live world.
    void SetUp() override { DataSet::ResetForTests(); }
    void TearDown() override { DataSet::ResetForTests(); }
};

}  // namespace

TEST_F(SettingsStore, FirstRunWritesBothDefaultRecordsByteForByte) {
    TestWorld tw;
    // The store has to start empty, or the checks below would look at loaded values and not at the
    // defaults of a first run.
    ASSERT_FALSE(PrefsStore::HasKey("Setting"));
    DataSet& data = DataSet::Instance();
    EXPECT_EQ(&data, &DataSet::Instance());
    EXPECT_EQ(data.SettingValue.CurrentDiff, 1);
    EXPECT_EQ(data.SettingValue.ClearTime, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(data.SettingValue.IntroClear);
    EXPECT_EQ(data.GraphicSetValue.Quality, 0);
    EXPECT_EQ(data.GraphicSetValue.FPS, 30);

    // Both keys reached the file on disk at once, not only the store in memory.
    KeyValueStore onDisk(PersistentStore::Get().file());
    EXPECT_EQ(onDisk.GetString("Setting"), kDefaultSettingBase64);
    EXPECT_EQ(onDisk.GetString("GraphicSetting"), kDefaultGraphicBase64);
    // Ties the two spellings of the expected record together. Decode returns an optional, and an
    // empty one never equals a byte vector, so a constant that is not valid Base64 fails here too.
    EXPECT_EQ(Base64::Decode(kDefaultSettingBase64), DefaultSettingBytes());
    EXPECT_EQ(Base64::Decode(kDefaultGraphicBase64), DefaultGraphicBytes());
    EXPECT_EQ(onDisk.values().size(), 2u);  // the game writes no other entry

    // The stored record decodes with a plain reader to the defaults.
    NrbfClass shape = SettingShape();
    std::string error;
    // ASSERT stops the test on a failed read, before the members are inspected.
    ASSERT_TRUE(NrbfFormat::ReadClass(*Base64::Decode(onDisk.GetString("Setting")), shape, error)) << error;
    EXPECT_EQ(shape.members[3].int32, 1);
    EXPECT_EQ(shape.members[4].singles, (std::vector<float>{0, 0, 0}));
}

TEST_F(SettingsStore, SavedValuesComeBackOnTheNextRun) {
    TestWorld tw;
    {
        DataSet& data = DataSet::Instance();
        // The values differ from the defaults, so a member that was not saved or not loaded is
        // noticed. Fractions such as 0.1f are compared exactly below, because the format stores
        // the float's bits and nothing may be rounded on the way.
        data.SettingValue = {0.25f, 0.75f, 0.1f, 2, {61.5f, 0, 300.25f}, true};
        data.GraphicSetValue = {0, 8, 0.9f, 2, 144};
        data.GameDifficulty.SoulCount = 1;  // not saved
        data.Save();
    }
    // Drops the live instance. Without this the next call would return the same object, and the
    // checks would pass without any loading.
    DataSet::ResetForTests();
    DataSet& again = DataSet::Instance();
    EXPECT_EQ(again.SettingValue.MouseSensitivity, 0.25f);
    EXPECT_EQ(again.SettingValue.BGMVoulme, 0.75f);
    EXPECT_EQ(again.SettingValue.Volume, 0.1f);
    EXPECT_EQ(again.SettingValue.CurrentDiff, 2);
    EXPECT_EQ(again.SettingValue.ClearTime, (std::array<float, 3>{61.5f, 0, 300.25f}));
    EXPECT_TRUE(again.SettingValue.IntroClear);
    EXPECT_EQ(again.GraphicSetValue.VSync, 0);
    EXPECT_EQ(again.GraphicSetValue.AntiAliasing, 8);
    EXPECT_EQ(again.GraphicSetValue.Brightness, 0.9f);
    EXPECT_EQ(again.GraphicSetValue.Quality, 2);
    EXPECT_EQ(again.GraphicSetValue.FPS, 144);
    // SoulCount was set to 1 before the save, so 7 shows that it came from a newly built DataSet
    // and not from the store.
    EXPECT_EQ(again.GameDifficulty.SoulCount, 7);
}

TEST_F(SettingsStore, PhonesRunAtQualityTwoButTheStoreKeepsItUntilSave) {
    TestWorld tw({.platform = "phone"});
    DataSet& data = DataSet::Instance();
    // The phone setting is applied to the loaded object only. FileLoad reads the stored record
    // directly and still finds 0, until Save() writes the object as it stands, raised quality
    // included.
    EXPECT_EQ(data.GraphicSetValue.Quality, 2);
    EXPECT_EQ(PrefsStore::FileLoad<GraphicSetValue>("GraphicSetting").Quality, 0);
    data.Save();
    EXPECT_EQ(PrefsStore::FileLoad<GraphicSetValue>("GraphicSetting").Quality, 2);

    DataSet::ResetForTests();
    // The second world brings its own store while the phone's world is still alive. The reset has
    // to come first, so that Instance() loads again and sees the desktop platform.
    TestWorld desktop;
    EXPECT_EQ(DataSet::Instance().GraphicSetValue.Quality, 0);
}

TEST_F(SettingsStore, DefaultColourScalesEveryChannelWithBrightness) {
    TestWorld tw;
    DataSet& data = DataSet::Instance();
    Color c = data.GetDefaultColor();
    // The default brightness is 0.5 and a colour channel is 50 at brightness 1, so 50 * 0.5 = 25.
    // Alpha scales as well: 255 * 0.5 = 127.5.
    EXPECT_FLOAT_EQ(c.r, 25 / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 25 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 25 / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 127.5f / 255.0f);
    // Brightness is read when the colour is asked for, with no save or reload in between, and is
    // not capped at 1 here: 50 * 2 = 100.
    data.GraphicSetValue.Brightness = 2;
    EXPECT_FLOAT_EQ(data.GetDefaultColor().g, 100 / 255.0f);
}

TEST_F(SettingsStore, DamagedValuesReadAsDefaultsAndStayUntilTheNextSave) {
    SettingValue other;
    // A ClearTime unlike the default marks this record, so the checks can tell whether it was
    // loaded or replaced.
    other.ClearTime = {1, 2, 3};
    NrbfClass shortArray = SettingShape();
    // A well-formed record of the right class whose array is too short: it decodes, yet holds two
    // times where SettingValue needs three.
    shortArray.members[4].singles = {1, 2};
    auto truncated = DefaultSettingBytes();
    // The record ends with three 4-byte floats and the end mark, 13 bytes in all. Cutting 9 leaves
    // just the first float, so the data stops inside the array.
    truncated.resize(truncated.size() - 9);
    struct Case {
        const char* what;
        // The key says which record gets damaged, the text is what is stored under it, and the
        // reason is a piece of the message the log must contain.
        std::string key, text, reason;
    };
    std::vector<Case> cases = {
        {"not Base64", "Setting", "%%% not base64 %%%", "not Base64"},
        {"empty text", "Setting", "", "unexpected end"},
        {"truncated record", "Setting", Base64::Encode(truncated), "at byte"},
        {"another record", "Setting", kDefaultGraphicBase64, "GraphicSetValue"},
        {"array of two", "Setting", Base64::Encode(NrbfFormat::WriteClass(shortArray)), "ClearTime holds 2"},
        {"a plain number", "GraphicSetting", Base64::Encode(NrbfFormat::WriteInt32(5)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSet::ResetForTests();
        TestWorld tw;
        PrefsStore::Save("Setting", other);  // a good record next to the damaged one
        // SetString puts the text in unencoded and has to follow the Save: where the key is
        // "Setting" too, it replaces the good record.
        PersistentStore::Get().SetString(c.key, c.text);
        DataSet& data = DataSet::Instance();
        EXPECT_TRUE(tw.log().Contains("저장된 설정 '" + c.key + "'"));
        EXPECT_TRUE(tw.log().Contains(c.reason));
        if (c.key == "Setting") {
            EXPECT_EQ(data.SettingValue.ClearTime, (std::array<float, 3>{0, 0, 0}));
            EXPECT_EQ(data.SettingValue.CurrentDiff, 1);
        } else {
            // The records fail separately. A damaged "GraphicSetting" falls back to its own
            // defaults, while "Setting" beside it still loads {1, 2, 3}.
            EXPECT_EQ(data.SettingValue.ClearTime, other.ClearTime);
            EXPECT_EQ(data.GraphicSetValue.FPS, 30);
        }
        // Reading never overwrites what the user had; the next save does.
        EXPECT_EQ(PersistentStore::Get().GetString(c.key), c.text);
        data.Save();
        EXPECT_NE(PersistentStore::Get().GetString(c.key), c.text);
        DataSet::ResetForTests();
        // The message from the first load is still in the log, so it is cleared before loading
        // again. Silence now means that the save left readable records.
        tw.log().Clear();
        DataSet::Instance();
        EXPECT_FALSE(tw.log().Contains("저장된 설정"));
    }
}

TEST_F(SettingsStore, OutOfRangeValuesTakeTheirDefaultsAndStayStoredUntilTheNextSave) {
    // Neither value can be caught by a single comparison: NaN compares false with every bound, and
    // infinity passes a test for a lower bound alone.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Edit = std::function<void(SettingValue&, GraphicSetValue&)>;
    // Both edits work on the same pair of values. The first makes what is stored; the second runs
    // on top of it and turns it into what loading must give. An empty second edit therefore means
    // that the stored values come back unchanged.
    struct Case {
        const char* member;  // as the error names it; empty: every value is in range
        Edit stored, expected;
    };
    const Case cases[] = {
        {"MouseSensitivity", [](auto& s, auto&) { s.MouseSensitivity = 1.5f; }, [](auto& s, auto&) { s.MouseSensitivity = 0.5f; }},
        {"BGMVoulme", [](auto& s, auto&) { s.BGMVoulme = -0.1f; }, [](auto& s, auto&) { s.BGMVoulme = 0.5f; }},
        {"Volume", [&](auto& s, auto&) { s.Volume = nan; }, [](auto& s, auto&) { s.Volume = 0.5f; }},
        {"CurrentDiff", [](auto& s, auto&) { s.CurrentDiff = 5; }, [](auto& s, auto&) { s.CurrentDiff = 1; }},
        {"CurrentDiff", [](auto& s, auto&) { s.CurrentDiff = -1; }, [](auto& s, auto&) { s.CurrentDiff = 1; }},
        {"ClearTime[1]", [&](auto& s, auto&) { s.ClearTime[1] = inf; }, [](auto& s, auto&) { s.ClearTime[1] = 0; }},
        {"ClearTime[0]", [](auto& s, auto&) { s.ClearTime[0] = -3; }, [](auto& s, auto&) { s.ClearTime[0] = 0; }},
        {"VSync", [](auto&, auto& g) { g.VSync = 5; }, [](auto&, auto& g) { g.VSync = 1; }},
        {"AntiAliasing", [](auto&, auto& g) { g.AntiAliasing = 3; }, [](auto&, auto& g) { g.AntiAliasing = 2; }},
        {"AntiAliasing", [](auto&, auto& g) { g.AntiAliasing = 32; }, [](auto&, auto& g) { g.AntiAliasing = 2; }},
        {"Brightness", [&](auto&, auto& g) { g.Brightness = -inf; }, [](auto&, auto& g) { g.Brightness = 0.5f; }},
        {"Quality", [](auto&, auto& g) { g.Quality = 3; }, [](auto&, auto& g) { g.Quality = 0; }},
        {"Quality", [](auto&, auto& g) { g.Quality = -1; }, [](auto&, auto& g) { g.Quality = 0; }},
        // The ends of every range are kept, and the frame rate is clamped only when applied.
        {"",
         [](auto& s, auto& g) {
             // Together with the next case this covers both ends: CurrentDiff 0 and 2, VSync 0 and
             // 4, Quality 0 and 2, and the volumes and sensitivity at 0 and 1. FPS 1000 and -5 are
             // loaded as they are.
             s = {1, 0, 1, 0, {0, 0, 0}, false};
             g = {4, 8, 1, 2, 1000};
         },
         [](auto&, auto&) {}},
        {"", [](auto& s, auto& g) { s = {0, 1, 0, 2, {0, 0, 0}, true}; g = {0, 0, 0, 0, -5}; }, [](auto&, auto&) {}},
        // The settings screen's last multisampling option stores 16.
        {"", [](auto&, auto& g) { g.AntiAliasing = 16; }, [](auto&, auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.member ? c.member : "in range");
        DataSet::ResetForTests();
        TestWorld tw;
        // Values of their own everywhere else, so a reset neighbour would show.
        SettingValue setting{0.25f, 0.75f, 0.1f, 2, {61.5f, 0, 300.25f}, true};
        GraphicSetValue graphic{0, 8, 0.9f, 2, 144};
        c.stored(setting, graphic);
        PrefsStore::Save("Setting", setting);
        PrefsStore::Save("GraphicSetting", graphic);
        // Kept to compare with after loading, since correcting a value in memory must leave the
        // stored text alone.
        const std::string settingText = PersistentStore::Get().GetString("Setting");
        const std::string graphicText = PersistentStore::Get().GetString("GraphicSetting");

        DataSet& data = DataSet::Instance();
        // Has to come after both saves, or the corrected values would be stored. For CurrentDiff,
        // 5 is saved and then becomes 1 here, while AntiAliasing stays 8 and FPS 144. The edit
        // also replaces the NaN, which could never compare equal to itself.
        c.expected(setting, graphic);
        EXPECT_EQ(data.SettingValue, setting);
        EXPECT_EQ(data.GraphicSetValue, graphic);
        if (*c.member) {
            // Exactly one range message means that the neighbouring members were accepted. The
            // next check makes sure it names the right member, with its index for an array
            // element.
            EXPECT_EQ(tw.log().Count("범위"), 1);
            EXPECT_TRUE(tw.log().Contains(std::string("의 ") + c.member + " 값"));
        } else {
            EXPECT_FALSE(tw.log().Contains("범위"));
        }
        EXPECT_EQ(PersistentStore::Get().GetString("Setting"), settingText);
        EXPECT_EQ(PersistentStore::Get().GetString("GraphicSetting"), graphicText);
    }
}

TEST_F(SettingsStore, PlainValuesUseTheSameStoredFormat) {
    TestWorld tw;
    EXPECT_EQ(PrefsStore::GetInt("Count", 7), 7);  // an absent key stores its default first
    EXPECT_TRUE(PrefsStore::HasKey("Count"));
    // A plain number is wrapped like the settings records: NRBF bytes first, then Base64 text.
    EXPECT_EQ(Base64::Decode(PersistentStore::Get().GetString("Count")), NrbfFormat::WriteInt32(7));
    // The default passed to GetInt below is still 7, so -3 shows that a stored value wins over it.
    PrefsStore::SetInt("Count", -3);
    EXPECT_EQ(PrefsStore::GetInt("Count", 7), -3);
    PrefsStore::SetFloat("Speed", 1.5f);
    EXPECT_EQ(PrefsStore::GetFloat("Speed"), 1.5f);
    // Hangul takes several bytes per character, so this also shows that text outside ASCII
    // survives the round trip.
    PrefsStore::SetString("Name", "유령의 집");
    EXPECT_EQ(PrefsStore::GetString("Name"), "유령의 집");
    EXPECT_EQ(PrefsStore::GetInt("Name", 4), 4);  // a string is not a number: the default
    EXPECT_TRUE(tw.log().Contains("저장된 설정 'Name'"));

    // Asking about an absent key this way, or reading it with FileLoad, creates no entry, unlike
    // GetInt above. FileLoad gives a zero value instead.
    EXPECT_FALSE(PrefsStore::RegisterKey("Nothing"));
    EXPECT_FALSE(PrefsStore::HasKey("Nothing"));
    EXPECT_EQ(PrefsStore::FileLoad<int32_t>("Nothing"), 0);
    EXPECT_FALSE(PrefsStore::HasKey("Nothing"));
    PrefsStore::DeleteKey("Count");
    EXPECT_FALSE(PrefsStore::HasKey("Count"));
    PrefsStore::DeleteAll();
    // "Speed" was set above and not deleted by name, so its absence is the work of DeleteAll.
    EXPECT_FALSE(PrefsStore::HasKey("Speed"));
}

TEST_F(SettingsStore, LayersResolveFromTheLayerTable) {
    TestWorld tw;
    const LayerSet& l = DataSet::Instance().Layers;
    struct Case {
        int32_t layer;
        const char* name;
    };
    for (const auto& c : {Case{l.Object, "Object"}, Case{l.OverlayObject, "OverlayObject"},
                          Case{l.ObjectNonCollsion, "ObjectNonCollsion"}, Case{l.NonDraw, "NonDraw"},
                          Case{l.Ghost, "Ghost"}, Case{l.Default, "Default"}, Case{l.Soul, "Soul"}}) {
        // Turning the number back into a name proves that it belongs to this layer and is not
        // merely a plausible index.
        EXPECT_GE(c.layer, 0) << c.name;
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
    }
    EXPECT_NE(l.Object, l.Default);
    // Two layers count as objects, the plain one and ObjectNonCollsion. OverlayObject does not, in
    // spite of its name.
    EXPECT_TRUE(l.IsObject(l.Object));
    EXPECT_TRUE(l.IsObject(l.ObjectNonCollsion));
    EXPECT_FALSE(l.IsObject(l.OverlayObject));
    EXPECT_FALSE(l.IsObject(l.Default));

    struct Mapping {
        LayerType type;
        int32_t layer;
    };
    // Two types have no layer of their own in this mapping: NonCastLight gives 0, and Soul gives
    // the Default layer although the set also holds a Soul layer.
    for (const auto& m : {Mapping{LayerType::Object, l.Object}, Mapping{LayerType::OverlayObject, l.OverlayObject},
                          Mapping{LayerType::ObjectNonCollsion, l.ObjectNonCollsion}, Mapping{LayerType::NonCastLight, 0},
                          Mapping{LayerType::NonDraw, l.NonDraw}, Mapping{LayerType::Ghost, l.Ghost},
                          Mapping{LayerType::Default, l.Default}, Mapping{LayerType::Soul, l.Default}})
        EXPECT_EQ(l.GetLayerTypeToLayer(m.type), m.layer) << static_cast<int>(m.type);
}

TEST_F(SettingsStore, ObjectsFollowThePlatformAndTheIntroFlag) {
    struct Case {
        const char* platform;
        bool isPc, active;
    };
    // An object stays active when its IsPc flag matches the platform, so the four cases cover both
    // flags on both platforms.
    for (const auto& c : {Case{"desktop", true, true}, Case{"desktop", false, false}, Case{"phone", true, false},
                          Case{"phone", false, true}}) {
        SCOPED_TRACE(std::string(c.platform) + (c.isPc ? " pc object" : " phone object"));
        TestWorld tw({.platform = c.platform});
        EXPECT_EQ(GameConfig::IsPc(), std::string(c.platform) == "desktop");
        GameObject* go = tw.Create("Object");
        // The object is switched off while the component is added, so that IsPc is set before the
        // component acts on it. Switching it on then gives the result at once, without a Step.
        go->SetActive(false);
        go->AddComponent<PlatformActivation>()->IsPc = c.isPc;
        go->SetActive(true);
        EXPECT_EQ(go->activeSelf(), c.active);
    }
    for (bool introClear : {false, true}) {
        DataSet::ResetForTests();
        TestWorld tw;
        // The flag is changed in memory and not saved, and it is set before the component exists,
        // which reads it from the shared DataSet by the end of the first frame.
        DataSet::Instance().SettingValue.IntroClear = introClear;
        GameObject* go = tw.Create("AfterIntro");
        go->AddComponent<ActiveBySetting>();
        tw.Step();
        EXPECT_EQ(go->activeSelf(), introClear);
    }
}
