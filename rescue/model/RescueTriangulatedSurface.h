// The triangulated surface a surface may carry. Its record in the main file
// holds its id and an optional face status; its mesh of vertexes and faces
// lives in a "Rescue TSurf File" of its own. Properties on it lie on one-axis
// grids sized to its faces or vertexes.
#ifndef RESCUE_TRIANGULATED_SURFACE_H
#define RESCUE_TRIANGULATED_SURFACE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueBitArray;
class RescueContext;
class RescueGrid;
class RescueSurface;

// No type code of its own: it answers only R_OBJECT.
class RescueTriangulatedSurface : public RescueObject {
 public:
  RescueSurface* Owner;            // set by Relink; not owned
  RescueGrid* FacePropertyGrid;    // owned; made on first request
  RescueGrid* VertexPropertyGrid;  // owned; made on first request
  RescueBitArray* FaceStatus;      // owned, or null; from the item "faceStatus"
  RescueContext* Context;          // of the read

  RescueTriangulatedSurface(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueTriangulatedSurface() override;

  int16_t IsA(int32_t code) const override;  // 1 only
  void Relink(RescueSurface* owner);
  using RescueObject::Relink;

  // The mesh's sizes: 0 while it is not in memory.
  int64_t VertexCount() const;
  int64_t FaceCount() const;
  // Location 1: the grid of one value per face; any other: per vertex.
  RescueGrid* GetPropertyGrid(int32_t location);
  RescueSurface* GetOwner() const { return Owner; }

 private:
  explicit RescueTriangulatedSurface(RescueContext* context);  // empty, for the reading constructor
};

#endif
