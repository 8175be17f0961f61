/*
 * Reads and writes the trim records of a wireframe (trim vertexes, trim edges, trim loops and edge
 * sets) field by field according to the file version. It also builds new loops and edge sets
 * inside an owner's loaded wireframe. Loops hold edges, and edge sets hold boundary and interior
 * loops. After reading, Relink goes down this tree to set each child's back pointer (edge to loop,
 * loop to edge set) and the wireframe. A trim edge names its poly line through a stub, and its two
 * end vertexes through stubs it either owns or borrows from the poly line. GetPolyLine and
 * RefreshVertexStubs keep those end stubs matching the poly line and flag the wireframe modified
 * when they change.
 */
#include "RescueTrim.h"

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueWireframe.h"
#include "RescueWireframeStub.h"

namespace {

// Least bytes of one record in a binary file.
int64_t StubBytes(const RescueContext* c) { return 2 * c->IntWidth; }
// Least bytes of a trim edge record, passed with a loop's edge count; with an IntWidth of 8 it is
// 16.
int64_t TrimEdgeBytes(const RescueContext* c) { return 2 * c->IntWidth; }

// Context of the wireframe a poly line sits in; a poly line outside any wireframe is refused with
// this message, so no trim edge is built on a loose line.
RescueContext* PolyLineContext(RescuePolyLine* polyLine) {
  return RescueRequireWireframeContext(polyLine->Wireframe, "A trim edge needs a poly line of a wireframe.");
}

// The model's context for a new loop or edge set; an owner not yet in a model throws here, before
// the delegated constructor builds any member.
RescueContext* OwnerContext(RescueWireframeOwner* owner) {
  RescueModel* model = owner->GetModel();
  if (model == nullptr) RescueThrow("A wireframe owner without a model cannot hold line work.");
  return model->Context;
}

// The owner's wireframe, which exists only while the model's wireframe data is loaded.
RescueWireframe* OwnerWireframe(RescueWireframeOwner* owner) {
  RescueWireframe* wireframe = owner->GetWireframe();
  if (wireframe == nullptr) RescueThrow("Line work can be added only while the model's wireframes are loaded.");
  return wireframe;
}

}  // namespace

// Least bytes of a trim vertex record; with an IntWidth of 4 it is 12 + 8 = 20.
int64_t RescueTrimVertexRecordBytes(const RescueContext* context) { return 12 + 2 * context->IntWidth; }
int64_t RescueEdgeSetRecordBytes(const RescueContext* context) { return 2 * context->IntWidth; }
int64_t RescueTrimLoopRecordBytes(const RescueContext* context) { return context->IntWidth; }

// ---- trim vertexes -----------------------------------------------------------------------------

RescueTrimVertex::RescueTrimVertex(RescueContext* context)
    : RescuePolyLineNode(context, R_TRIM_VERTEX), PolyLineStubs(new RescuePointerList<RescuePolyLineStub>),
      Wireframe(nullptr) {}

// The fields present depend on ReadFileVersion: before 23 a list of poly line ids, from 28 a list
// of poly line stubs, and from 23 to 27 neither.
RescueTrimVertex::RescueTrimVertex(RescueContext* context, FILE* stream) : RescueTrimVertex(context) {
  const int v = context->ReadFileVersion;
  ReadNode(context, stream);
  ReadId(context, stream);
  if (v < 23) {
    // Old files name the poly lines by id alone; the stubs come from the legacy adoption.
    int64_t n = 0;
    RescueReadInt64(context, stream, &n);
    // The count is checked against the bytes left before the loop, so a damaged count fails here
    // instead of reading on; a count of zero or below skips both the check and the loop.
    if (n > 0) RescueCheckStoredCount(context, stream, n, context->IntWidth, "poly line id count");
    int64_t dropped = 0;
    // The ids are read only to move past them; PolyLineStubs stays empty.
    for (int64_t i = 0; i < n; ++i) RescueReadInt64(context, stream, &dropped);
  }
  if (v >= 28) PolyLineStubs->Read(context, stream, "poly line stub count", StubBytes(context));
  RescueSkipRecordEnd(context, stream);
}

RescueTrimVertex::~RescueTrimVertex() { delete PolyLineStubs; }

int16_t RescueTrimVertex::IsA(int32_t code) const {
  return code == R_TRIM_VERTEX ? 1 : RescuePolyLineNode::IsA(code);
}

// Sets the vertex's own wireframe and hands that wireframe's model to the node's relink; a null
// wireframe relinks the node with no model.
void RescueTrimVertex::Relink(RescueWireframe* wireframe) {
  Wireframe = wireframe;
  RescuePolyLineNode::Relink(wireframe != nullptr ? wireframe->Model : nullptr);
}

void RescueTrimVertex::Write(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "Trim Vertex");
  WriteNode(context, stream);
  RescueWriteInt64(context, stream, Id);
  // Versions before 23 get the stub targets' ids in place of the stubs, the form the reader drops;
  // versions 23 to 27 get neither list.
  if (v < 23) {
    RescueWriteInt64(context, stream, PolyLineStubs->count);
    for (int64_t i = 0; i < PolyLineStubs->count; ++i)
      RescueWriteInt64(context, stream, PolyLineStubs->items[i]->TargetId);
  }
  if (v >= 28) PolyLineStubs->WriteAll(context, stream);
  RescueWriteEndOfRecord(context, stream);
}

// Identity only: two vertexes with the same id are still different objects.
int16_t RescueTrimVertex::IsSameObject(const RescueObject* object) const { return object == this ? 1 : 0; }

// Compares ids only; a null stub never matches.
int16_t RescueTrimVertex::MatchesStubTarget(const RescueWireframeStub* stub) const {
  return stub != nullptr && stub->TargetId == Id ? 1 : 0;
}

// ---- trim edges --------------------------------------------------------------------------------

RescueTrimEdge::RescueTrimEdge(RescueContext* context)
    : RescueObject(context, R_TRIM_EDGE), PolyLineStub(nullptr), StartStub(nullptr), StartOwned(0),
      EndStub(nullptr), EndOwned(0), TrimLoop(nullptr), Value(0) {}

// The layout follows the version: the id from 29, a bare poly line id before 28 wrapped in a new
// stub (version 27 adds two integers that are skipped), a full stub record from 28, and two owned
// end stubs from 29.
RescueTrimEdge::RescueTrimEdge(RescueContext* context, FILE* stream) : RescueTrimEdge(context) {
  const int v = context->ReadFileVersion;
  if (v >= 29) ReadId(context, stream);
  if (v < 28) {
    int64_t polyLineId = 0;
    RescueReadInt64(context, stream, &polyLineId);
    PolyLineStub = new RescuePolyLineStub(context, 0, polyLineId);
    if (v == 27) {
      int64_t dropped = 0;
      RescueReadInt64(context, stream, &dropped);
      RescueReadInt64(context, stream, &dropped);
    }
  } else {
    PolyLineStub = new RescuePolyLineStub(context, stream);
  }
  if (v >= 29) {
    StartStub = new RescueTrimVertexStub(context, stream);
    StartOwned = 1;
    EndStub = new RescueTrimVertexStub(context, stream);
    EndOwned = 1;
  }
  // Read as a 64-bit integer, of which only the low 32 bits are kept.
  Value = RescueReadInt64Low32(context, stream);
  RescueSkipRecordEnd(context, stream);
}

// The end stubs are borrowed and StartOwned and EndOwned stay 0, so the destructor leaves them to
// the poly line; such an edge must not outlive its poly line.
RescueTrimEdge::RescueTrimEdge(RescuePolyLine* polyLine, int32_t value)
    : RescueTrimEdge(PolyLineContext(polyLine)) {
  PolyLineStub = new RescuePolyLineStub(PolyLineContext(polyLine), polyLine);
  StartStub = polyLine->StartStub;
  EndStub = polyLine->EndStub;
  Value = value;
}

RescueTrimEdge::~RescueTrimEdge() {
  delete PolyLineStub;
  // Only owned end stubs are freed; borrowed ones belong to a poly line.
  if (StartOwned) delete StartStub;
  if (EndOwned) delete EndStub;
}

int16_t RescueTrimEdge::IsA(int32_t code) const { return code == R_TRIM_EDGE ? 1 : RescueObject::IsA(code); }

void RescueTrimEdge::Write(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "Trim Edge");
  if (v >= 29) RescueWriteInt64(context, stream, Id);
  // Before 28 only the target id is written, 0 when there is no stub; version 27 adds two zero
  // integers where its reader skips two.
  if (v < 28) {
    RescueWriteInt64(context, stream, PolyLineStub != nullptr ? PolyLineStub->TargetId : 0);
    if (v == 27) {
      RescueWriteInt64(context, stream, 0);
      RescueWriteInt64(context, stream, 0);
    }
  } else {
    RescueWriteStubRecord(context, stream, PolyLineStub);
  }
  if (v >= 29) {
    // An edge without end stubs gets empty owned ones with target 0, so the record always has
    // both; writing thus changes the edge.
    if (StartStub == nullptr) {
      StartStub = new RescueTrimVertexStub(context, 0, 0);
      StartOwned = 1;
    }
    if (EndStub == nullptr) {
      EndStub = new RescueTrimVertexStub(context, 0, 0);
      EndOwned = 1;
    }
    StartStub->Write(context, stream);
    EndStub->Write(context, stream);
  }
  // The 32-bit value is written as a 64-bit integer, which the reader narrows back.
  RescueWriteInt64(context, stream, Value);
  RescueWriteEndOfRecord(context, stream);
}

RescuePolyLine* RescueTrimEdge::GetPolyLine(RescueModel* model) {
  // A resolved line refreshes the end stubs, so the edge's ends read after this call match the
  // line's current ends; a null stub or unresolved line returns null and changes nothing.
  RescuePolyLine* polyLine = PolyLineStub != nullptr ? PolyLineStub->GetPolyLine(model, 1) : nullptr;
  if (polyLine != nullptr) RefreshVertexStubs(polyLine);
  return polyLine;
}

namespace {

// One end of an edge made to name what the poly line's end names. A stub the
// edge borrows is never written through: it belongs to a poly line.
bool RefreshEnd(RescueTrimVertexStub*& stub, int16_t& owned, RescueTrimVertexStub* lineStub,
                RescueContext* context) {
  // Nothing changes, and false is returned, when the line has no stub at that end, when the edge
  // already borrows that very stub, or when both name the same target.
  if (lineStub == nullptr || stub == lineStub) return false;
  if (stub != nullptr && stub->TargetId == lineStub->TargetId) return false;
  // An owned stub is overwritten in place; a borrowed one is never written through.
  if (stub != nullptr && owned) {
    stub->Assign(lineStub);
    return true;
  }
  // A borrowed or absent stub is replaced by a new owned copy; the borrowed one is left to its
  // poly line, not freed.
  RescueTrimVertexStub* copy = new RescueTrimVertexStub(context, lineStub);
  // A stub that replaces a changed one carries its cache too, as an assignment would.
  if (stub != nullptr) copy->Assign(lineStub);
  stub = copy;
  owned = 1;
  return true;
}

}  // namespace

// A poly line with no wireframe context leaves the edge untouched.
void RescueTrimEdge::RefreshVertexStubs(RescuePolyLine* polyLine) {
  RescueContext* context = RescueWireframeContext(polyLine->Wireframe);
  if (context == nullptr) return;
  bool changed = RefreshEnd(StartStub, StartOwned, polyLine->StartStub, context);
  // The call stands before the || so the end stub is refreshed even when the start already
  // changed; with the operands swapped it would be skipped.
  changed = RefreshEnd(EndStub, EndOwned, polyLine->EndStub, context) || changed;
  if (!changed || TrimLoop == nullptr) return;
  // A loop held by an edge set may have no wireframe of its own (AddBoundaryTrimLoop clears it),
  // so the set's wireframe is used then; an edge outside any loop marks nothing.
  RescueWireframe* wireframe = TrimLoop->Wireframe;
  if (wireframe == nullptr && TrimLoop->EdgeSet != nullptr) wireframe = TrimLoop->EdgeSet->Wireframe;
  if (wireframe != nullptr) wireframe->Modified = 1;
}

// ---- trim loops --------------------------------------------------------------------------------

RescueTrimLoop::RescueTrimLoop(RescueContext* context)
    : RescueObject(context, R_TRIM_LOOP), TrimEdges(new RescuePointerList<RescueTrimEdge>),
      LoopClass(new RescueString), FaceHint(-1), Wireframe(nullptr), EdgeSet(nullptr), SecondValue(0) {}

// Id from 24, class string from 23, face hint from 28 and the second value from 29, then the edge
// list; older files keep the defaults of an empty class and a hint of -1.
RescueTrimLoop::RescueTrimLoop(RescueContext* context, FILE* stream) : RescueTrimLoop(context) {
  const int v = context->ReadFileVersion;
  if (v >= 24) ReadId(context, stream);
  if (v >= 23) {
    // The new string is read before the default is freed, so a throw during the read leaves
    // LoopClass valid for the destructor.
    RescueString* loopClass = new RescueString(context, stream);
    delete LoopClass;
    LoopClass = loopClass;
  }
  if (v >= 28) RescueReadInt64(context, stream, &FaceHint);
  if (v >= 29) RescueReadInt64(context, stream, &SecondValue);
  TrimEdges->Read(context, stream, "trim edge count", TrimEdgeBytes(context));
  RescueSkipRecordEnd(context, stream);
}

RescueTrimLoop::RescueTrimLoop(RescueWireframeOwner* owner, const char* loopClass)
    : RescueTrimLoop(OwnerContext(owner)) {
  LoopClass->Assign(loopClass);
  // A throw here runs the destructor, since the delegated constructor has finished, so the class
  // string and edge list are freed.
  Wireframe = OwnerWireframe(owner);
  // The wireframe takes the loop into its own list; EdgeSet stays null until a set adopts the
  // loop.
  Wireframe->AddTrimLoop(this);
}

RescueTrimLoop::RescueTrimLoop(RescueContext* context, RescuePointerList<RescueTrimEdge>* edges)
    : RescueTrimLoop(context) {
  // The empty list from the delegated constructor is replaced; the loop now owns the given list
  // and frees it.
  delete TrimEdges;
  TrimEdges = edges;
}

RescueTrimLoop::~RescueTrimLoop() {
  delete LoopClass;
  delete TrimEdges;
}

int16_t RescueTrimLoop::IsA(int32_t code) const { return code == R_TRIM_LOOP ? 1 : RescueObject::IsA(code); }

// Sets only the wireframe and each edge's back pointer; the edges themselves are not relinked
// here.
void RescueTrimLoop::Relink(RescueWireframe* wireframe) {
  Wireframe = wireframe;
  for (int64_t i = 0; i < TrimEdges->count; ++i) TrimEdges->items[i]->TrimLoop = this;
}

void RescueTrimLoop::Write(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "trim loop");
  if (v >= 24) RescueWriteInt64(context, stream, Id);
  if (v >= 23) LoopClass->Write(context, stream);
  if (v >= 28) RescueWriteInt64(context, stream, FaceHint);
  if (v >= 29) RescueWriteInt64(context, stream, SecondValue);
  TrimEdges->WriteAll(context, stream);
  RescueWriteEndOfRecord(context, stream);
}

// The loop becomes the edge's TrimLoop, which RefreshVertexStubs uses to find the wireframe to
// mark.
void RescueTrimLoop::AddTrimEdge(RescueTrimEdge* edge) {
  TrimEdges->Append(edge);
  edge->TrimLoop = this;
}

// ---- edge sets ---------------------------------------------------------------------------------

RescueEdgeSet::RescueEdgeSet(RescueContext* context)
    : RescueObject(context, R_TOMBSTONE), BoundaryLoops(new RescuePointerList<RescueTrimLoop>),
      InteriorLoops(new RescuePointerList<RescueTrimLoop>), Wireframe(nullptr), OwnerTypeCode(0), OwnerId(0) {}

// A read set keeps the tombstone code from the empty constructor until Relink. The id comes from
// 28, the owner's type code (low 32 bits) and id from 29, and the two loop lists from version 6.
RescueEdgeSet::RescueEdgeSet(RescueContext* context, FILE* stream) : RescueEdgeSet(context) {
  const int v = context->ReadFileVersion;
  if (v >= 28) ReadId(context, stream);
  if (v >= 29) {
    OwnerTypeCode = RescueReadInt64Low32(context, stream);
    RescueReadInt64(context, stream, &OwnerId);
  }
  if (v >= 6) {
    BoundaryLoops->Read(context, stream, "boundary loop count", RescueTrimLoopRecordBytes(context));
    InteriorLoops->Read(context, stream, "interior loop count", RescueTrimLoopRecordBytes(context));
  } else {
    // Each stored edge list becomes the one loop of its kind.
    for (RescuePointerList<RescueTrimLoop>* loops : {BoundaryLoops, InteriorLoops}) {
      // Example: a version 5 record with 3 boundary and 2 interior edges becomes one boundary loop
      // of 3 edges and one interior loop of 2; each loop joins its list before its edges are read,
      // so the set owns it if the read throws.
      RescueTrimLoop* loop = new RescueTrimLoop(context, new RescuePointerList<RescueTrimEdge>);
      loops->Append(loop);
      loop->TrimEdges->Read(context, stream, "trim edge count", TrimEdgeBytes(context));
    }
  }
  RescueSkipRecordEnd(context, stream);
}

RescueEdgeSet::RescueEdgeSet(RescueWireframeOwner* owner) : RescueEdgeSet(OwnerContext(owner)) {
  // Made with the edge set code directly, so a later Relink, which acts only on tombstoned sets,
  // leaves this set alone.
  isA = R_EDGE_SET;
  Wireframe = OwnerWireframe(owner);
  Wireframe->AddEdgeSet(this);
}

RescueEdgeSet::~RescueEdgeSet() {
  delete BoundaryLoops;
  delete InteriorLoops;
}

int16_t RescueEdgeSet::IsA(int32_t code) const { return code == R_EDGE_SET ? 1 : RescueObject::IsA(code); }

void RescueEdgeSet::Relink(RescueWireframe* wireframe) {
  // The first call swaps the tombstone code for the edge set code, and any further call returns
  // here.
  if (isA != R_TOMBSTONE) return;
  isA = R_EDGE_SET;
  Wireframe = wireframe;
  BoundaryLoops->RelinkAll(wireframe);
  InteriorLoops->RelinkAll(wireframe);
  // Back pointers are set after the loops relink, so each loop knows its set as well as its
  // wireframe.
  for (RescuePointerList<RescueTrimLoop>* loops : {BoundaryLoops, InteriorLoops})
    for (int64_t i = 0; i < loops->count; ++i) loops->items[i]->EdgeSet = this;
}

// Uses the context of the set's wireframe; a set outside a wireframe is refused with this message.
void RescueEdgeSet::Write(FILE* stream) {
  Write(RescueRequireWireframeContext(Wireframe, "An edge set outside a wireframe cannot be written."), stream);
}

void RescueEdgeSet::Write(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "edge set");
  if (v >= 28) RescueWriteInt64(context, stream, Id);
  if (v >= 29) {
    RescueWriteInt64(context, stream, OwnerTypeCode);
    RescueWriteInt64(context, stream, OwnerId);
  }
  if (v >= 6) {
    BoundaryLoops->WriteAll(context, stream);
    InteriorLoops->WriteAll(context, stream);
  } else {
    // Readers of such files expect the edges of one boundary and one interior loop.
    for (RescuePointerList<RescueTrimLoop>* loops : {BoundaryLoops, InteriorLoops}) {
      // Only the first loop of each kind is written, and a kind with no loops writes a zero edge
      // count; any further loops are not in the record.
      RescueTrimLoop* first = loops->At(0);
      if (first != nullptr) first->TrimEdges->WriteAll(context, stream);
      else RescueWriteInt64(context, stream, 0);
    }
  }
  RescueWriteEndOfRecord(context, stream);
}

void RescueWriteEmptyEdgeSet(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "edge set");
  // Leading zeros for the fields of this version: 3 from 29 (id, owner type code, owner id), 1 at
  // 28 (id), none before; version 28, for example, writes three zeros in all.
  for (int i = v >= 29 ? 3 : v >= 28 ? 1 : 0; i > 0; --i) RescueWriteInt64(context, stream, 0);
  // No loops, or before version 6 no edges of the one loop of each kind.
  RescueWriteInt64(context, stream, 0);
  RescueWriteInt64(context, stream, 0);
  RescueWriteEndOfRecord(context, stream);
}

// Keeps the owner's type code and id, not a pointer; the change marks the set's wireframe modified
// when it has one.
void RescueEdgeSet::SetOwner(const RescueObject* owner) {
  OwnerTypeCode = owner->isA;
  OwnerId = owner->Id;
  if (Wireframe != nullptr) Wireframe->Modified = 1;
}

// Boundary loops are searched first, so they win over an interior loop of the same id; null when
// neither list holds the id.
RescueTrimLoop* RescueEdgeSet::FindTrimLoop(int64_t id) const {
  RescueTrimLoop* loop = BoundaryLoops->FindById(id);
  return loop != nullptr ? loop : InteriorLoops->FindById(id);
}

// The loop is appended here before it leaves the wireframe's list, so it ends in exactly one list;
// a loop with no wireframe simply gains the set.
void RescueEdgeSet::AddBoundaryTrimLoop(RescueTrimLoop* loop) {
  BoundaryLoops->Append(loop);
  if (loop->Wireframe != nullptr) {
    loop->Wireframe->TrimLoops->Remove(loop);
    loop->Wireframe = nullptr;
  }
  loop->EdgeSet = this;
}
