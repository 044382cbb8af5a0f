/*
 * Writes and reads small object graphs as bytes. A stream is a header, the root object's record,
 * any arrays it refers to and an end marker. Writer appends to a growing buffer and Reader walks a
 * borrowed one with a cursor, so both must visit the fields in the same order. Reader throws on
 * the first mismatch, and the public read functions turn that into an error text and a false or
 * empty result. Floats travel as their bit patterns, which lets boxed integers and floats share
 * one pair of helpers.
 */
#include "NrbfFormat.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// Record types, binary types and primitive types of the format.
enum Record : uint8_t {
    // These values are the bytes in the stream: renumbering one would make data already stored
    // unreadable.
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kMemberReference = 9,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kArraySinglePrimitive = 15,
};
enum BinaryType : uint8_t { kPrimitive = 0, kPrimitiveArray = 7 };
enum PrimitiveType : uint8_t { kBoolean = 1, kInt32 = 8, kSingle = 11 };

// Ids the writer gives out; they must differ, since references are resolved by id. The reader
// doesn't insist on these numbers, only that the ids in a stream agree with each other.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kFirstArrayId = 3;

class Writer {
public:
    void Byte(uint8_t b) { out.push_back(b); }
    void Int32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        // Low byte first on any host: 258 is written as 02 01 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Single(float f) {
        uint32_t u;
        // Copies the bits rather than converting the number, so 1.5 isn't cut to 1.
        std::memcpy(&u, &f, 4);
        Int32(static_cast<int32_t>(u));
    }
    // Length-prefixed string: 7-bit encoded byte count, then UTF-8.
    void String(const std::string& s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        // Runs at least once, so an empty string still writes a length byte of 0. A length of 300
        // gives AC 02: the low seven bits (2C) with the continue bit set, then 2.
        do {
            uint8_t b = n & 0x7f;
            n >>= 7;
            if (n) b |= 0x80;
            out.push_back(b);
        } while (n);
        out.insert(out.end(), s.begin(), s.end());
    }
    void Header() {
        Byte(kHeader);
        Int32(kRootId);
        Int32(-1);  // header id
        Int32(1);   // major version
        Int32(0);   // minor version
    }
    std::vector<uint8_t> out;
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : bytes(b) {}
    [[noreturn]] void Fail(const std::string& what) const {
        // The position is that of the next unread byte, so after a failed check on a byte it is
        // one past that byte.
        throw std::runtime_error(what + " at byte " + std::to_string(pos));
    }
    uint8_t Byte() {
        if (pos >= bytes.size()) Fail("unexpected end of data");
        return bytes[pos++];
    }
    int32_t Int32() {
        // The first test keeps the unsigned subtraction from wrapping round to a huge count.
        if (pos > bytes.size() || bytes.size() - pos < 4) Fail("unexpected end of data");
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= uint32_t{bytes[pos++]} << (8 * i);
        return static_cast<int32_t>(u);
    }
    float Single() {
        uint32_t u = static_cast<uint32_t>(Int32());
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    std::string String() {
        uint32_t n = 0;
        for (int shift = 0;; shift += 7) {
            // Allows five length bytes, with shifts 0 to 28; a sixth would shift a 32-bit value by
            // 35, which is undefined.
            if (shift > 28) Fail("bad string length");
            uint8_t b = Byte();
            n |= uint32_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) break;
        }
        // Compared with the bytes left before the string is built, so a damaged length can't cause
        // a huge allocation or a read past the buffer.
        if (n > bytes.size() - pos) Fail("string runs past the end");
        std::string s(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return s;
    }
    int32_t Header() {
        if (Byte() != kHeader) Fail("no serialization header");
        int32_t root = Int32();
        Int32();  // header id
        int32_t major = Int32(), minor = Int32();
        if (major != 1 || minor != 0) Fail("unsupported format version");
        // Handed back because the object record that follows must carry this same id.
        return root;
    }
    void End() {
        if (Byte() != kMessageEnd) Fail("missing message end");
        // The end marker must also be the last byte, so a valid object followed by extra bytes is
        // refused.
        if (pos != bytes.size()) Fail("data after the message end");
    }
    // A reference, not a copy: the buffer must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
};

// For an array this is the type of its elements; that it is an array is told by the binary type.
uint8_t PrimitiveOf(NrbfMemberKind k) {
    switch (k) {
        case NrbfMemberKind::Single:
        case NrbfMemberKind::SingleArray: return kSingle;
        case NrbfMemberKind::Int32: return kInt32;
        case NrbfMemberKind::Boolean: return kBoolean;
    }
    return kSingle;
}

// A boxed primitive: System.Int32 / System.Single with one member "m_value".
std::vector<uint8_t> WriteBoxed(const char* className, uint8_t primitive, int32_t raw) {
    // `raw` holds the value's four bytes, whether integer or float; `primitive` tells the reader
    // which. No library record is written, as the class is a system one.
    Writer w;
    w.Header();
    w.Byte(kSystemClassWithMembersAndTypes);
    w.Int32(kRootId);
    w.String(className);
    w.Int32(1);
    w.String("m_value");
    w.Byte(kPrimitive);
    w.Byte(primitive);
    w.Int32(raw);
    w.Byte(kMessageEnd);
    return w.out;
}

std::optional<int32_t> ReadBoxed(const std::vector<uint8_t>& bytes, const char* className, uint8_t primitive,
                                 std::string& error) {
    try {
        Reader r(bytes);
        int32_t root = r.Header();
        if (r.Byte() != kSystemClassWithMembersAndTypes) r.Fail(std::string("expected a boxed ") + className);
        if (r.Int32() != root) r.Fail("the root object has another id");
        if (r.String() != className) r.Fail(std::string("expected ") + className);
        // || evaluates left to right and stops at the first mismatch, so the count is read before
        // the name, as they were written.
        if (r.Int32() != 1 || r.String() != "m_value") r.Fail("expected the single member m_value");
        if (r.Byte() != kPrimitive || r.Byte() != primitive) r.Fail("m_value has another type");
        int32_t raw = r.Int32();
        // Checked before returning, so a value is given back only when the entire stream fits.
        r.End();
        return raw;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

}  // namespace

std::vector<uint8_t> NrbfFormat::WriteClass(const NrbfClass& object) {
    Writer w;
    w.Header();
    w.Byte(kBinaryLibrary);
    w.Int32(kLibraryId);
    w.String(kLibraryName);

    w.Byte(kClassWithMembersAndTypes);
    w.Int32(kRootId);
    w.String(object.className);
    w.Int32(static_cast<int32_t>(object.members.size()));
    // Names, binary types and primitive types are three separate runs over the members, not one
    // group per member; the reader relies on this.
    for (const auto& m : object.members) w.String(m.name);
    for (const auto& m : object.members) w.Byte(m.kind == NrbfMemberKind::SingleArray ? kPrimitiveArray : kPrimitive);
    for (const auto& m : object.members) w.Byte(PrimitiveOf(m.kind));
    w.Int32(kLibraryId);

    // An array's place among the values holds only a reference; its contents follow after the
    // object. Both loops count from the same first id in member order, so two arrays get 3 and 4
    // in each and the references match.
    int32_t nextArray = kFirstArrayId;
    for (const auto& m : object.members) {
        switch (m.kind) {
            case NrbfMemberKind::Single: w.Single(m.single); break;
            case NrbfMemberKind::Int32: w.Int32(m.int32); break;
            case NrbfMemberKind::Boolean: w.Byte(m.boolean ? 1 : 0); break;
            case NrbfMemberKind::SingleArray:
                w.Byte(kMemberReference);
                w.Int32(nextArray++);
                break;
        }
    }
    nextArray = kFirstArrayId;
    for (const auto& m : object.members) {
        if (m.kind != NrbfMemberKind::SingleArray) continue;
        w.Byte(kArraySinglePrimitive);
        w.Int32(nextArray++);
        w.Int32(static_cast<int32_t>(m.singles.size()));
        w.Byte(kSingle);
        for (float f : m.singles) w.Single(f);
    }
    w.Byte(kMessageEnd);
    return w.out;
}

bool NrbfFormat::ReadClass(const std::vector<uint8_t>& bytes, NrbfClass& expected, std::string& error) {
    try {
        Reader r(bytes);
        int32_t root = r.Header();
        if (r.Byte() != kBinaryLibrary) r.Fail("expected a binary library record");
        // Any id will do here; the class record must name the same one further down.
        int32_t library = r.Int32();
        r.String();  // any library name

        if (r.Byte() != kClassWithMembersAndTypes) r.Fail("expected a class record with members and types");
        if (r.Int32() != root) r.Fail("the class record is not the root object");
        std::string name = r.String();
        if (name != expected.className) r.Fail("holds a '" + name + "' record, not '" + expected.className + "'");
        int32_t count = r.Int32();
        // With the count equal, and unknown and repeated names refused below, each expected member
        // is found exactly once.
        if (count != static_cast<int32_t>(expected.members.size()))
            r.Fail("has " + std::to_string(count) + " members, expected " + std::to_string(expected.members.size()));
        // Members in the stream's order, which the types and values follow too. The pointers lead
        // into `expected`, so its member list mustn't grow or shrink while they are in use.
        std::vector<NrbfMember*> order;
        for (int32_t i = 0; i < count; ++i) {
            std::string member = r.String();
            NrbfMember* found = nullptr;
            for (auto& m : expected.members)
                if (m.name == member) found = &m;
            if (!found) r.Fail("unexpected member '" + member + "'");
            for (auto* o : order)
                if (o == found) r.Fail("member '" + member + "' appears twice");
            order.push_back(found);
        }
        for (auto* m : order) {
            uint8_t bt = r.Byte();
            if (bt != (m->kind == NrbfMemberKind::SingleArray ? kPrimitiveArray : kPrimitive))
                r.Fail("member '" + m->name + "' has another binary type");
        }
        for (auto* m : order)
            if (r.Byte() != PrimitiveOf(m->kind)) r.Fail("member '" + m->name + "' has another primitive type");
        if (r.Int32() != library) r.Fail("the class names an unknown library");

        // Members still waiting for their array, by the id they refer to. The lookup by id lets
        // the array records come in any order.
        std::map<int32_t, NrbfMember*> pendingArrays;
        for (auto* m : order) {
            switch (m->kind) {
                case NrbfMemberKind::Single: m->single = r.Single(); break;
                case NrbfMemberKind::Int32: m->int32 = r.Int32(); break;
                case NrbfMemberKind::Boolean: {
                    uint8_t b = r.Byte();
                    if (b > 1) r.Fail("member '" + m->name + "' is not a boolean");
                    m->boolean = b == 1;
                    break;
                }
                case NrbfMemberKind::SingleArray: {
                    if (r.Byte() != kMemberReference) r.Fail("member '" + m->name + "' is not a reference");
                    int32_t id = r.Int32();
                    // Two members can't share one array, and a reference can't point at the object
                    // or the library.
                    if (id == root || id == library || pendingArrays.count(id)) r.Fail("member '" + m->name + "' refers to a used id");
                    pendingArrays[id] = m;
                    break;
                }
            }
        }
        // Reads one array record per reference; with no array members it goes straight to the end
        // marker.
        while (!pendingArrays.empty()) {
            if (r.Byte() != kArraySinglePrimitive) r.Fail("expected a single-primitive-array record");
            int32_t id = r.Int32();
            auto it = pendingArrays.find(id);
            if (it == pendingArrays.end()) r.Fail("an array record nobody refers to");
            int32_t length = r.Int32();
            // Bounds the allocation below. Dividing the bytes left avoids overflow from
            // multiplying the length: with 14 left, a length of 3 passes and 4 fails. The element
            // type byte is still unread here, so this is an upper bound, and Single() checks each
            // value again.
            if (length < 0 || static_cast<size_t>(length) > (bytes.size() - r.pos) / 4) r.Fail("bad array length");
            if (r.Byte() != kSingle) r.Fail("the array does not hold Single values");
            it->second->singles.assign(static_cast<size_t>(length), 0.0f);
            for (auto& f : it->second->singles) f = r.Single();
            // Once filled, the id is forgotten, so a second record with it fails the lookup.
            pendingArrays.erase(it);
        }
        r.End();
        return true;
    } catch (const std::exception& e) {
        // Values read before the failure stay in `expected`, so it is usable only after a true
        // result.
        error = e.what();
        return false;
    }
}

std::vector<uint8_t> NrbfFormat::WriteInt32(int32_t v) { return WriteBoxed("System.Int32", kInt32, v); }

std::vector<uint8_t> NrbfFormat::WriteSingle(float v) {
    int32_t raw;
    // Passes the float's bits through the integer parameter unchanged; ReadSingle reverses this.
    std::memcpy(&raw, &v, 4);
    return WriteBoxed("System.Single", kSingle, raw);
}

std::optional<int32_t> NrbfFormat::ReadInt32(const std::vector<uint8_t>& bytes, std::string& error) {
    return ReadBoxed(bytes, "System.Int32", kInt32, error);
}

std::optional<float> NrbfFormat::ReadSingle(const std::vector<uint8_t>& bytes, std::string& error) {
    auto raw = ReadBoxed(bytes, "System.Single", kSingle, error);
    // `error` was already set by ReadBoxed.
    if (!raw) return std::nullopt;
    float f;
    std::memcpy(&f, &*raw, 4);
    return f;
}

std::vector<uint8_t> NrbfFormat::WriteString(const std::string& v) {
    Writer w;
    w.Header();
    // The string record is itself the root object, so it needs no class or member description.
    w.Byte(kBinaryObjectString);
    w.Int32(kRootId);
    w.String(v);
    w.Byte(kMessageEnd);
    return w.out;
}

std::optional<std::string> NrbfFormat::ReadString(const std::vector<uint8_t>& bytes, std::string& error) {
    try {
        Reader r(bytes);
        int32_t root = r.Header();
        if (r.Byte() != kBinaryObjectString) r.Fail("expected a string record");
        if (r.Int32() != root) r.Fail("the string is not the root object");
        std::string s = r.String();
        // A string followed by anything but the end marker is refused, even though its text was
        // read.
        r.End();
        return s;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}
