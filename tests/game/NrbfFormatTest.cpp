/*
 * Checks the Base64 codec and the class-record reader and writer against fixed byte sequences and
 * against each other. Hex turns a readable dump into bytes, Sample gives a filled record and
 * SampleShape the same members without values. The reader fills a shape that the caller prepares,
 * so a test writes Sample, reads the bytes into a fresh shape and compares the members.
 */
#include <gtest/gtest.h>

#include "core/Base64.h"
#include "core/NrbfFormat.h"

namespace {

// Spaces are skipped and two digits make one byte, so "0141" gives 01 and 41. Adjacent literals
// join without a separator, so each line of a dump must hold whole pairs. A lone last digit is
// dropped.
std::vector<uint8_t> Hex(const std::string& h) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < h.size();) {
        if (h[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

NrbfClass Sample() {
    // The initialisers are positional: name, kind, single, int32, boolean, singles. Each member
    // fills only the slot of its kind and passes zeros for the slots before it.
    return NrbfClass{"Sample",
                     {{"A", NrbfMemberKind::Single, 0.5f},
                      {"B", NrbfMemberKind::Int32, 0, -2},
                      {"C", NrbfMemberKind::SingleArray, 0, 0, false, {1.0f, 2.0f}},
                      {"D", NrbfMemberKind::Boolean, 0, 0, true}}};
}

NrbfClass SampleShape() {
    return NrbfClass{"Sample",
                     {{"A", NrbfMemberKind::Single},
                      {"B", NrbfMemberKind::Int32},
                      {"C", NrbfMemberKind::SingleArray},
                      {"D", NrbfMemberKind::Boolean}}};
}

}  // namespace

TEST(Base64, RoundTripsAndRejectsDamage) {
    struct Case {
        std::string plain, encoded;
    };
    for (const auto& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foobar", "Zm9vYmFy"}}) {
        std::vector<uint8_t> bytes(c.plain.begin(), c.plain.end());
        EXPECT_EQ(Base64::Encode(bytes), c.encoded);
        EXPECT_EQ(Base64::Decode(c.encoded), bytes);
    }
    // In order: too little padding, too much, a foreign character, spare bits that are not zero
    // ('h' is 33 where the single byte needs 'g', 32), padding in the middle and a space.
    for (const char* bad : {"Zg=", "Zg===", "Z!==", "Zh==", "Zm9=Zm9v", "Zm 9v"}) EXPECT_FALSE(Base64::Decode(bad)) << bad;
}

TEST(NrbfFormat, WritesTheRecordLayoutByteForByte) {
    auto bytes = NrbfFormat::WriteClass(Sample());
    std::string lib = NrbfFormat::kLibraryName;
    std::vector<uint8_t> expected = Hex("00 01000000 ffffffff 01000000 00000000");  // header, root 1
    expected.push_back(0x0c);                                                     // binary library 2
    for (auto b : Hex("02000000")) expected.push_back(b);
    // One length byte is enough only while the name is shorter than 128 bytes, because the format
    // stores lengths in groups of seven bits.
    expected.push_back(static_cast<uint8_t>(lib.size()));
    expected.insert(expected.end(), lib.begin(), lib.end());
    // Numbers are little-endian: 0000003f is 0.5f and feffffff is -2. The array is not stored in
    // place; the class holds a reference to object 3, whose record follows with length 2 and the
    // values 1.0 and 2.0.
    for (auto b : Hex("05 01000000 06 53616d706c65 04000000 0141 0142 0143 0144"  // class "Sample", 4 names
                      "00 00 07 00"                                               // binary types
                      "0b 08 0b 01"                                               // primitive types
                      "02000000"                                                  // library id
                      "0000003f feffffff 09 03000000 01"                          // values, reference to 3
                      "0f 03000000 02000000 0b 0000803f 00000040"                 // the array
                      "0b"))                                                      // message end
        expected.push_back(b);
    EXPECT_EQ(bytes, expected);
}

TEST(NrbfFormat, ReadsConformingStreamsAndRefusesOtherShapes) {
    NrbfClass got = SampleShape();
    std::string error;
    ASSERT_TRUE(NrbfFormat::ReadClass(NrbfFormat::WriteClass(Sample()), got, error)) << error;
    EXPECT_EQ(got.members[0].single, 0.5f);
    EXPECT_EQ(got.members[1].int32, -2);
    EXPECT_EQ(got.members[2].singles, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(got.members[3].boolean);

    // Another library name and other object ids are still the same shape (members reordered).
    std::vector<uint8_t> other = Hex(
        "00 07000000 ffffffff 01000000 00000000"
        "0c 09000000 03 4c6962"
        "05 07000000 06 53616d706c65 04000000 0144 0143 0142 0141"
        "00 07 00 00  01 0b 08 0b  09000000"
        "00 09 04000000 05000000 00002040"
        "0f 04000000 01000000 0b 00004040"
        "0b");
    NrbfClass got2 = SampleShape();
    ASSERT_TRUE(NrbfFormat::ReadClass(other, got2, error)) << error;
    // The stream lists D, C, B, A while the shape keeps A to D, so values must be matched by name:
    // the last value, 00002040 (2.5), belongs to members[0].
    EXPECT_EQ(got2.members[0].single, 2.5f);
    EXPECT_EQ(got2.members[1].int32, 5);
    EXPECT_EQ(got2.members[2].singles, (std::vector<float>{3.0f}));
    EXPECT_FALSE(got2.members[3].boolean);

    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto bytes = NrbfFormat::WriteClass(Sample());
    auto truncated = bytes;
    // Five bytes are the end marker and the array's last float, so the stream stops inside the
    // array.
    truncated.resize(truncated.size() - 5);
    auto renamed = NrbfFormat::WriteClass(NrbfClass{"Other", Sample().members});
    auto withExtra = bytes;
    withExtra.push_back(0);
    std::vector<Bad> bads = {
        {"empty", {}, "unexpected end"},
        {"truncated", truncated, "at byte"},
        {"another record", renamed, "holds a 'Other' record"},
        {"trailing data", withExtra, "data after the message end"},
        {"a string", NrbfFormat::WriteString("x"), "expected a binary library"},
    };
    // Each case gets a fresh shape, and the message fragment shows that the stream was refused for
    // the intended reason.
    for (const auto& b : bads) {
        NrbfClass shape = SampleShape();
        EXPECT_FALSE(NrbfFormat::ReadClass(b.bytes, shape, error)) << b.what;
        EXPECT_NE(error.find(b.message), std::string::npos) << b.what << ": " << error;
    }
}

TEST(NrbfFormat, BoxedValuesAndStrings) {
    std::string error;
    EXPECT_EQ(NrbfFormat::ReadInt32(NrbfFormat::WriteInt32(-7), error), -7);
    EXPECT_EQ(NrbfFormat::ReadSingle(NrbfFormat::WriteSingle(2.5f), error), 2.5f);
    EXPECT_EQ(NrbfFormat::ReadString(NrbfFormat::WriteString("유령"), error), "유령");
    // A boxed float has the same size as an int, but the reader must refuse it by its type and not
    // reinterpret the bits.
    EXPECT_FALSE(NrbfFormat::ReadInt32(NrbfFormat::WriteSingle(1.0f), error));
}
