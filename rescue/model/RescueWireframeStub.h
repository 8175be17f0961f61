// Persistent references to one element of a wireframe: the wireframe's id and
// the element's id, resolved on demand. A resolved element is cached with the
// wireframe's generation stamp, so every reload or unload of the wireframe
// makes the next resolution search again, and an unchanged wireframe answers
// from the cache without a search.
//
// A stub's cached wireframe must outlive the stub: stubs held by wireframe
// elements go with them, and stubs held by wireframe parts go when the model
// unloads its wireframe data, before or with the wireframe set.
#ifndef RESCUE_WIREFRAME_STUB_H
#define RESCUE_WIREFRAME_STUB_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueEdgeSet;
class RescueModel;
class RescuePolyLine;
class RescueTrimLoop;
class RescueTrimVertex;
class RescueWireframe;

class RescueWireframeStub : public RescueObject {
 public:
  int64_t WireframeId;  // 0 when no wireframe is known
  int64_t TargetId;
  int64_t Stamp;  // the wireframe's stamp when the cached target was found; -1 for none
  RescueWireframe* CachedWireframe;  // not owned; found once and kept

  int16_t IsA(int32_t code) const override;  // 67, then the base
  virtual int64_t GetTargetId() const;
  virtual void WriteReference(RescueContext* context, FILE* stream);
  // The stub record: the wireframe id and the target id as stored.
  virtual void Write(RescueContext* context, FILE* stream);

  // Caches the wireframe and its stamp; the cached target stays as it is.
  void SetWireframe(RescueWireframe* wireframe);

 protected:
  RescueWireframeStub(RescueContext* context, int32_t typeCode, int64_t wireframeId, int64_t targetId);
  RescueWireframeStub(RescueContext* context, int32_t typeCode, FILE* stream);
};

class RescueEdgeSetStub : public RescueWireframeStub {
 public:
  RescueEdgeSet* Target;  // not owned; valid while the stamps agree

  RescueEdgeSetStub(RescueContext* context, FILE* stream);
  // Resolved against the edge set's wireframe (none when it has no wireframe).
  RescueEdgeSetStub(RescueContext* context, RescueEdgeSet* edgeSet);

  int16_t IsA(int32_t code) const override;  // 71, then the stub
  RescueEdgeSet* GetEdgeSet(RescueModel* model, int16_t loadAllowed);
};

class RescuePolyLineStub : public RescueWireframeStub {
 public:
  RescuePolyLine* Target;

  RescuePolyLineStub(RescueContext* context, FILE* stream);
  RescuePolyLineStub(RescueContext* context, int64_t wireframeId, int64_t targetId);
  // Resolved against the poly line's wireframe, which it must have.
  RescuePolyLineStub(RescueContext* context, RescuePolyLine* polyLine);

  int16_t IsA(int32_t code) const override;  // 68, then the stub
  RescuePolyLine* GetPolyLine(RescueModel* model, int16_t loadAllowed);
};

class RescueTrimVertexStub : public RescueWireframeStub {
 public:
  RescueTrimVertex* Target;

  RescueTrimVertexStub(RescueContext* context, FILE* stream);
  RescueTrimVertexStub(RescueContext* context, int64_t wireframeId, int64_t targetId);
  // The other's two ids; the cache starts empty.
  RescueTrimVertexStub(RescueContext* context, const RescueTrimVertexStub* other);

  int16_t IsA(int32_t code) const override;  // 70, then the stub
  RescueTrimVertex* GetTrimVertex(RescueModel* model, int16_t loadAllowed);
  // The other's ids, cached wireframe, stamp and target; the own id and type code stay.
  void Assign(const RescueTrimVertexStub* other);
};

// Held and written back, never resolved.
class RescueTrimLoopStub : public RescueWireframeStub {
 public:
  RescueTrimLoop* Target;

  RescueTrimLoopStub(RescueContext* context, FILE* stream);
  RescueTrimLoopStub(RescueContext* context, RescueTrimLoop* trimLoop);

  int16_t IsA(int32_t code) const override;  // 72, then the stub
};

// A stub's record, or the record of a stub naming nothing (0, 0) when there is none.
void RescueWriteStubRecord(RescueContext* context, FILE* stream, RescueWireframeStub* stub);

#endif
