#include "RescuePolyLine.h"

int16_t RescuePolyLine::IsA(int32_t code) const { return code == R_POLY_LINE ? 1 : RescueHistoryObject::IsA(code); }
