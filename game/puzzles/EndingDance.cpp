/*
 * Keeps the references of the epilogue's dance set and offers small operations on them. Init puts
 * the set into its opening state, while EndingMuse drives the rest, calling PlayAnimation and
 * ChangeColor and switching the lights and objects directly.
 */
#include "puzzles/EndingDance.h"

#include "core/DataSet.h"
#include "core/RequiredReferences.h"
#include "engine/render/Animation.h"
#include "engine/render/Light.h"

using namespace exposure;

EXPOSURE_REGISTER(EndingDance)

void EndingDance::Reflect(TypeBuilder<EndingDance>& t) {
    t.Field("deactivationObject", &EndingDance::deactivationObject)
        .Field("light_Spot", &EndingDance::light_Spot)
        .Field("light_Point", &EndingDance::light_Point)
        .Field("go_Characters", &EndingDance::go_Characters)
        .Field("anim_souls", &EndingDance::anim_souls)
        .Field("Colliders", &EndingDance::Colliders)
        .Field("MuseBox", &EndingDance::MuseBox)
        .Method("Init", &EndingDance::Init);
}

void EndingDance::Awake() {
    RequireReferences(this, {{"light_Spot", light_Spot},
                             {"light_Point", light_Point},
                             {"go_Characters", go_Characters},
                             {"Colliders", Colliders},
                             {"MuseBox", MuseBox}});
}

void EndingDance::Init() {
    // Hides the box at difficulty 0 or below; above that it keeps the state it had.
    if (DataSet::Instance().SettingValue.CurrentDiff <= 0 && MuseBox) MuseBox->SetActive(false);
    for (const Ref<GameObject>& go : deactivationObject)
        if (go) go->SetActive(false);
}

void EndingDance::PlayAnimation(const std::string& name) {
    // Only ever sets to true: after EndingMuse has asked for Waving and then Dance, both are on,
    // and the animator has to choose.
    for (const Ref<Animator>& anim : anim_souls)
        if (anim) anim->SetBool(name, true);
}

void EndingDance::ChangeColor(Color color) {
    if (light_Point) light_Point->color = color;
}
