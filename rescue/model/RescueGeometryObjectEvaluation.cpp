// What the column objects answer: the z of a level, the node of a column,
// the corner of a cell, and the setters; the pillar's curve with its
// directions and links. The records are in RescueGeometryObject.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "RescueArrayReversal.h"
#include "RescueCoordinateSystem.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueModel.h"
#include "RescuePlatform.h"

namespace {

// The answer to every lookup that cannot place a point. Callers spot it by comparing z with
// kRescueUndefinedCoordinate, as PointAt does with the end directions.
const RescuePoint3 kUndefinedPoint(kRescueUndefinedCoordinate, kRescueUndefinedCoordinate,
                                   kRescueUndefinedCoordinate);

// Half-open range 0 to count - 1, so a count of zero or less admits no level at all.
bool Within(int64_t k, int64_t count) { return k >= 0 && k < count; }

// Writes all three outputs and answers 1, so a getter can return its result directly as its
// success flag.
int16_t Put(float px, float py, float pz, float* x, float* y, float* z) {
  *x = px;
  *y = py;
  *z = pz;
  return 1;
}

// The linked pillar a link leads to, or null when the link is skipped or
// its position holds no pillar.
RescuePillar* LinkedPillar(RescueGeometry* geometry, const RescuePillarLink* link) {
  // A null link and one that Test marks as skipped give null. The kind check means MakePillar is
  // only asked for a position whose table entry is a pillar (kind 5).
  if (link == nullptr || link->Test()) return nullptr;
  if (geometry->PillarKind(link->I, link->J) != 5) return nullptr;
  return geometry->MakePillar(link->I, link->J);
}

// LDF, LDB, RDF and RDB count z downwards.
bool CountsDown(const RescueGeometry* geometry) {
  const RescueModel* model = geometry->Model;
  const RescueCoordinateSystem* cs = model != nullptr ? model->CoordinateSystem : nullptr;
  // Without a model or coordinate system, z is taken to count upwards, so links use the upward
  // comparison in GetPoint.
  if (cs == nullptr) return false;
  const int32_t o = cs->Orientation;
  return o == 2 || o == 3 || o == 6 || o == 7;
}

}  // namespace

// ---- points ---------------------------------------------------------------------------

RescuePoint3 RescuePoint3::Add(const RescuePoint3& o) const { return RescuePoint3(x + o.x, y + o.y, z + o.z); }

RescuePoint3 RescuePoint3::Subtract(const RescuePoint3& o) const { return RescuePoint3(x - o.x, y - o.y, z - o.z); }

RescuePoint3 RescuePoint3::Scale(float factor) const { return RescuePoint3(x * factor, y * factor, z * factor); }

// Each component is divided on its own and rounded to a float. A zero divisor follows float rules,
// so callers guard the divisor before use where they need to.
RescuePoint3 RescuePoint3::Divide(float divisor) const {
  return RescuePoint3(x / divisor, y / divisor, z / divisor);
}

// ---- the shared behaviour ------------------------------------------------------------------

int16_t RescueGeometryObject::GetPoint(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, int64_t c,
                                       float* x, float* y, float* z) {
  // NodeOfCorner is static: it turns corner c of cell (i, j, k) into the node the corner lies at.
  // This column then answers for that node through its own GetXYZ.
  int64_t ni = 0, nj = 0, nk = 0;
  RescueGeometry::NodeOfCorner(i, j, k, c, &ni, &nj, &nk);
  return GetXYZ(geometry, ni, nj, nk, x, y, z);
}

// Split lines inherit this, so reversing leaves their points where they are.
void RescueGeometryObject::Reverse(int64_t) {}

// ---- z-stacks -------------------------------------------------------------------------------

int16_t RescueZStack::GetZ(int64_t k, float* z) const {
  // Levels map straight onto Z. For example, with ZCount 4, k = 4 answers 0 and leaves *z
  // untouched.
  if (!Within(k, ZCount)) return 0;
  *z = Z[k];
  return 1;
}

int16_t RescueZStack::GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y,
                             float* z) {
  if (!Within(k, ZCount)) return 0;
  // A z-stack stores no x or y of its own: x is axis 0 at i and y is axis 1 at j.
  return Put(geometry->AxisCoordinate(0, i), geometry->AxisCoordinate(1, j), Z[k], x, y, z);
}

void RescueZStack::SetAllZ(RescueGeometry* geometry, const float* values) {
  // Only min(K nodes, ZCount) values are read. With 5 K nodes and ZCount 3, Z[0..2] are set and
  // values[3] and values[4] are never touched.
  const int64_t n = std::min(geometry->AxisCount(2), ZCount);
  for (int64_t k = 0; k < n; ++k) Z[k] = values[k];
}

void RescueZStack::SetZ(int64_t k, float z) {
  if (Within(k, ZCount)) Z[k] = z;
}

void RescueZStack::Reverse(int64_t levelCount) {
  // With ZCount 5 and levelCount 3, only Z[0..2] are reversed and Z[3], Z[4] stay in place.
  const int64_t n = std::min(levelCount, ZCount);
  if (n > 0) RescueReverseFloatArray(Z, n);
}

// ---- coordinate lines -----------------------------------------------------------------------

int16_t RescueCoordinateLine::GetZ(int64_t k, float* z) const {
  // Top is checked first, then Bottom, then the inner range. With InnerCount 0, k = 1 is Bottom
  // and the inner range 1..0 is empty.
  if (k == 0) *z = Top[2];
  else if (k == InnerCount + 1) *z = Bottom[2];
  else if (k >= 1 && k <= InnerCount) *z = InnerZ[k - 1];
  else return 0;
  return 1;
}

int16_t RescueCoordinateLine::GetXYZ(RescueGeometry*, int64_t, int64_t, int64_t k, float* x, float* y, float* z) {
  if (k == 0) return Put(Top[0], Top[1], Top[2], x, y, z);
  if (k == InnerCount + 1) return Put(Bottom[0], Bottom[1], Bottom[2], x, y, z);
  if (k < 1 || k > InnerCount) return 0;
  const float level = InnerZ[k - 1];
  // t is the level's share of the way from Top's z to Bottom's z. For Top (0, 0, 100), Bottom (10,
  // 20, 200) and inner z 150, t is 0.5 and the node is (5, 10, 150). If Top and Bottom have the
  // same z, t is 0 and the node takes Top's x and y.
  const float t = Bottom[2] == Top[2] ? 0.0f : (level - Top[2]) / (Bottom[2] - Top[2]);
  return Put((Bottom[0] - Top[0]) * t + Top[0], Top[1] + t * (Bottom[1] - Top[1]), level, x, y, z);
}

// The stored inner count is not tied to the grid's K nodes: only the values there are go in.
void RescueCoordinateLine::SetAllZ(RescueGeometry* geometry, const float* values) {
  // Worked case, nk 3 and InnerCount 2: Top gets values[0] and InnerZ gets values[1] and
  // values[2]. Bottom keeps its z because 3 < 3 fails.
  const int64_t nk = geometry->AxisCount(2);
  if (nk > 0) Top[2] = values[0];
  for (int64_t m = 0; m < InnerCount && m + 1 < nk; ++m) InnerZ[m] = values[m + 1];
  if (InnerCount + 1 < nk) Bottom[2] = values[InnerCount + 1];
}

// A level outside 0 to InnerCount + 1 is ignored.
void RescueCoordinateLine::SetZ(int64_t k, float z) {
  if (k == 0) Top[2] = z;
  else if (k == InnerCount + 1) Bottom[2] = z;
  else if (k >= 1 && k <= InnerCount) InnerZ[k - 1] = z;
}

// The level count is ignored: the whole line turns over, and all three coordinates of Top and
// Bottom trade places.
void RescueCoordinateLine::Reverse(int64_t) {
  if (InnerCount > 0) RescueReverseFloatArray(InnerZ, InnerCount);
  for (int a = 0; a < 3; ++a) std::swap(Top[a], Bottom[a]);
}

// ---- coordinate poly lines -------------------------------------------------------------------

int16_t RescueCoordinatePolyLine::GetZ(int64_t k, float* z) const {
  // The z block starts at 2 x Count. With Count 4, level 1's z is Values[9].
  if (!Within(k, Count)) return 0;
  *z = Values[2 * Count + k];
  return 1;
}

int16_t RescueCoordinatePolyLine::GetXYZ(RescueGeometry*, int64_t, int64_t, int64_t k, float* x, float* y,
                                         float* z) {
  if (!Within(k, Count)) return 0;
  return Put(Values[k], Values[Count + k], Values[2 * Count + k], x, y, z);
}

void RescueCoordinatePolyLine::SetAllZ(RescueGeometry* geometry, const float* values) {
  // Uses the same clamp as the z-stack; x and y are never changed here.
  const int64_t n = std::min(geometry->AxisCount(2), Count);
  for (int64_t m = 0; m < n; ++m) Values[2 * Count + m] = values[m];
}

void RescueCoordinatePolyLine::SetZ(int64_t k, float z) {
  if (Within(k, Count)) Values[2 * Count + k] = z;
}

void RescueCoordinatePolyLine::Reverse(int64_t levelCount) {
  const int64_t n = std::min(levelCount, Count);
  if (n <= 0) return;
  // Every block uses the same n, so a level's x, y and z move together. With Count 4 and
  // levelCount 2, the pairs swapped are Values[0]/[1], [4]/[5] and [8]/[9].
  for (int64_t block = 0; block < 3; ++block) RescueReverseFloatArray(Values + block * Count, n);
}

// ---- split lines -------------------------------------------------------------------------------

int16_t RescueSplitLine::GetZ(int64_t, float*) const { return 0; }

// Callers get split points only through the GetPoint override below, which does not go through
// GetXYZ.
int16_t RescueSplitLine::GetXYZ(RescueGeometry*, int64_t, int64_t, int64_t, float*, float*, float*) { return 0; }

// Point s says which cell around the node the corner belongs to: 0 the node's
// own column, 1 one along j, 2 one along i, 3 both; 4 more at the level above.
int16_t RescueSplitLine::GetPoint(RescueGeometry*, int64_t i, int64_t j, int64_t k, int64_t c, float* x, float* y,
                                  float* z) {
  int64_t ni = 0, nj = 0, nk = 0;
  RescueGeometry::NodeOfCorner(i, j, k, c, &ni, &nj, &nk);
  if (!Within(nk, LevelCount)) return 0;
  // For example, a corner whose node differs from the cell in i only and lies one level up gives s
  // = 2 + 4 = 6. Its floats then start at 3 x (8 nk + 6). Only nk is range-checked.
  const int64_t s = (ni == i ? (nj == j ? 0 : 1) : (nj == j ? 2 : 3)) + (nk != k ? 4 : 0);
  const float* point = Points + 3 * (8 * nk + s);
  return Put(point[0], point[1], point[2], x, y, z);
}

void RescueSplitLine::SetAllZ(RescueGeometry* geometry, const float* values) {
  const int64_t n = std::min(geometry->AxisCount(2), LevelCount);
  // Goes through SetZ, so all eight points of each level get the same z.
  for (int64_t k = 0; k < n; ++k) SetZ(k, values[k]);
}

void RescueSplitLine::SetZ(int64_t k, float z) {
  if (!Within(k, LevelCount)) return;
  // Only the z of each point, at offset 2, is written; x and y stay as they are.
  for (int64_t s = 0; s < 8; ++s) Points[3 * (8 * k + s) + 2] = z;
}

// ---- pillars -------------------------------------------------------------------------------------

float RescuePillarCoefficients::Value(float a, float t) const { return t * (t * (c2 * t + c1) + c0) + a; }

// c0 + 2 c1 t + 3 c2 t², so at t = 0 the slope is c0 alone.
float RescuePillarCoefficients::Slope(float t) const { return t * (c2 * 3 * t + c1 * 2) + c0; }

int16_t RescuePillarLink::Test() const {
  return I == 2147483647 && J == 2147483647 && Extra != 65535 && Threshold != kRescueUndefinedCoordinate;
}

RescuePoint3 RescuePillar::FirstControlPoint() const {
  const RescuePoint3* p = ControlPoints->At(0);
  return p != nullptr ? *p : kUndefinedPoint;
}

RescuePoint3 RescuePillar::LastControlPoint() const {
  const RescuePoint3* p = ControlPoints->At(ControlPoints->count - 1);
  return p != nullptr ? *p : kUndefinedPoint;
}

// The unit direction of segment s at t; the undefined point for a flat
// segment, or one whose control points or coefficients the pillar does not hold.
RescuePoint3 RescuePillar::Direction(int64_t s, float t) const {
  const int64_t n = CoefficientCount;
  // x coefficients sit at s and y coefficients at n + s. The segment needs both of its control
  // points and its coefficients.
  if (s < 0 || s + 1 >= ControlPoints->count || s >= n || Coefficients == nullptr) return kUndefinedPoint;
  const RescuePoint3& first = *ControlPoints->items[s];
  const RescuePoint3& second = *ControlPoints->items[s + 1];
  const float dz = second.z - first.z;
  if (dz == 0) return kUndefinedPoint;
  // Within a segment z runs linearly in t over dz, so slope / dz gives dx/dz and dy/dz. The vector
  // (a, b, 1) is then made unit length. For example, a = 0.75 and b = 0 give c = 1.25 and (0.6, 0,
  // 0.8). Its z is always positive.
  const float a = Coefficients[s].Slope(t) / dz;
  const float b = Coefficients[n + s].Slope(t) / dz;
  const float sum = a * a + b * b + 1.0f;
  const float c = std::sqrt(sum);
  return RescuePoint3(a / c, b / c, 1 / c);
}

// t = 0 is the start of segment 0, at the first control point.
RescuePoint3 RescuePillar::TopDirection() const { return Direction(0, 0); }

// Segment n - 2 of n coefficients: the last segment when n is the number of control points.
RescuePoint3 RescuePillar::BottomDirection() const { return Direction(CoefficientCount - 2, 1); }

RescuePoint3* RescuePillar::PointAtZ(float z) const { return new RescuePoint3(PointAt(z)); }

RescuePoint3 RescuePillar::PointAt(float z) const {
  const int64_t m = ControlPoints->count;
  // An undefined height or fewer than two control points cannot be placed.
  if (z == kRescueUndefinedCoordinate || m < 2) return kUndefinedPoint;
  const RescuePoint3& p0 = *ControlPoints->items[0];
  if (m == 2) {
    const RescuePoint3& p1 = *ControlPoints->items[1];
    if (Vertical) return RescuePoint3(p0.x, p0.y, z);
    // Straight line through the two points; coefficients are not used here. For p0 (0, 0, 0), p1
    // (10, 0, 100) and z 50, the result is (5, 0, 50).
    return p0.Add(p1.Subtract(p0).Scale(z - p0.z).Divide(p1.z - p0.z));
  }
  // Beyond two points every segment has its coefficients.
  if (Coefficients == nullptr || CoefficientCount < m - 1) return kUndefinedPoint;
  const RescuePoint3& last = *ControlPoints->items[m - 1];
  // Both tests assume control points rise in z. A height on or past an end extends the end point
  // along the end's unit direction.
  if (z <= p0.z || z >= last.z) {
    const bool above = z <= p0.z;
    const RescuePoint3& end = above ? p0 : last;
    if (z == end.z) return end;
    const RescuePoint3 d = above ? TopDirection() : BottomDirection();
    // A flat end segment leaves no direction to go along.
    if (d.z == kRescueUndefinedCoordinate) return kUndefinedPoint;
    if (d.z == 0) return end;
    // The factor brings the point's z to the asked height. With direction (0.6, 0, 0.8), an end at
    // z 100 and a height of 120, the factor is 25 and the result is the end plus (15, 0, 20).
    const float factor = (z - end.z) / d.z;
    return end.Add(d.Scale(factor));
  }
  // b stops at the first control point at or above z, capped at m - 1; segment s = b - 1. With
  // control z 0, 10, 20, 30 and height 15, b is 2, s is 1 and t is 0.5.
  int64_t b = 1;
  while (b < m - 1 && ControlPoints->items[b]->z < z) ++b;
  const int64_t s = b - 1;
  const RescuePoint3& from = *ControlPoints->items[s];
  const float dz = ControlPoints->items[s + 1]->z - from.z;
  if (dz == 0) return kUndefinedPoint;
  const float t = (z - from.z) / dz;
  // x uses coefficients s and y uses CoefficientCount + s; z is returned exactly as asked.
  return RescuePoint3(Coefficients[s].Value(from.x, t), Coefficients[CoefficientCount + s].Value(from.y, t), z);
}

int16_t RescuePillar::GetZ(int64_t k, float* z) const {
  if (ZArrays == nullptr || ZArrayCount <= 0 || !Within(k, LevelCount)) return 0;
  if (ZArrayCount == 1) {
    *z = ZArrays[0][k];
    return 1;
  }
  // The mean over the arrays at level k. Two arrays holding 10 and 14 give 12.
  float sum = 0;
  for (int64_t a = 0; a < ZArrayCount; ++a) sum += ZArrays[a][k];
  *z = sum / static_cast<float>(ZArrayCount);
  return 1;
}

int16_t RescuePillar::GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y,
                             float* z) {
  // Goes through GetPoint, so a level outside the arrays throws here instead of answering 0.
  return GetPoint(geometry, i, j, k, 0, x, y, z);
}

int16_t RescuePillar::GetPoint(RescueGeometry* geometry, int64_t, int64_t, int64_t k, int64_t c, float* x, float* y,
                               float* z) {
  if (ZArrays == nullptr || ZArrayCount <= 0) return 0;
  int64_t level = k;
  // Corners 4 to 7 lie one level up. An overflowing k + 1 becomes -1, so it throws as out of
  // range.
  if (c >= 4 && __builtin_add_overflow(k, 1, &level)) level = -1;
  if (!Within(level, LevelCount)) RescueThrow("Request for corner values is out of range.");
  // A corner with its own array uses it; otherwise array 0 is used. With one array, corner 5 reads
  // array 0 at k + 1.
  const float height = ZArrays[c >= 0 && c < ZArrayCount ? c : 0][level];
  const RescuePillar* chosen = this;
  RescuePillar* first = LinkedPillar(geometry, Link1);
  RescuePillar* second = LinkedPillar(geometry, Link2);
  if (first != nullptr || second != nullptr) {
    const bool down = CountsDown(geometry);
    // A link whose pillar was not found is never taken.
    if (first != nullptr && ((down && Link1->Threshold < height) || (!down && Link1->Threshold > height)))
      chosen = first;
    // Link2 is tested after Link1, so it wins when both apply. Counting upwards, a Link1 threshold
    // of 50 against height 40 picks the first pillar.
    if (second != nullptr && ((down && height < Link2->Threshold) || (!down && height > Link2->Threshold)))
      chosen = second;
  }
  // Only the chosen pillar's own curve is used, without following its links. This answers 1 even
  // when the point is undefined.
  const RescuePoint3 point = chosen->PointAt(height);
  return Put(point.x, point.y, point.z, x, y, z);
}

void RescuePillar::SetZ(int64_t k, float z) {
  if (ZArrays == nullptr || !Within(k, LevelCount)) return;
  // The same z goes into every array, so the per-corner heights at that level become equal.
  for (int64_t a = 0; a < ZArrayCount; ++a) ZArrays[a][k] = z;
}

// One array of the grid's K nodes; the arrays beyond the first go in any case.
void RescuePillar::SetAllZ(RescueGeometry* geometry, const float* values) {
  const int64_t nk = geometry->AxisCount(2);
  // Arrays of a different length are dropped. Arrays of the right length keep array 0, which is
  // overwritten below.
  if (ZArrays != nullptr && nk != LevelCount) FreeZArrays();
  if (ZArrays != nullptr) {
    for (int64_t a = 1; a < ZArrayCount; ++a) free(ZArrays[a]);
  } else if (nk > 0) {
    // The holder keeps the new values until the pointer table exists, and Release then hands them
    // over to ZArrays[0].
    RescueBufferHolder<float> array(RescueAllocateValues<float>(nk, "pillar z values"));
    ZArrays = RescueAllocateValues<float*>(1, "pillar z arrays");
    ZArrays[0] = array.Release();
  }
  // With no arrays and nk 0, nothing is allocated and LevelCount becomes 0.
  LevelCount = nk;
  ZArrayCount = 1;
  for (int64_t k = 0; k < nk; ++k) ZArrays[0][k] = values[k];
}

void RescuePillar::Reverse(int64_t) {
  // The level count is ignored: every array is reversed over all LevelCount levels.
  if (ZArrays == nullptr || LevelCount <= 0) return;
  for (int64_t a = 0; a < ZArrayCount; ++a) RescueReverseFloatArray(ZArrays[a], LevelCount);
}
