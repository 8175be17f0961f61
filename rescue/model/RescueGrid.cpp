/*
 * Grids and their axes as records: a grid is an id, an orientation and a list of axes, with fields
 * that depend on the file version when reading and writing. Each axis keeps a low bound, a node
 * count, an origin and a step, and turns an index into a coordinate. A read axis has no grid and
 * no coordinate-system axis until Relink sets its grid and finds the coordinate-system axis by the
 * stored id. The grid's counts multiply the axis counts.
 */
#include "RescueGrid.h"

#include "RescueContext.h"
#include "RescueCoordinateSystem.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"

namespace {

// The least a grid-axis record takes in a binary file: three 4-byte integers and two floats.
constexpr int64_t kAxisRecordBytes = 20;

}  // namespace

// ---- axes -------------------------------------------------------------------

RescueGridAxis::RescueGridAxis(RescueContext* context, RescueGrid* grid, int64_t lowBound, int64_t count)
    : RescueObject(context, R_GRID_AXIS),
      Grid(grid),
      CoordinateSystemAxis(nullptr),
      LowBound(lowBound),
      Count(count),
      Origin(0),
      Step(0),
      CoordinateSystemAxisId(0) {}

RescueGridAxis::RescueGridAxis(RescueContext* context, FILE* stream)
    : RescueObject(context, R_GRID_AXIS),
      Grid(nullptr),
      CoordinateSystemAxis(nullptr),
      LowBound(0),
      Count(0),
      Origin(0),
      Step(0),
      CoordinateSystemAxisId(0) {
  // Field order: coordinate-system axis id, low bound, count, origin, step.
  RescueReadInt64(context, stream, &CoordinateSystemAxisId);
  RescueReadInt64(context, stream, &LowBound);
  RescueReadInt64(context, stream, &Count);
  RescueReadFloat(context, stream, &Origin);
  RescueReadFloat(context, stream, &Step);
  RescueSkipRecordEnd(context, stream);
}

RescueGridAxis::~RescueGridAxis() = default;

int16_t RescueGridAxis::IsA(int32_t code) const { return code == R_GRID_AXIS || code == R_OBJECT; }

void RescueGridAxis::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "Grid Axis");
  // The linked axis's id is written, not the stored one. An axis never relinked therefore writes
  // 0.
  RescueWriteInt64(context, stream, CoordinateSystemAxis ? CoordinateSystemAxis->Id : 0);
  RescueWriteInt64(context, stream, LowBound);
  RescueWriteInt64(context, stream, Count);
  RescueWriteFloat(context, stream, Origin);
  RescueWriteFloat(context, stream, Step);
  RescueWriteEndOfRecord(context, stream);
}

void RescueGridAxis::Relink(RescueGrid* grid, RescueCoordinateSystem* coordinateSystem) {
  Grid = grid;
  // A null system or an id FindAxis does not find leaves the axis unlinked.
  CoordinateSystemAxis = coordinateSystem ? coordinateSystem->FindAxis(CoordinateSystemAxisId) : nullptr;
}

int RescueGridAxis::AxisIndex() const {
  // 3 means no position in the grid, either because there is no grid or because the axis is not in
  // its list.
  if (Grid == nullptr) return 3;
  for (int64_t i = 0; i < Grid->Axes->count; ++i)
    if (Grid->Axes->At(i) == this) return static_cast<int>(i);
  return 3;
}

float RescueGridAxis::CoordinateAt(int64_t index) const {
  // (index - LowBound) x Step + Origin. The subtraction is done unsigned so it wraps instead of
  // overflowing. With LowBound 1, Origin 100, Step 25 and index 4, the result is 175.
  int64_t offset = static_cast<int64_t>(static_cast<uint64_t>(index) - static_cast<uint64_t>(LowBound));
  long double value = static_cast<long double>(offset) * Step + Origin;
  return static_cast<float>(value);
}

// ---- grids ------------------------------------------------------------------

RescueGrid::RescueGrid(RescueContext* context)
    : RescueHistoryObject(context, R_GRID), Orientation(0), Axes(new RescuePointerList<RescueGridAxis>()) {}

// Reads into an empty grid, so a throw runs the destructor.
RescueGrid::RescueGrid(RescueContext* context, FILE* stream) : RescueGrid(context) {
  int32_t v = context->ReadFileVersion;
  ReadId(context, stream);
  // Files before version 32 carry a leading float, which is read and ignored.
  if (v < 32) {
    float legacy = 0;
    RescueReadFloat(context, stream, &legacy);
  }
  // The orientation is read as a 64-bit value and only its low 32 bits are kept.
  Orientation = RescueReadInt64Low32(context, stream);
  // The least bytes each axis record takes is passed along with the count.
  Axes->Read(context, stream, "grid axis count", kAxisRecordBytes);
  if (v >= 5 && v < 32) {
    int64_t presence = 0;
    RescueReadInt64(context, stream, &presence);
    // Read and dropped, with the coordinate systems nested in it: nobody else owns them.
    if (presence == 1) RescueDeleteDetached(new RescueVertex(context, stream));
  }
  RescueSkipRecordEnd(context, stream);
  // Registered once the whole record is read, so a record cut short leaves nothing in the index.
  if (context->GridIndex != nullptr) context->GridIndex->Insert(this);
}

RescueGrid::RescueGrid(RescueContext* context, int32_t orientation, int64_t lowBound, int64_t count)
    : RescueHistoryObject(context, R_GRID), Orientation(orientation), Axes(new RescuePointerList<RescueGridAxis>()) {
  // A single axis, which is not regular because its step is 0.
  Axes->Append(new RescueGridAxis(context, this, lowBound, count));
}

RescueGrid::RescueGrid(RescueContext* context, int32_t orientation, int64_t lowI, int64_t countI, int64_t lowJ,
                       int64_t countJ, int64_t lowK, int64_t countK)
    : RescueHistoryObject(context, R_GRID), Orientation(orientation), Axes(new RescuePointerList<RescueGridAxis>()) {
  Axes->Append(new RescueGridAxis(context, this, lowI, countI));
  Axes->Append(new RescueGridAxis(context, this, lowJ, countJ));
  Axes->Append(new RescueGridAxis(context, this, lowK, countK));
}

RescueGrid::~RescueGrid() { delete Axes; }

int16_t RescueGrid::IsA(int32_t code) const { return code == R_GRID || RescueHistoryObject::IsA(code); }

void RescueGrid::Relink(RescueModel* model) {
  RelinkAxes(model != nullptr ? model->CoordinateSystem : nullptr);
}

void RescueGrid::RelinkAxes(RescueCoordinateSystem* coordinateSystem) {
  for (int64_t i = 0; i < Axes->count; ++i) Axes->At(i)->Relink(this, coordinateSystem);
}

void RescueGrid::Write(RescueContext* context, FILE* stream) {
  // Mirrors the reader: before version 32 a zero float is written in place of the legacy value.
  int32_t w = context->FileVersion;
  RescueWriteRecordComment(context, stream, "Grid");
  RescueWriteInt64(context, stream, Id);
  if (w < 32) RescueWriteFloat(context, stream, 0);
  RescueWriteInt64(context, stream, Orientation);
  Axes->WriteAll(context, stream);
  // The reader takes the presence value from version 5 on only.
  if (w >= 5 && w < 32) RescueWriteInt64(context, stream, 0);
  RescueWriteEndOfRecord(context, stream);
}

int64_t RescueGrid::NodeCount(int16_t cells) const {
  // With cells set, each axis above 1 counts one less. Axes of 3, 4 and 1 give 6 cells against 12
  // nodes. An axis count of 0 makes the product 0, and no axes give 1.
  uint64_t product = 1;  // unchecked, as 64-bit arithmetic wraps
  for (int64_t i = 0; i < Axes->count; ++i) {
    int64_t n = Axes->At(i)->Count;
    if (cells && n > 1) n -= 1;
    product *= static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(product);
}

int64_t RescueGrid::Vertices() const {
  if (Axes->count < 2) return 0;
  return static_cast<int64_t>(static_cast<uint64_t>(Axes->At(0)->Count) * static_cast<uint64_t>(Axes->At(1)->Count));
}

int16_t RescueGrid::IsRegular(int64_t axisIndex) const {
  RescueGridAxis* axis = Axes->At(axisIndex);
  // Regular means a nonzero step; a missing axis is 0.
  return axis != nullptr && axis->Step != 0 ? 1 : 0;
}
