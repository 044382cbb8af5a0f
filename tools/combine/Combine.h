#pragma once
// The furniture combiner: a template's static pieces (content/combine/<Name>.json, written like
// a template in content/prefabs/) merged into one mesh per material, so a piece of furniture
// made of many boxes draws a few renderers. The template the scenes place (prefabs/<Name>.json)
// names the results as "Meshes/<Name>/<Material>".
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"

namespace exposure::combine {

struct Combined {
    std::string material;  // "Materials/DarkWood"
    std::string part;      // "DarkWood": the mesh's file name and the renderer's object name
    int pieces = 0;
    std::shared_ptr<Mesh> mesh;
};

// Every piece with a MeshFilter (a primitive) and a MeshRenderer (one material), placed
// relative to the template's root, grouped by material in the materials' name order.
// Throws std::runtime_error naming the file and the piece for anything it cannot merge without
// changing what the template does: a mesh file, a filter without a renderer, several materials,
// or another component on a piece (a collider, a light) that merging would drop.
std::vector<Combined> CombineTemplate(const std::string& text, const std::string& file);

// The mesh as the engine's mesh files read it, numbers rounded to 0.1 mm so the bytes are the
// same on every build.
std::string MeshText(const Mesh& mesh);

// Writes OUT_DIR/meshes/<name>/<part>.json for each result and the list of them,
// OUT_DIR/meshes/<name>/Combined.txt; the folder's other mesh files are removed.
void Write(const std::string& name, const std::vector<Combined>& parts, const std::string& outDir);

}  // namespace exposure::combine
