// Line work: the element records, the model wireframe file and the
// per-wireframe side file.

#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

// A stub is two int64 values, the wireframe id and then the target id, with no items.
void WriteStub(Encoder& e, const Stub& stub) {
  e.Int64(stub.wireframeId);
  e.Int64(stub.targetId);
}

namespace {

void WriteUV(Encoder& e, const NodeUV& uv) {
  e.Comment("PolyLineNodeUV");
  e.Float(uv.u);
  e.Float(uv.v);
  e.Int64(uv.surfaceId);
  e.Items(uv.items);
}

void WriteBUG(Encoder& e, const NodeBUG& bug) {
  e.Comment("PolyLineNodeBUG");
  e.Int64(bug.integer);
  e.Float(bug.value);
  e.Int64(bug.geometryId);
  e.Items(bug.items);
}

void WriteUVT(Encoder& e, const NodeUVT& uvt) {
  e.Comment("PolyLineNodeUVT");
  e.Float(uvt.u);
  e.Float(uvt.v);
  e.Int64(uvt.firstId);
  e.Int64(uvt.secondId);
  e.Items(uvt.items);
}

// Writes a count and then each element through the given writer, so an empty list writes only a
// count of 0.
template <typename T>
void WriteList(Encoder& e, const std::vector<T>& list, void (*write)(Encoder&, const T&)) {
  e.Count(list.size());
  for (const T& element : list) write(e, element);
}

void WriteNode(Encoder& e, const PolyLineNode& node) {
  const int v = e.Version();
  e.Comment("PolyLineNode");
  // Before version 7 the coordinates are narrowed to float, so digits beyond float precision are
  // lost.
  if (v < 7) {
    e.Float(static_cast<float>(node.x));
    e.Float(static_cast<float>(node.y));
    e.Float(static_cast<float>(node.z));
  } else {
    e.Double(node.x);
    e.Double(node.y);
    e.Double(node.z);
  }
  // The UV list is always written. The BUG list is written only above version 22 and the UVT list
  // only from version 30, so older files hold fewer lists.
  WriteList(e, node.uvs, WriteUV);
  if (v > 22) WriteList(e, node.bugs, WriteBUG);
  if (v >= 30) WriteList(e, node.uvts, WriteUVT);
  e.Items(node.items);
}

void WriteTrimEdge(Encoder& e, const TrimEdge& edge) {
  const int v = e.Version();
  e.Comment("Trim Edge");
  // From version 29 the record starts with the edge id. Before 28 only the poly line's target id
  // is written, and version 27 adds two zero int64 values; from 28 the whole stub is written.
  if (v >= 29) e.Int64(edge.id);
  if (v < 28) {
    e.Int64(edge.polyLine.targetId);
    if (v == 27) {
      e.Int64(0);
      e.Int64(0);
    }
  } else {
    WriteStub(e, edge.polyLine);
  }
  // Start and end stubs exist only from version 29; the value and items close every version's
  // record.
  if (v >= 29) {
    WriteStub(e, edge.start);
    WriteStub(e, edge.end);
  }
  e.Int64(edge.value);
  e.Items(edge.items);
}

// The four counts are written as stored and are not derived from any list.
void WriteWireframe(Encoder& e, const WireframeRecord& w) {
  e.Int64(w.id);
  e.Int64(w.ownerTypeCode);
  e.Int64(w.ownerId);
  e.Int64(w.trimVertexCount);
  e.Int64(w.polyLineCount);
  e.Int64(w.edgeSetCount);
  e.Int64(w.trimLoopCount);
  // The floats are written only above version 28, with no count before them.
  if (e.Version() > 28)
    for (float value : w.values) e.Float(value);
  e.Items(w.items);
}

// Before version 30 a stub appears only from version 28, and only when set, preceded by a 1;
// nothing marks its absence. The trim loop id then ends the record, with no items.
void WriteFaultIntersectionPart(Encoder& e, const FaultIntersectionPart& part) {
  e.Int64(part.id);
  if (e.Version() < 30) {
    if (e.Version() >= 28 && part.hasStub) {
      e.Int64(1);
      WriteStub(e, part.stub);
    }
    e.Int64(part.trimLoopId);
    return;
  }
  // From version 30 a 0 or 1 flag is always written, then the stub if it is set, then items;
  // trimLoopId is not written.
  e.Int64(part.hasStub ? 1 : 0);
  if (part.hasStub) WriteStub(e, part.stub);
  e.Items(part.items);
}

void WriteWireframeHeader(Encoder& e, int version) {
  // The binary header holds only the low 8 bits of the version, so 300 would be written as 44. The
  // title follows directly after it.
  if (e.Binary()) {
    e.Raw(std::string(1, static_cast<char>(version & 0xFF)));
    e.Raw("Rescue Wireframe File");
  } else {
    e.Line("Rescue Wireframe File Version " + std::to_string(version));
  }
}

}  // namespace

void WriteTrimLoop(Encoder& e, const TrimLoop& loop) {
  const int v = e.Version();
  e.Comment("trim loop");
  // The id is written from version 24, the class from 23, the face hint from 28 and the second
  // value from 29.
  if (v >= 24) e.Int64(loop.id);
  if (v >= 23) e.String(loop.loopClass);
  if (v >= 28) e.Int64(loop.faceHint);
  if (v >= 29) e.Int64(loop.secondValue);
  WriteList(e, loop.edges, WriteTrimEdge);
  e.Items(loop.items);
}

void WriteEdgeSet(Encoder& e, const EdgeSet& edgeSet) {
  const int v = e.Version();
  e.Comment("edge set");
  if (v >= 28) e.Int64(edgeSet.id);
  if (v >= 29) {
    e.Int64(edgeSet.ownerTypeCode);
    e.Int64(edgeSet.ownerId);
  }
  // From version 6 both loop lists are written whole. Before 6 each side is the edges of its first
  // loop under a single count, so any further loops are not written and an empty side writes a
  // count of 0.
  if (v >= 6) {
    WriteList(e, edgeSet.boundaryLoops, WriteTrimLoop);
    WriteList(e, edgeSet.interiorLoops, WriteTrimLoop);
  } else {
    for (const std::vector<TrimLoop>* loops : {&edgeSet.boundaryLoops, &edgeSet.interiorLoops}) {
      if (loops->empty()) e.Count(0);
      else WriteList(e, loops->front().edges, WriteTrimEdge);
    }
  }
  e.Items(edgeSet.items);
}

void WritePolyLine(Encoder& e, const PolyLine& polyLine) {
  const int v = e.Version();
  e.Comment("PolyLine");
  e.Int64(polyLine.id);
  // Before version 28 only the target ids of the two ends are written, and version 27 adds four
  // zero int64 values.
  if (v < 28) {
    e.Int64(polyLine.start.targetId);
    e.Int64(polyLine.end.targetId);
    if (v == 27)
      for (int i = 0; i < 4; ++i) e.Int64(0);
  } else {
    WriteStub(e, polyLine.start);
    WriteStub(e, polyLine.end);
  }
  // From version 37 the poly line has items. In versions 28 to 36 the code version line is written
  // only when it is not empty, with nothing to mark it.
  if (v >= 37) e.Items(polyLine.items);
  else if (v >= 28 && !polyLine.codeVersionLine.empty()) e.Record(polyLine.codeVersionLine);
  e.Count(polyLine.nodes.size());
  for (const PolyLineNode& node : polyLine.nodes) {
    // From version 27 each node is preceded by its kind, and a node of kind 66 is followed by its
    // withIdValue.
    if (v >= 27) e.Int64(node.kind);
    WriteNode(e, node);
    if (v >= 27 && node.kind == 66) e.Int64(node.withIdValue);
  }
}

void WriteTrimVertex(Encoder& e, const TrimVertex& trimVertex) {
  const int v = e.Version();
  e.Comment("Trim Vertex");
  WriteNode(e, trimVertex.node);
  e.Int64(trimVertex.id);
  // Before version 23 the links are a count of target ids, in versions 23 to 27 no links are
  // written, and from 28 they are full stubs.
  if (v < 23) {
    e.Count(trimVertex.polyLines.size());
    for (const Stub& stub : trimVertex.polyLines) e.Int64(stub.targetId);
  }
  if (v >= 28) WriteList(e, trimVertex.polyLines, WriteStub);
  e.Items(trimVertex.items);
}

}  // namespace detail

using namespace detail;

std::string WriteModelWireframeFile(const ModelWireframeFile& file) {
  // The file's int encoding is used only in binary form; text files get a default IntEncoding.
  Encoder e(file.form, file.version, file.form == Form::Binary ? file.ints : IntEncoding{});
  const int v = file.version;
  // The header carries headerVersion, while the field layout below follows file.version, so the
  // two can differ.
  WriteWireframeHeader(e, file.headerVersion);
  e.Int(file.saveCounter);
  if (v >= 28) WriteList(e, file.wireframes, WriteWireframe);
  // The parts of blocks: none.
  for (const SurfaceWireframePart& part : file.horizonSurfaces) WriteSurfaceWireframePart(e, part);
  for (const SurfaceWireframePart& part : file.sections) WriteSurfaceWireframePart(e, part);
  // Poly lines and trim vertexes sit in the model file only before version 28.
  if (v < 28) {
    WriteList(e, file.legacyPolyLines, WritePolyLine);
    WriteList(e, file.legacyTrimVertexes, WriteTrimVertex);
  }
  for (const SurfaceWireframePart& part : file.referenceSurfaces) WriteSurfaceWireframePart(e, part);
  if (v >= 20)
    for (const GeobodyVolumeWireframePart& part : file.geobodyVolumes) WriteGeobodyVolumeWireframePart(e, part);
  if (v >= 24) WriteList(e, file.faultIntersections, WriteFaultIntersectionPart);
  e.Items(file.items);
  return e.Bytes();
}

std::string WriteWireframeSideFile(const WireframeSideFile& file) {
  Encoder e(file.form, file.version, file.form == Form::Binary ? file.ints : IntEncoding{});
  WriteWireframeHeader(e, file.version);
  // The side file writes its save counter as an int64, whereas the model file writes an Int.
  e.Int64(file.saveCounter);
  WriteList(e, file.polyLines, WritePolyLine);
  WriteList(e, file.trimVertexes, WriteTrimVertex);
  WriteList(e, file.edgeSets, WriteEdgeSet);
  WriteList(e, file.trimLoops, WriteTrimLoop);
  e.Items(file.items);
  // The closing record is written only when endMarker is set.
  if (file.endMarker) e.Record("abracadabra jump jump");
  return e.Bytes();
}

// Fills two poly lines, 101 from vertex 201 to 202 with two nodes and 102 back with one node.
// Vertexes 201 and 202 (at x 10) each link both lines. Edges 501 and 502 run along them, edge set
// 301 has a boundary loop 401 of both edges, and the loose loop 402 holds edge 501. Every stub
// uses wireframeId.
void FillSampleLineWork(WireframeSideFile& file, int64_t wireframeId) {
  PolyLineNode inner;
  inner.x = 1.5;
  inner.y = 2.5;
  inner.z = -3;
  PolyLine first;
  first.id = 101;
  first.start = {wireframeId, 201};
  first.end = {wireframeId, 202};
  first.nodes = {inner, inner};
  // The copy keeps the first line's fields, and only its id, ends and nodes are replaced.
  PolyLine second = first;
  second.id = 102;
  second.start = {wireframeId, 202};
  second.end = {wireframeId, 201};
  second.nodes = {inner};
  file.polyLines = {first, second};
  TrimVertex a;
  a.id = 201;
  a.polyLines = {{wireframeId, 101}, {wireframeId, 102}};
  // The copy keeps a's links to both poly lines and its node, except that x is set to 10.
  TrimVertex b = a;
  b.id = 202;
  b.node.x = 10;
  file.trimVertexes = {a, b};
  const TrimEdge e1{501, {wireframeId, 101}, {wireframeId, 201}, {wireframeId, 202}, 1, {}};
  const TrimEdge e2{502, {wireframeId, 102}, {wireframeId, 202}, {wireframeId, 201}, 1, {}};
  EdgeSet edgeSet;
  edgeSet.id = 301;
  edgeSet.ownerTypeCode = 6;
  edgeSet.ownerId = 600;
  edgeSet.boundaryLoops = {{401, "Outer", 2, 0, {e1, e2}, {}}};
  file.edgeSets = {edgeSet};
  file.trimLoops = {{402, "Loose", -1, 0, {e1}, {}}};
}

// Encodes this one record on its own by handing its writer to WriteAlone with the given form,
// version and int encoding; the functions below do the same for the other kinds.
std::string WritePolyLineRecord(const PolyLine& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WritePolyLine(e, record); });
}

std::string WritePolyLineNodeRecord(const PolyLineNode& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteNode(e, record); });
}

std::string WriteTrimVertexRecord(const TrimVertex& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteTrimVertex(e, record); });
}

std::string WriteTrimEdgeRecord(const TrimEdge& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteTrimEdge(e, record); });
}

std::string WriteTrimLoopRecord(const TrimLoop& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteTrimLoop(e, record); });
}

std::string WriteEdgeSetRecord(const EdgeSet& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteEdgeSet(e, record); });
}

std::string WriteWireframeRecord(const WireframeRecord& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteWireframe(e, record); });
}

}  // namespace modelfile
