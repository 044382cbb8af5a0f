#pragma once
// The equipment and interaction overlay. For now the three calls the player makes (the
// interaction cursor, the breath gauge and the black ghost's tint), kept as the values shown;
// the widgets come with the overlay's work.
#include <cstdint>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/UI.h"

namespace CustomUI {

class ActivityUI;

class ActivityUI
    : public SingletonBehaviour<ActivityUI, DuplicatePolicy::TakeOver, ReleasePolicy::ClearOwn, RegisterAt::Awake, &UI::activityUI> {
public:
    static void Reflect(exposure::TypeBuilder<ActivityUI>& t);

    // The hint for the aimed object at `_position`; `_type` -1 (None) hides it.
    void SetInteractionUI(exposure::Vector3 _position, bool _isExpand, int16_t _type);
    void SetBreathGage(float t, bool can);
    void AroundBlack(float ratio);

    // What the overlay shows now.
    exposure::Vector3 cursorPosition() const { return _cursorPosition; }
    bool cursorExpand() const { return _cursorExpand; }
    int16_t cursorType() const { return _cursorType; }
    float breath() const { return _breath; }
    bool breathCan() const { return _breathCan; }
    float blackRatio() const { return _blackRatio; }

private:
    exposure::Vector3 _cursorPosition;
    bool _cursorExpand = false;
    int16_t _cursorType = -1;
    float _breath = 1.0f;
    bool _breathCan = true;
    float _blackRatio = 0.0f;
};

}  // namespace CustomUI
