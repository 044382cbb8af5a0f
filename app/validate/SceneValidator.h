#pragma once
// The scene validator: loads a scene as the game would, runs it for a few frames so every
// behaviour has woken, and lists each reference the game needs that is missing or wrong (a
// required field not set, a soul's area that does not exist, a sound or text that is not in
// the content, a camera the code switches to that the list lacks, ...).
//
//   exposure --validate-scene Main [--report findings.json]
#include <string>
#include <vector>

#include "engine/core/Log.h"

class MissingReferenceListener;

namespace exposure {
class Options;
}  // namespace exposure

struct Finding {
    std::string object;     // object path ("House/Library/Shelf"); empty for the scene as a whole
    std::string component;  // the behaviour's type
    std::string field;
    std::string problem;

    std::string Line() const;
};

// Collects from the moment it is made: the required references reported missing and the
// error lines of the log. Make it before the scene loads and call Finish once it has run.
class SceneValidation {
public:
    SceneValidation();
    ~SceneValidation();
    SceneValidation(const SceneValidation&) = delete;
    SceneValidation& operator=(const SceneValidation&) = delete;

    // A load that failed outright (it threw) is one finding.
    void LoadFailed(const std::string& what);
    // What was collected, then the content rules checked on the current world's scenes as
    // they are now.
    std::vector<Finding> Finish();

private:
    exposure::LogCapture _log;
    std::vector<Finding> _findings;
    MissingReferenceListener* _listener;
};

// The content rules alone, on the current world's scenes as they are now.
std::vector<Finding> CheckSceneContent();

// The JSON report: the scene, the count and every finding.
std::string FindingsJson(const std::string& scene, const std::vector<Finding>& findings);

// `--validate-scene NAME`: 0 clean, 1 something reported (or the report cannot be written),
// 2 an unknown scene. Findings go to `out`, one a line, then a summary.
int RunSceneValidation(const exposure::Options& options, const std::string& scene);

// The option and its checks, for the program's option table.
void RegisterSceneValidationOptions();
