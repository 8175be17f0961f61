// Seeds for fuzz_geometry: the sample model with its global geometry, the
// geometry's refinement and their side files, at the versions that change the
// record or the data, in both forms, one set of side files rewritten by the
// library's own writer; a model whose geometry holds every column kind, and
// one whose refinement holds every member kind. And seeds for fuzz_model:
// the sample models with global geometries, their side files left out.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RescueContext.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "SideFilePack.h"

namespace {

using modelfile::Form;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The side files the model's geometries and surfaces name.
void AddSideFiles(SideFilePack* pack, const modelfile::Model& m) {
  for (const modelfile::Geometry& g : m.globalGeometries) {
    pack->sideFiles.emplace_back(g.id, Bytes(modelfile::WriteGeometryFile(m, {3, 4, g.data, true})));
    // The refinements' files of version 2, their counters after the status.
    for (const modelfile::Geometry& lgr : g.lgrs) {
      modelfile::GeometryFile file{2, 0, lgr.data, true};
      file.data.saveCounter = 1;
      pack->sideFiles.emplace_back(lgr.id, Bytes(modelfile::WriteGeometryFile(m, file)));
    }
  }
  modelfile::PropertyFile poro;
  poro.values = {0.25, 0.5};
  pack->sideFiles.emplace_back(115, Bytes(modelfile::WritePropertyFile(m, poro)));
  modelfile::TripletFile nodes;
  nodes.x = SampleNodeX();
  nodes.y = SampleNodeY();
  nodes.z = SampleNodeZ();
  for (int64_t id : {604, 614, 634}) pack->sideFiles.emplace_back(id, Bytes(modelfile::WriteTripletFile(m, nodes)));
}

std::vector<uint8_t> Pack(const modelfile::Model& m, uint8_t mode) {
  SideFilePack pack;
  pack.mode = mode;
  pack.version = m.version;
  pack.main = Bytes(modelfile::WriteModelFile(m));
  AddSideFiles(&pack, m);
  return pack.Pack();
}

// The same model with the geometry file the library writes after loading it.
std::vector<uint8_t> RewrittenByTheLibrary(const std::string& dir, const modelfile::Model& m) {
  const std::string main = dir + (m.form == Form::Binary ? "/m.bin" : "/m.txt");
  SideFilePack pack;
  pack.mode = SideFilePack::kRewrite;
  pack.version = m.version;
  pack.main = Bytes(modelfile::WriteModelFile(m));
  AddSideFiles(&pack, m);
  pack.WriteFiles(main);
  {
    RescueContext c;
    c.KeepBackups = 0;
    std::unique_ptr<RescueModel> model(RescueOpenModel(&c, main.c_str()));
    if (!model || model->GlobalGeometries->count == 0) return {};
    RescueGeometry* g = model->GlobalGeometries->At(0);
    if (!g->Load() || !g->WriteSideFile()) return {};
  }
  pack.sideFiles[0].second = RescueReadSeedSource(main + ".130");
  for (const auto& side : pack.sideFiles) unlink((main + "." + std::to_string(side.first)).c_str());
  unlink(main.c_str());
  return pack.Pack();
}

// A geometry of every column kind, and a radial refinement with every member kind.
modelfile::Model EveryKind(int version, Form form) {
  modelfile::Model m = SampleModel(version, form);
  modelfile::GeometryData& d = m.globalGeometries[0].data;
  modelfile::Column poly, split;
  poly.kind = 3;
  poly.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  split.kind = 4;
  for (int n = 0; n < 72; ++n) split.values.push_back(static_cast<float>(n % 5));
  d.columns[2] = poly;
  if (version < 34) d.columns[3] = split;
  else d.columns[3].link1 = {{1, 0, 65535, 505, {}}};
  modelfile::GeometryData& r = m.globalGeometries[0].lgrs[0].data;
  modelfile::ParametricMap map;
  map.n = 1;
  map.n1 = map.n4 = map.n5 = {3};
  map.n2 = std::vector<int64_t>{4};
  map.m = 1;
  map.m1 = {5};
  map.m3 = std::vector<int64_t>{6};
  r.map = {map};
  modelfile::InterfaceSurface desc;
  desc.n = 1;
  desc.n1 = desc.n4 = desc.n5 = desc.n6 = {1};
  desc.m = 1;
  desc.m1 = desc.m2 = desc.m5 = {2};
  r.interfaces = {desc};
  modelfile::UnstructuredGrid unstructured;
  unstructured.counts[0] = 1;
  unstructured.floats[0] = unstructured.floats[1] = unstructured.floats[2] = {1};
  unstructured.ints[0] = unstructured.ints[1] = {2};
  r.unstructured = {unstructured};
  r.radial[0].kArrays = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  return m;
}

int WriteGeometrySeeds(const std::string& targetDir) {
  int written = 0;
  for (int version : {28, 30, 33, 34, 35, 36, 37}) {
    for (Form form : {Form::Binary, Form::Text}) {
      const std::string name = std::string(form == Form::Binary ? "binary-" : "text-") + std::to_string(version);
      // Loaded at relink, or on demand and rewritten.
      written += RescueWriteSeedFile(targetDir, name, Pack(SampleModel(version, form), 0));
      written += RescueWriteSeedFile(targetDir, name + "-delayed-rewrite",
                                     Pack(SampleModel(version, form), 3 | SideFilePack::kRewrite));
      written += RescueWriteSeedFile(targetDir, name + "-every-kind", Pack(EveryKind(version, form), 3));
    }
  }
  char pattern[] = "/tmp/rescue-seeds-geometry-XXXXXX";
  char* scratch = mkdtemp(pattern);
  if (scratch == nullptr) return written;
  for (Form form : {Form::Binary, Form::Text}) {
    try {
      std::vector<uint8_t> seed = RewrittenByTheLibrary(scratch, SampleModel(37, form));
      if (!seed.empty())
        written += RescueWriteSeedFile(targetDir, form == Form::Binary ? "binary-37-library" : "text-37-library", seed);
    } catch (const char* message) {
      fprintf(stderr, "geometry seed not written: %s\n", message);
    }
  }
  rmdir(scratch);
  return written;
}

// fuzz_model's input with its delays: the main file alone.
int WriteModelGeometrySeeds(const std::string& targetDir) {
  int written = 0;
  for (int version : {28, 33, 37}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SideFilePack pack;
      pack.mode = static_cast<uint8_t>(version % 2 ? 3 : 0) | (form == Form::Binary ? 0 : 4);
      pack.main = Bytes(modelfile::WriteModelFile(SampleModel(version, form)));
      written += RescueWriteSeedFile(
          targetDir, std::string("geometries-") + (form == Form::Binary ? "binary-" : "text-") + std::to_string(version),
          pack.Pack());
    }
  }
  return written;
}

RescueSeedRegistration registration("fuzz_geometry", WriteGeometrySeeds);
RescueSeedRegistration modelRegistration("fuzz_model", WriteModelGeometrySeeds);

}  // namespace
