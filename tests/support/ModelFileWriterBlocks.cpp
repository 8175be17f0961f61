// Blocks, block units, macro volumes and block-unit sides, and the macro
// volumes' parts of the model wireframe file.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

// Writes blocks with their block units, macro volumes and block-unit sides, and the macro volumes'
// parts of the model wireframe file; every record ends with its tagged items. WriteBlock descends
// into WriteBlockUnit, which writes its geometries, macro volumes and properties, and each macro
// volume writes its sides, with each step asking the encoder's version which fields exist. Counts
// come from the optional count fields when set and otherwise from the list sizes, so a count that
// disagrees with its records can be described. The Write…Record functions each pass one record's
// writer to WriteAlone.
void WriteSide(Encoder& e, const BlockUnitSide& side) {
  const int v = e.Version();
  e.Comment("block unit side");
  if (v >= 20) e.Int64(side.id);
  if (v <= 12) WriteEdgeSet(e, side.legacyEdgeSet);
  // Before version 5 a side holds a list of section ids; with none given, the single sectionId
  // becomes a one-element list.
  if (v < 5) WriteIds(e, side.legacySectionIds.empty() ? std::vector<int64_t>{side.sectionId} : side.legacySectionIds);
  else e.Int64(side.sectionId);
  e.Items(side.items);
}

void WriteHorizonEdgeSet(Encoder& e, int64_t flag, const EdgeSet& edgeSet) {
  e.Int64(flag);
  // The edge set follows only when the flag is exactly 1.
  if (flag == 1) WriteEdgeSet(e, edgeSet);
}

void WriteMacroVolumeBody(Encoder& e, const MacroVolume& volume) {
  // A set count is written in place of the list size, and the listed ids follow regardless.
  e.Int64(volume.sectionIdCount.value_or(static_cast<int64_t>(volume.sectionIds.size())));
  for (int64_t id : volume.sectionIds) e.Int64(id);
  e.Int64(volume.sideCount.value_or(static_cast<int64_t>(volume.sides.size())));
  for (const BlockUnitSide& side : volume.sides) WriteSide(e, side);
  // Up to version 12 a volume also carries its edge sets and two flagged horizon edge sets.
  if (e.Version() <= 12) {
    e.Count(volume.legacyEdgeSets.size());
    for (const EdgeSet& edgeSet : volume.legacyEdgeSets) WriteEdgeSet(e, edgeSet);
    WriteHorizonEdgeSet(e, volume.firstHorizonFlag, volume.firstHorizon);
    WriteHorizonEdgeSet(e, volume.secondHorizonFlag, volume.secondHorizon);
  }
  e.Items(volume.items);
}

void WriteMacroVolume(Encoder& e, const MacroVolume& volume) {
  e.Comment("Macro Volume");
  if (e.Version() >= 20) e.Int64(volume.id);
  WriteMacroVolumeBody(e, volume);
}

void WriteBlockUnit(Encoder& e, const BlockUnit& unit) {
  const int v = e.Version();
  e.Comment("Block Unit");
  // Before version 18 a grid leads the unit.
  if (v < 18) WriteGrid(e, unit.legacyGrid);
  for (int64_t id : {unit.id, unit.blockId, unit.unitId, unit.firstHorizonSurfaceId, unit.secondHorizonSurfaceId})
    e.Int64(id);
  e.Int64(unit.propertyGroupCount.value_or(static_cast<int64_t>(unit.propertyGroupIds.size())));
  for (int64_t id : unit.propertyGroupIds) e.Int64(id);
  if (v >= 18) {
    e.Int64(unit.geometryCount.value_or(static_cast<int64_t>(unit.geometries.size())));
    for (const Geometry& geometry : unit.geometries) WriteGeometry(e, geometry);
  } else {
    // Before version 18 exactly one geometry is written: the first given, or a default Geometry
    // when the list is empty; any others are dropped.
    WriteGeometry(e, unit.geometries.empty() ? Geometry{} : unit.geometries.front());
  }
  if (v >= 6) {
    e.Int64(unit.macroVolumeCount.value_or(static_cast<int64_t>(unit.macroVolumes.size())));
    for (const MacroVolume& volume : unit.macroVolumes) WriteMacroVolume(e, volume);
  } else {
    // Before version 6 a single bare body is written, without the "Macro Volume" comment or id; a
    // default volume is used when none is given.
    WriteMacroVolumeBody(e, unit.macroVolumes.empty() ? MacroVolume{} : unit.macroVolumes.front());
  }
  // Properties are written only from version 11 through 27.
  if (v >= 11 && v <= 27) {
    e.Int64(unit.propertyCount.value_or(static_cast<int64_t>(unit.properties.size())));
    for (const Property& property : unit.properties) WriteProperty(e, property);
  }
  if (v >= 22) {
    e.Int64(unit.colorFlag);
    // The colour follows only when the flag is exactly 1.
    if (unit.colorFlag == 1) WriteColor(e, unit.color);
  }
  e.Items(unit.items);
}

void WriteSideWireframePart(Encoder& e, const SideWireframePart& part) {
  if (e.Version() < 28) {
    WriteEdgeSet(e, part.edgeSet);
  } else {
    e.Int64(part.stubFlag);
    // Only a positive flag is followed by a stub.
    if (part.stubFlag > 0) WriteStub(e, part.stub);
  }
  e.Items(part.items);
}

void WriteHorizonPart(Encoder& e, int64_t flag, const EdgeSet& edgeSet, const Stub& stub) {
  e.Int64(flag);
  // Any flag other than 1 is written alone.
  if (flag != 1) return;
  if (e.Version() < 28) WriteEdgeSet(e, edgeSet);
  else WriteStub(e, stub);
}

void WriteStubs(Encoder& e, const std::vector<Stub>& stubs) {
  e.Count(stubs.size());
  for (const Stub& stub : stubs) WriteStub(e, stub);
}

}  // namespace

void WriteBlock(Encoder& e, const modelfile::Block& block) {
  e.Comment("Block");
  e.Int64(block.id);
  e.Record(block.name);
  e.Int64(block.blockUnitCount.value_or(static_cast<int64_t>(block.blockUnits.size())));
  for (const BlockUnit& unit : block.blockUnits) WriteBlockUnit(e, unit);
  e.Items(block.items);
}

void WriteMacroVolumeWireframePart(Encoder& e, const MacroVolumeWireframePart& part) {
  const int v = e.Version();
  WriteHorizonPart(e, part.firstHorizonFlag, part.firstHorizonEdgeSet, part.firstHorizonStub);
  WriteHorizonPart(e, part.secondHorizonFlag, part.secondHorizonEdgeSet, part.secondHorizonStub);
  // Sides carry no count here, so the number written is exactly the size of part.sides.
  for (const SideWireframePart& side : part.sides) WriteSideWireframePart(e, side);
  // Below version 17 no volume list is written; the same count field serves the edge sets up to 27
  // and the stubs from 28.
  if (v >= 17 && v < 28) {
    e.Int64(part.volumeEdgeSetCount.value_or(static_cast<int64_t>(part.volumeEdgeSets.size())));
    for (const EdgeSet& edgeSet : part.volumeEdgeSets) WriteEdgeSet(e, edgeSet);
  } else if (v >= 28) {
    e.Int64(part.volumeEdgeSetCount.value_or(static_cast<int64_t>(part.volumeStubs.size())));
    for (const Stub& stub : part.volumeStubs) WriteStub(e, stub);
  }
  // From version 32 two extra stub lists follow, each with its own count.
  if (v >= 32) {
    WriteStubs(e, part.firstExtraStubs);
    WriteStubs(e, part.secondExtraStubs);
  }
  e.Items(part.items);
}

}  // namespace detail

using namespace detail;

// The encoder is set up from the form, version and integer encoding given.
std::string WriteBlockRecord(const modelfile::Block& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteBlock(e, record); });
}

std::string WriteBlockUnitRecord(const BlockUnit& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteBlockUnit(e, record); });
}

std::string WriteMacroVolumeRecord(const MacroVolume& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteMacroVolume(e, record); });
}

std::string WriteBlockUnitSideRecord(const BlockUnitSide& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteSide(e, record); });
}

std::string WriteMacroVolumeWireframePartRecord(const MacroVolumeWireframePart& record, Form form, int version,
                                                IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteMacroVolumeWireframePart(e, record); });
}

}  // namespace modelfile
