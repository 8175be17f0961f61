// The topology of a wireframe over its poly lines: trim vertexes (nodes where
// poly lines end), trim edges (one poly line with its end vertexes), trim
// loops (edges in order) and edge sets (the boundary and interior loops of
// one owning object).
//
// Ownership: a loop is in exactly one list, the wireframe's trim loops or one
// edge set's; a loop owns its edges; an edge owns its poly-line stub and the
// end stubs marked owned (the others are borrowed from its poly line, which
// the edge must not outlive).
#ifndef RESCUE_TRIM_H
#define RESCUE_TRIM_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescuePolyLine.h"

class RescueContext;
class RescueEdgeSet;
class RescueModel;
class RescuePolyLineStub;
class RescueString;
class RescueTrimLoop;
class RescueTrimVertexStub;
class RescueWireframe;
class RescueWireframeOwner;
class RescueWireframeStub;

class RescueTrimVertex : public RescuePolyLineNode {
 public:
  RescuePointerList<RescuePolyLineStub>* PolyLineStubs;  // the poly lines that end here
  RescueWireframe* Wireframe;                            // not owned; set by Relink

  RescueTrimVertex(RescueContext* context, FILE* stream);
  ~RescueTrimVertex() override;

  int16_t IsA(int32_t code) const override;  // 23, then the node
  void Relink(RescueWireframe* wireframe);
  using RescuePolyLineNode::Relink;
  void Write(RescueContext* context, FILE* stream) override;
  RescueWireframe* GetWireframe() const { return Wireframe; }
  int16_t IsSameObject(const RescueObject* object) const;
  int16_t MatchesStubTarget(const RescueWireframeStub* stub) const;

 private:
  explicit RescueTrimVertex(RescueContext* context);  // empty, for the reading constructor
};

class RescueTrimEdge : public RescueObject {
 public:
  RescuePolyLineStub* PolyLineStub;  // owned, or null
  RescueTrimVertexStub* StartStub;
  int16_t StartOwned;
  RescueTrimVertexStub* EndStub;
  int16_t EndOwned;
  RescueTrimLoop* TrimLoop;  // not owned; set by the loop
  int32_t Value;             // kept as read, not interpreted

  RescueTrimEdge(RescueContext* context, FILE* stream);
  // An edge on the poly line, borrowing its end stubs.
  RescueTrimEdge(RescuePolyLine* polyLine, int32_t value);
  ~RescueTrimEdge() override;

  int16_t IsA(int32_t code) const override;  // 25
  // From version 29 an absent end stub is first given an empty one of its own.
  void Write(RescueContext* context, FILE* stream);

  // Resolves the poly line (loading allowed) and brings the end stubs in line with it.
  RescuePolyLine* GetPolyLine(RescueModel* model);
  // Makes the end references name the poly line's end vertexes; a change marks
  // the wireframe of the edge's loop (or of the loop's edge set) modified.
  void RefreshVertexStubs(RescuePolyLine* polyLine);

 private:
  explicit RescueTrimEdge(RescueContext* context);  // empty, for the reading constructor
};

class RescueTrimLoop : public RescueObject {
 public:
  RescuePointerList<RescueTrimEdge>* TrimEdges;
  RescueString* LoopClass;  // never null
  int64_t FaceHint;         // -1 when not given
  RescueWireframe* Wireframe;  // not owned
  RescueEdgeSet* EdgeSet;      // not owned; null for a loop of the wireframe's own list
  int64_t SecondValue;         // kept, not interpreted

  RescueTrimLoop(RescueContext* context, FILE* stream);
  // A new loop in the owner's wireframe (the model's wireframe data must be loaded).
  RescueTrimLoop(RescueWireframeOwner* owner, const char* loopClass);
  // A loop around the edges, taking the list.
  RescueTrimLoop(RescueContext* context, RescuePointerList<RescueTrimEdge>* edges);
  ~RescueTrimLoop() override;

  int16_t IsA(int32_t code) const override;  // 42
  void Relink(RescueWireframe* wireframe);
  using RescueObject::Relink;
  void Write(RescueContext* context, FILE* stream);
  void AddTrimEdge(RescueTrimEdge* edge);

 private:
  explicit RescueTrimLoop(RescueContext* context);  // empty, for the reading constructor
};

// The type code is 0 until the first Relink, which makes it 24; later relinks do nothing.
class RescueEdgeSet : public RescueObject {
 public:
  RescuePointerList<RescueTrimLoop>* BoundaryLoops;
  RescuePointerList<RescueTrimLoop>* InteriorLoops;
  RescueWireframe* Wireframe;  // not owned
  int32_t OwnerTypeCode;       // 0 until set
  int64_t OwnerId;

  RescueEdgeSet(RescueContext* context, FILE* stream);
  // A new, empty edge set in the owner's wireframe (the model's wireframe data must be loaded).
  explicit RescueEdgeSet(RescueWireframeOwner* owner);
  ~RescueEdgeSet() override;

  int16_t IsA(int32_t code) const override;  // 24
  void Relink(RescueWireframe* wireframe);
  using RescueObject::Relink;
  // The record, with the context of the wireframe's model.
  void Write(FILE* stream);
  void Write(RescueContext* context, FILE* stream);

  void SetOwner(const RescueObject* owner);
  RescueTrimLoop* FindTrimLoop(int64_t id) const;
  // Moves the loop here as a boundary loop, out of its wireframe's own list.
  void AddBoundaryTrimLoop(RescueTrimLoop* loop);

 private:
  explicit RescueEdgeSet(RescueContext* context);  // empty, for the reading constructor
};

// The record of an edge set of no loops (id 0, no owner), for a writer that has none to hand.
void RescueWriteEmptyEdgeSet(RescueContext* context, FILE* stream);

// The least a record takes in a binary file, for the counts that announce them.
int64_t RescueTrimVertexRecordBytes(const RescueContext* context);
int64_t RescueEdgeSetRecordBytes(const RescueContext* context);
int64_t RescueTrimLoopRecordBytes(const RescueContext* context);

#endif
