/*
 * Reads, relinks and writes the poly lines of a wireframe with their nodes and attachments. A poly
 * line's reading constructor takes its id, its two trim-vertex stubs and then its node list, which
 * reads a count and that many node records; each node reads its coordinates and up to three
 * counted attachment lists, each gated by file version. After loading, RescuePolyLine::Relink
 * stores the wireframe and hands its model down, and the nodes resolve UV attachments to IJ
 * surfaces and BUG attachments to geometries by stored id. Reading follows
 * context->ReadFileVersion and writing context->FileVersion, so a model read at one version can be
 * written at another.
 */
#include "RescuePolyLine.h"

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueSurface.h"
#include "RescueWireframe.h"
#include "RescueWireframeStub.h"

namespace {

// Keeps the rule that an empty attachment list is held as null: a list emptied since reading is
// deleted and the field reset, so later writes and relinks see null.
template <typename T>
void DropIfEmpty(RescuePointerList<T>*& list) {
  if (list != nullptr && list->count == 0) {
    delete list;
    list = nullptr;
  }
}

// A counted attachment list into the node's field, which the node deletes
// should a record fail; an empty list is no list at all, and none is made.
template <typename T>
void ReadAttachments(RescuePointerList<T>*& list, RescueContext* c, FILE* stream, const char* what,
                     int64_t itemBytes) {
  // A count of 0 or below leaves the field null; the list is made and stored in the field before
  // its records are read, and the count and the least bytes per item go to ReadCounted with the
  // label for its messages.
  int64_t n = 0;
  RescueReadInt64(c, stream, &n);
  if (n <= 0) return;
  list = new RescuePointerList<T>;
  list->ReadCounted(c, stream, n, what, itemBytes);
}

// Least bytes of one attachment in a binary file.
int64_t UVBytes(const RescueContext* c) { return 8 + c->IntWidth; }
// With IntWidth 8 the three minimums are 16 bytes for UV, 20 for BUG and 24 for UVT; each leads
// with 8 or 4 bytes of floats plus one or two integers.
int64_t BUGBytes(const RescueContext* c) { return 4 + 2 * c->IntWidth; }
int64_t UVTBytes(const RescueContext* c) { return 8 + 2 * c->IntWidth; }

template <typename T>
void WriteAttachments(RescueContext* c, FILE* stream, RescuePointerList<T>* list) {
  // A null list is written as a count of 0, which ReadAttachments turns back into null.
  if (list == nullptr) RescueWriteInt64(c, stream, 0);
  else list->WriteAll(c, stream);
}

}  // namespace

// Four integers at the context's width: 32 bytes with IntWidth 8.
int64_t RescuePolyLineRecordBytes(const RescueContext* context) { return 4 * context->IntWidth; }

RescueContext* RescueWireframeContext(const RescueWireframe* wireframe) {
  // Null when the wireframe or its model is missing.
  return wireframe != nullptr && wireframe->Model != nullptr ? wireframe->Model->Context : nullptr;
}

RescueContext* RescueRequireWireframeContext(const RescueWireframe* wireframe, const char* message) {
  RescueContext* context = RescueWireframeContext(wireframe);
  // Throws the caller's message, so callers can use the context without a check.
  if (context == nullptr) RescueThrow(message);
  return context;
}

// ---- attachments -------------------------------------------------------------------------------

RescuePolyLineNodeUV::RescuePolyLineNodeUV(RescueContext* context, FILE* stream)
    : RescueObject(context, R_POLY_LINE_NODE_UV), U(0), V(0), IJSurface(nullptr), SurfaceId(0) {
  // Field order on the stream: two floats, the surface id, then the record end.
  RescueReadFloat(context, stream, &U);
  RescueReadFloat(context, stream, &V);
  RescueReadInt64(context, stream, &SurfaceId);
  RescueSkipRecordEnd(context, stream);
}

int16_t RescuePolyLineNodeUV::IsA(int32_t code) const {
  return code == R_POLY_LINE_NODE_UV ? 1 : RescueObject::IsA(code);
}

void RescuePolyLineNodeUV::Relink(RescueModel* model) {
  // Only the pointer changes; SurfaceId stays as read, so a lookup that fails, or a null model,
  // still leaves the stored id for writing.
  IJSurface = model != nullptr ? model->FindReferencedIJSurface(SurfaceId) : nullptr;
}

void RescuePolyLineNodeUV::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "PolyLineNodeUV");
  RescueWriteFloat(context, stream, U);
  RescueWriteFloat(context, stream, V);
  // The id is chosen by RescueIJSurfaceReferenceId from the resolved surface, the stored id and
  // the target file version.
  RescueWriteInt64(context, stream, RescueIJSurfaceReferenceId(IJSurface, SurfaceId, context->FileVersion));
  RescueWriteEndOfRecord(context, stream);
}

RescuePolyLineNodeBUG::RescuePolyLineNodeBUG(RescueContext* context, FILE* stream)
    : RescueObject(context, R_POLY_LINE_NODE_BUG), Integer(0), Value(0), Geometry(nullptr), GeometryId(0) {
  // The stored integer is read through the 64-bit low-32 reader into the 32-bit field and written
  // back with the 64-bit writer.
  Integer = RescueReadInt64Low32(context, stream);
  RescueReadFloat(context, stream, &Value);
  RescueReadInt64(context, stream, &GeometryId);
  RescueSkipRecordEnd(context, stream);
}

int16_t RescuePolyLineNodeBUG::IsA(int32_t code) const {
  return code == R_POLY_LINE_NODE_BUG ? 1 : RescueObject::IsA(code);
}

void RescuePolyLineNodeBUG::Relink(RescueModel* model) {
  Geometry = model != nullptr ? model->FindGeometry(GeometryId) : nullptr;
}

void RescuePolyLineNodeBUG::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "PolyLineNodeBUG");
  RescueWriteInt64(context, stream, Integer);
  RescueWriteFloat(context, stream, Value);
  // A resolved geometry's current Id wins over the stored one; without a geometry the id read is
  // written back unchanged.
  RescueWriteInt64(context, stream, Geometry != nullptr ? Geometry->Id : GeometryId);
  RescueWriteEndOfRecord(context, stream);
}

RescuePolyLineNodeUVT::RescuePolyLineNodeUVT(RescueContext* context, FILE* stream)
    : RescueObject(context, R_POLY_LINE_NODE_UVT), U(0), V(0), FirstId(0), SecondId(0) {
  RescueReadFloat(context, stream, &U);
  RescueReadFloat(context, stream, &V);
  // The two ids are kept as read: UVT attachments are never relinked and go back to the file as
  // they came.
  RescueReadInt64(context, stream, &FirstId);
  RescueReadInt64(context, stream, &SecondId);
  RescueSkipRecordEnd(context, stream);
}

int16_t RescuePolyLineNodeUVT::IsA(int32_t code) const {
  return code == R_POLY_LINE_NODE_UVT ? 1 : RescueObject::IsA(code);
}

void RescuePolyLineNodeUVT::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "PolyLineNodeUVT");
  RescueWriteFloat(context, stream, U);
  RescueWriteFloat(context, stream, V);
  RescueWriteInt64(context, stream, FirstId);
  RescueWriteInt64(context, stream, SecondId);
  RescueWriteEndOfRecord(context, stream);
}

// ---- nodes -------------------------------------------------------------------------------------

RescuePolyLineNode::RescuePolyLineNode(RescueContext* context, int32_t typeCode)
    : RescueObject(context, typeCode), X(0), Y(0), Z(0), UVs(nullptr), BUGs(nullptr), UVTs(nullptr) {}

// Delegating to the empty constructor first nulls the three lists, and once it finishes a throw
// from ReadNode runs the destructor, which deletes any list already made.
RescuePolyLineNode::RescuePolyLineNode(RescueContext* context, FILE* stream)
    : RescuePolyLineNode(context, R_POLY_LINE_NODE) {
  ReadNode(context, stream);
}

RescuePolyLineNode::~RescuePolyLineNode() {
  delete UVs;
  delete BUGs;
  delete UVTs;
}

void RescuePolyLineNode::ReadNode(RescueContext* context, FILE* stream) {
  const int v = context->ReadFileVersion;
  // Before version 7 the coordinates are floats, read into locals and widened to the double
  // fields.
  if (v < 7) {
    float x = 0, y = 0, z = 0;
    RescueReadFloat(context, stream, &x);
    RescueReadFloat(context, stream, &y);
    RescueReadFloat(context, stream, &z);
    X = x;
    Y = y;
    Z = z;
  } else {
    RescueReadDouble(context, stream, &X);
    RescueReadDouble(context, stream, &Y);
    RescueReadDouble(context, stream, &Z);
  }
  // UV attachments are present in every version, BUG ones after version 22, UVT ones from 30: a
  // version 25 record holds UV and BUG counts but no UVT count.
  ReadAttachments(UVs, context, stream, "UV attachment count", UVBytes(context));
  if (v > 22)
    ReadAttachments(BUGs, context, stream, "BUG attachment count", BUGBytes(context));
  if (v >= 30)
    ReadAttachments(UVTs, context, stream, "UVT attachment count", UVTBytes(context));
  // The record end follows the last attachment list.
  RescueSkipRecordEnd(context, stream);
}

int16_t RescuePolyLineNode::IsA(int32_t code) const {
  return code == R_POLY_LINE_NODE ? 1 : RescueObject::IsA(code);
}

void RescuePolyLineNode::Relink(RescueModel* model) {
  // UVT attachments hold only ids and have nothing to resolve.
  if (UVs != nullptr) UVs->RelinkAll(model);
  if (BUGs != nullptr) BUGs->RelinkAll(model);
}

void RescuePolyLineNode::Write(RescueContext* context, FILE* stream) { WriteNode(context, stream); }

// Gated by the target FileVersion: writing at version 22 leaves the BUG and UVT lists out of the
// file while the node keeps them in memory.
void RescuePolyLineNode::WriteNode(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "PolyLineNode");
  // Readers before version 7 expect floats.
  if (v < 7) {
    RescueWriteFloat(context, stream, static_cast<float>(X));
    RescueWriteFloat(context, stream, static_cast<float>(Y));
    RescueWriteFloat(context, stream, static_cast<float>(Z));
  } else {
    RescueWriteDouble(context, stream, X);
    RescueWriteDouble(context, stream, Y);
    RescueWriteDouble(context, stream, Z);
  }
  WriteAttachments(context, stream, UVs);
  if (v > 22) WriteAttachments(context, stream, BUGs);
  if (v >= 30) WriteAttachments(context, stream, UVTs);
  RescueWriteEndOfRecord(context, stream);
  // Runs after the record is written, so an emptied list is still written as count 0 before it is
  // dropped.
  DropIfEmpty(UVs);
  DropIfEmpty(BUGs);
  DropIfEmpty(UVTs);
}

bool RescuePolyLineNodeList::Append(RescuePolyLineNode* node) {
  // Any other kind is refused with false, and the caller keeps ownership of the node.
  if (node->isA != R_POLY_LINE_NODE && node->isA != R_POLY_LINE_NODE_WITH_ID) return false;
  RescuePointerList<RescuePolyLineNode>::Append(node);
  return true;
}

void RescuePolyLineNodeList::Read(RescueContext* context, FILE* stream) {
  DeleteAll();
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  if (n <= 0) return;
  // From version 27 each node record is led by its kind, one more integer, so the least bytes per
  // node is 12 + 2 × IntWidth (28 with IntWidth 8) instead of 12 + IntWidth (20).
  const bool kinds = context->ReadFileVersion >= 27;
  // The count is checked against the stream before Reserve sizes the list for it.
  RescueCheckStoredCount(context, stream, n, 12 + context->IntWidth * (kinds ? 2 : 1), "poly line node count");
  Reserve(n);
  for (int64_t i = 0; i < n; ++i) {
    int64_t kind = R_POLY_LINE_NODE;
    if (kinds) RescueReadInt64(context, stream, &kind);
    // The node is read as a plain node whatever kind led it; one that Append refuses is deleted at
    // once.
    RescuePolyLineNode* node = new RescuePolyLineNode(context, stream);
    if (!Append(node)) delete node;
    // A node of the with-id kind carries one more integer after its record, read and discarded to
    // keep the stream in step.
    if (kind == R_POLY_LINE_NODE_WITH_ID) {
      int64_t dropped = 0;
      RescueReadInt64(context, stream, &dropped);
    }
  }
}

void RescuePolyLineNodeList::Write(RescueContext* context, FILE* stream) {
  RescueWriteInt64(context, stream, count);
  for (int64_t i = 0; i < count; ++i) {
    // From version 27 each node's own kind leads its record, which Read takes back as the kind.
    if (context->FileVersion >= 27) RescueWriteInt64(context, stream, items[i]->isA);
    items[i]->Write(context, stream);
  }
}

// ---- poly lines --------------------------------------------------------------------------------

RescuePolyLine::RescuePolyLine(RescueContext* context)
    : RescueObject(context, R_POLY_LINE), Nodes(nullptr), StartStub(nullptr), EndStub(nullptr),
      Wireframe(nullptr) {
  // The node list is owned by the poly line, deleted in its destructor, and points back at it as
  // Owner.
  Nodes = new RescuePolyLineNodeList(this);
}

RescuePolyLine::RescuePolyLine(RescueContext* context, FILE* stream) : RescuePolyLine(context) {
  const int v = context->ReadFileVersion;
  ReadId(context, stream);
  // Before version 28 the end vertexes are bare ids, wrapped in stubs made with 0 and the id;
  // version 27 adds four more integers, read and dropped.
  if (v < 28) {
    int64_t startId = 0, endId = 0;
    RescueReadInt64(context, stream, &startId);
    RescueReadInt64(context, stream, &endId);
    StartStub = new RescueTrimVertexStub(context, 0, startId);
    EndStub = new RescueTrimVertexStub(context, 0, endId);
    if (v == 27) {
      int64_t dropped = 0;
      for (int i = 0; i < 4; ++i) RescueReadInt64(context, stream, &dropped);
    }
  } else {
    StartStub = new RescueTrimVertexStub(context, stream);
    EndStub = new RescueTrimVertexStub(context, stream);
  }
  // From version 37 a record end follows the stubs; between 28 and 36, files from code versions
  // with major above 36 and minor below 5 hold one line here, read into up to 255 bytes and
  // dropped. Code version 37.3 with file version 30 takes the line.
  if (v >= 37) {
    RescueSkipRecordEnd(context, stream);
  } else if (v >= 28 && context->CodeVersionMajor > 36 && context->CodeVersionMinor < 5) {
    // Those code versions wrote one more line here.
    char dropped[255];
    RescueReadLineOrThrow(context, stream, dropped, sizeof dropped);
  }
  // The node list comes after the poly line's own record.
  Nodes->Read(context, stream);
}

RescuePolyLine::~RescuePolyLine() {
  delete Nodes;
  delete StartStub;
  delete EndStub;
}

int16_t RescuePolyLine::IsA(int32_t code) const { return code == R_POLY_LINE ? 1 : RescueObject::IsA(code); }

void RescuePolyLine::Relink(RescueWireframe* wireframe) {
  Wireframe = wireframe;
  // A null wireframe relinks the nodes with a null model, which clears every resolved UV surface
  // and BUG geometry.
  Nodes->RelinkAll(wireframe != nullptr ? wireframe->Model : nullptr);
}

// Identity alone: another poly line with the same id is not the same object.
int16_t RescuePolyLine::IsSameObject(const RescueObject* object) const { return object == this ? 1 : 0; }

int16_t RescuePolyLine::MatchesStubTarget(const RescueWireframeStub* stub) const {
  return stub != nullptr && stub->TargetId == Id ? 1 : 0;
}

void RescuePolyLine::Write(FILE* stream) {
  Write(RescueRequireWireframeContext(Wireframe, "A poly line outside a wireframe cannot be written."), stream);
}

void RescuePolyLine::Write(RescueContext* context, FILE* stream) {
  const int v = context->FileVersion;
  RescueWriteRecordComment(context, stream, "PolyLine");
  RescueWriteInt64(context, stream, Id);
  // Before version 28 only the target ids are written, 0 for a missing stub; version 27 gets four
  // zeros where the reader drops four integers.
  if (v < 28) {
    RescueWriteInt64(context, stream, StartStub != nullptr ? StartStub->TargetId : 0);
    RescueWriteInt64(context, stream, EndStub != nullptr ? EndStub->TargetId : 0);
    if (v == 27)
      for (int i = 0; i < 4; ++i) RescueWriteInt64(context, stream, 0);
  } else {
    RescueWriteStubRecord(context, stream, StartStub);
    RescueWriteStubRecord(context, stream, EndStub);
  }
  // The record end closes the poly line's own fields before its node list follows.
  RescueWriteEndOfRecord(context, stream);
  Nodes->Write(context, stream);
}

void RescuePolyLine::WriteReference(FILE* stream) {
  RescueContext* context =
      RescueRequireWireframeContext(Wireframe, "A poly line outside a wireframe cannot be referred to.");
  // The stub form: the wireframe's id, then this poly line's id.
  RescueWriteInt64(context, stream, Wireframe->Id);
  RescueWriteInt64(context, stream, Id);
}

RescueTrimVertex* RescuePolyLine::GetStartTrimVertex() {
  if (StartStub == nullptr || Wireframe == nullptr) return nullptr;
  // The stub resolves against the wireframe's model, with 1 as the stub's load flag.
  return StartStub->GetTrimVertex(Wireframe->Model, 1);
}

RescueTrimVertex* RescuePolyLine::GetEndTrimVertex() {
  if (EndStub == nullptr || Wireframe == nullptr) return nullptr;
  return EndStub->GetTrimVertex(Wireframe->Model, 1);
}
