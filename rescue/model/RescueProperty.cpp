#include "RescueProperty.h"

int16_t RescueProperty::IsA(int32_t code) const { return code == R_PROPERTY ? 1 : RescueHistoryObject::IsA(code); }
