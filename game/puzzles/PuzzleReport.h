#pragma once
// The run report's "wirebox" and "safe" sections: the boxes repaired (in order), the panel's hits,
// misses and faints, the souls the boxes released; the safe's judged entries, whether and when it
// opened. Watched every frame, since a repaired box's component is gone a second later. A scene
// without wire boxes writes no "wirebox", one without a safe no "safe".
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class ReportValue;
}
class Obj_WireBox;
class SafeBox;
class Soul;
class WireBox;

class PuzzleReport : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PuzzleReport>&) {}

    void Start() override;
    void LateUpdate() override;

    exposure::ReportValue WireBoxSection() const;
    exposure::ReportValue SafeSection() const;

private:
    struct WatchedBox {
        exposure::Ref<Obj_WireBox> box;
        std::string name;
        bool repaired = false;
    };
    struct WatchedSoul {
        exposure::Ref<Soul> soul;
        bool released = false;
    };
    std::vector<WatchedBox> _boxes;
    std::vector<WatchedSoul> _souls;  // each once: a house's boxes may share one
    exposure::Ref<WireBox> _panel;
    exposure::Ref<SafeBox> _safe;
    std::vector<std::string> _repaired;  // in the order they happened
    int _soulsReleased = 0;
    int _attempts = 0;
    bool _opened = false;
    float _startTime = 0.0f;
    float _openedAt = -1.0f;  // game seconds from the report's first frame to the safe opening
};
