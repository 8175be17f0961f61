// The lattice that dimensions arrays, geometries and surfaces: an orientation
// code and up to three axes, taken as I, J and K in list order.
#ifndef RESCUE_GRID_H
#define RESCUE_GRID_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueContext;
class RescueCoordinateSystem;
class RescueCoordinateSystemAxis;
class RescueGrid;

class RescueGridAxis : public RescueObject {
 public:
  RescueGrid* Grid;  // not owned
  RescueCoordinateSystemAxis* CoordinateSystemAxis;
  int64_t LowBound;
  int64_t Count;
  float Origin;
  float Step;  // 0: the axis is not regular
  int64_t CoordinateSystemAxisId;

  RescueGridAxis(RescueContext* context, RescueGrid* grid, int64_t lowBound, int64_t count);
  RescueGridAxis(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;
  ~RescueGridAxis() override;
  virtual void Write(RescueContext* context, FILE* stream);
  // Takes the owning grid and resolves the stored coordinate-system axis id.
  void Relink(RescueGrid* grid, RescueCoordinateSystem* coordinateSystem);
  using RescueObject::Relink;

  // Position in the grid's axis list (0 I, 1 J, 2 K), or 3 when it is not listed.
  int AxisIndex() const;
  float CoordinateAt(int64_t index) const;
};

class RescueGrid : public RescueHistoryObject {
 public:
  int32_t Orientation;
  RescuePointerList<RescueGridAxis>* Axes;  // owned, I, J, K order

  RescueGrid(RescueContext* context, FILE* stream);  // reading constructor
  RescueGrid(RescueContext* context, int32_t orientation, int64_t lowBound, int64_t count);
  RescueGrid(RescueContext* context, int32_t orientation, int64_t lowI, int64_t countI, int64_t lowJ, int64_t countJ,
             int64_t lowK, int64_t countK);

  int16_t IsA(int32_t code) const override;
  ~RescueGrid() override;
  void Relink(RescueModel* model) override;
  virtual void Write(RescueContext* context, FILE* stream);
  // The axes' relink with the coordinate system the grid's model has.
  void RelinkAxes(RescueCoordinateSystem* coordinateSystem);

  // Nodes (cells false) or cells (true: every Count above 1 counts Count - 1).
  int64_t NodeCount(int16_t cells) const;
  int64_t Vertices() const;  // I x J columns; 0 with fewer than two axes
  int16_t IsRegular(int64_t axisIndex) const;
  int AxisCount() const { return Axes->CountAsInt(); }
  RescueGridAxis* Axis(int64_t index) const { return Axes->At(index); }

 private:
  explicit RescueGrid(RescueContext* context);  // empty, for the reading constructor
};

#endif
