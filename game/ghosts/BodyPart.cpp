/*
 * Bends and shakes a group of joints by writing stored rest angles plus an offset, so repeated
 * calls never accumulate. Init must run first, and again if the number of parts changes, because
 * the other methods index its arrays by joint. UpdatePartNextRotate only draws offsets;
 * UpdatePartRotate moves the joints towards them.
 */
#include "ghosts/BodyPart.h"

#include <cmath>
#include <utility>

#include "engine/core/Random.h"

using namespace exposure;

void Parts::Reflect(TypeBuilder<Parts>& t) { t.Field("part", &Parts::part).Field("degree", &Parts::degree); }

void BodyPart::Reflect(TypeBuilder<BodyPart>& t) {
    t.Field("partName", &BodyPart::partName)
        .Field("CantTremble", &BodyPart::CantTremble)
        .Field("RandomRotation", &BodyPart::RandomRotation)
        .Field("OnlyTremble", &BodyPart::OnlyTremble)
        .Field("parts", &BodyPart::parts);
}

namespace {
float Positive(float degrees) {
    // fmod keeps the sign, so -30 stays -30 here and becomes 330 below.
    float d = std::fmod(degrees, 360.0f);
    return d < 0 ? d + 360.0f : d;
}
float& Axis(Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
}  // namespace

void BodyPart::Init() {
    defaultRotates.clear();
    for (const Parts& p : parts) {
        // A missing joint still gets a zero entry, keeping the indices in step with parts.
        const Vector3 e = p.part ? p.part->localEulerAngles() : Vector3();
        defaultRotates.push_back(Vector3(Positive(e.x), Positive(e.y), Positive(e.z)));
    }
    changeRotates.assign(parts.size(), Vector3());
}

void BodyPart::UpdatePartNextRotate() {
    if (!Poses()) return;
    for (size_t i = 0; i < parts.size(); ++i) {
        int order[3] = {0, 1, 2};
        // Shuffles the axes so that the largest share can fall on any of them.
        for (int k = 2; k > 0; --k) std::swap(order[k], order[Random::Range(0, k + 1)]);
        // The bend is split over the three axes, one of them always taking most of it.
        const float first = Random::Range(0.5f, 0.8f);
        // The upper limit keeps the third share from going negative: 0.6 and 0.3 leave 0.1.
        const float second = Random::Range(0.2f, 1.0f - first);
        const float shares[3] = {first, second, 1.0f - first - second};
        Vector3 offset;
        for (int k = 0; k < 3; ++k) Axis(offset, order[k]) = shares[k] * (Random::Range(0, 2) == 0 ? -1.0f : 1.0f);
        float d = parts[i].degree;
        if (RandomRotation) d = Random::Range(0.3f * d, d);
        // With a degree of 50 and shares 0.6, 0.3 and 0.1, the axes turn 36, 18 and 6 degrees,
        // each with its own sign.
        changeRotates[i] = offset * d * 1.2f;
    }
}

void BodyPart::UpdatePartRotate(float ratio) {
    if (!Poses()) return;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].part) parts[i].part->SetLocalEulerAngles(defaultRotates[i] + changeRotates[i] * ratio);
}

void BodyPart::TrembleBody(float amplitude) {
    if (parts.empty() || CantTremble || !parts[0].part) return;
    const float s1 = Random::Range(0.0f, 1.0f);
    const float s2 = Random::Range(0.0f, 1.0f - s1);
    if (Random::Range(0, 2) == 0) amplitude = -amplitude;
    // The three weights add up to 1, so amplitude 10 with 0.5, 0.3 and 0.2 adds 5, 3 and 2
    // degrees, all of one sign.
    parts[0].part->SetLocalEulerAngles(defaultRotates[0] + changeRotates[0] + Vector3(s1, s2, 1.0f - s1 - s2) * amplitude);
}
