#include "ghosts/Soul.h"

using namespace exposure;

EXPOSURE_REGISTER(Soul)

void Soul::Reflect(TypeBuilder<Soul>&) {}

Vector3 Soul::GetPosition() const { return transform()->position(); }
