// Bare surfaces and IJ surfaces for tests that need one without reading a record.
#ifndef RESCUE_SURFACE_TEST_KIT_H
#define RESCUE_SURFACE_TEST_KIT_H

#include "RescueContext.h"
#include "RescueObject.h"
#include "RescueSurface.h"

class TestSurface : public RescueReferenceSurface {
 public:
  explicit TestSurface(RescueContext* c) : RescueReferenceSurface(c, R_REFERENCE_SURFACE) {}
  RescueModel* GetModel() override { return nullptr; }
};

class TestIJSurface : public RescueIJSurface {
 public:
  explicit TestIJSurface(RescueContext* c) : RescueIJSurface(c) {}
};

#endif
