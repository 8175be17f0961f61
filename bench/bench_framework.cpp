// The framework, each figure beside its bound (BenchBesideBound: ms, bound_ms, ratio).
//
// Geobody parts (10^2, 10^3 and 10^4: a tenth of the block units of the
// framework models), ten to a geobody, each naming its geobody's property
// group, a block unit and, through its volume's surface, one of a tenth as
// many sections, with as many fault intersections between those sections:
// - Relinking the model (RescueModel::Relink, load indexes in place) beside
//   the library's read of the same file. Aim: relink within the time of the
//   read (ratio at most 1), linear (ns_per_part flat).
// - With g, the model wireframe file: a wireframe per geobody, five stubs per
//   volume, one per surface, an entry per intersection, read by
//   LoadWireframes beside a careful reader of the same bytes that makes the
//   same stubs and finds each wireframe's owner and each entry's intersection
//   in a std::unordered_map over the same ids (checked by a checksum of every
//   stub and look-up), into fresh and into reused memory. Aim: linear,
//   within 2x of that reader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueReferenceSet.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

using modelfile::Form;

// ---- geobody parts ---------------------------------------------------------------------------------

constexpr int64_t kFirstSection = 500000, kFirstGeobody = 1000000, kFirstIntersection = 3000000;
constexpr int64_t kPartsPerGeobody = 10, kStubsPerVolume = 5;

bool WriteFile(const std::string& path, const std::string& bytes) {
  if (!modelfile::WriteBytes(bytes, path)) BenchScratch::Fail(path.c_str());
  return true;
}

struct GeobodyFiles {
  std::string main;
  int64_t geobodies = 0, sections = 0, intersections = 0;
};

// Geobody g has the id kFirstGeobody + 100 g and its group the id + 1; its
// part p the id 2 kFirstGeobody + 10 p, its volume that + 1, its surface that
// + 2. The wireframe file gives each geobody a wireframe (id 4 kFirstGeobody + g).
const GeobodyFiles& Geobodies(int64_t parts) {
  static std::vector<std::pair<int64_t, GeobodyFiles>> made;
  for (const auto& entry : made)
    if (entry.first == parts) return entry.second;
  GeobodyFiles files;
  files.geobodies = parts / kPartsPerGeobody;
  files.sections = parts / 10;
  files.intersections = files.sections;
  modelfile::Model m;
  m.version = 37;
  m.form = Form::Binary;
  m.name = "Bench";
  m.coordinateSystem.axes[0] = {1, "X", "m", {}};
  m.coordinateSystem.axes[1] = {2, "Y", "m", {}};
  m.coordinateSystem.axes[2] = {3, "Z", "m", {}};
  m.trailer.codeVersion = "37.6";
  for (int64_t s = 0; s < files.sections; ++s) {
    modelfile::Section section;
    section.id = kFirstSection + s;
    section.name = "S";
    m.sections.push_back(section);
  }
  modelfile::ModelWireframeFile wireframes;
  wireframes.sections.resize(m.sections.size());
  for (int64_t g = 0; g < files.geobodies; ++g) {
    modelfile::Geobody geobody;
    geobody.id = kFirstGeobody + 100 * g;
    geobody.name = "G";
    for (int64_t k = 0; k < kPartsPerGeobody; ++k) {
      const int64_t p = g * kPartsPerGeobody + k;
      modelfile::GeobodyPart part;
      part.id = 2 * kFirstGeobody + 10 * p;
      part.propertyGroupIds = {geobody.id + 1};
      part.blockUnitIds = {7000000 + p};
      part.volumes = {{part.id + 1, {{part.id + 2, 6, kFirstSection + p % files.sections, 0, {}}}, {}, {}}};
      geobody.parts.push_back(part);
      modelfile::GeobodyVolumeWireframePart volume;
      for (int64_t i = 0; i < kStubsPerVolume; ++i) volume.stubs.push_back({4 * kFirstGeobody + g, i});
      volume.surfaces = {{{}, 1, {4 * kFirstGeobody + g, kStubsPerVolume}}};
      wireframes.geobodyVolumes.push_back(volume);
    }
    modelfile::PropertyGroup group;
    group.id = geobody.id + 1;
    group.name = "Group";
    group.ownerId = geobody.parts[0].id;
    geobody.propertyGroups = {group};
    m.geobodies.push_back(geobody);
    wireframes.wireframes.push_back({4 * kFirstGeobody + g, 55, geobody.id, 0, 0, 0, 0, {}, {}});
  }
  for (int64_t i = 0; i < files.intersections; ++i) {
    m.faultIntersections.push_back(
        {kFirstIntersection + i, kFirstSection + i, kFirstSection + (i + 1) % files.sections, {}});
    modelfile::FaultIntersectionPart entry;
    entry.id = kFirstIntersection + i;
    entry.hasStub = true;
    entry.stub = {4 * kFirstGeobody, i};
    wireframes.faultIntersections.push_back(entry);
  }
  files.main = BenchScratch::File("geobodies-" + std::to_string(parts) + ".bin");
  WriteFile(files.main, modelfile::WriteModelFile(m));
  WriteFile(files.main + ".wireframe", modelfile::WriteModelWireframeFile(wireframes));
  made.push_back({parts, files});
  return made.back().second;
}

// The library's read of the main file as an open makes it, with the load indexes in place.
struct ReadModel {
  std::unique_ptr<RescueContext> context;
  std::unique_ptr<RescueModel> model;

  void Clear() {
    model.reset();
    if (context != nullptr)
      for (RescueIdIndex** index : Indexes()) {
        delete *index;
        *index = nullptr;
      }
    context.reset();
  }
  bool Read(const std::string& path, int16_t delayGeometry) {
    Clear();
    context.reset(new RescueContext);
    context->KeepBackups = 0;
    context->DelayGeometryLoad = delayGeometry;
    for (RescueIdIndex** index : Indexes()) *index = new RescueIdIndex;
    FILE* f = RescueOpenForReading(path.c_str(), true);
    if (f == nullptr) return false;
    context->BinaryFlag = 1;
    context->ReadStoredWidths(f);
    model.reset(new RescueModel(context.get(), f));
    fclose(f);
    context->Model = model.get();
    model->SetMainPath(path.c_str());
    model->BinaryFlag = 1;
    model->SaveContextWidths();
    return true;
  }
  ~ReadModel() { Clear(); }

 private:
  std::vector<RescueIdIndex**> Indexes() {
    RescueContext* c = context.get();
    return {&c->WellborePropertyIndex, &c->TimeStepGroupIndex, &c->PropertyIndex,   &c->ModelPropertyGroupIndex,
            &c->MacroVolumeIndex,      &c->GridIndex,          &c->GeometryIndex,   &c->GeobodyVolumeIndex,
            &c->GeobodyPartIndex,      &c->BlockUnitSideIndex, &c->PropertyGroupIndex};
  }
};

void BM_RelinkGeobodyParts(benchmark::State& state) {
  const int64_t parts = state.range(0);
  const GeobodyFiles& files = Geobodies(parts);
  ReadModel read;
  BenchBesideBound(
      state,
      [&] {
        read.model->Relink();
        RescueGeobody* last = read.model->Geobodies->At(files.geobodies - 1);
        RescueGeobodyPart* part = last->Parts->At(kPartsPerGeobody - 1);
        return part->PropertyGroups->set->count == 1 && part->Volumes->At(0)->Surfaces->At(0)->Target != nullptr &&
               read.model->FaultIntersections->At(files.intersections - 1)->SecondSection != nullptr;
      },
      [&] { return read.Read(files.main, 1) && read.model->Geobodies->count == files.geobodies; }, BenchNoProbe(),
      [&] {
        read.Clear();
        return true;
      },
      kBoundFirst);  // the relink takes the model its bound read
  state.counters["ns_per_part"] = state.counters["ms"] * 1e6 / static_cast<double>(parts);
}
BENCHMARK(BM_RelinkGeobodyParts)
    ->ArgNames({"parts"})
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The careful reader's stub: the library's size, the two ids.
struct BoundStub : BenchSized<RescueEdgeSetStub> {
  int64_t wireframeId = 0, targetId = 0;
};

// A wireframe record as the library holds it: the library's size, its four empty lists, the owner found.
struct BoundWireframe : BenchSized<RescueWireframe> {
  RescuePointerList<BoundStub> lists[4];
  const void* owner = nullptr;
};

// The wireframes, stubs and look-ups of the wireframe file, read from its bytes.
struct BoundWireframeParts {
  std::vector<BoundWireframe*> wireframes;
  std::vector<BoundStub*> stubs;
  BenchChecksum sum;
  void Clear() {
    for (BoundWireframe* wireframe : wireframes) delete wireframe;
    wireframes.clear();
    for (BoundStub* stub : stubs) delete stub;
    stubs.clear();
    sum = BenchChecksum();
  }
  ~BoundWireframeParts() { Clear(); }
};

BoundStub* ReadBoundStub(BenchRecordCursor& c, BoundWireframeParts* out) {
  BoundStub* stub = new BoundStub;
  stub->wireframeId = c.Int64();
  stub->targetId = c.Int64();
  out->stubs.push_back(stub);
  out->sum.Add(stub->targetId);
  return stub;
}

bool ReadBoundParts(const std::vector<unsigned char>& bytes, const GeobodyFiles& files,
                    const std::unordered_map<int64_t, const void*>& owners,
                    const std::unordered_map<int64_t, const void*>& intersections, BoundWireframeParts* out) {
  BenchRecordCursor c(bytes, true);
  c.SkipHeader(21);
  c.Int32();
  const int64_t wireframes = c.Int64();
  out->wireframes.reserve(static_cast<size_t>(wireframes));
  for (int64_t w = 0; w < wireframes && c.ok; ++w) {
    BoundWireframe* wireframe = new BoundWireframe;
    out->wireframes.push_back(wireframe);
    c.Int64();
    c.Int64();
    const auto owner = owners.find(c.Int64());
    wireframe->owner = owner != owners.end() ? owner->second : nullptr;
    out->sum.Add(static_cast<int64_t>(wireframe->owner != nullptr ? 1 : 0));
    for (int i = 0; i < 4; ++i) c.Int64();
    for (int i = 0; i < 10; ++i) c.Float();
    c.SkipRecordEnd();
  }
  for (int64_t s = 0; s < files.sections && c.ok; ++s) {
    c.Int64();
    c.SkipRecordEnd();
  }
  for (int64_t v = 0; v < files.geobodies * kPartsPerGeobody && c.ok; ++v) {
    const int64_t n = c.Int64();
    for (int64_t i = 0; i < n && c.ok; ++i) ReadBoundStub(c, out);
    if (c.Int64() > 0) ReadBoundStub(c, out);
  }
  const int64_t entries = c.Int64();
  for (int64_t i = 0; i < entries && c.ok; ++i) {
    const auto found = intersections.find(c.Int64());
    out->sum.Add(static_cast<int64_t>(found != intersections.end() ? 1 : 0));
    if (c.Int64() == 1) ReadBoundStub(c, out);
    c.SkipRecordEnd();
  }
  return c.ok;
}

// The same figures over the library's objects.
BenchChecksum SumOf(RescueModel* model) {
  BenchChecksum sum;
  for (int64_t w = 0; w < model->Wireframes->Count; ++w)
    sum.Add(static_cast<int64_t>(model->Wireframes->At(w)->Owner != nullptr ? 1 : 0));
  for (int64_t g = 0; g < model->Geobodies->count; ++g) {
    RescuePointerList<RescueGeobodyPart>* parts = model->Geobodies->items[g]->Parts;
    for (int64_t p = 0; p < parts->count; ++p) {
      RescueGeobodyVolume* volume = parts->items[p]->Volumes->At(0);
      for (int64_t i = 0; i < volume->EdgeSetStubs->count; ++i) sum.Add(volume->EdgeSetStubs->items[i]->TargetId);
      if (RescueEdgeSetStub* stub = volume->Surfaces->At(0)->EdgeSetStub) sum.Add(stub->TargetId);
    }
  }
  for (int64_t i = 0; i < model->FaultIntersections->count; ++i) {
    RescueFaultIntersection* intersection = model->FaultIntersections->items[i];
    sum.Add(static_cast<int64_t>(1));
    if (intersection->EdgeSetStub != nullptr) sum.Add(intersection->EdgeSetStub->TargetId);
  }
  return sum;
}

void BM_ReadGeobodyWireframeParts(benchmark::State& state) {
  const int64_t parts = state.range(0);
  const GeobodyFiles& files = Geobodies(parts);
  ReadModel read;
  if (!read.Read(files.main, 0)) BenchScratch::Fail(files.main.c_str());
  RescueModel* model = read.model.get();
  model->Relink();  // with g: the wireframe file is read now, and the finders' indexes made
  std::unordered_map<int64_t, const void*> owners, intersections;
  for (int64_t g = 0; g < model->Geobodies->count; ++g) owners[model->Geobodies->items[g]->Id] = model->Geobodies->items[g];
  for (int64_t i = 0; i < model->FaultIntersections->count; ++i)
    intersections[model->FaultIntersections->items[i]->Id] = model->FaultIntersections->items[i];
  std::vector<unsigned char> bytes;
  BoundWireframeParts bound;
  BenchLoadBesideBound(
      state, static_cast<int>(state.range(1)), [&] { return model->LoadWireframes() == 1; },
      [&] {
        return BenchReadFile(files.main + ".wireframe", &bytes) &&
               ReadBoundParts(bytes, files, owners, intersections, &bound);
      },
      [&] {
        model->UnloadWireframes();
        bound.Clear();
      },
      [&] { return SumOf(model); }, [&] { return bound.sum; });
  state.counters["ns_per_part"] = state.counters["ms"] * 1e6 / static_cast<double>(parts);
}
BENCHMARK(BM_ReadGeobodyWireframeParts)
    ->ArgNames({"parts", "memory"})
    ->ArgsProduct({{100, 1000, 10000}, {kFreshMemory, kReusedMemory}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
