// Seeds for fuzz_model: small models of several versions in both forms,
// written by the test-side writer of main model files and opened under every
// name the harness knows, some with a wireframe file or a document file, and
// the sample model with every surface kind, its geobody and fault
// intersection with their line work and, before version 28, line work outside
// wireframes.
#include "FuzzSeeds.h"
#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "SideFilePack.h"
#include "WireframeTestKit.h"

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

// fuzz_model's mode bits.
constexpr uint8_t kDelayBoth = 3, kTextName = 4;
uint8_t OpenName(int variant) { return static_cast<uint8_t>((variant & 7) << 3); }

// A model with the harness's mode byte and, when not empty, a wireframe file.
std::vector<unsigned char> WithOptions(uint8_t options, const std::string& model, const std::string& wireframe) {
  SideFilePack pack;
  pack.mode = options;
  pack.main.assign(model.begin(), model.end());
  pack.hasWireframe = !wireframe.empty();
  pack.wireframe.assign(wireframe.begin(), wireframe.end());
  return pack.Pack();
}

// A document file in the model's form and widths, holding a save counter and
// the given count of documents.
std::vector<uint8_t> DocumentFile(bool binary, int64_t count) {
  RescueContext c;
  c.BinaryFlag = binary ? 1 : 0;
  return RescueCaptureBytes([&](FILE* f) {
    RescueWriteSideFileHeader(&c, f, "Rescue Document File", 1);
    RescueWriteInt64(&c, f, 3);
    RescueWriteInt64(&c, f, count);
  });
}

int WriteModelSeeds(const std::string& dir) {
  int written = 0, n = 0;
  for (int version : {4, 5, 8, 11, 13, 14, 20, 24, 26, 29, 30, 37}) {
    for (modelfile::Form form : {modelfile::Form::Binary, modelfile::Form::Text}) {
      if (version == 11 && form == modelfile::Form::Text) continue;
      const bool binary = form == modelfile::Form::Binary;
      std::string name = std::string(binary ? "binary-" : "text-") + std::to_string(version);
      // Every way of naming the model, and text files found by their extension.
      uint8_t mode = kDelayBoth | OpenName(n++) | (binary ? 0 : kTextName);
      written += RescueWriteSeedFile(dir, name, WithOptions(mode, modelfile::WriteModelFile(Seed(version, form)), ""));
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
  // The sample model's sections, reference and horizon surfaces with their IJ
  // surfaces, properties, groups, triangulated surface and side files; before
  // version 28 with line work outside wireframes that their edge sets name.
  for (int version : {5, 8, 12, 13, 20, 22, 23, 27, 28, 37}) {
    for (modelfile::Form form : {modelfile::Form::Binary, modelfile::Form::Text}) {
      const bool binary = form == modelfile::Form::Binary;
      WireframeModelFiles files(version, form);
      if (version < 28) AddSampleLegacyLineWork(files);
      AddSampleGeobodyLineWork(files);
      SideFilePack pack;
      pack.mode = static_cast<uint8_t>((version % 2 == 0 ? kDelayBoth : 0) | (binary ? 0 : kTextName));
      const std::string model = modelfile::WriteModelFile(files.model);
      pack.main.assign(model.begin(), model.end());
      if (files.hasWireframeFile) {
        pack.hasWireframe = true;
        const std::string wireframe = modelfile::WriteModelWireframeFile(files.wireframeFile);
        pack.wireframe.assign(wireframe.begin(), wireframe.end());
      }
      for (const auto& file : SampleSideFiles(files.model))
        pack.sideFiles.emplace_back(file.first, std::vector<uint8_t>(file.second.begin(), file.second.end()));
      written += RescueWriteSeedFile(dir, std::string(binary ? "binary-" : "text-") + std::to_string(version) + "-surfaces",
                                     pack.Pack());
    }
  }
  // The document file the version-37 seeds name (id 77): empty, and holding a document.
  for (bool binary : {false, true}) {
    for (int64_t count : {0, 1}) {
      SideFilePack pack;
      pack.mode = kDelayBoth | OpenName(count == 0 ? 0 : 1) | (binary ? 0 : kTextName);
      std::string model =
          modelfile::WriteModelFile(Seed(37, binary ? modelfile::Form::Binary : modelfile::Form::Text));
      pack.main.assign(model.begin(), model.end());
      pack.sideFiles.emplace_back(77, DocumentFile(binary, count));
      written += RescueWriteSeedFile(dir,
                                     std::string(binary ? "binary" : "text") + "-37-documents-" + std::to_string(count),
                                     pack.Pack());
    }
  }
  return written;
}

RescueSeedRegistration registration("fuzz_model", WriteModelSeeds);

}  // namespace
