// Helpers for the model tests: a reporter that records progress texts, the
// small sample model that every version band is checked with, and an open
// that writes a fixture model to a temporary directory and reads it back.
#ifndef RESCUE_MODEL_TEST_KIT_H
#define RESCUE_MODEL_TEST_KIT_H

#include <memory>
#include <string>
#include <vector>

#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "RescueString.h"
#include "TestFiles.h"

class RecordingReporter : public RescueProgressReporter {
 public:
  std::vector<std::string> texts;
  void Report(const char* text) override { texts.push_back(text != nullptr ? text : "(null)"); }
};

// What one open gave: the model (owned here), the context's error text and any thrown message.
struct OpenedModel {
  std::unique_ptr<RescueContext> context;
  std::unique_ptr<RescueModel> model;
  std::string thrown;
  bool threw = false;
  RecordingReporter reporter;

  std::string ErrorText() const {
    return context->ErrorText != nullptr && context->ErrorText->text != nullptr ? context->ErrorText->text : "";
  }
  ~OpenedModel() { model.reset(); }  // the model goes before its context
};

inline std::string ModelFileName(const modelfile::Model& m) {
  return m.form == modelfile::Form::Binary ? "m.bin" : "m.txt";
}

// Opens a file with a fresh context; the delay options as given.
inline std::unique_ptr<OpenedModel> OpenPath(const std::string& path, int16_t delayProperty = 1,
                                             int16_t delayGeometry = 1) {
  auto opened = std::make_unique<OpenedModel>();
  opened->context = std::make_unique<RescueContext>();
  opened->context->DelayPropertyLoad = delayProperty;
  opened->context->DelayGeometryLoad = delayGeometry;
  opened->context->SetProgressReporter(&opened->reporter);
  try {
    opened->model.reset(RescueOpenModel(opened->context.get(), path.c_str()));
  } catch (const char* message) {
    opened->threw = true;
    opened->thrown = message;
  }
  return opened;
}

// Writes the model into the directory as m.bin or m.txt and opens that file.
inline std::unique_ptr<OpenedModel> WriteAndOpen(const TempDir& dir, const modelfile::Model& m,
                                                 int16_t delayProperty = 1, int16_t delayGeometry = 1) {
  const std::string path = dir.File(ModelFileName(m));
  if (!modelfile::WriteModelFile(m, path)) return nullptr;
  return OpenPath(path, delayProperty, delayGeometry);
}

// The side files the sample model names, beside its main file in the
// directory: the property file of its wellbore property's array (75) and the
// triplet file of its trajectory (72).
inline void WriteSampleSideFiles(const TempDir& dir, const modelfile::Model& m) {
  const std::string main = dir.File(ModelFileName(m));
  modelfile::PropertyFile values;
  values.typeCode = m.version >= 5 ? 40 : 43;
  values.values = {1, 2, 1};
  modelfile::WriteBytes(modelfile::WritePropertyFile(m, values), main + ".75");
  modelfile::TripletFile trajectory;
  trajectory.x = {1, 2, 3};
  trajectory.y = {4, 5, 6};
  trajectory.z = {7, 8, 9};
  trajectory.quadruplet = true;
  trajectory.md = {0, 10, 20};
  modelfile::WriteBytes(modelfile::WriteTripletFile(m, trajectory), main + ".72");
}

inline modelfile::CoordinateSystemAxis SampleAxis(int64_t id, const char* name, const char* unit) {
  modelfile::CoordinateSystemAxis axis;
  axis.id = id;
  axis.name = name;
  axis.unitOfMeasure = unit;
  return axis;
}

// The sample wellbore: a trajectory over a grid of 3 nodes tied to the depth
// axis, one sampling (taken 2001-02-03T04:05:06 Z from version 37) with three
// values and a byte property naming the lookup 91 (a float property before
// version 5), and a link to a surface 9999 that is not in the model.
// Ids: wellbore 71, its grid 70, trajectory 72, sampling grid 73, property 74, array 75.
inline modelfile::Wellbore SampleWellbore(int version) {
  using namespace modelfile;
  Wellbore w;
  w.grid.id = 70;
  w.grid.axes = {{503, 0, 3, 0, 0, {}}};
  w.id = 71;
  w.trajectory.id = 72;
  w.trajectory.missingValue = -999;
  w.trajectory.x = {1, 2, 3};  // inline before version 14
  w.trajectory.y = {4, 5, 6};
  w.trajectory.z = {7, 8, 9};
  w.name = "Well A";
  WellboreSampling s;
  s.items = {{"timeStamp", {ItemValue::String("2001-02-03T04:05:06 Z")}}};
  s.grid.id = 73;
  s.grid.axes = {{0, 0, 3, 0, 0, {}}};
  s.values = {1.5f, 1.5f, 2};
  WellboreProperty p;
  p.id = 74;
  p.storedTypeCode = version >= 5 ? 40 : 43;
  p.array.typeCode = p.storedTypeCode;
  p.array.propertyName = "facies";
  p.array.propertyType = "FACIES";
  p.array.unitOfMeasure = "none";
  p.array.id = 75;
  p.array.nullValue = 255;
  p.array.lookupId = 91;
  p.array.inlineValues = {1, 2, 1};  // before version 12
  s.properties = {p};
  w.samplings = {s};
  w.surfaces = {{9999, {1, 2, 3}, {}}};
  return w;
}

// The sample model: every kind the reader holds, for the fields the version stores.
// Ids: coordinate system 500, axes 501-503, units 11 and 12, horizons 21 to 23,
// history 41, event description 61, reservoir 81, lookup 91 with items 92 and
// 93, colour table 95, and the wellbore's (SampleWellbore).
inline modelfile::Model SampleModel(int version, modelfile::Form form) {
  using namespace modelfile;
  Model m;
  m.version = version;
  m.form = form;
  m.saveCounter = 3;
  m.name = "Sample field";
  CoordinateSystem& cs = m.coordinateSystem;
  cs.id = 500;
  cs.name = "Local grid";
  cs.orientation = 2;
  cs.axes = {SampleAxis(501, "East", "m"), SampleAxis(502, "North", "m"), SampleAxis(503, "Depth", "ft")};
  Vertex origin;
  origin.name = "Origin";
  origin.x = 1000.5;
  origin.y = -20.25;
  origin.z = 3;
  cs.originVertex.push_back(origin);
  cs.inZone = 31;
  cs.falseEasting = 500000;
  // H21 - U11 - H22 - U12 - H23, with the legacy ids of old files saying so.
  m.units = {{11, "Upper", 22, 21, 0, 0, 0, {}}, {12, "Lower", 23, 22, 0, 0, 0, {}}};
  m.horizons = {{21, "Top", 0, 11, 0, 0, 0, {}}, {22, "Middle", 11, 12, 0, 0, 0, {}}, {23, "Base", 12, 0, 0, 0, 0, {}}};
  m.wellbores = {SampleWellbore(version)};
  Lookup lookup;
  lookup.id = 91;
  lookup.name = "Facies";
  LookupItem sand;
  sand.typeCode = 37;
  sand.id = 92;
  sand.translation = "Sand";
  LookupItem ranges;
  ranges.typeCode = 38;
  ranges.id = 93;
  ranges.rows = 2;
  ranges.pairs = {0, 1, 2.5f, 3};
  lookup.entries = {sand, ranges, LookupItem{}};
  m.lookups = {lookup};
  ColorTableListEntry colors;
  colors.name = "Rainbow";
  colors.table.id = 95;
  colors.table.recordCount = 4;
  m.colorTables = {colors};
  m.nameValuePairs = {{"Preferred User Orientation", "IJK"}, {"Zone", "North Sea"}};
  History history;
  history.id = 41;
  history.changeDescription = "Rescue Creator Record: sample";
  history.parsableDescription = "<vendor>ACME</vendor><version>2.1</version><date>2024-05-01</date><user>kim</user>";
  history.timeStamp = "2024-05-01T10:00:00 Z";
  history.inputs = {{4, 11}, {20, 500}};
  history.outputs = {{5, 22}};
  m.histories = {history};
  EventDescr event;
  event.id = 61;
  event.name = "Erosion";
  event.next = {1, 900, 22, 0};  // versions 26 to 29: sits just above the middle horizon
  m.eventDescriptions = {event};
  m.rotation = 12.5f;
  m.reservoirs = {{81, "Main reservoir", {11, 12, 99}, {}}};
  m.logicalOrder = {{5, 21}, {4, 11}, {63, 61}, {5, 22}, {4, 12}, {5, 23}};
  m.trailer.codeVersion = version >= 37 ? "37.0" : "36.9";
  return m;
}

#endif
