/*
 * Merges the child pieces of one furniture template into a mesh per material and writes these
 * meshes to disk. CombineTemplate parses the JSON and lets Gather walk the tree; Gather multiplies
 * the transforms on the way down and files each drawable piece under its material. Each material's
 * pieces then become one Combined, and Write turns these into mesh files through MeshText, plus a
 * text list. What cannot be merged throws from Fail before Write is called, so a rejected template
 * leaves the output folder as it was.
 */
#include "Combine.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace exposure::combine {
namespace {

using json = nlohmann::json;

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
    throw std::runtime_error(file + ": " + where + ": " + what);
}

// A missing key gives the fallback, but a key that is there with the wrong shape fails, so a
// typing error does not pass as the default.
Vector3 ReadVector(const json& node, const char* key, Vector3 fallback, const std::string& file, const std::string& where) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
        Fail(file, where + "." + key, "needs three numbers");
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

const std::map<std::string, PrimitiveType>& Primitives() {
    static const std::map<std::string, PrimitiveType> names = {
        {"Primitives/Sphere", PrimitiveType::Sphere}, {"Primitives/Capsule", PrimitiveType::Capsule},
        {"Primitives/Cylinder", PrimitiveType::Cylinder}, {"Primitives/Cube", PrimitiveType::Cube},
        {"Primitives/Plane", PrimitiveType::Plane}, {"Primitives/Quad", PrimitiveType::Quad},
        {"Primitives/Cone", PrimitiveType::Cone}};
    return names;
}

// Holds the file name by reference, so that string must outlive the Gather. The ordered map sets
// the order of the results.
struct Gather {
    const std::string& file;
    std::map<std::string, std::vector<CombineInstance>> byMaterial;

    void Node(const json& node, const Matrix4x4& parent, const std::string& where) {
        if (!node.is_object()) Fail(file, where, "is not an object");
        // Returning here also skips the children, so an inactive piece takes its whole subtree out
        // of the mesh, and nothing below it is checked.
        if (node.value("active", true) == false) return;  // hidden pieces draw nothing
        Vector3 e = ReadVector(node, "rotation", Vector3(), file, where);
        Matrix4x4 local = Matrix4x4::TRS(ReadVector(node, "position", Vector3(), file, where), Quaternion::Euler(e),
                                         ReadVector(node, "scale", Vector3(1, 1, 1), file, where));
        // The parent's matrix stands on the left, so a piece is placed in its parent's space. With
        // plain offsets, a parent at x = 1 and a child at x = 0.5 put the child at 1.5.
        Matrix4x4 world = parent * local;
        Piece(node, world, where);
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) Fail(file, where + ".children", "is not a list");
            for (size_t i = 0; i < it->size(); ++i) {
                const json& child = (*it)[i];
                std::string name = child.is_object() ? child.value("name", "") : "";
                Node(child, world, where + ".children[" + std::to_string(i) + "] \"" + name + "\"");
            }
        }
    }

    void Piece(const json& node, const Matrix4x4& world, const std::string& where) {
        auto it = node.find("components");
        if (it == node.end()) return;
        if (!it->is_array()) Fail(file, where + ".components", "is not a list");
        const json* filter = nullptr;
        const json* renderer = nullptr;
        for (const json& c : *it) {
            std::string type = c.is_object() ? c.value("type", "") : "";
            if (type == "MeshFilter") filter = &c;
            else if (type == "MeshRenderer") renderer = &c;
            else Fail(file, where, "has a " + (type.empty() ? std::string("component without a type") : type) +
                                       ", which merging its mesh would drop");
        }
        // An empty component list marks a mere group: it adds nothing itself, but Node still goes
        // on to its children.
        if (!filter && !renderer) return;
        if (!filter) Fail(file, where, "has a MeshRenderer and no MeshFilter");
        if (!renderer) Fail(file, where, "has no MeshRenderer");
        std::string mesh = filter->value("mesh", "");
        auto prim = Primitives().find(mesh);
        if (prim == Primitives().end()) Fail(file, where, "mesh \"" + mesh + "\" is not a primitive");
        auto mats = renderer->find("materials");
        if (mats == renderer->end() || !mats->is_array() || mats->size() != 1 || !(*mats)[0].is_string())
            Fail(file, where, "needs exactly one material");
        byMaterial[(*mats)[0].get<std::string>()].push_back({Mesh::Primitive(prim->second), 0, world});
    }
};

double Round(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    // A tiny negative such as -0.00003 rounds to -0.0, which compares equal to 0 and is replaced,
    // so the text never shows "-0.0".
    return r == 0 ? 0.0 : r;
}

}  // namespace

std::vector<Combined> CombineTemplate(const std::string& text, const std::string& file) {
    // With exceptions switched off, a parse error comes back as a discarded value, so the message
    // can name the file like the others.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) Fail(file, "the file", "is not JSON");
    if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object()) Fail(file, "the file", "has no \"object\"");
    Gather g{file, {}};
    // The root's place is the instance's and its components (colliders) stay on the template;
    // the pieces below it are merged relative to it.
    const json& root = doc["object"];
    if (auto it = root.find("children"); it != root.end() && it->is_array())
        for (size_t i = 0; i < it->size(); ++i)
            g.Node((*it)[i], Matrix4x4::identity(),
                   "object.children[" + std::to_string(i) + "] \"" + ((*it)[i].is_object() ? (*it)[i].value("name", "") : "") + "\"");
    // Also reached when "children" is missing or not a list, or when every child is inactive.
    if (g.byMaterial.empty()) Fail(file, "object", "has no pieces to merge");

    std::vector<Combined> out;
    std::map<std::string, std::string> parts;  // part name -> material, to catch two with one name
    for (auto& [material, instances] : g.byMaterial) {
        // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept. "Materials/DarkWood" becomes "DarkWood".
        std::string part = material.substr(material.find_last_of('/') + 1);
        if (part.empty()) Fail(file, "object", "material \"" + material + "\" has no name");
        // The part name becomes a file name, so "A/Wood" and "B/Wood" would overwrite each other.
        // A failed emplace returns the entry already there, whose value is the earlier material.
        if (auto [it, fresh] = parts.emplace(part, material); !fresh)
            Fail(file, "object", "materials \"" + it->second + "\" and \"" + material + "\" would share the mesh " + part);
        auto mesh = std::make_shared<Mesh>();
        mesh->name = part;
        mesh->CombineMeshes(instances, true, true);
        out.push_back({material, part, static_cast<int>(instances.size()), mesh});
    }
    return out;
}

std::string MeshText(const Mesh& mesh) {
    json j;
    json& v = j["vertices"] = json::array();
    for (const auto& p : mesh.vertices()) v.push_back({Round(p.x), Round(p.y), Round(p.z)});
    json& n = j["normals"] = json::array();
    for (const auto& p : mesh.normals()) n.push_back({Round(p.x), Round(p.y), Round(p.z)});
    json& uv = j["uv"] = json::array();
    for (const auto& p : mesh.uv()) uv.push_back({Round(p.x), Round(p.y)});
    json& subs = j["subMeshes"] = json::array();
    for (int s = 0; s < mesh.subMeshCount(); ++s) subs.push_back(mesh.GetTriangles(s));
    return j.dump() + "\n";
}

void Write(const std::string& name, const std::vector<Combined>& parts, const std::string& outDir) {
    namespace fs = std::filesystem;
    // The old .json files go before the new ones are written, so nothing written below can be
    // removed by the loop.
    fs::path dir = fs::path(outDir) / "meshes" / name;
    fs::create_directories(dir);
    // A material the template no longer uses leaves no mesh behind.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".json") fs::remove(entry.path());
    auto put = [](const fs::path& path, const std::string& text) {
        // Binary mode keeps each line end a single byte on Windows too. A file that could not be
        // opened shows up in the stream check after the write.
        std::ofstream f(path, std::ios::binary);
        f << text;
        if (!f) throw std::runtime_error(path.string() + ": cannot write");
    };
    std::string list;
    for (const auto& p : parts) {
        put(dir / (p.part + ".json"), MeshText(*p.mesh));
        list += "Meshes/" + name + "/" + p.part + " " + p.material + " " + std::to_string(p.pieces) + " pieces\n";
    }
    put(dir / "Combined.txt", list);
}

}  // namespace exposure::combine
