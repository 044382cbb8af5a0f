// Option values: one strict reading of numbers and one message that names the valid range.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Options.h"

namespace exposure {
namespace {

TEST(OptionValues, NumbersMustParseWholeAndFinite) {
    struct Case {
        const char* text;
        bool integer;
        bool number;
    };
    // The two columns part where only the number reader can hold the value: twenty nines overflow
    // a long long but fit a double, while 1e999 overflows a double too and is refused by both.
    // Blanks on either side, a plus sign and hex are refused, so nothing is skipped or half read.
    const Case cases[] = {
        {"12", true, true},    {"-1", true, true},   {"0.25", false, true}, {"1e3", false, true},
        {"12abc", false, false}, {" 12", false, false}, {"12 ", false, false}, {"", false, false},
        {"+5", false, false},  {"nan", false, false}, {"inf", false, false}, {"-inf", false, false},
        {"0x10", false, false}, {"99999999999999999999", false, true}, {"1e999", false, false},
    };
    for (const Case& c : cases) {
        long long i = 0;
        double d = 0;
        EXPECT_EQ(Options::ParseInteger(c.text, i), c.integer) << "'" << c.text << "'";
        EXPECT_EQ(Options::ParseNumber(c.text, d), c.number) << "'" << c.text << "'";
    }
}

TEST(OptionValues, ParseRefusesValuesOutsideTheSpecAndNamesTheRange) {
    // Registration goes to a table on the class, not to one Options object, which is why a fresh
    // Options in each case below knows these names.
    Options::Register(OptionSpec::Integer("test-count", "N", "", 1, 10));
    // The last argument leaves out the lower end: 0 is refused and the message says "greater than
    // 0". The integer range above includes both ends.
    Options::Register(OptionSpec::Number("test-rate", "R", "", 0, 1, true));
    Options::Register(OptionSpec::Number("test-delay", "S", "", 0, std::numeric_limits<double>::infinity()));
    OptionSpec named{"test-name", "NAME", "", {}};
    // A check returns the rest of the sentence after the option's name, or an empty string to
    // accept. Its text stands alone, without the ", not '...'" ending that range messages get.
    named.check = [](const std::string& v) { return v == "bad" ? std::string("must not be 'bad'") : std::string(); };
    Options::Register(named);
    struct Case {
        std::vector<const char*> argv;
        const char* error;  // empty: accepted
    };
    // The first entry stands for the program name. Both "--name value" and "--name=value" are
    // read, and "-0.5" is taken as the value of the option before it, not as another option.
    const Case cases[] = {
        {{"x", "--test-count", "10", "--test-rate=1", "--test-delay", "0", "--test-name", "ok"}, ""},
        {{"x", "--test-count", "11"}, "option '--test-count' must be a whole number from 1 to 10, not '11'"},
        {{"x", "--test-count=3x"}, "option '--test-count' must be a whole number from 1 to 10, not '3x'"},
        {{"x", "--test-count"}, "option '--test-count' needs a value (a whole number from 1 to 10)"},
        {{"x", "--test-rate", "0"}, "option '--test-rate' must be a number greater than 0 and at most 1, not '0'"},
        {{"x", "--test-delay", "-0.5"}, "option '--test-delay' must be a finite number of at least 0, not '-0.5'"},
        {{"x", "--test-name", "bad"}, "option '--test-name' must not be 'bad'"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string err;
        const bool ok = Options::Parse(static_cast<int>(c.argv.size()), c.argv.data(), o, err);
        EXPECT_EQ(ok, *c.error == '\0') << err;
        EXPECT_EQ(err, c.error);
        if (ok) {
            EXPECT_EQ(o.GetInteger("test-count", 0), 10);
        }
    }
    // Values set in code skip Parse; the typed readers fall back instead of guessing.
    Options o;
    o.Set("test-count", "12abc");
    // The stored text does not parse, so the fallback 7 comes back, not the leading 12. The rate
    // below was never set on this object and falls back as well.
    EXPECT_EQ(o.GetInteger("test-count", 7), 7);
    EXPECT_DOUBLE_EQ(o.GetNumber("test-rate", 0.5), 0.5);
}

// A range with a gap or an end known only at run time is worded once; every refusal and the
// help line give that wording.
TEST(OptionValues, ARangeWordedByItsOptionIsTheOneEveryMessageGives) {
    // The bounds -1 to 100 alone would let 0 through; accepts cuts it out and describe words the
    // result. Below, "0" fails accepts, "-2" and "101" fail the bounds and "x" fails to parse, yet
    // they share one sentence.
    OptionSpec rate = OptionSpec::Integer("test-fps", "N", "frames", -1, 100);
    rate.accepts = [](const std::string& v) { return v != "0"; };
    rate.describe = [] { return std::string("-1 or a whole number from 1 to 100"); };
    Options::Register(rate);
    for (const char* bad : {"0", "-2", "101", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(rate.Validate(bad), std::string("option '--test-fps' must be -1 or a whole number from 1 to 100, not '") +
                                          bad + "'");
    }
    EXPECT_EQ(rate.Validate("-1"), "");
    EXPECT_EQ(rate.Validate("1"), "");
    EXPECT_NE(Options::Usage("x").find(" frames (-1 or a whole number from 1 to 100)\n"),
              std::string::npos);

    // The engine's own options of this kind.
    for (const auto& [name, bad] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"quality", {"-1", "99", "1.5"}}, {"fps", {"0", "-2", "1001"}}}) {
        const OptionSpec& spec = Options::Known().at(name);
        // The expected texts are built from the option's own wording, so the test holds when an
        // upper end differs between machines.
        const std::string range = spec.Range();
        EXPECT_NE(Options::Usage("x").find("(" + range + ")\n"), std::string::npos) << name;
        for (const std::string& v : bad)
            EXPECT_EQ(spec.Validate(v), "option '--" + name + "' must be " + range + ", not '" + v + "'");
    }
    EXPECT_EQ(Options::Known().at("quality").Validate("0"), "");
}

}  // namespace
}  // namespace exposure
