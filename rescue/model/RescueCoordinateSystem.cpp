/*
 * Reads and writes coordinate-system records and vertex records. A coordinate system holds three
 * axes, an optional origin vertex and projection parameters; a vertex may hold a coordinate system
 * of its own. The two reading constructors call each other through the forms that take a depth,
 * adding 1 at each level, and CheckDepth ends an over-deep nesting. SetModel walks the same
 * nesting and registers each object with the model once. After that a destructor unregisters its
 * object, and nested objects are left to the model. Before that, the destructors free the nested
 * objects through RescueDeleteDetached.
 */
#include "RescueCoordinateSystem.h"

#include <cstring>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

void CheckDepth(int depth, FILE* stream) {
  // Depth is 1 for a top-level record, so up to 64 nested records pass and the 65th throws, giving
  // the stream's byte offset.
  if (depth > kRescueMaxCoordinateNesting)
    RescueThrowf("Damaged file at byte %" PRId64 ": coordinate systems and vertices nest deeper than %d records.",
                 RescueTell(stream), kRescueMaxCoordinateNesting);
}

}  // namespace

// ---- RescueCoordinateSystemAxis ---------------------------------------------------

// The reading constructors delegate to a constructor that makes the object
// empty, so a throw while reading runs the destructor.
RescueCoordinateSystemAxis::RescueCoordinateSystemAxis(RescueContext* context, FILE* stream)
    : RescueCoordinateSystemAxis(context) {
  ReadId(context, stream);
  Name = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  UnitOfMeasure = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  RescueSkipRecordEnd(context, stream);
}

RescueCoordinateSystemAxis::RescueCoordinateSystemAxis(RescueContext* context)
    : RescueObject(context, R_COORDINATE_SYSTEM_AXIS), CoordinateSystem(nullptr), Name(nullptr),
      UnitOfMeasure(nullptr) {}

int16_t RescueCoordinateSystemAxis::IsA(int32_t code) const {
  return code == R_COORDINATE_SYSTEM_AXIS ? 1 : RescueObject::IsA(code);
}

RescueCoordinateSystemAxis::~RescueCoordinateSystemAxis() {
  delete Name;
  delete UnitOfMeasure;
}

// An axis keeps no context of its own, and Write borrows its owner's. An axis must therefore be
// relinked before it is written.
void RescueCoordinateSystemAxis::Relink(RescueCoordinateSystem* owner) { CoordinateSystem = owner; }

void RescueCoordinateSystemAxis::Write(FILE* stream) {
  RescueContext* context = CoordinateSystem != nullptr ? CoordinateSystem->Context : nullptr;
  if (context == nullptr) RescueThrow("A coordinate-system axis is written with its coordinate system's context.");
  RescueWriteRecordComment(context, stream, "Coordinate system axis");
  RescueWriteInt64(context, stream, Id);
  RescueWriteName(context, stream, Name);
  RescueWriteName(context, stream, UnitOfMeasure);
  RescueWriteEndOfRecord(context, stream);
}

// ---- RescueVertex ---------------------------------------------------------------------

RescueVertex::RescueVertex(RescueContext* context, FILE* stream) : RescueVertex(context, stream, 1) {}

RescueVertex::RescueVertex(RescueContext* context, FILE* stream, int depth) : RescueVertex(context) {
  // The depth is checked before any field is read, so an over-deep record throws at once.
  CheckDepth(depth, stream);
  VertexName = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  RescueReadDouble(context, stream, &X);
  RescueReadDouble(context, stream, &Y);
  RescueReadDouble(context, stream, &Z);
  int64_t present = 0;
  RescueReadInt64(context, stream, &present);
  // Only a marker of exactly 1 brings a nested coordinate system, read one level deeper; any other
  // value means none.
  if (present == 1) CoordinateSystem = new RescueCoordinateSystem(context, stream, depth + 1);
  RescueSkipRecordEnd(context, stream);
}

RescueVertex::RescueVertex(RescueContext* context)
    : RescueObject(context, R_VERTEX), VertexName(nullptr), CoordinateSystem(nullptr), X(0), Y(0), Z(0),
      Model(nullptr) {}

int16_t RescueVertex::IsA(int32_t code) const { return code == R_VERTEX ? 1 : RescueObject::IsA(code); }

RescueVertex::~RescueVertex() {
  delete VertexName;
  // A vertex on a model only unregisters itself and leaves its registered coordinate system to the
  // model. A detached vertex passes its coordinate system to RescueDeleteDetached, which deletes
  // it only if it is detached too.
  if (Model != nullptr) Model->UnregisterObject(this);
  else RescueDeleteDetached(CoordinateSystem);
}

// Fields are written in reading order and without an id, because the vertex reader takes none.
void RescueVertex::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "Vertex");
  RescueWriteName(context, stream, VertexName);
  RescueWriteDouble(context, stream, X);
  RescueWriteDouble(context, stream, Y);
  RescueWriteDouble(context, stream, Z);
  if (CoordinateSystem != nullptr) {
    RescueWriteInt64(context, stream, 1);
    CoordinateSystem->Write(stream);
  } else {
    RescueWriteInt64(context, stream, 0);
  }
  RescueWriteEndOfRecord(context, stream);
}

void RescueVertex::SetModel(RescueModel* model) {
  // A null model, or a vertex already on a model, returns at once, so no object is registered
  // twice.
  if (Model != nullptr || model == nullptr) return;
  Model = model;
  model->RegisterObject(this);
  if (CoordinateSystem != nullptr) CoordinateSystem->SetModel(model);
}

// ---- RescueCoordinateSystem -------------------------------------------------------------

RescueCoordinateSystem::RescueCoordinateSystem(RescueContext* context, FILE* stream)
    : RescueCoordinateSystem(context, stream, 1) {}

RescueCoordinateSystem::RescueCoordinateSystem(RescueContext* context)
    : RescueHistoryObject(context, R_COORDINATE_SYSTEM), Context(context), Name(nullptr), Orientation(0),
      OriginVertex(nullptr), Axes{nullptr, nullptr, nullptr}, InSys(0), InZone(0), InUnit(0), InSpheroid(0),
      SemiMajorAxis(0), EccentricityOrSemiMinorAxis(0), StandardLat(0), SecondLat(0), CentralLong(0),
      LatOrigin(0), FalseEasting(0), FalseNorthing(0), epsgId(0), Model(nullptr) {}

RescueCoordinateSystem::RescueCoordinateSystem(RescueContext* context, FILE* stream, int depth)
    : RescueCoordinateSystem(context) {
  CheckDepth(depth, stream);
  // ReadFileVersion decides the layout. The id comes only from version 20 on, and the projection
  // fields only after version 5; without them the fields stay 0.
  const int32_t version = context->ReadFileVersion;
  if (version >= 20) ReadId(context, stream);
  Name = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  // The value is stored as a 64-bit integer and only its low 32 bits are kept; Write stores it
  // back as 64 bits.
  Orientation = RescueReadInt64Low32(context, stream);
  // Exactly three axis records follow. Each is linked back to this system so that its Write can
  // find the context.
  for (RescueCoordinateSystemAxis*& axis : Axes) {
    axis = new RescueCoordinateSystemAxis(context, stream);
    axis->Relink(this);
  }
  int64_t present = 0;
  RescueReadInt64(context, stream, &present);
  if (present == 1) OriginVertex = new RescueVertex(context, stream, depth + 1);
  if (version > 5) {
    RescueReadInt64(context, stream, &InSys);
    RescueReadInt64(context, stream, &InZone);
    RescueReadInt64(context, stream, &InUnit);
    RescueReadInt64(context, stream, &InSpheroid);
    for (double* value : {&SemiMajorAxis, &EccentricityOrSemiMinorAxis, &StandardLat, &SecondLat, &CentralLong,
                          &LatOrigin, &FalseEasting, &FalseNorthing})
      RescueReadDouble(context, stream, value);
  }
  // Tagged items at the record end go to the lambda, which keeps only "epsgId" and ignores any
  // other tag.
  RescueReadRecordEnd(context, stream, [this](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, "epsgId") == 0) epsgId = block.ReadInt();
  });
}

int16_t RescueCoordinateSystem::IsA(int32_t code) const {
  return code == R_COORDINATE_SYSTEM ? 1 : RescueHistoryObject::IsA(code);
}

RescueCoordinateSystem::~RescueCoordinateSystem() {
  delete Name;
  // The axes are always deleted. The origin vertex follows the same rule as a vertex's coordinate
  // system.
  for (RescueCoordinateSystemAxis* axis : Axes) delete axis;
  if (Model != nullptr) Model->UnregisterObject(this);
  else RescueDeleteDetached(OriginVertex);
}

void RescueCoordinateSystem::SetModel(RescueModel* model) {
  if (Model != nullptr || model == nullptr) return;
  Model = model;
  // From here on, Write uses the model's context instead of the one the record was read with.
  Context = model->Context;
  model->RegisterObject(this);
  if (OriginVertex != nullptr) OriginVertex->SetModel(model);
}

RescueCoordinateSystemAxis* RescueCoordinateSystem::GetAxis(int64_t index) const {
  return index >= 0 && index < 3 ? Axes[index] : nullptr;
}

int64_t RescueCoordinateSystem::AxisIndex(const RescueCoordinateSystemAxis* axis) const {
  // Matches by pointer, and a null axis always gives -1, even when a slot is null.
  for (int64_t i = 0; i < 3; ++i)
    if (axis != nullptr && Axes[i] == axis) return i;
  return -1;
}

RescueCoordinateSystemAxis* RescueCoordinateSystem::FindAxis(int64_t id) const {
  for (RescueCoordinateSystemAxis* axis : Axes)
    if (axis != nullptr && axis->Id == id) return axis;
  return nullptr;
}

// The projection fields are written at every FileVersion, the id only from version 20, and the
// epsgId item only from version 37.
void RescueCoordinateSystem::Write(FILE* stream) {
  RescueContext* context = Context;
  RescueWriteRecordComment(context, stream, "Coordinate System");
  if (context->FileVersion >= 20) RescueWriteInt64(context, stream, Id);
  RescueWriteName(context, stream, Name);
  RescueWriteInt64(context, stream, Orientation);
  for (RescueCoordinateSystemAxis* axis : Axes) axis->Write(stream);
  if (OriginVertex != nullptr) {
    RescueWriteInt64(context, stream, 1);
    OriginVertex->Write(context, stream);
  } else {
    RescueWriteInt64(context, stream, 0);
  }
  for (int64_t value : {InSys, InZone, InUnit, InSpheroid}) RescueWriteInt64(context, stream, value);
  for (double value : {SemiMajorAxis, EccentricityOrSemiMinorAxis, StandardLat, SecondLat, CentralLong, LatOrigin,
                       FalseEasting, FalseNorthing})
    RescueWriteDouble(context, stream, value);
  if (context->FileVersion >= 37) {
    RescueExtensionBlock block(context, 16);
    block.AppendInt(epsgId);
    RescueWriteTaggedItem(context, stream, "epsgId", block);
  }
  RescueWriteEndOfRecord(context, stream);
}

// ---- detached trees -------------------------------------------------------------------------

// The destructors of detached ones delete what is nested in them.
void RescueDeleteDetached(RescueCoordinateSystem* coordinateSystem) {
  // A detached system's destructor deletes its detached origin vertex, whose destructor does the
  // same for its coordinate system, so a whole unattached tree goes.
  if (coordinateSystem != nullptr && coordinateSystem->Model == nullptr) delete coordinateSystem;
}

void RescueDeleteDetached(RescueVertex* vertex) {
  if (vertex != nullptr && vertex->Model == nullptr) delete vertex;
}
