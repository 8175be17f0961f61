// Trim vertexes, trim edges, trim loops and edge sets of a wireframe. Their
// records cannot be read yet.
#ifndef RESCUE_TRIM_H
#define RESCUE_TRIM_H

#include <cstdint>

#include "RescueObject.h"

class RescueTrimVertex : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 23
};

#endif
