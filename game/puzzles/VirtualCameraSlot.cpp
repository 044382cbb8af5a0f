#include "puzzles/VirtualCameraSlot.h"

#include "core/RequiredReferences.h"
#include "engine/render/Camera.h"
#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(VirtualCameraSlot)

namespace {
constexpr int kMaxSlots = 16;  // far more views than the game has; a typo cannot grow the list without end
}  // namespace

void VirtualCameraSlot::Reflect(TypeBuilder<VirtualCameraSlot>& t) { t.Field("index", &VirtualCameraSlot::index); }

void VirtualCameraSlot::Start() {
    auto* cam = GetComponent<VirtualCamera>();
    if (!cam) {
        Log::Error("{0}: VirtualCameraSlot holds no VirtualCamera", ObjectPath(this));
        return;
    }
    if (index < 0 || index >= kMaxSlots) {
        Log::Error("{0}: VirtualCameraSlot.index {1} is outside the camera list", ObjectPath(this), index);
        return;
    }
    _camera = cam;
    _onMainCamera = GetComponent<Camera>() != nullptr;
    _wasLive = cam->IsLive();
    _restPosition = transform()->localPosition();
    _restRotation = transform()->localRotation();
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;  // a scene without the game's flow has no list to join
    auto& list = gm->virtualCamera;
    const auto slot = static_cast<size_t>(index);
    if (list.size() <= slot) list.resize(slot + 1);
    if (!list[slot]) list[slot] = cam;
}

void VirtualCameraSlot::LateUpdate() {
    // Before the live view drives the main camera this frame.
    if (!_onMainCamera || !_camera) return;
    const bool live = _camera->IsLive();
    if (live && !_wasLive) {
        transform()->SetLocalPosition(_restPosition);
        transform()->SetLocalRotation(_restRotation);
    } else if (live) {
        _restPosition = transform()->localPosition();
        _restRotation = transform()->localRotation();
    }
    _wasLive = live;
}
