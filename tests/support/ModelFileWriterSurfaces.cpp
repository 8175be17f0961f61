// Sections, reference surfaces and block-unit horizon surfaces, the surface
// part their records begin with, IJ and triangulated surfaces, and the
// surfaces' parts of the model wireframe file.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

void WriteIJSurface(Encoder& e, const IJSurface& surface) {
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
    if (part.triangulatedFlag == 1) WriteTriangulatedSurface(e, part.triangulated);
  }
  if (v >= 23) {
    e.Int64(part.ijSurfaceCount.value_or(static_cast<int64_t>(part.ijSurfaces.size())));
    for (const IJSurface& surface : part.ijSurfaces) WriteIJSurface(e, surface);
  }
  e.Items(part.items);
}

void WritePropertyWireframePart(Encoder& e, const PropertyWireframePart& part) {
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
  if (e.Version() < 6) WriteEdgeSet(e, surface.legacyEdgeSet);
  e.Int64(surface.id);
  e.Int64(surface.firstBlockUnitId);
  e.Int64(surface.secondBlockUnitId);
  e.Items(surface.items);
}

void WriteSurfaceWireframePart(Encoder& e, const SurfaceWireframePart& part) {
  const int v = e.Version();
  if (v < 28) {
    WriteEdgeSet(e, part.edgeSet);
  } else {
    e.Int64(part.stubFlag);
    if (part.stubFlag > 0) WriteStub(e, part.stub);
  }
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
