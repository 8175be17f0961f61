// Geobodies with their parts, volumes and surfaces, fault intersections, and
// the geobody volumes' parts of the model wireframe file.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

void WriteGeobodySurface(Encoder& e, const GeobodySurface& surface) {
  e.Comment("RescueGeobodySurface");
  e.Int64(surface.id);
  e.Int64(surface.targetType);
  e.Int64(surface.targetId);
  e.Int64(surface.storedInt);
  e.Items(surface.items);
}

void WriteGeobodyVolume(Encoder& e, const GeobodyVolume& volume) {
  e.Comment("RescueGeobodyVolume");
  e.Int64(volume.id);
  // A set surfaceCount replaces the vector's size in the stream, but all surfaces are still
  // written. The other optional counts in this file work the same way.
  e.Int64(volume.surfaceCount.value_or(static_cast<int64_t>(volume.surfaces.size())));
  for (const GeobodySurface& surface : volume.surfaces) WriteGeobodySurface(e, surface);
  e.Items(volume.items);
}

void WriteGeobodyPart(Encoder& e, const GeobodyPart& part) {
  // Field order within a part: property group ids, counted geometries, volumes, inline properties
  // before version 28, block unit ids, the colour from version 22, then items.
  const int v = e.Version();
  e.Comment("RescueGeobodyPart");
  e.Int64(part.id);
  WriteIds(e, part.propertyGroupIds);
  e.Count(part.geometries.size());
  for (const Geometry& geometry : part.geometries) WriteGeometry(e, geometry);
  e.Int64(part.volumeCount.value_or(static_cast<int64_t>(part.volumes.size())));
  for (const GeobodyVolume& volume : part.volumes) WriteGeobodyVolume(e, volume);
  // Before version 28 a part carries its own counted property records. From 28 they no longer
  // appear here.
  if (v < 28) {
    e.Count(part.properties.size());
    for (const Property& property : part.properties) WriteProperty(e, property);
  }
  e.Int64(part.blockUnitCount.value_or(static_cast<int64_t>(part.blockUnitIds.size())));
  for (int64_t id : part.blockUnitIds) e.Int64(id);
  if (v >= 22) {
    e.Int64(part.colorFlag);
    // The colour body follows only when colorFlag is exactly 1. Any other value is written on its
    // own.
    if (part.colorFlag == 1) WriteColor(e, part.color);
  }
  e.Items(part.items);
}

}  // namespace

void WriteGeobody(Encoder& e, const Geobody& geobody) {
  e.Comment("RescueGeobody");
  e.Int64(geobody.id);
  e.String(geobody.name);
  // Passing 0 as the override makes WritePropertyGroups write the real number of groups.
  WritePropertyGroups(e, geobody.propertyGroups, 0);
  e.Int64(geobody.partCount.value_or(static_cast<int64_t>(geobody.parts.size())));
  for (const GeobodyPart& part : geobody.parts) WriteGeobodyPart(e, part);
  e.Items(geobody.items);
}

void WriteFaultIntersection(Encoder& e, const FaultIntersection& intersection) {
  e.Comment("FaultIntersection");
  e.Int64(intersection.id);
  e.Int64(intersection.firstSectionId);
  e.Int64(intersection.secondSectionId);
  e.Items(intersection.items);
}

// No tagged items end these parts.
void WriteGeobodyVolumeWireframePart(Encoder& e, const GeobodyVolumeWireframePart& part) {
  // Wireframe parts are written without a comment line or trailing items. Before version 28 they
  // hold a counted list of edge sets, and from 28 a counted list of stubs.
  const int v = e.Version();
  if (v < 28) {
    e.Count(part.edgeSets.size());
    for (const EdgeSet& edgeSet : part.edgeSets) WriteEdgeSet(e, edgeSet);
  } else {
    e.Count(part.stubs.size());
    for (const Stub& stub : part.stubs) WriteStub(e, stub);
  }
  // No count precedes the surface entries. Each one is a bare edge set before 28; from 28 it is a
  // stub flag, followed by the stub only when the flag is positive.
  for (const GeobodySurfaceWireframePart& surface : part.surfaces) {
    if (v < 28) {
      WriteEdgeSet(e, surface.edgeSet);
      continue;
    }
    e.Int64(surface.stubFlag);
    if (surface.stubFlag > 0) WriteStub(e, surface.stub);
  }
}

}  // namespace detail

using namespace detail;

// Each Write...Record function encodes a single record through WriteAlone. The form, version and
// integer encoding come from the caller rather than from a model.
std::string WriteGeobodyRecord(const Geobody& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteGeobody(e, record); });
}

std::string WriteGeobodyPartRecord(const GeobodyPart& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteGeobodyPart(e, record); });
}

std::string WriteFaultIntersectionRecord(const FaultIntersection& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteFaultIntersection(e, record); });
}

std::string WriteGeobodyVolumeWireframePartRecord(const GeobodyVolumeWireframePart& record, Form form, int version,
                                                  IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteGeobodyVolumeWireframePart(e, record); });
}

}  // namespace modelfile
