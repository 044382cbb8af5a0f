#pragma once
// A drawer that slides out along its forward axis, or a cabinet door that swings on its
// vertical axis. Usable with any item in the hand or none; a motion cannot be interrupted.
#include "world/InteractionObjects.h"

class Drawer : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<Drawer>& t);

    bool isSliderDrawer = true;
    float targetValue = 0.3f;  // m out (sliding) or degrees open (swinging)
    exposure::Vector3 init_trasform;  // the closed local position, or local Euler angles
    exposure::Vector3 from;
    exposure::Vector3 to;
    bool isActivating = false;
    bool isOpened = false;
    float t_value = 0.0f;

    bool Func() override { return Func(std::string()); }
    bool Func(const std::string& name) override;
    using InteractionObjects::Func;
    void OpenSliderDrawer();
    void OpenRotationDrawer();

protected:
    void Init() override;

private:
    exposure::Sequence MoveCroutine(bool sliding);
};
