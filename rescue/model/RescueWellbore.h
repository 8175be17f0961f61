// Wellbores with their samplings, cells, surfaces and properties. Their
// records cannot be read yet.
#ifndef RESCUE_WELLBORE_H
#define RESCUE_WELLBORE_H

#include <cstdint>

#include "RescueObject.h"

class RescueWellbore : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 12
};

#endif
