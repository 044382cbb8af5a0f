/*
 * Lights a totem when its item is used on it during a running trial, and puts it out again through
 * LightOFF. The two flame objects and the totem's layer change together: lit means both shown and
 * the layer set to Default, out means both hidden and the layer back to Object. The LibraryEvent
 * found among the parents supplies the trial's state and is told of each lighting.
 */
#include "world/Totem.h"

#include "core/RequiredReferences.h"
#include "engine/audio/Audio.h"
#include "puzzles/LibraryEvent.h"

using namespace exposure;

EXPOSURE_REGISTER(Totem)

void Totem::Reflect(TypeBuilder<Totem>& t) {
    t.Base<ExpandObject>().Field("go_fxCandle", &Totem::go_fxCandle).Field("go_fx", &Totem::go_fx);
    t.Method("LightOFF", &Totem::LightOFF);
}

void Totem::Init() {
    ExpandObject::Init();
    events = GetComponentInParent<LibraryEvent>();
    RequireReferences(this, {{"go_fxCandle", go_fxCandle}, {"go_fx", go_fx}, {"events (a LibraryEvent above it)", events}});
    // Starts dark, however the scene was saved.
    if (go_fxCandle) go_fxCandle->SetActive(false);
    if (go_fx) go_fx->SetActive(false);
}

bool Totem::Func(const std::string& name) {
    if (name != TargetObjectName) return false;
    // Lit only while the trial runs; a totem outside any trial never lights.
    if (!events || !events->isActivation) return false;
    events->ActiveTotem();
    if (go_fx) go_fx->SetActive(true);
    if (go_fxCandle) go_fxCandle->SetActive(true);
    if (AudioSource* source = GetComponent<AudioSource>()) {
        source->volume = DataSet::Instance().SettingValue.Volume;
        source->Play();
    }
    // Out of the aim ray's layers: a lit totem is done with.
    gameObject()->SetLayer(DataSet::Instance().Layers.Default);
    return true;
}

void Totem::LightOFF() {
    if (go_fx) go_fx->SetActive(false);
    if (go_fxCandle) go_fxCandle->SetActive(false);
    // Undoes the layer change made on lighting; without it the totem could not be aimed at in the
    // next attempt.
    gameObject()->SetLayer(DataSet::Instance().Layers.Object);
}
