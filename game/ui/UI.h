/*
 * Shared slots through which game code reaches the live HUD layers. A slot may be empty, so
 * callers take get() and test it before use.
 */
#pragma once
// The registry of the HUD layers.
#include "engine/core/Object.h"

class MobileControllerUI;

namespace CustomUI {

class ActivityUI;
class Semi_StaticUI;
class StaticUI;
class TopUI;

struct UI {
    static inline exposure::Ref<ActivityUI> activityUI;
    static inline exposure::Ref<Semi_StaticUI> semiStaticUI;
    static inline exposure::Ref<StaticUI> staticUI;
    static inline exposure::Ref<TopUI> topUI;
    static inline exposure::Ref<MobileControllerUI> mobileControllerUI;
};

}  // namespace CustomUI
