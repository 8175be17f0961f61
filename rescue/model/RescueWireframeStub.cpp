/*
 * Implements stubs that name one wireframe element by two ids, the wireframe's and the element's,
 * and find that element on demand. All three resolvable stub kinds go through one template. It
 * looks the wireframe up once in the model's wireframe set and keeps it. A found target is reused
 * only while the stub's stamp equals the wireframe's current stamp; otherwise that kind's find
 * method searches again and the new stamp is stored. Stubs read from a stream start with stamp -1
 * and nothing cached, so their first resolution always searches. Stubs built from an element start
 * with that element and its wireframe's stamp.
 */
#include "RescueWireframeStub.h"

#include "RescueContext.h"
#include "RescueModel.h"
#include "RescuePolyLine.h"
#include "RescueStream.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"

namespace {

// The one resolution of every stub kind; they differ only in the list searched.
template <typename T>
T* Resolve(RescueWireframeStub* stub, T*& target, RescueModel* model, int16_t loadAllowed,
           T* (RescueWireframe::*find)(int64_t)) {
  // The id search runs only while nothing is cached and the model has a wireframe set; once found,
  // the wireframe is kept and later calls skip this lookup.
  if (stub->CachedWireframe == nullptr && model != nullptr && model->Wireframes != nullptr)
    stub->CachedWireframe = model->Wireframes->FindById(stub->WireframeId);
  RescueWireframe* wireframe = stub->CachedWireframe;
  // With no wireframe to search, the cached target is cleared as well, so a later call cannot hand
  // back an element of a wireframe it can no longer find.
  if (wireframe == nullptr) {
    target = nullptr;
    return nullptr;
  }
  // An unloaded wireframe drops any cached target even when the stamps agree; with loading allowed
  // it is loaded here before the search below, otherwise the search still runs against the
  // unloaded wireframe.
  if (!wireframe->Loaded) {
    target = nullptr;
    if (loadAllowed) wireframe->Load();
  }
  // Cache hit only for a non-null target whose stamp still matches: found at stamp 5 with the
  // wireframe still at 5, it is returned without a search; after a reload to stamp 6 it is cleared
  // and searched again.
  if (target != nullptr) {
    if (stub->Stamp == static_cast<int64_t>(wireframe->Stamp)) return target;
    target = nullptr;
  }
  // The stamp is stored even when the search finds nothing; a null target never passes the check
  // above, so a miss is searched again on every call.
  target = (wireframe->*find)(stub->TargetId);
  stub->Stamp = static_cast<int64_t>(wireframe->Stamp);
  return target;
}

}  // namespace

// Stamp -1 together with no cached wireframe marks an empty cache.
RescueWireframeStub::RescueWireframeStub(RescueContext* context, int32_t typeCode, int64_t wireframeId,
                                         int64_t targetId)
    : RescueObject(context, typeCode), WireframeId(wireframeId), TargetId(targetId), Stamp(-1),
      CachedWireframe(nullptr) {}

// The ids are read in the order Write stores them: the wireframe id, then the target id.
RescueWireframeStub::RescueWireframeStub(RescueContext* context, int32_t typeCode, FILE* stream)
    : RescueWireframeStub(context, typeCode, 0, 0) {
  RescueReadInt64(context, stream, &WireframeId);
  RescueReadInt64(context, stream, &TargetId);
}

int16_t RescueWireframeStub::IsA(int32_t code) const {
  return code == R_WIREFRAME_STUB ? 1 : RescueObject::IsA(code);
}

int64_t RescueWireframeStub::GetTargetId() const { return TargetId; }

// A reference is written exactly as the full record.
void RescueWireframeStub::WriteReference(RescueContext* context, FILE* stream) { Write(context, stream); }

void RescueWireframeStub::Write(RescueContext* context, FILE* stream) {
  RescueWriteInt64(context, stream, WireframeId);
  RescueWriteInt64(context, stream, TargetId);
}

// A null stub still yields a fixed-size record, with 0 for both ids, so readers always consume two
// values.
void RescueWriteStubRecord(RescueContext* context, FILE* stream, RescueWireframeStub* stub) {
  RescueWriteInt64(context, stream, stub != nullptr ? stub->WireframeId : 0);
  RescueWriteInt64(context, stream, stub != nullptr ? stub->TargetId : 0);
}

// With null, the id becomes 0 and the stamp -1, so the next resolution looks the wireframe up
// again by id 0.
void RescueWireframeStub::SetWireframe(RescueWireframe* wireframe) {
  CachedWireframe = wireframe;
  WireframeId = wireframe != nullptr ? wireframe->Id : 0;
  Stamp = wireframe != nullptr ? static_cast<int64_t>(wireframe->Stamp) : -1;
}

// ---- edge-set stubs ----------------------------------------------------------------------

RescueEdgeSetStub::RescueEdgeSetStub(RescueContext* context, FILE* stream)
    : RescueWireframeStub(context, R_EDGE_SET_STUB, stream), Target(nullptr) {}

// The 0 passed as wireframe id is replaced by SetWireframe; since Target and the current stamp are
// both set, the first GetEdgeSet answers from the cache while that wireframe stays loaded and
// unchanged.
RescueEdgeSetStub::RescueEdgeSetStub(RescueContext* context, RescueEdgeSet* edgeSet)
    : RescueWireframeStub(context, R_EDGE_SET_STUB, 0, edgeSet->Id), Target(edgeSet) {
  SetWireframe(edgeSet->Wireframe);
}

int16_t RescueEdgeSetStub::IsA(int32_t code) const {
  return code == R_EDGE_SET_STUB ? 1 : RescueWireframeStub::IsA(code);
}

// A nonzero loadAllowed lets an unloaded wireframe be loaded during the resolution; the same holds
// for the poly-line and trim-vertex getters.
RescueEdgeSet* RescueEdgeSetStub::GetEdgeSet(RescueModel* model, int16_t loadAllowed) {
  return Resolve(this, Target, model, loadAllowed, &RescueWireframe::FindEdgeSet);
}

// ---- poly-line stubs ---------------------------------------------------------------------

RescuePolyLineStub::RescuePolyLineStub(RescueContext* context, FILE* stream)
    : RescueWireframeStub(context, R_POLY_LINE_STUB, stream), Target(nullptr) {}

RescuePolyLineStub::RescuePolyLineStub(RescueContext* context, int64_t wireframeId, int64_t targetId)
    : RescueWireframeStub(context, R_POLY_LINE_STUB, wireframeId, targetId), Target(nullptr) {}

RescuePolyLineStub::RescuePolyLineStub(RescueContext* context, RescuePolyLine* polyLine)
    : RescueWireframeStub(context, R_POLY_LINE_STUB, 0, polyLine->Id), Target(polyLine) {
  SetWireframe(polyLine->Wireframe);
}

int16_t RescuePolyLineStub::IsA(int32_t code) const {
  return code == R_POLY_LINE_STUB ? 1 : RescueWireframeStub::IsA(code);
}

RescuePolyLine* RescuePolyLineStub::GetPolyLine(RescueModel* model, int16_t loadAllowed) {
  return Resolve(this, Target, model, loadAllowed, &RescueWireframe::FindPolyLine);
}

// ---- trim-vertex stubs -------------------------------------------------------------------

RescueTrimVertexStub::RescueTrimVertexStub(RescueContext* context, FILE* stream)
    : RescueWireframeStub(context, R_TRIM_VERTEX_STUB, stream), Target(nullptr) {}

RescueTrimVertexStub::RescueTrimVertexStub(RescueContext* context, int64_t wireframeId, int64_t targetId)
    : RescueWireframeStub(context, R_TRIM_VERTEX_STUB, wireframeId, targetId), Target(nullptr) {}

// Only the ids are taken, so this stub resolves on its own the first time it is asked.
RescueTrimVertexStub::RescueTrimVertexStub(RescueContext* context, const RescueTrimVertexStub* other)
    : RescueWireframeStub(context, R_TRIM_VERTEX_STUB, other->WireframeId, other->TargetId), Target(nullptr) {}

int16_t RescueTrimVertexStub::IsA(int32_t code) const {
  return code == R_TRIM_VERTEX_STUB ? 1 : RescueWireframeStub::IsA(code);
}

RescueTrimVertex* RescueTrimVertexStub::GetTrimVertex(RescueModel* model, int16_t loadAllowed) {
  return Resolve(this, Target, model, loadAllowed, &RescueWireframe::FindTrimVertex);
}

// The stamp travels with the target, so the copied target stays valid for exactly as long as it
// was for the source.
void RescueTrimVertexStub::Assign(const RescueTrimVertexStub* other) {
  WireframeId = other->WireframeId;
  TargetId = other->TargetId;
  CachedWireframe = other->CachedWireframe;
  Stamp = other->Stamp;
  Target = other->Target;
}

// ---- trim-loop stubs ---------------------------------------------------------------------

RescueTrimLoopStub::RescueTrimLoopStub(RescueContext* context, FILE* stream)
    : RescueWireframeStub(context, R_TRIM_LOOP_STUB, stream), Target(nullptr) {}

RescueTrimLoopStub::RescueTrimLoopStub(RescueContext* context, RescueTrimLoop* trimLoop)
    : RescueWireframeStub(context, R_TRIM_LOOP_STUB, 0, trimLoop->Id), Target(trimLoop) {
  SetWireframe(trimLoop->Wireframe);
}

int16_t RescueTrimLoopStub::IsA(int32_t code) const {
  return code == R_TRIM_LOOP_STUB ? 1 : RescueWireframeStub::IsA(code);
}
