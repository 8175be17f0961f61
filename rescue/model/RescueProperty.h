// Properties: value arrays of a grid with their names and owners. Their
// records cannot be read yet.
#ifndef RESCUE_PROPERTY_H
#define RESCUE_PROPERTY_H

#include <cstdint>

#include "RescueObject.h"

class RescueProperty : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 9
};

#endif
