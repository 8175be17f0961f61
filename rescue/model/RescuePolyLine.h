// Poly lines of a wireframe, their nodes and the attachments that tie a node
// to an IJ surface or a geometry. A poly line runs from a start trim vertex to
// an end trim vertex, both held as stubs.
#ifndef RESCUE_POLY_LINE_H
#define RESCUE_POLY_LINE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueContext;
class RescueGeometry;
class RescueIJSurface;
class RescueModel;
class RescuePolyLine;
class RescueTrimVertex;
class RescueTrimVertexStub;
class RescueWireframe;
class RescueWireframeStub;

// A (u, v) position on an IJ surface.
class RescuePolyLineNodeUV : public RescueObject {
 public:
  float U;
  float V;
  RescueIJSurface* IJSurface;  // not owned; set by Relink
  int64_t SurfaceId;           // as stored

  RescuePolyLineNodeUV(RescueContext* context, FILE* stream);
  int16_t IsA(int32_t code) const override;  // 28
  void Relink(RescueModel* model) override;
  void Write(RescueContext* context, FILE* stream);
};

// An integer and a value on a cell geometry, kept as read.
class RescuePolyLineNodeBUG : public RescueObject {
 public:
  int32_t Integer;
  float Value;
  RescueGeometry* Geometry;  // not owned; set by Relink
  int64_t GeometryId;        // as stored

  RescuePolyLineNodeBUG(RescueContext* context, FILE* stream);
  int16_t IsA(int32_t code) const override;  // 60
  void Relink(RescueModel* model) override;
  void Write(RescueContext* context, FILE* stream);
};

// A (u, v) position with two ids, kept as read.
class RescuePolyLineNodeUVT : public RescueObject {
 public:
  float U;
  float V;
  int64_t FirstId;
  int64_t SecondId;

  RescuePolyLineNodeUVT(RescueContext* context, FILE* stream);
  int16_t IsA(int32_t code) const override;  // 79
  void Write(RescueContext* context, FILE* stream);
};

// A node's record holds no id: it keeps the one it was made with.
class RescuePolyLineNode : public RescueObject {
 public:
  double X;
  double Y;
  double Z;
  // Null whenever empty.
  RescuePointerList<RescuePolyLineNodeUV>* UVs;
  RescuePointerList<RescuePolyLineNodeBUG>* BUGs;
  RescuePointerList<RescuePolyLineNodeUVT>* UVTs;

  RescuePolyLineNode(RescueContext* context, FILE* stream);
  ~RescuePolyLineNode() override;
  int16_t IsA(int32_t code) const override;  // 27
  // Resolves the UV and BUG attachments.
  void Relink(RescueModel* model) override;
  virtual void Write(RescueContext* context, FILE* stream);

 protected:
  RescuePolyLineNode(RescueContext* context, int32_t typeCode);  // empty
  void ReadNode(RescueContext* context, FILE* stream);
  void WriteNode(RescueContext* context, FILE* stream);
};

// The inner nodes of a poly line; from version 27 each node is led by its kind.
class RescuePolyLineNodeList : public RescuePointerList<RescuePolyLineNode> {
 public:
  RescuePolyLine* Owner;

  explicit RescuePolyLineNodeList(RescuePolyLine* owner) : Owner(owner) {}
  // Appends only nodes of kind 27 or 66.
  bool Append(RescuePolyLineNode* node);
  void Read(RescueContext* context, FILE* stream);
  void Write(RescueContext* context, FILE* stream);
};

class RescuePolyLine : public RescueObject {
 public:
  RescuePolyLineNodeList* Nodes;
  RescueTrimVertexStub* StartStub;  // owned
  RescueTrimVertexStub* EndStub;    // owned
  RescueWireframe* Wireframe;       // not owned; set by Relink

  RescuePolyLine(RescueContext* context, FILE* stream);
  ~RescuePolyLine() override;

  int16_t IsA(int32_t code) const override;  // 26
  // Stores the wireframe and relinks the nodes with its model.
  void Relink(RescueWireframe* wireframe);
  using RescueObject::Relink;
  int16_t IsSameObject(const RescueObject* object) const;
  // True when the stub's target id is this poly line's id, whatever wireframe it names.
  int16_t MatchesStubTarget(const RescueWireframeStub* stub) const;
  // The record, with the context of the wireframe's model.
  void Write(FILE* stream);
  void Write(RescueContext* context, FILE* stream);
  // The stub record naming this poly line: its wireframe's id and its own.
  void WriteReference(FILE* stream);

  // The end vertexes through their stubs, loading allowed; null without a wireframe.
  RescueTrimVertex* GetStartTrimVertex();
  RescueTrimVertex* GetEndTrimVertex();

 private:
  explicit RescuePolyLine(RescueContext* context);  // empty, for the reading constructor
};

// The least a poly-line record takes in a binary file, for the counts that announce them.
int64_t RescuePolyLineRecordBytes(const RescueContext* context);

// The context of the wireframe's model, or null.
RescueContext* RescueWireframeContext(const RescueWireframe* wireframe);
// The same, for what cannot be done outside a wireframe: throws the message without one.
RescueContext* RescueRequireWireframeContext(const RescueWireframe* wireframe, const char* message);

#endif
