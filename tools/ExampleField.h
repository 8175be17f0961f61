// The example model's field: the shape and the ids its parts share
// (make_example_model.cpp writes the model and its side files,
// example_geometries.cpp makes its cell geometries). Coordinates lie
// relative to the coordinate system's origin vertex.
#ifndef QUORVANE_EXAMPLE_FIELD_H
#define QUORVANE_EXAMPLE_FIELD_H

#include <cstdint>
#include <string>

#include "ModelFileWriter.h"

namespace example {

// Depths increase downwards. The field spans 200 m east by 300 m north; its
// horizons dip gently east and north. The Upper Sand and the Lower Sand are
// each 25 m thick, so the Intra Shale lies 25 m and the Base Reservoir 50 m
// below the Top Reservoir. The Main Fault near x = 100 and the East Boundary
// near x = 200 strike north and dip east, one in ten from the vertical; the
// block lies between them. The well reaches the reservoir at (50, 150).
constexpr float kFieldEast = 200, kFieldNorth = 300, kUnitThickness = 25;
constexpr float kWellX = 50, kWellY = 150;

inline float TopReservoir(double x, double y) { return static_cast<float>(1950 + x / 20 + y / 100); }

struct Point {
  float x, y, z;
};

// The point at that northing and depth of the section that meets the Top
// Reservoir at the easting given; the field grid's columns stand on them
// there (AddGeometries).
constexpr float kFaultEast = 100, kBoundaryEast = kFieldEast;
inline Point OnSection(float east, float y, float z) {
  return {static_cast<float>(east + (z - TopReservoir(east, y)) / 10.0), y, z};
}

// The reference surface lies that far above the Top Reservoir; the field grid refers its layers to it.
constexpr float kReferenceAbove = 5;

// The surfaces: the two sections, the reference surface and the two horizon
// surfaces; the IJ surface of each has the surface's id + 1.
constexpr int64_t kFaultId = 600, kBoundaryId = 610, kReferenceId = 620, kTopSurfaceId = 630, kBaseSurfaceId = 640;

// A property of that owner kind (1 block unit, 2 model, 3 surface), its values
// in the property file of its array.
inline modelfile::Property ExampleProperty(int64_t id, int64_t ownerKind, int64_t arrayId, const char* name,
                                           const char* type, const char* unit, double nullValue) {
  modelfile::Property property;
  property.id = id;
  property.ownerKind = ownerKind;
  property.array.propertyName = name;
  property.array.propertyType = type;
  property.array.unitOfMeasure = unit;
  property.array.id = arrayId;
  property.array.nullValue = nullValue;
  return property;
}

// The model's global geometries: the field grid with its refinements, and the overburden.
void AddGeometries(modelfile::Model& m);

// A geometry of a block unit that lies between the fault and the boundary.
modelfile::Geometry BlockUnitGeometry(int64_t id, const std::string& name, int64_t propertyId, const char* propertyName,
                                      float west, float east, float below);

}  // namespace example

#endif
