// The model's coordinate system with its three named axes, an optional origin
// vertex and the parameters of a map projection; and the vertex, a named point
// that may carry a coordinate system of its own.
//
// Coordinate systems and vertices are owned by the model once attached
// (SetModel registers them); the model deletes them. Until then the record
// that was read owns what it holds: deleting a coordinate system or vertex
// that is not attached deletes the detached ones nested in it, so a reader
// that throws leaves nothing behind, and a caller that reads a vertex record
// only to drop it deletes it with RescueDeleteDetached.
#ifndef RESCUE_COORDINATE_SYSTEM_H
#define RESCUE_COORDINATE_SYSTEM_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueCoordinateSystem;
class RescueModel;
class RescueString;

// Records nest (a vertex may hold a coordinate system, which may hold an
// origin vertex, ...): deeper than this a file is taken as damaged.
constexpr int kRescueMaxCoordinateNesting = 64;

class RescueCoordinateSystemAxis : public RescueObject {
 public:
  RescueCoordinateSystem* CoordinateSystem;  // the owner, set by Relink
  RescueString* Name;
  RescueString* UnitOfMeasure;

  RescueCoordinateSystemAxis(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;
  ~RescueCoordinateSystemAxis() override;
  void Relink(RescueCoordinateSystem* owner);
  using RescueObject::Relink;
  // The record, with the owning coordinate system's context.
  void Write(FILE* stream);

 private:
  explicit RescueCoordinateSystemAxis(RescueContext* context);  // empty, for the reading constructor
};

class RescueVertex : public RescueObject {
 public:
  RescueString* VertexName;
  RescueCoordinateSystem* CoordinateSystem;  // registered with the model, not owned
  double X;
  double Y;
  double Z;
  RescueModel* Model;

  RescueVertex(RescueContext* context, FILE* stream);  // reading constructor
  // The same, for a vertex read inside `depth` enclosing records.
  RescueVertex(RescueContext* context, FILE* stream, int depth);

  int16_t IsA(int32_t code) const override;
  ~RescueVertex() override;  // unregisters from the model, or deletes a detached coordinate system
  virtual void Write(RescueContext* context, FILE* stream);

  // Registers with the model and passes it on to the vertex's coordinate system.
  void SetModel(RescueModel* model);

 private:
  explicit RescueVertex(RescueContext* context);  // empty, for the reading constructor
};

class RescueCoordinateSystem : public RescueHistoryObject {
 public:
  RescueContext* Context;
  RescueString* Name;
  int32_t Orientation;
  RescueVertex* OriginVertex;  // registered with the model, not owned
  RescueCoordinateSystemAxis* Axes[3];
  int64_t InSys;
  int64_t InZone;
  int64_t InUnit;
  int64_t InSpheroid;
  double SemiMajorAxis;
  double EccentricityOrSemiMinorAxis;
  double StandardLat;
  double SecondLat;
  double CentralLong;
  double LatOrigin;
  double FalseEasting;
  double FalseNorthing;
  int32_t epsgId;  // 0 unless the record has an "epsgId" item
  RescueModel* Model;

  RescueCoordinateSystem(RescueContext* context, FILE* stream);  // reading constructor
  // The same, for a record read inside `depth` enclosing records.
  RescueCoordinateSystem(RescueContext* context, FILE* stream, int depth);

  int16_t IsA(int32_t code) const override;
  // Deletes the axes; unregisters from the model, or deletes a detached origin vertex.
  ~RescueCoordinateSystem() override;

  // Attaches to the model (once), taking its context, and passes the model on to the origin vertex.
  void SetModel(RescueModel* model);
  RescueCoordinateSystemAxis* GetAxis(int64_t index) const;
  int64_t AxisIndex(const RescueCoordinateSystemAxis* axis) const;
  RescueCoordinateSystemAxis* FindAxis(int64_t id) const;
  // The record, with the coordinate system's own context.
  void Write(FILE* stream);

 private:
  explicit RescueCoordinateSystem(RescueContext* context);  // empty, for the reading constructor
};

// Deletes a coordinate system or vertex that was never attached to a model,
// with the vertices and coordinate systems nested in it (each also detached);
// an attached one stays.
void RescueDeleteDetached(RescueCoordinateSystem* coordinateSystem);
void RescueDeleteDetached(RescueVertex* vertex);

#endif
