/*
 * Connects the caller's two answers to the prompt's buttons; showing or hiding the prompt is not
 * done here.
 */
#include "LastChanceAds_Mobile.h"

#include "core/RequiredReferences.h"
#include "engine/ui/Selectable.h"

using namespace exposure;

EXPOSURE_REGISTER(LastChanceAds_Mobile)

void LastChanceAds_Mobile::Reflect(TypeBuilder<LastChanceAds_Mobile>& t) {
    t.Field("btn_Yes", &LastChanceAds_Mobile::btn_Yes).Field("btn_No", &LastChanceAds_Mobile::btn_No);
}

void LastChanceAds_Mobile::Start() { RequireReferences(this, {{"btn_Yes", btn_Yes}, {"btn_No", btn_No}}); }

void LastChanceAds_Mobile::Show(std::function<void()> yes, std::function<void()> no) {
    if (btn_Yes) {
        // Listeners add up, so without this a second Show would make one click run both the old
        // answer and the new.
        btn_Yes->onClick.RemoveAllListeners();
        btn_Yes->onClick.AddListener(std::move(yes));
    }
    if (btn_No) {
        btn_No->onClick.RemoveAllListeners();
        btn_No->onClick.AddListener(std::move(no));
    }
}
