// Fixtures for the property, property-group and data-container tests, the
// fuzz seeds and the benchmarks: the sample property and group of the record
// tables, a model with nothing but a name, one with groups of every owner it
// can hold, and a container for side files of such models.
#ifndef RESCUE_PROPERTY_TEST_KIT_H
#define RESCUE_PROPERTY_TEST_KIT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RescueDataContainer.h"

// A float array "poro" of type "POROSITY" in "frac", cell-centred, id 8, null -1.
inline modelfile::ValueArray SamplePropertyArray() {
  modelfile::ValueArray a;
  a.typeCode = 43;
  a.propertyName = "poro";
  a.propertyType = "POROSITY";
  a.unitOfMeasure = "frac";
  a.cellCentered = 1;
  a.id = 8;
  a.nullValue = -1;
  return a;
}

// The property of the record tables: id 7, stored flag 1, the owner kind
// given, grid location 2, triangulated (kind 3), surface code 5, IJ surface
// 9, owner geometry 11, no colour table; each written where the version and
// kind store it.
inline modelfile::Property SampleProperty(int64_t ownerKind) {
  modelfile::Property p;
  p.id = 7;
  p.storedFlag = 1;
  p.ownerKind = ownerKind;
  p.gridLocation = 2;
  p.triangulated = 1;
  p.surfaceCode = 5;
  p.storedTypeCode = 43;
  p.ijSurfaceId = 9;
  p.array = SamplePropertyArray();
  p.ownerGeometryId = 11;
  return p;
}

// A model of the version and form with a name and three axes, 8-byte big-endian integers.
inline modelfile::Model BareModel(int version, modelfile::Form form) {
  modelfile::Model m;
  m.version = version;
  m.form = form;
  m.name = "Bare";
  m.coordinateSystem.axes = {SampleAxis(1, "X", "m"), SampleAxis(2, "Y", "m"), SampleAxis(3, "Z", "m")};
  m.trailer.codeVersion = "37.0";
  return m;
}

// A container on a grid of one axis of three nodes (grid id 70) with the pair Case=Base.
inline modelfile::DataContainer SampleContainer() {
  modelfile::DataContainer c;
  c.grid.id = 70;
  c.grid.axes = {{0, 0, 3, 0, 0, {}}};
  c.pairs = {{"Case", "Base"}};
  return c;
}

// Writes the container file beside the opened model's main file under the id.
inline bool WriteContainerFile(const RescueModel* model, const modelfile::Model& m,
                               const modelfile::DataContainerFile& file, int64_t id) {
  return modelfile::WriteBytes(modelfile::WriteDataContainerFile(m, file),
                               std::string(model->MainPath) + "." + std::to_string(id));
}

// The group 300 "Runs" (stored flag 1, owner 40) with the steps 301 "2001"
// naming properties 7 and 8 and 302 "2002" naming none, each with an empty
// "lgrBag"; before version 11 the sample property (kind 1) in its place.
inline modelfile::PropertyGroup SampleGroup(int version) {
  modelfile::PropertyGroup g;
  g.id = 300;
  g.name = "Runs";
  g.storedFlag = 1;
  g.ownerId = 40;
  const std::vector<modelfile::TaggedItem> bag = {{"lgrBag", {modelfile::ItemValue::Int64(0)}}};
  g.timeSteps = {{301, "2001", 1, {7, 8}, std::nullopt, bag}, {302, "2002", 1, {}, std::nullopt, bag}};
  if (version < 11) {
    modelfile::Property p = SampleProperty(1);
    p.storedTypeCode = 43;
    g.properties = {p};
  }
  return g;
}

// Units 11 and 12 with groups 300 (steps 301 and 302) and 310; the global
// group 320 with step 321, whose "lgrBag" names geometries that are not in
// the model; model groups 400 (members 310, a missing id, the unit 11, 300
// and 320) and 401 (no members).
inline modelfile::Model SampleGroupModel(int version, modelfile::Form form) {
  modelfile::Model m = BareModel(version, form);
  m.units = {{11, "Upper", 0, 0, 0, 0, 0, {}}, {12, "Lower", 0, 0, 0, 0, 0, {}}};
  modelfile::PropertyGroup runs = SampleGroup(version);
  modelfile::PropertyGroup other;
  other.id = 310;
  other.name = "Other";
  m.units[0].propertyGroups = {runs};
  m.units[1].propertyGroups = {other};
  modelfile::PropertyGroup global;
  global.id = 320;
  global.name = "Global";
  using modelfile::ItemValue;
  global.timeSteps = {{321, "2003", 0, {7}, std::nullopt,
                       {{"lgrBag", {ItemValue::Int64(2), ItemValue::Int64(999), ItemValue::Int64(5), ItemValue::Int64(998),
                                    ItemValue::Int64(0)}}}}};
  m.globalGeometryPropertyGroups = {global};
  m.modelPropertyGroups = {{400, "All", 0, {310, 999, 11, 300, 320}, {}}, {401, "Empty", 0, {}, {}}};
  return m;
}

#endif
