// Properties in every owner form, property groups with their time steps,
// model property groups, and the "Rescue Data Container File".
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

// A time step writes its stored flag from version 21. Its property count can be overridden, and
// its ids follow with no per-id records.
void WriteTimeStep(Encoder& e, const TimeStep& step) {
  e.Comment("RescueTimeStepGroup");
  e.Int64(step.id);
  e.Record(step.name);
  if (e.Version() >= 21) e.Flag(step.storedFlag);
  e.Int64(step.propertyCount.value_or(static_cast<int64_t>(step.propertyIds.size())));
  for (int64_t id : step.propertyIds) e.Int64(id);
  e.Items(step.items);
}

void WriteDataContainer(Encoder& e, const DataContainer& container) {
  WriteGrid(e, container.grid);
  // When pairCount is set, only that number is written and no pairs follow. Otherwise the full
  // counted name/value list is written.
  if (container.pairCount) {
    e.Int64(*container.pairCount);
  } else {
    WriteNameValuePairs(e, container.pairs);
  }
  e.Int64(container.propertyCount.value_or(static_cast<int64_t>(container.properties.size())));
  for (const Property& property : container.properties) WriteProperty(e, property);
  WritePropertyGroups(e, container.groups, container.groupCount.value_or(0));
}

}  // namespace

void WriteProperty(Encoder& e, const Property& property) {
  const int v = e.Version();
  // Before version 20 every property is treated as owner kind 1. The kind decides the comment
  // line, the triangulated-surface fields and whether an owner geometry id is written.
  const int64_t kind = v >= 20 ? property.ownerKind : 1;
  if (kind == 1) e.Comment("Property");
  if (v >= 11) e.Int64(property.id);
  if (v >= 21) e.Flag(property.storedFlag);
  if (v >= 20) e.Int64(kind);
  // From version 27 the grid location follows the kind for every owner. In versions 21 to 26 it
  // appears only for kind 3, after the triangulated flag. For example, version 25 with kind 3
  // writes the id, stored flag, kind, triangulated flag, grid location and surface code.
  if (v >= 27) e.Int64(property.gridLocation);
  if (kind == 3) {
    e.Flag(property.triangulated);
    if (v >= 21) {
      if (v < 27) e.Int64(property.gridLocation);
      e.Int64(property.surfaceCode);
    }
  }
  if (v >= 5) e.Int64(property.storedTypeCode);
  // The IJ surface id exists only from version 23 and only for kind 3.
  if (v >= 23 && kind == 3) e.Int64(property.ijSurfaceId);
  WriteValueArray(e, property.array);
  // The owner geometry id exists from version 18 for kinds other than 3 and 4. Since kind is 1
  // below version 20, versions 18 and 19 always write it.
  if (v >= 18 && kind != 3 && kind != 4) e.Int64(property.ownerGeometryId);
  if (v >= 20) {
    e.Int64(property.colorTableFlag);
    // The colour table is written inline only when colorTableFlag is exactly 1.
    if (property.colorTableFlag == 1) {
      e.Comment("Color Table");
      e.Int64(property.colorTable.id);
      e.Int64(property.colorTable.recordCount);
      e.Items(property.colorTable.items);
    }
  }
  e.Items(property.items);
}

void WritePropertyGroup(Encoder& e, const PropertyGroup& group) {
  const int v = e.Version();
  e.Comment("Block Unit Property Group");
  e.Int64(group.id);
  e.Record(group.name);
  if (v >= 21) e.Flag(group.storedFlag);
  e.Int64(group.ownerId);
  // Before version 11 a group holds its properties inline. From 11 it holds time steps, which
  // refer to properties by id. listCount overrides the count of whichever list is written.
  if (v < 11) {
    e.Int64(group.listCount.value_or(static_cast<int64_t>(group.properties.size())));
    for (const Property& property : group.properties) WriteProperty(e, property);
  } else {
    e.Int64(group.listCount.value_or(static_cast<int64_t>(group.timeSteps.size())));
    for (const TimeStep& step : group.timeSteps) WriteTimeStep(e, step);
  }
  e.Items(group.items);
}

void WritePropertyGroups(Encoder& e, const std::vector<PropertyGroup>& groups, int64_t countOverride) {
  // A countOverride of 0 means the real number of groups is written.
  e.Int64(countOverride != 0 ? countOverride : static_cast<int64_t>(groups.size()));
  for (const PropertyGroup& group : groups) WritePropertyGroup(e, group);
}

void WriteModelPropertyGroup(Encoder& e, const ModelPropertyGroup& group) {
  e.Comment("RescueModelPropertyGroup");
  e.Int64(group.id);
  e.Record(group.name);
  if (e.Version() >= 21) e.Flag(group.storedFlag);
  WriteIds(e, group.memberIds);
  e.Items(group.items);
}

}  // namespace detail

using namespace detail;

std::string WritePropertyRecord(const Property& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteProperty(e, record); });
}

std::string WritePropertyGroupRecord(const PropertyGroup& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WritePropertyGroup(e, record); });
}

std::string WriteTimeStepRecord(const TimeStep& record, Form form, int version, IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteTimeStep(e, record); });
}

std::string WriteModelPropertyGroupRecord(const ModelPropertyGroup& record, Form form, int version,
                                          IntEncoding ints) {
  return WriteAlone(form, version, ints, [&](Encoder& e) { WriteModelPropertyGroup(e, record); });
}

std::string WriteDataContainerFile(const Model& model, const DataContainerFile& file) {
  Encoder e = EncoderFor(model);
  WriteSideFileHeader(e, "Rescue Data Container File", file.version);
  e.Int64(file.saveCounter);
  // The container count can be overridden, but every container in the vector is still written,
  // followed by the optional end marker.
  e.Int64(file.containerCount.value_or(static_cast<int64_t>(file.containers.size())));
  for (const DataContainer& container : file.containers) WriteDataContainer(e, container);
  if (file.endMarker) WriteEndMarker(e);
  return e.Bytes();
}

}  // namespace modelfile
