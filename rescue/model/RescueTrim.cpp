#include "RescueTrim.h"

int16_t RescueTrimVertex::IsA(int32_t code) const {
  return code == R_TRIM_VERTEX ? 1 : RescueHistoryObject::IsA(code);
}
