// Helpers for the wireframe tests: an owner kind of the tests' own and a
// model on disk with its model wireframe file and wireframe side files.
#ifndef RESCUE_WIREFRAME_TEST_KIT_H
#define RESCUE_WIREFRAME_TEST_KIT_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RescueModel.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"

// A wireframe owner for the tests. It takes the type code under which the
// model finds its registered objects (20), so a wireframe record naming
// (20, its id) finds it once it is registered; the model deletes it then.
class TestWireframeOwner : public RescueWireframeOwner {
 public:
  RescueModel* model;
  TestWireframeOwner(RescueModel* owningModel, int64_t id)
      : RescueWireframeOwner(owningModel->Context, kCode), model(owningModel) {
    Id = id;
  }
  RescueModel* GetModel() override { return model; }

  static constexpr int32_t kCode = R_COORDINATE_SYSTEM;

  // A new owner, registered with the model (which owns it from then on).
  static TestWireframeOwner* RegisteredWith(RescueModel* model, int64_t id) {
    TestWireframeOwner* owner = new TestWireframeOwner(model, id);
    model->RegisterObject(owner);
    return owner;
  }
};

// A model on disk: the main file, its model wireframe file and the side files
// of its wireframes, with the side files' integers in the main file's widths.
struct WireframeModelFiles {
  modelfile::Model model;
  modelfile::ModelWireframeFile wireframeFile;
  bool hasWireframeFile = true;
  std::map<int64_t, modelfile::WireframeSideFile> sideFiles;

  explicit WireframeModelFiles(int version = 37, modelfile::Form form = modelfile::Form::Binary)
      : model(SampleModel(version, form)) {
    wireframeFile.form = form;
    wireframeFile.headerVersion = version;
    wireframeFile.version = version;
    wireframeFile.ints = modelfile::StoredIntEncoding(model.trailer);
    AddEmptySurfaceParts(model, &wireframeFile);
  }

  // A side file in the model's form and widths, at the version given.
  modelfile::WireframeSideFile& SideFile(int64_t wireframeId, int version = 37) {
    modelfile::WireframeSideFile& file = sideFiles[wireframeId];
    file.form = model.form;
    file.version = version;
    file.ints = modelfile::StoredIntEncoding(model.trailer);
    return file;
  }

  std::string Write(const TempDir& dir) const {
    const std::string path = dir.File(ModelFileName(model));
    modelfile::WriteModelFile(model, path);
    if (hasWireframeFile) dir.Write(ModelFileName(model) + ".wireframe", modelfile::WriteModelWireframeFile(wireframeFile));
    for (const auto& side : sideFiles)
      dir.Write(ModelFileName(model) + "." + std::to_string(side.first), modelfile::WriteWireframeSideFile(side.second));
    return path;
  }

  std::unique_ptr<OpenedModel> Open(const TempDir& dir, int16_t delayGeometry = 1) const {
    return OpenPath(Write(dir), 1, delayGeometry);
  }
};

constexpr int64_t kSampleOwnerId = 7777;

// One wireframe, 900, owned by (20, 7777), with the sample line work in its
// side file; its record stores counts (3, 2, 1, 0) that differ from the file's.
inline WireframeModelFiles SampleWireframeFiles(int version = 37, modelfile::Form form = modelfile::Form::Binary,
                                                int sideVersion = 37) {
  WireframeModelFiles files(version, form);
  // Code 37.0 to 37.4 wrote one more line in poly lines of 28 to 36; this one did not.
  if (version >= 37) files.model.trailer.codeVersion = "37.6";
  files.wireframeFile.wireframes = {{900, TestWireframeOwner::kCode, kSampleOwnerId, 3, 2, 1, 0, {}, {}}};
  modelfile::FillSampleLineWork(files.SideFile(900, sideVersion), 900);
  return files;
}

// A legacy poly line of one node from vertex `start` to vertex `end`, and a
// legacy trim vertex at x = id, for old files' line work.
inline modelfile::PolyLine LegacyPolyLine(int64_t id, int64_t start, int64_t end) {
  modelfile::PolyLine line;
  line.id = id;
  line.start = {0, start};
  line.end = {0, end};
  line.nodes.resize(1);
  return line;
}

inline modelfile::TrimVertex LegacyTrimVertex(int64_t id) {
  modelfile::TrimVertex vertex;
  vertex.id = id;
  vertex.node.x = static_cast<double>(id);
  return vertex;
}

// Line work outside wireframes, as files before version 28 hold it: the
// sample line work's poly lines and vertexes as legacy lists (in the main
// file before version 14, else in the model wireframe file); the section's
// edge set of the sample (inline in its record in versions 9 to 12, else in
// its part of the model wireframe file) names both lines, the horizon
// surface's names the second, and from version 20 the section property's
// loop names the first.
inline void AddSampleLegacyLineWork(WireframeModelFiles& files) {
  modelfile::WireframeSideFile sample;
  FillSampleLineWork(sample, 0);
  modelfile::EdgeSet second;
  second.boundaryLoops = {{0, "Outer", -1, 0, {sample.edgeSets[0].boundaryLoops[0].edges[1]}, {}}};
  const int v = files.model.version;
  if (v < 14) {
    files.model.legacyPolyLines = sample.polyLines;
    files.model.legacyTrimVertexes = sample.trimVertexes;
    files.model.sections[0].surface.legacyEdgeSet = sample.edgeSets[0];
    files.model.horizons[1].surfaces[0].surface.legacyEdgeSet = second;
    files.hasWireframeFile = false;
    return;
  }
  files.wireframeFile.legacyPolyLines = sample.polyLines;
  files.wireframeFile.legacyTrimVertexes = sample.trimVertexes;
  files.wireframeFile.sections[0].edgeSet = sample.edgeSets[0];
  files.wireframeFile.horizonSurfaces[0].edgeSet = second;
  files.wireframeFile.sections[0].properties[0].trimLoops = sample.trimLoops;
}

// The same line work named from the sample block (before version 28 call
// after AddSampleLegacyLineWork): the lower block unit's side's edge set names
// the first line and its volume's own edge set the second, inline in their
// records to version 12, else in the volume's part of the model wireframe
// file (the volume's own from version 17). From 28 that part's stubs (its
// horizons', its side's, its own and from 32 the extra ones) name the edge set
// 301 of the wireframe 900.
inline void AddSampleBlockLineWork(WireframeModelFiles& files) {
  modelfile::WireframeSideFile sample;
  FillSampleLineWork(sample, 0);
  modelfile::EdgeSet first, second;
  first.boundaryLoops = {{0, "Side", -1, 0, {sample.edgeSets[0].boundaryLoops[0].edges[0]}, {}}};
  second.boundaryLoops = {{0, "Volume", -1, 0, {sample.edgeSets[0].boundaryLoops[0].edges[1]}, {}}};
  const int v = files.model.version;
  if (v <= 12) {
    modelfile::MacroVolume& volume = files.model.blocks[0].blockUnits[1].macroVolumes[0];
    volume.sides[0].legacyEdgeSet = first;
    volume.legacyEdgeSets = {second};
    return;
  }
  if (v < 14 || files.wireframeFile.macroVolumes.size() < 2) return;
  modelfile::MacroVolumeWireframePart& part = files.wireframeFile.macroVolumes[1];
  if (v < 28) {
    part.sides[0].edgeSet = first;
    part.volumeEdgeSets = {second};
    return;
  }
  const modelfile::Stub stub{900, 301};
  part.firstHorizonFlag = part.secondHorizonFlag = 1;
  part.firstHorizonStub = part.secondHorizonStub = stub;
  part.sides[0].stubFlag = 1;
  part.sides[0].stub = stub;
  part.volumeStubs = {stub};
  if (v >= 32) part.firstExtraStubs = part.secondExtraStubs = {stub};
}

// The sample geobody bounded by the sample volume, which has an edge set, as
// its surface has, and the sample fault intersection's entry naming the loop
// 401 of the sample line work: before 28 whole edge sets (copies of the
// sample's edge set 301), from 28 stubs naming the edge set 301 of the
// wireframe 900, which also leads the intersection's entry in 28 and 29.
inline void AddSampleGeobodyLineWork(WireframeModelFiles& files) {
  const int v = files.model.version;
  if (v < 20 || files.model.geobodies.empty()) return;
  files.model.geobodies[0].parts[0].volumes = {SampleGeobodyVolume()};
  modelfile::WireframeSideFile sample;
  FillSampleLineWork(sample, 900);
  modelfile::GeobodyVolumeWireframePart volume;
  volume.surfaces.resize(1);
  if (v < 28) {
    volume.edgeSets = {sample.edgeSets[0]};
    volume.surfaces[0].edgeSet = sample.edgeSets[0];
  } else {
    volume.stubs = {{900, 301}};
    volume.surfaces[0] = {modelfile::EdgeSet{}, 1, {900, 301}};
  }
  files.wireframeFile.geobodyVolumes = {volume};
  if (v < 24) return;
  modelfile::FaultIntersectionPart entry;
  entry.id = 661;
  entry.hasStub = v >= 28;
  entry.stub = {900, 301};
  entry.trimLoopId = v < 30 ? 401 : 0;
  files.wireframeFile.faultIntersections = {entry};
}

// The wireframe 900 of the section 601 with the sample line work in its side
// file (at the files' version), whose edge set 301 the section's part names,
// and the entry of the sample fault intersection 661 naming that edge set's
// boundary loop 401 by its id alone, as files before version 30 do.
inline void AddSampleIntersectionLoop(WireframeModelFiles& files) {
  files.wireframeFile.wireframes = {{900, R_SECTION, 601, 2, 2, 1, 1, {}, {}}};
  modelfile::FillSampleLineWork(files.SideFile(900, files.model.version), 900);
  files.wireframeFile.sections[0].stubFlag = 1;
  files.wireframeFile.sections[0].stub = {900, 301};
  modelfile::FaultIntersectionPart entry;
  entry.id = 661;
  entry.trimLoopId = 401;
  files.wireframeFile.faultIntersections = {entry};
}

// The files written and opened with geometry delayed, then the model wireframe
// file read: the wireframes stand unloaded.
struct LoadedWireframeModel {
  TempDir dir;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;
  RescueWireframe* wireframe = nullptr;
  int16_t loadResult = 0;

  explicit LoadedWireframeModel(const WireframeModelFiles& files) {
    opened = files.Open(dir);
    model = opened->model.get();
    if (model == nullptr) return;
    loadResult = model->LoadWireframes();
    wireframe = model->Wireframes->At(0);
  }

  // Replaces a side file next to the model's main file.
  void WriteSideFile(int64_t id, const std::string& bytes) const {
    modelfile::WriteBytes(bytes, std::string(model->MainPath) + "." + std::to_string(id));
  }
};

#endif
