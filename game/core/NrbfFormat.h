#pragma once
// The binary object-graph format of the saved settings ([MS-NRBF]), written and read by our
// own code. Only the shapes the game stores are supported:
//  - one class object whose members are Single, Int32 or Boolean primitives or a Single
//    array (held as a member reference to a single-primitive-array record);
//  - a boxed Int32 or Single (System.Int32 / System.Single with member "m_value");
//  - a string (a binary object string record).
// The reader never creates anything named by the stream: it checks the stream against the
// shape the caller expects and fills in the values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class NrbfMemberKind { Single, Int32, Boolean, SingleArray };

struct NrbfMember {
    std::string name;
    NrbfMemberKind kind;
    float single = 0;
    int32_t int32 = 0;
    bool boolean = false;
    std::vector<float> singles;
};

struct NrbfClass {
    std::string className;
    std::vector<NrbfMember> members;
};

struct NrbfFormat {
    // The library name recorded for the game's code in every stored value.
    static constexpr const char* kLibraryName = "Exposure, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    static std::vector<uint8_t> WriteClass(const NrbfClass& object);
    // `expected` names the class and its members (names and kinds, in any order in the
    // stream); on success their values are filled in. On failure `error` says why.
    static bool ReadClass(const std::vector<uint8_t>& bytes, NrbfClass& expected, std::string& error);

    static std::vector<uint8_t> WriteInt32(int32_t v);
    static std::vector<uint8_t> WriteSingle(float v);
    static std::vector<uint8_t> WriteString(const std::string& v);
    static std::optional<int32_t> ReadInt32(const std::vector<uint8_t>& bytes, std::string& error);
    static std::optional<float> ReadSingle(const std::vector<uint8_t>& bytes, std::string& error);
    static std::optional<std::string> ReadString(const std::vector<uint8_t>& bytes, std::string& error);
};
