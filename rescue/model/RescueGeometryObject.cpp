/*
 * Reads and writes the per-column objects of a geometry: three-float points, z-stacks, coordinate
 * lines and poly lines, split lines, and pillars with their optional links and coefficient
 * triples. Constructors that read a single buffer hold it in a RescueBufferHolder until the record
 * end has been skipped, then release it into the object, because a throw in such a constructor
 * runs no destructor. The pillar instead delegates to an empty constructor, so its destructor
 * cleans up after a failed read. Most Write methods take a level count from the caller: z-stacks
 * and split lines check it against what they hold, while the other column objects ignore it. Every
 * Write except the point's ends with an end-of-record marker.
 */
#include "RescueGeometryObject.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueRunLengthCoder.h"
#include "RescueStream.h"

namespace {

// The least a control point takes in a binary file: three floats.
constexpr int64_t kPointBytes = 12;

float* ReadFloats(RescueContext* context, FILE* stream, int64_t n, int16_t runLength, const char* body) {
  // The run length comes from the caller and must match the one passed to the corresponding Write.
  return RescueReadValueBody<float>(context, stream, n, runLength, body, "column values");
}

// A kind written with fewer values than the level count would leave the body out of step.
void CheckLevels(int64_t levelCount, int64_t held, const char* kind) {
  // Writing fewer levels than held truncates and is allowed; asking for more throws. With 10
  // levels held, a level count of 12 throws and one of 8 writes the first 8 levels.
  if (levelCount > held)
    RescueThrowf("A %s of %" PRId64 " levels cannot be written with %" PRId64 " levels.", kind, held, levelCount);
}

int64_t Product(int64_t a, int64_t b, const char* what) {
  int64_t n = 0;
  // Negative factors count as damage along with overflow, so a negative count cannot reach an
  // allocation. Product(24, 5) returns 120.
  if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &n))
    RescueThrowf("Damaged %s: %" PRId64 " x %" PRId64 " values cannot be held.", what, a, b);
  return n;
}

}  // namespace

// ---- points ---------------------------------------------------------------------------

RescuePoint3::RescuePoint3(float x, float y, float z) : x(x), y(y), z(z) {}

RescuePoint3::RescuePoint3(RescueContext* context, FILE* stream) : x(0), y(0), z(0) {
  // The three floats are read in x, y, z order with no record end, since a point sits inside
  // another record.
  RescueReadFloat(context, stream, &x);
  RescueReadFloat(context, stream, &y);
  RescueReadFloat(context, stream, &z);
}

void RescuePoint3::Write(RescueContext* context, FILE* stream) const {
  RescueWriteFloat(context, stream, x);
  RescueWriteFloat(context, stream, y);
  RescueWriteFloat(context, stream, z);
}

RescueGeometryObject::~RescueGeometryObject() = default;

// ---- z-stacks ---------------------------------------------------------------------------

RescueZStack::RescueZStack(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength)
    : Z(nullptr), ZCount(0) {
  // Held until the record is whole: a throw in a constructor runs no destructor.
  RescueBufferHolder<float> z(ReadFloats(context, stream, levelCount, runLength, "z-stack"));
  // The record end is skipped before the buffer is released, so a failure there still frees the
  // values.
  RescueSkipRecordEnd(context, stream);
  Z = z.Release();
  // ZCount keeps the level count read, which CheckLevels compares against on write.
  ZCount = levelCount;
}

RescueZStack::~RescueZStack() { free(Z); }

void RescueZStack::Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) {
  CheckLevels(levelCount, ZCount, "z-stack");
  RescueWriteRunLengthFloats(context, stream, Z, levelCount, runLength);
  RescueWriteEndOfRecord(context, stream);
}

// ---- coordinate lines -----------------------------------------------------------------------

RescueCoordinateLine::RescueCoordinateLine(RescueContext* context, FILE* stream, int16_t runLength)
    : Top{0, 0, 0}, Bottom{0, 0, 0}, InnerZ(nullptr), InnerCount(0) {
  // Top and Bottom hold three floats each and precede the inner count.
  for (float& value : Top) RescueReadFloat(context, stream, &value);
  for (float& value : Bottom) RescueReadFloat(context, stream, &value);
  int64_t n = 0;
  // The inner count is stored in the line's own record, unlike z-stacks, whose count comes from
  // the caller.
  RescueReadInt64(context, stream, &n);
  RescueBufferHolder<float> inner(ReadFloats(context, stream, n, runLength, "coordinate line"));
  RescueSkipRecordEnd(context, stream);
  InnerZ = inner.Release();
  InnerCount = n;
}

RescueCoordinateLine::~RescueCoordinateLine() { free(InnerZ); }

// The level count is ignored: InnerCount decides how many values are written, matching what the
// constructor read.
void RescueCoordinateLine::Write(RescueContext* context, int64_t, FILE* stream, int16_t runLength) {
  for (float value : Top) RescueWriteFloat(context, stream, value);
  for (float value : Bottom) RescueWriteFloat(context, stream, value);
  RescueWriteInt64(context, stream, InnerCount);
  RescueWriteRunLengthFloats(context, stream, InnerZ, InnerCount, runLength);
  RescueWriteEndOfRecord(context, stream);
}

// ---- coordinate poly lines -------------------------------------------------------------------

RescueCoordinatePolyLine::RescueCoordinatePolyLine(RescueContext* context, int64_t levelCount, FILE* stream,
                                                   int16_t runLength)
    : Values(nullptr), Count(0) {
  RescueBufferHolder<float> values(
      ReadFloats(context, stream, Product(3, levelCount, "coordinate poly line"), runLength, "coordinate poly line"));
  RescueSkipRecordEnd(context, stream);
  Values = values.Release();
  Count = levelCount;
}

RescueCoordinatePolyLine::~RescueCoordinatePolyLine() { free(Values); }

void RescueCoordinatePolyLine::Write(RescueContext* context, int64_t, FILE* stream, int16_t runLength) {
  // Writes 3 x Count values regardless of the level count passed in.
  RescueWriteRunLengthFloats(context, stream, Values, 3 * Count, runLength);
  RescueWriteEndOfRecord(context, stream);
}

// ---- split lines -------------------------------------------------------------------------------

RescueSplitLine::RescueSplitLine(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength)
    : Points(nullptr), LevelCount(0) {
  // Twenty-four floats per level, so 2 levels read 48 values.
  RescueBufferHolder<float> points(ReadFloats(context, stream, Product(24, levelCount, "split line"), runLength, "split line"));
  RescueSkipRecordEnd(context, stream);
  Points = points.Release();
  LevelCount = levelCount;
}

RescueSplitLine::~RescueSplitLine() { free(Points); }

void RescueSplitLine::Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) {
  CheckLevels(levelCount, LevelCount, "split line");
  // The earlier CheckLevels call guarantees that 24 x levelCount values lie within Points.
  RescueWriteRunLengthFloats(context, stream, Points, 24 * levelCount, runLength);
  RescueWriteEndOfRecord(context, stream);
}

// ---- pillars -------------------------------------------------------------------------------------

RescuePillarLink::RescuePillarLink(RescueContext* context, FILE* stream) : I(0), J(0), Extra(0), Threshold(0) {
  // I, J and Extra are 64-bit integers; Threshold is a float, read last before the record end.
  RescueReadInt64(context, stream, &I);
  RescueReadInt64(context, stream, &J);
  RescueReadInt64(context, stream, &Extra);
  RescueReadFloat(context, stream, &Threshold);
  RescueSkipRecordEnd(context, stream);
}

void RescuePillarLink::Write(RescueContext* context, FILE* stream) const {
  RescueWriteInt64(context, stream, I);
  RescueWriteInt64(context, stream, J);
  RescueWriteInt64(context, stream, Extra);
  RescueWriteFloat(context, stream, Threshold);
  RescueWriteEndOfRecord(context, stream);
}

// ControlPoints is allocated even for an empty pillar, so Read and WriteAll can always be called
// on it.
RescuePillar::RescuePillar()
    : ControlPoints(new RescuePointerList<RescuePoint3>), Link1(nullptr), Link2(nullptr), Coefficients(nullptr),
      CoefficientCount(0), Vertical(0), LevelCount(0), ZArrayCount(0), ZArrays(nullptr) {}

// Reads into an empty pillar, so a throw runs the destructor.
RescuePillar::RescuePillar(RescueContext* context, FILE* stream, int16_t runLength) : RescuePillar() {
  // The point size lets the list check its stored count against the bytes left before allocating.
  ControlPoints->Read(context, stream, "pillar control point count", kPointBytes);
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  // A count of zero leaves Coefficients null and CoefficientCount 0.
  if (n != 0) {
    // A stored count n means 2n triples: n = 3 gives 6 triples, 18 floats.
    const int64_t triples = Product(2, n, "pillar");
    RescueCheckStoredCount(context, stream, triples, kPointBytes, "pillar coefficient count");
    Coefficients = RescueAllocateValues<RescuePillarCoefficients>(triples, "pillar coefficients");
    CoefficientCount = n;
    for (int64_t t = 0; t < triples; ++t) {
      RescueReadFloat(context, stream, &Coefficients[t].c0);
      RescueReadFloat(context, stream, &Coefficients[t].c1);
      RescueReadFloat(context, stream, &Coefficients[t].c2);
    }
  }
  for (RescuePillarLink** link : {&Link1, &Link2}) {
    int64_t present = 0;
    RescueReadInt64(context, stream, &present);
    // Each link is a flag followed, only when the flag is 1, by a link record.
    if (present == 1) *link = new RescuePillarLink(context, stream);
  }
  RescueReadFlag(context, stream, &Vertical);
  RescueReadInt64(context, stream, &LevelCount);
  // Before version 35 the array count is not stored; it becomes 1 when levels exist and 0
  // otherwise.
  if (context->ReadFileVersion >= 35) RescueReadInt64(context, stream, &ZArrayCount);
  else ZArrayCount = LevelCount > 0 ? 1 : 0;
  if (LevelCount > 0 && ZArrayCount > 0) {
    // Every array holds a value at the least, coded as one group of a code byte and the float.
    RescueCheckStoredCount(context, stream, ZArrayCount, runLength ? 5 : 4, "pillar z-array count");
    ZArrays = RescueAllocateValues<float*>(ZArrayCount, "pillar z arrays");
    // Zeroing first lets FreeZArrays free only the arrays already read when a later read throws.
    memset(ZArrays, 0, static_cast<size_t>(ZArrayCount) * sizeof *ZArrays);
    for (int64_t a = 0; a < ZArrayCount; ++a) ZArrays[a] = ReadFloats(context, stream, LevelCount, runLength, "pillar");
  } else if (LevelCount < 0 || ZArrayCount < 0) {
    RescueThrowf("Damaged pillar at byte %" PRId64 ": %" PRId64 " z arrays of %" PRId64 " levels.", RescueTell(stream),
                 ZArrayCount, LevelCount);
  }
  RescueSkipRecordEnd(context, stream);
}

RescuePillar::~RescuePillar() {
  delete ControlPoints;
  delete Link1;
  delete Link2;
  free(Coefficients);
  FreeZArrays();
}

void RescuePillar::FreeZArrays() {
  // The null check keeps the loop off an array list that was never allocated, even when
  // ZArrayCount is positive.
  if (ZArrays != nullptr)
    for (int64_t a = 0; a < ZArrayCount; ++a) free(ZArrays[a]);
  free(ZArrays);
  // Resetting to null makes a second call harmless.
  ZArrays = nullptr;
}

void RescuePillar::Write(RescueContext* context, int64_t, FILE* stream, int16_t runLength) {
  const int32_t w = context->FileVersion;
  ControlPoints->WriteAll(context, stream);
  // A null or empty coefficient set is written as a count of 0, which the reader takes as no
  // coefficients.
  if (Coefficients != nullptr && CoefficientCount != 0) {
    RescueWriteInt64(context, stream, CoefficientCount);
    // 2 x CoefficientCount triples are written, matching the reader.
    for (int64_t t = 0; t < 2 * CoefficientCount; ++t) {
      RescueWriteFloat(context, stream, Coefficients[t].c0);
      RescueWriteFloat(context, stream, Coefficients[t].c1);
      RescueWriteFloat(context, stream, Coefficients[t].c2);
    }
  } else {
    RescueWriteInt64(context, stream, 0);
  }
  for (const RescuePillarLink* link : {Link1, Link2}) {
    RescueWriteInt64(context, stream, link != nullptr ? 1 : 0);
    if (link != nullptr) link->Write(context, stream);
  }
  RescueWriteFlag(context, stream, Vertical);
  // Levels without arrays are written as what the reader then reads: no
  // arrays from version 35, no levels before (one array follows any levels there).
  int64_t levels = LevelCount, arrays = ZArrayCount;
  // With LevelCount 5 and no arrays, version 35 and later writes 5 levels and 0 arrays, while
  // earlier versions write 0 levels, because their reader would expect one array.
  if (LevelCount > 0 && ZArrays == nullptr) {
    if (w >= 35) arrays = 0;
    else levels = 0;
  }
  RescueWriteInt64(context, stream, levels);
  if (w >= 35) RescueWriteInt64(context, stream, arrays);
  // Before version 35 only the first array is written, since the reader assumes exactly one; from
  // 35 on, every array is written.
  if (levels > 0)
    for (int64_t a = 0; a < (w >= 35 ? arrays : 1); ++a)
      RescueWriteRunLengthFloats(context, stream, ZArrays[a], LevelCount, runLength);
  RescueWriteEndOfRecord(context, stream);
}
