#include "RescueWellbore.h"

int16_t RescueWellbore::IsA(int32_t code) const { return code == R_WELLBORE ? 1 : RescueHistoryObject::IsA(code); }
