// Lookups: the tables that name the codes of byte and 16-bit value arrays.
// Their records cannot be read yet.
#ifndef RESCUE_LOOKUP_H
#define RESCUE_LOOKUP_H

#include <cstdint>

#include "RescueObject.h"

class RescueLookup : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 35
};

#endif
