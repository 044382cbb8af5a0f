/*
 * Checks the helpers that put arguments into a text's numbered marks and turn seconds into clock
 * text.
 */
#include <gtest/gtest.h>

#include "core/TextFormat.h"

TEST(TextFormat, FillPutsEachArgumentAtItsMarks) {
    const struct {
        const char* text;
        const char* filled;
    } cases[] = {
        {"Press {0} to open", "Press [ E ] to open"},
        {"{0} and {0} again", "[ E ] and [ E ] again"},
        {"{1} before {0}", "Tab before [ E ]"},
        {"{2} has no argument", "{2} has no argument"},
        {"no marks at all", "no marks at all"},
        {"{} {x} {-1} {0 } { and a lone {", "{} {x} {-1} {0 } { and a lone {"},
        {"ends on {0}", "ends on [ E ]"},
        {"", ""},
    };
    // Only digits closed by a brace make a mark, so "{0 }" and "{-1}" stay as written.
    for (const auto& c : cases) EXPECT_EQ(TextFormat::Fill(c.text, {"[ E ]", "Tab"}), c.filled) << c.text;
    // What an argument brings is not read for marks again.
    EXPECT_EQ(TextFormat::Fill("{0}/{1}", {"{1}", "b"}), "{1}/b");
    // A mark without an argument is kept, even when the list is empty.
    EXPECT_EQ(TextFormat::Fill("{0}", {}), "{0}");
}

TEST(TextFormat, PlayTimeBelowZeroReadsAsZero) {
    EXPECT_EQ(TextFormat::PlayTime(-3.0), "00 : 00 : 00");
    // 3725 s is 3600 + 120 + 5: one hour, two minutes, five seconds.
    EXPECT_EQ(TextFormat::PlayTime(3725.0), "01 : 02 : 05");
}
