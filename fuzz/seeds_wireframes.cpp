// Seeds for fuzz_wireframes: models of several versions in both forms with a
// model wireframe file and a side file of line work of every element kind,
// and old models whose surfaces own legacy line work, each with its geobody's
// edge sets and its fault intersection's entry, written by the test-side
// writers and packed as SideFilePack entries.
#include "FuzzSeeds.h"
#include "ModelFileWriter.h"
#include "SideFilePack.h"
#include "WireframeTestKit.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Pack(const WireframeModelFiles& files, uint8_t mode) {
  SideFilePack pack;
  pack.mode = mode;
  pack.version = files.model.version;
  pack.main = Bytes(modelfile::WriteModelFile(files.model));
  pack.hasWireframe = files.hasWireframeFile;
  pack.wireframe = Bytes(modelfile::WriteModelWireframeFile(files.wireframeFile));
  for (const auto& side : files.sideFiles)
    pack.sideFiles.emplace_back(side.first, Bytes(modelfile::WriteWireframeSideFile(side.second)));
  return pack.Pack();
}

WireframeModelFiles WithAttachments(int version, modelfile::Form form, int sideVersion) {
  WireframeModelFiles files = SampleWireframeFiles(version, form, sideVersion);
  modelfile::PolyLineNode& node = files.sideFiles[900].polyLines[0].nodes[0];
  node.uvs = {{1, 2, 61, {}}};
  node.bugs = {{3, 4, 29, {}}};
  node.uvts = {{5, 6, 7, 8, {}}};
  // A second wireframe whose stubs name the first's line work.
  files.wireframeFile.wireframes.push_back({901, 2, 0, 1, 1, 1, 1, {}, {}});
  modelfile::WireframeSideFile& other = files.SideFile(901, sideVersion);
  modelfile::FillSampleLineWork(other, 900);
  return files;
}

int WriteWireframeSeeds(const std::string& dir) {
  using modelfile::Form;
  int written = 0;
  struct Case {
    int version, sideVersion;
    Form form;
  };
  const Case cases[] = {{37, 37, Form::Binary}, {37, 37, Form::Text}, {36, 29, Form::Binary},
                        {30, 30, Form::Text},   {28, 28, Form::Binary}};
  for (const Case& k : cases) {
    WireframeModelFiles files = WithAttachments(k.version, k.form, k.sideVersion);
    AddSampleGeobodyLineWork(files);
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
      const std::string name = (k.form == Form::Binary ? "binary-" : "text-") + std::to_string(k.version) + "-side" +
                               std::to_string(k.sideVersion) + "-mode" + std::to_string(mode);
      written += RescueWriteSeedFile(dir, name, Pack(files, mode));
    }
  }
  // Line work outside wireframes: in the model wireframe file before 28, in the main file before 14.
  WireframeModelFiles legacy = SampleWireframeFiles(27, Form::Binary);
  legacy.wireframeFile.legacyPolyLines = legacy.sideFiles[900].polyLines;
  legacy.wireframeFile.legacyTrimVertexes = legacy.sideFiles[900].trimVertexes;
  modelfile::FaultIntersectionPart part;
  part.id = 65;
  part.trimLoopId = 401;
  legacy.wireframeFile.faultIntersections = {part};
  written += RescueWriteSeedFile(dir, "binary-27-legacy", Pack(legacy, 1));
  WireframeModelFiles old = SampleWireframeFiles(13, Form::Binary);
  old.model.legacyPolyLines = old.sideFiles[900].polyLines;
  old.model.legacyTrimVertexes = old.sideFiles[900].trimVertexes;
  old.hasWireframeFile = false;
  written += RescueWriteSeedFile(dir, "binary-13-legacy", Pack(old, 1));
  // Surfaces whose edge sets and property loops name legacy line work, before 28 and before 14.
  const Case owned[] = {{27, 27, Form::Binary}, {27, 27, Form::Text}, {23, 23, Form::Binary}, {20, 20, Form::Text},
                        {14, 14, Form::Binary}, {12, 12, Form::Binary}, {12, 12, Form::Text}, {9, 9, Form::Binary},
                        {5, 5, Form::Text}};
  for (const Case& k : owned) {
    WireframeModelFiles files(k.version, k.form);
    AddSampleLegacyLineWork(files);
    AddSampleGeobodyLineWork(files);
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
      const std::string name = (k.form == Form::Binary ? "binary-" : "text-") + std::to_string(k.version) +
                               "-owned-legacy-mode" + std::to_string(mode);
      written += RescueWriteSeedFile(dir, name, Pack(files, mode));
    }
  }
  return written;
}

RescueSeedRegistration registration("fuzz_wireframes", WriteWireframeSeeds);

}  // namespace
