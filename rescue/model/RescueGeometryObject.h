// The column objects of a corner-point geometry: for one (i, j) position of
// its grid, what gives the nodes (i, j, k) above each other. A z-stack varies
// only z on the grid's vertical line; a coordinate line is straight between a
// top and a bottom point; a coordinate poly line holds x, y and z per level; a
// split line holds a point per level for each of the eight cells meeting at
// the node; a pillar is a curve through control points with z arrays of its
// own. They have no type code and no id: the geometry's pillar table owns
// them, and its data body stores each after its kind (1 to 5).
//
// Every array holds exactly the count kept beside it.
#ifndef RESCUE_GEOMETRY_OBJECT_H
#define RESCUE_GEOMETRY_OBJECT_H

#include <cstdint>
#include <cstdio>

#include "RescuePointerList.h"

class RescueContext;
class RescueGeometry;

// Three 32-bit floats: the pillar's control points and directions. Every
// component of a result is rounded to a float.
class RescuePoint3 {
 public:
  float x, y, z;

  RescuePoint3(float x, float y, float z);
  RescuePoint3(RescueContext* context, FILE* stream);  // x, y, z
  void Write(RescueContext* context, FILE* stream) const;

  RescuePoint3 Add(const RescuePoint3& other) const;
  RescuePoint3 Subtract(const RescuePoint3& other) const;
  RescuePoint3 Scale(float factor) const;
  RescuePoint3 Divide(float divisor) const;
};

// The pillar's answer where its curve is not defined: the largest float in
// every coordinate.
constexpr float kRescueUndefinedCoordinate = 3.4028235e38f;

class RescueGeometryObject {
 public:
  virtual ~RescueGeometryObject();
  // 1 z-stack, 2 coordinate line, 3 coordinate poly line, 4 split line, 5 pillar.
  virtual int Kind() const = 0;
  // The record; the level count is the geometry's NK, which the kinds that
  // store a value per level were read with.
  virtual void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) = 0;

  // Evaluation (RescueGeometryObjectEvaluation.cpp). The getters answer 1
  // when they wrote, 0 when the level lies outside what the column holds (x,
  // y, z are then left as they were); the setters ignore such a level. The
  // geometry passes itself for its grid axes and, for a pillar, its links.
  virtual int16_t GetZ(int64_t k, float* z) const = 0;
  // The node (i, j, k) of this column.
  virtual int16_t GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) = 0;
  // Corner c (0 to 7) of cell (i, j, k) as this column gives it: the geometry
  // asks the column at the corner's own position.
  virtual int16_t GetPoint(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, int64_t c, float* x, float* y,
                           float* z);
  // The z of every level from the first values, one per node of the grid's axis K.
  virtual void SetAllZ(RescueGeometry* geometry, const float* values) = 0;
  virtual void SetZ(int64_t k, float z) = 0;
  // Reverses the order of the first levels; nothing calls it.
  virtual void Reverse(int64_t levelCount);

  RescueGeometryObject(const RescueGeometryObject&) = delete;
  RescueGeometryObject& operator=(const RescueGeometryObject&) = delete;

 protected:
  RescueGeometryObject() = default;
};

class RescueZStack : public RescueGeometryObject {
 public:
  float* Z;        // one per level, owned
  int64_t ZCount;  // the levels read

  RescueZStack(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength);
  ~RescueZStack() override;
  int Kind() const override { return 1; }
  void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) override;
  int16_t GetZ(int64_t k, float* z) const override;
  // x and y from the grid's axes I and J.
  int16_t GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) override;
  void SetAllZ(RescueGeometry* geometry, const float* values) override;
  void SetZ(int64_t k, float z) override;
  void Reverse(int64_t levelCount) override;
};

// Levels 0 (Top) to InnerCount + 1 (Bottom); the inner ones hold only z.
class RescueCoordinateLine : public RescueGeometryObject {
 public:
  float Top[3];
  float Bottom[3];
  float* InnerZ;  // InnerCount values, owned
  int64_t InnerCount;

  RescueCoordinateLine(RescueContext* context, FILE* stream, int16_t runLength);
  ~RescueCoordinateLine() override;
  int Kind() const override { return 2; }
  void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) override;
  int16_t GetZ(int64_t k, float* z) const override;
  // An inner level lies on the straight line at its z; i and j are not used.
  int16_t GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) override;
  // Top, the inner levels, then Bottom, as far as the grid's K nodes go.
  void SetAllZ(RescueGeometry* geometry, const float* values) override;
  void SetZ(int64_t k, float z) override;
  // The inner z in reverse order, Top and Bottom swapped.
  void Reverse(int64_t levelCount) override;
};

class RescueCoordinatePolyLine : public RescueGeometryObject {
 public:
  float* Values;  // 3 x Count: the x of every level, then the y, then the z; owned
  int64_t Count;  // levels

  RescueCoordinatePolyLine(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength);
  ~RescueCoordinatePolyLine() override;
  int Kind() const override { return 3; }
  void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) override;
  int16_t GetZ(int64_t k, float* z) const override;
  int16_t GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) override;
  void SetAllZ(RescueGeometry* geometry, const float* values) override;
  void SetZ(int64_t k, float z) override;
  // The first levels of each block reversed; x, y and z of a level stay together.
  void Reverse(int64_t levelCount) override;
};

// For level k, point s (0 to 7: which of the cells around the node) at floats 3 x (8k + s).
class RescueSplitLine : public RescueGeometryObject {
 public:
  float* Points;  // 24 x LevelCount, owned
  int64_t LevelCount;

  RescueSplitLine(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength);
  ~RescueSplitLine() override;
  int Kind() const override { return 4; }
  void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) override;
  // A split node has no single position: these two write nothing.
  int16_t GetZ(int64_t k, float* z) const override;
  int16_t GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) override;
  // The point of the cell the corner belongs to.
  int16_t GetPoint(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, int64_t c, float* x, float* y,
                   float* z) override;
  // The z of all eight points of a level.
  void SetAllZ(RescueGeometry* geometry, const float* values) override;
  void SetZ(int64_t k, float z) override;
};

// c0, c1, c2 of one coordinate of one segment of a pillar's curve, a cubic in
// the segment's parameter t.
struct RescuePillarCoefficients {
  float c0, c1, c2;

  // The coordinate at t, a being the coordinate at the segment's first control point.
  float Value(float a, float t) const;
  // The derivative with respect to t.
  float Slope(float t) const;
};

// Beyond Threshold, points come from the pillar at (I, J).
class RescuePillarLink {
 public:
  int64_t I, J;
  int64_t Extra;
  float Threshold;

  RescuePillarLink(RescueContext* context, FILE* stream);
  void Write(RescueContext* context, FILE* stream) const;
  // True for a link that is skipped: I and J 2147483647, Extra not 65535 and
  // Threshold not the largest float.
  int16_t Test() const;
};

class RescuePillar : public RescueGeometryObject {
 public:
  RescuePointerList<RescuePoint3>* ControlPoints;  // owned, by rising z
  RescuePillarLink* Link1;  // owned, or null
  RescuePillarLink* Link2;  // owned, or null
  // 2 x CoefficientCount triples, those of x first; null when the count is 0.
  RescuePillarCoefficients* Coefficients;
  int64_t CoefficientCount;
  int16_t Vertical;
  int64_t LevelCount;
  int64_t ZArrayCount;
  // ZArrayCount arrays of LevelCount values, owned; null when LevelCount is 0.
  float** ZArrays;

  RescuePillar();  // no points, coefficients, links or z arrays
  RescuePillar(RescueContext* context, FILE* stream, int16_t runLength);
  ~RescuePillar() override;
  int Kind() const override { return 5; }
  void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) override;

  // The mean over the z arrays at level k; nothing without z arrays.
  int16_t GetZ(int64_t k, float* z) const override;
  // Corner 0 of the cell: z array 0 at level k.
  int16_t GetXYZ(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) override;
  // The curve at the corner's z (array c when there is one, else array 0),
  // taken from a linked pillar beyond its threshold. Throws "Request for
  // corner values is out of range." for a level outside the z arrays; a
  // followed link to a position outside the table throws "Off the grid".
  int16_t GetPoint(RescueGeometry* geometry, int64_t i, int64_t j, int64_t k, int64_t c, float* x, float* y,
                   float* z) override;
  // One z array of the grid's K nodes.
  void SetAllZ(RescueGeometry* geometry, const float* values) override;
  void SetZ(int64_t k, float z) override;
  void Reverse(int64_t levelCount) override;

  // The point of the curve at height z; the caller deletes it. The undefined
  // point where the curve is not defined: the height is the largest float, a
  // segment or end segment is flat, or the pillar has fewer than two control
  // points or, beyond two, fewer coefficients than segments.
  RescuePoint3* PointAtZ(float z) const;
  // Copies of the end control points; the undefined point without any.
  RescuePoint3 FirstControlPoint() const;
  RescuePoint3 LastControlPoint() const;
  // Unit directions of the curve at its first control point (segment 0) and
  // at control point CoefficientCount - 1 (segment CoefficientCount - 2); the
  // undefined point for a flat segment or one the pillar does not hold.
  RescuePoint3 TopDirection() const;
  RescuePoint3 BottomDirection() const;

 private:
  void FreeZArrays();
  RescuePoint3 PointAt(float z) const;
  RescuePoint3 Direction(int64_t segment, float t) const;
};

#endif
