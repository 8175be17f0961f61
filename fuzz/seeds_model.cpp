// Seeds for fuzz_model: small models of several versions in both forms,
// written by the test-side writer of main model files, some with a wireframe file.
#include "FuzzSeeds.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"

namespace {

modelfile::CoordinateSystemAxis Axis(int64_t id, const char* name) {
  modelfile::CoordinateSystemAxis axis;
  axis.id = id;
  axis.name = name;
  axis.unitOfMeasure = "m";
  return axis;
}

modelfile::Model Seed(int version, modelfile::Form form) {
  using namespace modelfile;
  Model m;
  m.version = version;
  m.form = form;
  m.saveCounter = 2;
  m.name = "Seed model";
  m.coordinateSystem.id = 50;
  m.coordinateSystem.name = "Local";
  m.coordinateSystem.axes = {Axis(51, "X"), Axis(52, "Y"), Axis(53, "Z")};
  Vertex origin;
  origin.name = "Origin";
  origin.x = 1;
  m.coordinateSystem.originVertex.push_back(origin);
  m.coordinateSystem.hasEpsgId = true;
  m.coordinateSystem.epsgId = 4326;
  m.units = {{11, "Upper", 22, 21, 0, 0, 0, {}}, {12, "Lower", 23, 22, 0, 0, 0, {}}};
  m.horizons = {{21, "Top", 0, 11, 0, 0, 0, {}}, {22, "Middle", 11, 12, 0, 0, 0, {}}, {23, "Base", 12, 0, 0, 0, 0, {}}};
  // The sample model's wellbore, lookup and colour table, each where the version stores it.
  const Model sample = SampleModel(version, form);
  m.wellbores = sample.wellbores;
  m.lookups = sample.lookups;
  m.colorTables = sample.colorTables;
  m.nameValuePairs = {{"Preferred User Orientation", "IJK"}};
  History h;
  h.id = 41;
  h.changeDescription = "Rescue Creator Record: seed";
  h.parsableDescription = "<vendor>ACME</vendor><user>kim</user>";
  h.parentIds = {41};
  h.inputs = {{4, 11}, {20, 50}};
  h.outputs = {{5, 22}};
  m.histories = {h};
  EventDescr e;
  e.id = 61;
  e.name = "Erosion";
  e.next = {1, 900, 22, 0};
  e.sectionIds = {5};
  m.eventDescriptions = {e};
  m.rotation = 1.5f;
  m.reservoirs = {{81, "Reservoir", {11, 12}, {}}};
  m.logicalOrder = {{5, 21}, {4, 11}, {63, 61}, {5, 22}, {4, 12}, {5, 23}};
  m.items = {{"documents", {ItemValue::Int64(77)}}, {"other", {ItemValue::String("x")}}};
  m.trailer.codeVersion = version >= 37 ? "37.0" : "36.9";
  return m;
}

std::vector<unsigned char> WithOptions(uint8_t options, const std::string& model, const std::string& wireframe) {
  std::string bytes(1, static_cast<char>(options));
  bytes += model;
  if (!wireframe.empty()) bytes += "\n=wireframe=\n" + wireframe;
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

int WriteModelSeeds(const std::string& dir) {
  int written = 0;
  for (int version : {4, 5, 8, 11, 13, 14, 20, 24, 26, 29, 30, 37}) {
    for (modelfile::Form form : {modelfile::Form::Binary, modelfile::Form::Text}) {
      if (version == 11 && form == modelfile::Form::Text) continue;
      const bool binary = form == modelfile::Form::Binary;
      std::string name = std::string(binary ? "binary-" : "text-") + std::to_string(version);
      written += RescueWriteSeedFile(dir, name, WithOptions(3, modelfile::WriteModelFile(Seed(version, form)), ""));
    }
  }
  // Geometry not delayed, with an empty wireframe file.
  std::string textWireframe = "Rescue Wireframe File Version 37\n4\n0\n0\nEOD\n";
  written += RescueWriteSeedFile(
      dir, "text-37-wireframe",
      WithOptions(0, modelfile::WriteModelFile(Seed(37, modelfile::Form::Text)), textWireframe));
  std::string binaryWireframe = std::string("\x14Rescue Wireframe File\0\0\0\4", 26) + std::string(8, '\0');
  written += RescueWriteSeedFile(
      dir, "binary-20-wireframe",
      WithOptions(1, modelfile::WriteModelFile(Seed(20, modelfile::Form::Binary)), binaryWireframe));
  return written;
}

RescueSeedRegistration registration("fuzz_model", WriteModelSeeds);

}  // namespace
