// The furniture combiner: pieces merged by material, in the template's frame, with the errors
// that would otherwise change what the template does; and the shipped shelf against its template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/combine/Combine.h"

using namespace exposure;
using namespace exposure::combine;

namespace {

// Binary mode keeps the bytes as they are on disk, which the exact comparisons need. A file that
// cannot be opened reads as an empty string.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The extra text lands straight after the name, so it must start with its own comma; components is
// a comma-separated list without the brackets.
std::string Piece(const std::string& name, const std::string& extra, const std::string& components) {
    return R"({"name": ")" + name + "\"" + extra + R"(, "components": [)" + components + "]}";
}
const char* kCube = R"({"type": "MeshFilter", "mesh": "Primitives/Cube"})";
std::string Renderer(const std::string& material) {
    return R"({"type": "MeshRenderer", "materials": [")" + material + "\"]}";
}
// The root has a collider and no mesh. That is accepted, whereas a piece holding something besides
// its mesh, such as a Light, is refused.
std::string Template(const std::string& children) {
    return R"({"object": {"name": "T", "components": [{"type": "BoxCollider"}], "children": [)" + children + "]}}";
}

}  // namespace

TEST(Combine, MergesPiecesByMaterialInTheTemplatesFrame) {
    std::string red = Renderer("Materials/Red"), wood = Renderer("Materials/Wood");
    std::string text = Template(
        Piece("A", R"(, "position": [1, 0, 0], "scale": [2, 1, 1])", std::string(kCube) + "," + wood) + "," +
        Piece("B", R"(, "position": [0, 2, 0], "rotation": [0, 90, 0])", std::string(kCube) + "," + red) + "," +
        // A child's place is its parent's and its own; a hidden piece draws nothing.
        R"({"name": "Group", "position": [0, 0, 5], "children": [)" +
        Piece("C", R"(, "position": [0, 0, 1])", std::string(kCube) + "," + wood) + "," +
        Piece("Hidden", R"(, "active": false)", std::string(kCube) + "," + wood) + "]}");

    auto parts = CombineTemplate(text, "T.json");
    // Three visible pieces in two materials give two parts. This is an ASSERT because the lines
    // below index both.
    ASSERT_EQ(parts.size(), 2u);
    // Red comes first although the first piece in the template is Wood, so the order of the parts
    // does not follow the order of the pieces.
    EXPECT_EQ(parts[0].part, "Red");
    EXPECT_EQ(parts[0].material, "Materials/Red");
    EXPECT_EQ(parts[1].part, "Wood");
    // A and C. Counting the inactive piece would make this 3.
    EXPECT_EQ(parts[1].pieces, 2);
    const Mesh& wm = *parts[1].mesh;
    EXPECT_EQ(wm.subMeshCount(), 1);
    // The vertex count is the plain sum of the two cubes: merging joins the lists and welds no
    // vertices.
    EXPECT_EQ(wm.vertexCount(), 2 * Mesh::Primitive(PrimitiveType::Cube)->vertexCount());
    // A: x 0..2; C: x -0.5..0.5, z 5.5..6.5.
    EXPECT_NEAR(wm.bounds().min().x, -0.5f, 1e-5f);
    EXPECT_NEAR(wm.bounds().max().x, 2.0f, 1e-5f);
    // C sits at the group's 5 plus its own 1, so its unit cube reaches z = 6.5. Dropping the
    // parent's offset would leave it at 1.5.
    EXPECT_NEAR(wm.bounds().max().z, 6.5f, 1e-5f);
    // A is stretched to twice its width along x, which would leave some normals off unit length if
    // they were transformed and not normalized again.
    for (const auto& n : wm.normals()) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(parts[0].mesh->bounds().center.y, 2.0f, 1e-5f);
}

TEST(Combine, RefusesWhatMergingWouldChange) {
    // Each template has one fault. In the P and Q case, Materials/A and Other/A differ only in
    // their folder; parts are named after the last segment, so both would be written as the mesh
    // A.
    struct Case {
        std::string text, message;
    } cases[] = {
        {Template(Piece("Lone", "", kCube)), "\"Lone\": has no MeshRenderer"},
        {Template(Piece("File", "", R"({"type": "MeshFilter", "mesh": "Meshes/Vase"},)" + Renderer("Materials/A"))),
         "\"File\": mesh \"Meshes/Vase\" is not a primitive"},
        {Template(Piece("Two", "", std::string(kCube) + R"(, {"type": "MeshRenderer", "materials": ["Materials/A", "Materials/B"]})")),
         "\"Two\": needs exactly one material"},
        {Template(Piece("Lit", "", std::string(kCube) + "," + Renderer("Materials/A") + R"(, {"type": "Light"})")),
         "\"Lit\": has a Light, which merging its mesh would drop"},
        {Template(Piece("Bad", R"(, "scale": [1, 2])", std::string(kCube) + "," + Renderer("Materials/A"))),
         "\"Bad\".scale: needs three numbers"},
        {Template(Piece("P", "", std::string(kCube) + "," + Renderer("Materials/A")) + "," +
                  Piece("Q", "", std::string(kCube) + "," + Renderer("Other/A"))),
         "would share the mesh A"},
        {Template(""), "has no pieces to merge"},
        {"{not json", "is not JSON"},
    };
    for (const auto& c : cases) {
        // Only runtime_error is caught. The JSON library's own exceptions do not derive from it,
        // so the malformed text passes only if CombineTemplate reports it in its own words, with
        // the file label in front.
        try {
            CombineTemplate(c.text, "T.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_EQ(what.rfind("T.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST(Combine, WritesTheSameBytesAndNoStaleMeshes) {
    namespace fs = std::filesystem;
    // The folder name can repeat from one run to the next, so leftovers are cleared before
    // anything is written.
    fs::path dir = fs::temp_directory_path() / ("exposure_combine_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir / "meshes" / "T");
    // Plants a mesh that no part of the template accounts for; Write has to remove it. The
    // temporary stream closes at the end of the statement, so the file is on disk by then.
    std::ofstream(dir / "meshes" / "T" / "Gone.json") << "{}";
    // The odd angle gives coordinates that are not round numbers, so the byte comparison also
    // covers how fractions are written.
    std::string text = Template(Piece("A", R"(, "rotation": [0, 0, -6.1])", std::string(kCube) + "," + Renderer("Materials/Wood")));
    auto parts = CombineTemplate(text, "T.json");
    Write("T", parts, dir.string());
    EXPECT_FALSE(fs::exists(dir / "meshes" / "T" / "Gone.json"));
    std::string first = Read((dir / "meshes" / "T" / "Wood.json").string());
    // Merges the same text again and compares it with the file, which shows both that merging is
    // repeatable and that Write stores MeshText unaltered.
    EXPECT_EQ(first, MeshText(*CombineTemplate(text, "T.json")[0].mesh));
    EXPECT_EQ(Read((dir / "meshes" / "T" / "Combined.txt").string()), "Meshes/T/Wood Materials/Wood 1 pieces\n");
    // What the engine reads back: every stream the same length, the indices whole triangles.
    auto j = nlohmann::json::parse(first);
    EXPECT_EQ(j["vertices"].size(), j["normals"].size());
    EXPECT_EQ(j["vertices"].size(), j["uv"].size());
    EXPECT_EQ(j["subMeshes"][0].size() % 3, 0u);
    fs::remove_all(dir);
}

// The template the scenes place draws exactly what the build merges from its pieces, and keeps
// the pieces' collider.
TEST(Combine, ShippedTemplatesDrawTheirMergedPieces) {
    namespace fs = std::filesystem;
    // The path is relative, so the test has to run from the folder that holds content; elsewhere
    // the iterator throws.
    for (const auto& entry : fs::directory_iterator("content/combine")) {
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        auto parts = CombineTemplate(Read(entry.path().string()), entry.path().string());
        auto pieces = nlohmann::json::parse(Read(entry.path().string()))["object"];
        auto prefab = nlohmann::json::parse(Read("content/prefabs/" + name + ".json"))["object"];
        EXPECT_EQ(prefab["components"], pieces["components"]);
        std::set<std::string> drawn, merged;
        for (const auto& child : prefab["children"]) {
            const auto& c = child["components"];
            // Exactly two components, because the lines below take the mesh from the first and the
            // material from the second by position.
            ASSERT_EQ(c.size(), 2u) << child.dump();
            // The merged vertices are already in the template's frame, so a transform on the child
            // would be applied on top and shift the mesh.
            EXPECT_FALSE(child.contains("position") || child.contains("rotation") || child.contains("scale")) << child.dump();
            drawn.insert(c[0]["mesh"].get<std::string>() + " " + c[1]["materials"][0].get<std::string>());
        }
        // Builds the same "mesh material" key as the prefab side. Comparing sets ignores the order
        // of the children but catches a part that is missing, extra or paired with another
        // material.
        for (const auto& p : parts) merged.insert("Meshes/" + name + "/" + p.part + " " + p.material);
        EXPECT_EQ(drawn, merged);
    }
}
