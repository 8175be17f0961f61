// Wellbores: a named well path (a quadruplet array of points with measured
// depths over its own grid), its samplings with their values and wellbore
// properties, the links to the IJ surfaces it crosses, and the links by which
// cell geometries tie their cells to it.
#ifndef RESCUE_WELLBORE_H
#define RESCUE_WELLBORE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueArray;
class RescueContext;
class RescueGeometry;
class RescueGrid;
class RescueIJSurface;
class RescueQuadrupletArray;
class RescueString;
class RescueWellbore;
class RescueWellboreSampling;

class RescueWellboreProperty : public RescueHistoryObject {
 public:
  RescueWellboreSampling* Sampling;  // set by Relink; not owned
  RescueArray* ValueArray;           // owned

  RescueWellboreProperty(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueWellboreProperty() override;
  int16_t IsA(int32_t code) const override;  // 13, then the history object
  void Relink(RescueWellboreSampling* sampling);
  using RescueHistoryObject::Relink;

 private:
  explicit RescueWellboreProperty(RescueContext* context);  // empty, for the reading constructor
};

// Its record holds no id.
class RescueWellboreSampling : public RescueObject {
 public:
  RescuePointerList<RescueWellboreProperty>* Properties;  // owned
  RescueString* TimeStamp;                                  // owned
  RescueWellbore* Wellbore;                                 // set by Relink; not owned
  RescueGrid* Grid;                                         // owned
  int64_t ValueCount;
  float* Values;  // ValueCount floats, owned; null when the count is 0

  RescueWellboreSampling(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueWellboreSampling() override;
  int16_t IsA(int32_t code) const override;  // 31
  void Relink(RescueWellbore* wellbore);
  using RescueObject::Relink;

 private:
  explicit RescueWellboreSampling(RescueContext* context);  // empty, for the reading constructor
  void ReadValues(RescueContext* context, FILE* stream);
};

// Ties a wellbore to an IJ surface it crosses; its record holds no id.
class RescueWellboreSurface : public RescueObject {
 public:
  RescueWellbore* Wellbore;    // set by Relink; not owned
  RescueIJSurface* IJSurface;  // set by Relink; not owned
  float Values[3];             // kept and written back
  int64_t StoredSurfaceId;

  RescueWellboreSurface(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueWellboreSurface() override;  // leaves its IJ surface's set
  int16_t IsA(int32_t code) const override;  // 32
  // Resolves the stored id: an IJ surface from version 23, else the first IJ
  // surface of the surface with that id; a resolved link joins the IJ
  // surface's WellboreSurfaces set.
  void Relink(RescueWellbore* wellbore);
  using RescueObject::Relink;
  // With the context of the wellbore's model.
  virtual void Write(FILE* stream);
};

// Ties a cell of a geometry to a wellbore; read and written by the geometry
// that holds it. Its record holds no id.
class RescueWellboreCell : public RescueObject {
 public:
  RescueWellbore* Wellbore;  // set by Relink; not owned
  RescueGeometry* Geometry;  // set by Relink; not owned
  int64_t CellIndex;
  int64_t StoredWellboreId;

  RescueWellboreCell(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueWellboreCell() override;  // leaves its wellbore's set
  int16_t IsA(int32_t code) const override;  // 33
  // The geometry that holds the cell passes itself and its model; a cell
  // whose wellbore is found joins that wellbore's set of cells.
  void Relink(RescueGeometry* geometry, RescueModel* model);
  using RescueObject::Relink;
  // The geometry writes its cells with its model's context.
  virtual void Write(RescueContext* context, FILE* stream);
};

class RescueWellbore : public RescueHistoryObject {
 public:
  RescueString* Name;  // owned; the browser's "WellboreName"
  RescueModel* Model;  // set by Relink; not owned
  RescuePointerList<RescueWellboreSampling>* Samplings;        // owned
  RescuePointerList<RescueWellboreSurface>* WellboreSurfaces;  // owned
  RescueObjectSet* WellboreCells;  // the cells that name this wellbore; the cells are not owned
  RescueGrid* Grid;                // owned; the trajectory's grid
  RescueQuadrupletArray* Trajectory;  // owned

  RescueWellbore(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueWellbore() override;
  int16_t IsA(int32_t code) const override;  // 12, then the history object
  void Relink(RescueModel* model) override;

 private:
  explicit RescueWellbore(RescueContext* context);  // empty, for the reading constructor
};

#endif
