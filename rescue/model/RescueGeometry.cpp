#include "RescueGeometry.h"

int16_t RescueGeometry::IsA(int32_t code) const { return code == R_GEOMETRY ? 1 : RescueHistoryObject::IsA(code); }

RescueProperty* RescueGeometry::FindProperty(int64_t) const { return nullptr; }
