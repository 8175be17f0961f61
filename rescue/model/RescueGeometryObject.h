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

// Three 32-bit floats: the pillar's control points and directions.
class RescuePoint3 {
 public:
  float x, y, z;

  RescuePoint3(float x, float y, float z);
  RescuePoint3(RescueContext* context, FILE* stream);  // x, y, z
  void Write(RescueContext* context, FILE* stream) const;
};

class RescueGeometryObject {
 public:
  virtual ~RescueGeometryObject();
  // 1 z-stack, 2 coordinate line, 3 coordinate poly line, 4 split line, 5 pillar.
  virtual int Kind() const = 0;
  // The record; the level count is the geometry's NK, which the kinds that
  // store a value per level were read with.
  virtual void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) = 0;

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
};

class RescueCoordinatePolyLine : public RescueGeometryObject {
 public:
  float* Values;  // 3 x Count: the x of every level, then the y, then the z; owned
  int64_t Count;  // levels

  RescueCoordinatePolyLine(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength);
  ~RescueCoordinatePolyLine() override;
  int Kind() const override { return 3; }
  void Write(RescueContext* context, int64_t levelCount, FILE* stream, int16_t runLength) override;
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
};

// c0, c1, c2 of one coordinate of one segment of a pillar's curve.
struct RescuePillarCoefficients {
  float c0, c1, c2;
};

// Beyond Threshold, points come from the pillar at (I, J).
class RescuePillarLink {
 public:
  int64_t I, J;
  int64_t Extra;
  float Threshold;

  RescuePillarLink(RescueContext* context, FILE* stream);
  void Write(RescueContext* context, FILE* stream) const;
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

 private:
  void FreeZArrays();
};

#endif
