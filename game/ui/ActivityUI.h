#pragma once
// The activity layer of the HUD: the interaction hint at the object the player aims at (a key
// hint on Windows, a cursor on phones), the tints of the ghost's and the black ghost's
// proximity, and the breath gauge.
#include <cstdint>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/UI.h"

namespace exposure {
class Image;
class Text;
}  // namespace exposure
class BreathGage;

namespace CustomUI {

class ActivityUI;

class ActivityUI
    : public SingletonBehaviour<ActivityUI, DuplicatePolicy::TakeOver, ReleasePolicy::ClearOwn, RegisterAt::Awake, &UI::activityUI> {
public:
    static void Reflect(exposure::TypeBuilder<ActivityUI>& t);

    // Required: every widget.
    exposure::Ref<exposure::Text> Text_Interaction;   // Windows: the key hint by the object
    exposure::Ref<exposure::Image> img_MobileCursor;  // phones: the cursor, left where placed
    exposure::Ref<exposure::Image> aroundMonster_Image;
    float aroundMonster_maxAlpha = 25.0f;  // configured 0..255, 0..1 from the first frame
    exposure::Ref<exposure::Image> black_Image;
    float black_maxAlpha = 25.0f;
    exposure::Ref<BreathGage> breathGage;

    void Start() override;

    // The hint for the aimed object at `_position`; `_type` -1 (None) hides it. `_isExpand`:
    // an Expand object takes what the player holds.
    void SetInteractionUI(exposure::Vector3 _position, bool _isExpand, int16_t _type);
    void DeActiveCursor();
    void AroundMonster(float ratio);
    void AroundBlack(float ratio);
    void SetBreathGage(float t, bool can);

    // The key or button of the aimed interaction, on the device used last (ui/DeviceHints.h).
    static std::string HintText(int16_t type, bool isExpand);

    // What the overlay was last told.
    exposure::Vector3 cursorPosition() const { return _cursorPosition; }
    bool cursorExpand() const { return _cursorExpand; }
    int16_t cursorType() const { return _cursorType; }
    float breath() const { return _breath; }
    bool breathCan() const { return _breathCan; }
    float blackRatio() const { return _blackRatio; }

private:
    static void Tint(exposure::Image* image, float maxAlpha, float ratio);
    exposure::Vector3 _cursorPosition;
    bool _cursorExpand = false;
    int16_t _cursorType = -1;
    float _breath = 1.0f;
    bool _breathCan = true;
    float _blackRatio = 0.0f;
    // What the hint text was last made for (SetInteractionUI).
    int16_t _hintType = INT16_MIN;
    bool _hintExpand = false;
    unsigned _hintGeneration = 0;
    int64_t _hintFrame = -2;
};

}  // namespace CustomUI
