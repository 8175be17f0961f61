// Poly lines of a wireframe. Their records cannot be read yet.
#ifndef RESCUE_POLY_LINE_H
#define RESCUE_POLY_LINE_H

#include <cstdint>

#include "RescueObject.h"

class RescuePolyLine : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 26
};

#endif
