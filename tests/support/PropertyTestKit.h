// Fixtures for the property, property-group and data-container tests, the
// fuzz seeds and the benchmarks: the sample property of the record tables,
// a model with nothing but a name, and containers loaded from a side file of
// such a model.
#ifndef RESCUE_PROPERTY_TEST_KIT_H
#define RESCUE_PROPERTY_TEST_KIT_H

#include <cstdint>
#include <memory>
#include <string>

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

// A container on a grid of one axis of three nodes (grid id 70), with the given pairs.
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

#endif
