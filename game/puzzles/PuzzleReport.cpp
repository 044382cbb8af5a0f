/*
 * Watches the scene's wire boxes, their souls and the safe, and keeps what the run report needs
 * after those objects are gone. Start gathers what there is to watch and registers a section only
 * for what it found. LateUpdate turns each change of state into a record made once, and the
 * section methods read those records when the report asks.
 */
#include "puzzles/PuzzleReport.h"

#include <algorithm>

#include "engine/core/RunReport.h"
#include "ghosts/Soul.h"
#include "puzzles/Obj_WireBox.h"
#include "puzzles/SafeBox.h"
#include "ui/WireBox.h"

using namespace exposure;

EXPOSURE_REGISTER(PuzzleReport)

namespace {
constexpr int kCodeLength = 2;  // digits on the safe's wheels
// A box's behaviour sits inside the placed template: the template's name is the one the house gives.
std::string PlacedName(const Component* c) {
    // An object without a parent falls back to its own name.
    Transform* parent = c->transform()->parent();
    return parent ? parent->gameObject()->name() : c->gameObject()->name();
}
}  // namespace

void PuzzleReport::Start() {
    _startTime = Time::time;
    for (Obj_WireBox* box : FindObjectsOfType<Obj_WireBox>(true)) {
        _boxes.push_back({Ref<Obj_WireBox>(box), PlacedName(box)});
        // Two boxes wired to the same soul give one entry, so its release is counted once.
        const bool known = std::any_of(_souls.begin(), _souls.end(), [&](const WatchedSoul& w) { return w.soul == box->soul; });
        if (box->soul && !known) _souls.push_back({box->soul});
    }
    _panel = FindObjectOfType<WireBox>(true);
    _safe = FindObjectOfType<SafeBox>(true);
    if (!_boxes.empty()) RunReport::Add("wirebox", this, [this] { return WireBoxSection(); });
    if (_safe) RunReport::Add("safe", this, [this] { return SafeSection(); });
    // With nothing to watch, the component switches itself off and saves the polling each frame.
    if (_boxes.empty() && !_safe) SetEnabled(false);
}

void PuzzleReport::LateUpdate() {
    for (WatchedBox& w : _boxes) {
        // The flag on the watched entry keeps a repair from being listed again next frame. The
        // stored name is used because the box itself may soon be gone.
        if (!w.repaired && w.box && w.box->repaired) {
            w.repaired = true;
            _repaired.push_back(w.name);
        }
    }
    for (WatchedSoul& w : _souls) {
        // Being active is not enough: the soul must also have isEmpty set to count as released.
        if (!w.released && w.soul && w.soul->gameObject()->activeSelf() && w.soul->isEmpty) {
            w.released = true;
            ++_soulsReleased;
        }
    }
    if (SafeBox* safe = _safe.get()) {
        _attempts = safe->attempts;
        if (!_opened && safe->opened()) {
            _opened = true;
            _openedAt = Time::time - _startTime;
        }
    }
}

ReportValue PuzzleReport::WireBoxSection() const {
    ReportValue repaired = ReportValue::List();
    for (const std::string& n : _repaired) repaired.Add(n);
    const WireBox* panel = _panel.get();
    return ReportValue::Record()
        .Set("boxes", static_cast<int>(_boxes.size()))
        .Set("repaired", std::move(repaired))
        .Set("hits", panel ? panel->hits : 0)
        .Set("misses", panel ? panel->misses : 0)
        .Set("faints", panel ? panel->faints : 0)
        .Set("soulsReleased", _soulsReleased);
}

// Until the safe opens, openedAtSeconds is an empty value and not the -1 held in the field.
ReportValue PuzzleReport::SafeSection() const {
    return ReportValue::Record()
        .Set("attempts", _attempts)
        .Set("opened", _opened)
        .Set("codeLength", kCodeLength)
        .Set("lockSeconds", SafeBox::kWrongLockSeconds)
        .Set("openedAtSeconds", _opened ? ReportValue(_openedAt) : ReportValue());
}
