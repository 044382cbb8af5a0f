#pragma once
// A value between minValue and maxValue (whole numbers optional), set by pressing or
// dragging along the slider, or from code. It stretches its fill rect to the value and
// places its handle there.
#include "RectTransform.h"
#include "Selectable.h"

namespace exposure {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
EXPOSURE_ENUM(SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")

class Slider : public Selectable {
public:
    static void Reflect(TypeBuilder<Slider>& t);

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    UIEvent<float> onValueChanged;

    float minValue() const { return _min; }
    float maxValue() const { return _max; }
    bool wholeNumbers() const { return _wholeNumbers; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool w);

    float value() const { return _value; }
    // Clamped to the range (and rounded for whole numbers); notifies when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    float ClampValue(float v) const;

    void Awake() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // A tenth of the range per press (one for whole numbers), along the slider's direction.
    bool OnAdjust(int step) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void FromPointer(const PointerEventData& e);
    float _min = 0, _max = 1, _value = 0;
    bool _wholeNumbers = false;
};

}  // namespace exposure
