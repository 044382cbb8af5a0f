/*
 * Moves a drawer or a cabinet door between its closed and open pose. Init records the closed pose,
 * and a use works out both ends of the motion from it and from isOpened. A coroutine then blends
 * from one end to the other, a step per frame. isActivating is raised before the coroutine starts
 * and dropped when it ends, so a use in between is refused.
 */
#include "world/Drawer.h"

#include "audio/AudioManager.h"

using namespace exposure;

EXPOSURE_REGISTER(Drawer)

namespace {
constexpr float kDrawerSpeed = 3.0f;  // a motion takes a third of a second
constexpr float kDrawerVolume = 0.7f;

// Adds one full turn to a negative angle, so -90 becomes 270 and 0 stays 0.
Vector3 Positive(Vector3 e) {
    auto wrap = [](float a) { return a < 0.0f ? a + 360.0f : a; };
    return Vector3(wrap(e.x), wrap(e.y), wrap(e.z));
}
}  // namespace

void Drawer::Reflect(TypeBuilder<Drawer>& t) {
    t.Base<ExpandObject>().Field("isSliderDrawer", &Drawer::isSliderDrawer).Field("targetValue", &Drawer::targetValue);
}

void Drawer::Init() {
    ExpandObject::Init();
    TargetObjectName = "Self";
    init_trasform = isSliderDrawer ? transform()->localPosition() : Positive(transform()->localEulerAngles());
}

bool Drawer::Func(const std::string&) {
    if (isActivating) return false;
    if (isSliderDrawer) OpenSliderDrawer();
    else OpenRotationDrawer();
    return true;
}

void Drawer::OpenSliderDrawer() {
    isActivating = true;
    t_value = 0.0f;
    // Out along the drawer's own forward, in its parent's space, so a chest turned in the room
    // still opens towards its front.
    const Vector3 f = transform()->localRotation() * Vector3::forward() * targetValue;
    // isOpened still tells the state before this motion. Both ends come from the recorded closed
    // position, not the current one, so repeated use adds up no drift.
    from = isOpened ? init_trasform + f : init_trasform;
    to = isOpened ? init_trasform : init_trasform + f;
    StartCoroutine(MoveCroutine(true));
}

void Drawer::OpenRotationDrawer() {
    isActivating = true;
    t_value = 0.0f;
    const Vector3 swung = init_trasform + Vector3(0, targetValue, 0);
    from = isOpened ? swung : init_trasform;
    to = isOpened ? init_trasform : swung;
    StartCoroutine(MoveCroutine(false));
}

Sequence Drawer::MoveCroutine(bool sliding) {
    if (AudioManager* audio = AudioManager::instance.get()) {
        if (sliding) audio->PlayEffectiveSound(isOpened ? "DrawerClose" : "DrawerOpen", kDrawerVolume, true);
        else audio->PlayEffectiveSound(isOpened ? "NonDrawerClose" : "NonDrawerOpen", kDrawerVolume, true);
    }
    while (t_value <= 1.0f) {
        const Vector3 pose = from + (to - from) * Mathf::Clamp01(t_value);
        if (sliding) transform()->SetLocalPosition(pose);
        else transform()->SetLocalEulerAngles(pose);
        // At 60 frames a second each frame adds 0.05, so the motion takes about 20 frames.
        t_value += Time::deltaTime * kDrawerSpeed;
        co_await NextFrame();
    }
    isActivating = false;
    // Flipped only after the motion, because the sound chosen at its start reads the old state.
    isOpened = !isOpened;
}
