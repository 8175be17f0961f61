// Sections, reference surfaces and block-unit horizon surfaces, the surface
// part their records begin with, IJ and triangulated surfaces with the mesh
// file of the latter, and the surfaces' parts of the model wireframe file.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

void WriteIJSurface(Encoder& e, const IJSurface& surface) {
  // The IJ surface id exists only from version 23.
  if (e.Version() >= 23) e.Int64(surface.id);
  WriteGrid(e, surface.grid);
  WriteTripletArray(e, surface.nodes);
  e.Items(surface.items);
}

void WriteTriangulatedSurface(Encoder& e, const TriangulatedSurface& surface) {
  e.Comment("RescueTriangulatedSurface");
  e.Int64(surface.id);
  e.Items(surface.items);
}

// Surfaces have no record writer in the library, hence no comment lines.
void WriteSurfacePart(Encoder& e, const SurfacePart& part) {
  // This surface part starts every section, reference surface and horizon surface. Before 23 it
  // holds one IJ surface with no count; in 9–12 an edge set; from 10 the type; from 15 a colour;
  // from 20 properties, groups and a triangulated surface; from 23 a counted IJ surface list.
  const int v = e.Version();
  if (v < 23) WriteIJSurface(e, part.legacyIJSurface);
  if (v >= 9 && v <= 12) WriteEdgeSet(e, part.legacyEdgeSet);
  if (v >= 10) e.Int64(part.surfaceType);
  if (v >= 15) {
    e.Int64(part.colorFlag);
    if (part.colorFlag == 1) WriteColor(e, part.color);
  }
  if (v >= 20) {
    e.Int64(part.propertyCount.value_or(static_cast<int64_t>(part.properties.size())));
    for (const Property& property : part.properties) WriteProperty(e, property);
    WritePropertyGroups(e, part.propertyGroups, part.groupCount.value_or(0));
    e.Int64(part.triangulatedFlag);
    // The triangulated surface record follows only when triangulatedFlag is exactly 1.
    if (part.triangulatedFlag == 1) WriteTriangulatedSurface(e, part.triangulated);
  }
  if (v >= 23) {
    e.Int64(part.ijSurfaceCount.value_or(static_cast<int64_t>(part.ijSurfaces.size())));
    for (const IJSurface& surface : part.ijSurfaces) WriteIJSurface(e, surface);
  }
  e.Items(part.items);
}

// A node writes its values, then its vertex list only when vertexFlag is 1. Each child flag that
// is 1 is followed by the next unused child, taken in order. Once the children run out, further
// flags of 1 are written without a child.
void WriteOctTreeNode(Encoder& e, const OctTreeNode& node) {
  for (float value : node.values) e.Float(value);
  e.Int64(node.vertexFlag);
  if (node.vertexFlag == 1) {
    e.Int64(node.vertexCount.value_or(static_cast<int64_t>(node.vertexes.size())));
    e.Int64s(node.vertexes);
  }
  size_t next = 0;
  for (int64_t flag : node.childFlags) {
    e.Int64(flag);
    if (flag == 1 && next < node.children.size()) WriteOctTreeNode(e, node.children[next++]);
  }
  e.Items(node.items);
}

void WritePropertyWireframePart(Encoder& e, const PropertyWireframePart& part) {
  // From version 28 a property wireframe part holds trim-loop stubs, and before that trim loops.
  // Both lists are counted.
  if (e.Version() >= 28) {
    e.Count(part.trimLoopStubs.size());
    for (const Stub& stub : part.trimLoopStubs) WriteStub(e, stub);
  } else {
    e.Count(part.trimLoops.size());
    for (const TrimLoop& loop : part.trimLoops) WriteTrimLoop(e, loop);
  }
  e.Items(part.items);
}

}  // namespace

void WriteSection(Encoder& e, const Section& section) {
  const int v = e.Version();
  WriteSurfacePart(e, section.surface);
  e.Int64(section.id);
  e.Record(section.name);
  // Before version 6 a section stores a fault flag, and in versions 6 to 9 a surface type. From 10
  // the type lives in the surface part instead, so none is written here.
  if (v < 6) e.Flag(section.faultFlag);
  else if (v < 10) e.Int64(section.surfaceType);
  e.Items(section.items);
}

void WriteReferenceSurface(Encoder& e, const ReferenceSurface& surface) {
  WriteSurfacePart(e, surface.surface);
  e.Int64(surface.id);
  e.Items(surface.items);
}

void WriteBlockUnitHorizonSurface(Encoder& e, const BlockUnitHorizonSurface& surface) {
  WriteSurfacePart(e, surface.surface);
  // Before version 6 a horizon surface carries an extra edge set right after its surface part.
  if (e.Version() < 6) WriteEdgeSet(e, surface.legacyEdgeSet);
  e.Int64(surface.id);
  e.Int64(surface.firstBlockUnitId);
  e.Int64(surface.secondBlockUnitId);
  e.Items(surface.items);
}

void WriteSurfaceWireframePart(Encoder& e, const SurfaceWireframePart& part) {
  const int v = e.Version();
  // Before version 28 the wireframe part is an edge set; from 28 it is a stub flag, followed by
  // the stub only when the flag is positive.
  if (v < 28) {
    WriteEdgeSet(e, part.edgeSet);
  } else {
    e.Int64(part.stubFlag);
    if (part.stubFlag > 0) WriteStub(e, part.stub);
  }
  // From version 20 the property wireframe parts follow with no count.
  if (v >= 20)
    for (const PropertyWireframePart& property : part.properties) WritePropertyWireframePart(e, property);
  e.Items(part.items);
}

}  // namespace detail

using namespace detail;

std::string WriteIJSurfaceRecord(const IJSurface& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteIJSurface(e, record); });
}

std::string WriteTriangulatedSurfaceRecord(const TriangulatedSurface& record, Form form, int version,
                                           IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteTriangulatedSurface(e, record); });
}

std::string WriteTSurfFile(const Model& model, const TSurfFile& file) {
  Encoder e = EncoderFor(model);
  WriteSideFileHeader(e, "Rescue TSurf File", file.version);
  e.Int(file.saveCounter);
  // A TSurf file holds the vertices, the faces, the oct-tree nodes and the file's items, in that
  // order. Each of the three lists starts with a count that can be overridden.
  e.Int64(file.vertexCount.value_or(static_cast<int64_t>(file.vertexes.size())));
  for (const TSurfVertex& vertex : file.vertexes) {
    e.Int64(vertex.id);
    e.Float(vertex.x);
    e.Float(vertex.y);
    e.Float(vertex.z);
    // Below encoder version 32 each vertex also carries its legacy integer list.
    if (e.Version() < 32) e.Int64s(vertex.legacy);
    e.Items(vertex.items);
  }
  e.Int64(file.faceCount.value_or(static_cast<int64_t>(file.faces.size())));
  for (const TSurfFace& face : file.faces) {
    // The face's vertex ids are copied into an int64 vector so they can go through Int64s.
    e.Int64s({face.vertexes.begin(), face.vertexes.end()});
    e.Items(face.items);
  }
  e.Int64(file.nodeCount.value_or(static_cast<int64_t>(file.nodes.size())));
  for (const OctTreeNode& node : file.nodes) WriteOctTreeNode(e, node);
  e.Items(file.items);
  if (file.endMarker) WriteEndMarker(e);
  return e.Bytes();
}

std::string WriteSectionRecord(const Section& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteSection(e, record); });
}

std::string WriteReferenceSurfaceRecord(const ReferenceSurface& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteReferenceSurface(e, record); });
}

std::string WriteBlockUnitHorizonSurfaceRecord(const BlockUnitHorizonSurface& record, Form form, int version,
                                               IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteBlockUnitHorizonSurface(e, record); });
}

std::string WriteSurfaceWireframePartRecord(const SurfaceWireframePart& record, Form form, int version,
                                            IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteSurfaceWireframePart(e, record); });
}

}  // namespace modelfile
