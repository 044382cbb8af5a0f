#pragma once
// The last-chance prompt of the top layer (phones): two buttons wired to the caller's answers.
#include <functional>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Button;
}

class LastChanceAds_Mobile : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LastChanceAds_Mobile>& t);
    exposure::Ref<exposure::Button> btn_Yes;  // required
    exposure::Ref<exposure::Button> btn_No;   // required

    void Start() override;

    // Only the latest pair of answers stays connected.
    void Show(std::function<void()> yes, std::function<void()> no);
};
