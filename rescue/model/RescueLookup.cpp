#include "RescueLookup.h"

int16_t RescueLookup::IsA(int32_t code) const { return code == R_LOOKUP ? 1 : RescueHistoryObject::IsA(code); }
