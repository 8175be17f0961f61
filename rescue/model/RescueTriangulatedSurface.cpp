#include "RescueTriangulatedSurface.h"

#include <cstring>

#include "RescueBitArray.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGrid.h"
#include "RescueStream.h"

RescueTriangulatedSurface::RescueTriangulatedSurface(RescueContext* context)
    : RescueObject(context, R_OBJECT), Owner(nullptr), FacePropertyGrid(nullptr), VertexPropertyGrid(nullptr),
      FaceStatus(nullptr), Context(context) {}

RescueTriangulatedSurface::RescueTriangulatedSurface(RescueContext* context, FILE* stream)
    : RescueTriangulatedSurface(context) {
  ReadId(context, stream);
  RescueReadRecordEnd(context, stream, [this, context](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, "faceStatus") != 0) return;
    RescueBitArray* status = new RescueBitArray(context, &block);
    delete FaceStatus;
    FaceStatus = status;
  });
}

RescueTriangulatedSurface::~RescueTriangulatedSurface() {
  delete FacePropertyGrid;
  delete VertexPropertyGrid;
  delete FaceStatus;
}

int16_t RescueTriangulatedSurface::IsA(int32_t code) const { return code == R_OBJECT ? 1 : 0; }

void RescueTriangulatedSurface::Relink(RescueSurface* owner) { Owner = owner; }

int64_t RescueTriangulatedSurface::VertexCount() const { return 0; }

int64_t RescueTriangulatedSurface::FaceCount() const { return 0; }

RescueGrid* RescueTriangulatedSurface::GetPropertyGrid(int32_t location) {
  RescueGrid*& grid = location == 1 ? FacePropertyGrid : VertexPropertyGrid;
  if (grid == nullptr) grid = new RescueGrid(Context, 1, 0, location == 1 ? FaceCount() : VertexCount());
  return grid;
}
