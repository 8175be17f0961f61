// The framework, each figure beside its bound (BenchBesideBound: ms,
// bound_ms, ratio, the least times, and their CPU times).
//
// Blocks:
// - Reading the block records of 10^3, 10^4 and 10^5 block units (ten to a
//   block, each with a macro volume of one side) in both forms, into fresh and
//   into reused memory, beside a careful loader of the same bytes that builds
//   the same objects (one block of the library's size per object, list, set
//   and string), checked against the library's blocks (counts and a checksum
//   of every value) before the timing. BM_PlainReadBlocks is the floor.
// - Relinking a model of 10^3, 10^4 and 10^5 block units, as many horizon
//   surfaces naming them (each block unit names two, each surface two block
//   units) and a tenth as many geobody parts (each naming a block unit): the
//   model's relink pass beside the library's read of the same main file. Aim:
//   linear, within the time of the read. Every relink is checked to have
//   found every block unit's unit and surfaces, every surface's block units
//   and every part's block unit, which knows the part.
// - With g, the model wireframe file of those models: a wireframe per block
//   unit and five stubs per volume (its two horizons', its side's and two of
//   its own). The owner look-ups (the wireframe set's relink, which finds each
//   wireframe's block unit) and the stub look-ups (each stub's wireframe, as
//   its first resolution finds it) beside a std::unordered_map over the same
//   ids, made and searched in the timing. Aim: linear, within 2x of the map.
//   The counter load_ms is the least time of the whole read of the file.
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

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "PropertyTestKit.h"
#include "RescueBlock.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueReferenceSet.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueSurface.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

using modelfile::Form;

namespace blocks {

constexpr int64_t kUnits = 10, kSections = 10, kHorizons = 10, kUnitsPerBlock = 10;
constexpr int64_t kFirstUnit = 1, kFirstSection = 101, kFirstHorizon = 201;
constexpr int64_t kFirstBlock = 1000000, kFirstBlockUnit = 2000000, kFirstVolume = 3000000, kFirstSide = 4000000;
constexpr int64_t kFirstSurface = 5000000, kFirstWireframe = 6000000, kFirstElement = 7000000;
constexpr int64_t kFirstGeobody = 8000000, kFirstPart = 9000000, kPartsPerGeobody = 10;

// The block units k of blocks of ten: in unit k mod 10, between the surfaces
// k and k - 1, with the volume k on section k mod 10 and its side k there.
std::vector<modelfile::Block> Blocks(int64_t n) {
  std::vector<modelfile::Block> blocks;
  for (int64_t k = 0; k < n; ++k) {
    if (k % kUnitsPerBlock == 0) {
      blocks.emplace_back();
      blocks.back().id = kFirstBlock + k / kUnitsPerBlock;
      blocks.back().name = "Block " + std::to_string(k / kUnitsPerBlock);
    }
    modelfile::BlockUnit unit;
    unit.id = kFirstBlockUnit + k;
    unit.blockId = blocks.back().id;
    unit.unitId = kFirstUnit + k % kUnits;
    unit.firstHorizonSurfaceId = kFirstSurface + k;
    unit.secondHorizonSurfaceId = kFirstSurface + (k + n - 1) % n;
    modelfile::MacroVolume volume;
    volume.id = kFirstVolume + k;
    volume.sectionIds = {kFirstSection + k % kSections};
    modelfile::BlockUnitSide side;
    side.id = kFirstSide + k;
    side.sectionId = kFirstSection + k % kSections;
    volume.sides = {side};
    unit.macroVolumes = {volume};
    blocks.back().blockUnits.push_back(unit);
  }
  return blocks;
}

// Ten units, ten sections, and ten horizons holding the n surfaces k, each
// between the block units k and k + 1.
modelfile::Model FrameworkModel(int64_t n, Form form) {
  modelfile::Model m = BareModel(37, form);
  m.trailer.codeVersion = "37.6";
  for (int64_t u = 0; u < kUnits; ++u) m.units.push_back({kFirstUnit + u, "Unit", 0, 0, 0, 0, 0, {}});
  for (int64_t s = 0; s < kSections; ++s) {
    modelfile::Section section;
    section.id = kFirstSection + s;
    section.name = "Section";
    m.sections.push_back(section);
  }
  for (int64_t h = 0; h < kHorizons; ++h) m.horizons.push_back({kFirstHorizon + h, "Horizon", 0, 0, 0, 0, 0, {}});
  for (int64_t k = 0; k < n; ++k) {
    modelfile::BlockUnitHorizonSurface surface;
    surface.id = kFirstSurface + k;
    surface.firstBlockUnitId = kFirstBlockUnit + k;
    surface.secondBlockUnitId = kFirstBlockUnit + (k + 1) % n;
    m.horizons[static_cast<size_t>(k * kHorizons / n)].surfaces.push_back(surface);
  }
  m.blocks = Blocks(n);
  // A tenth as many geobody parts, ten to a geobody, the part p naming the block unit 10 p.
  for (int64_t p = 0; p < n / 10; ++p) {
    if (p % kPartsPerGeobody == 0) {
      m.geobodies.emplace_back();
      m.geobodies.back().id = kFirstGeobody + p / kPartsPerGeobody;
      m.geobodies.back().name = "Geobody";
    }
    modelfile::GeobodyPart part;
    part.id = kFirstPart + p;
    part.blockUnitIds = {kFirstBlockUnit + 10 * p};
    m.geobodies.back().parts.push_back(part);
  }
  return m;
}

// The wireframe file: the wireframe k of block unit k, and the part of each
// volume naming five edge sets in it.
modelfile::ModelWireframeFile FrameworkWireframes(const modelfile::Model& m, int64_t n) {
  modelfile::ModelWireframeFile file;
  file.form = m.form;
  file.ints = modelfile::StoredIntEncoding(m.trailer);
  for (int64_t k = 0; k < n; ++k) {
    const int64_t w = kFirstWireframe + k, e = kFirstElement + 5 * k;
    file.wireframes.push_back({w, 7, kFirstBlockUnit + k, 0, 0, 5, 0, {}, {}});
    modelfile::MacroVolumeWireframePart part;
    part.firstHorizonFlag = part.secondHorizonFlag = 1;
    part.firstHorizonStub = {w, e};
    part.secondHorizonStub = {w, e + 1};
    modelfile::SideWireframePart side;
    side.stubFlag = 1;
    side.stub = {w, e + 2};
    part.sides = {side};
    part.volumeStubs = {{w, e + 3}, {w, e + 4}};
    file.macroVolumes.push_back(part);
  }
  for (size_t s = 0; s < m.sections.size(); ++s) file.sections.emplace_back();
  for (const modelfile::Horizon& horizon : m.horizons)
    for (size_t i = 0; i < horizon.surfaces.size(); ++i) file.horizonSurfaces.emplace_back();
  return file;
}

// The main file read by the library as an open reads it, without the relink;
// null when it cannot be read.
RescueModel* ReadMainFile(RescueContext* c, const std::string& path) {
  c->NextId = 1;
  c->Model = nullptr;
  FILE* file = RescueOpenForReading(path.c_str(), true);
  if (file == nullptr) return nullptr;
  RescueFileCloser closer(file);
  if (c->ProbeModelStream(file) != 37) return nullptr;
  int major = -1, minor = 0;
  c->ReadStreamCodeVersion(file, &major, &minor);
  c->CodeVersionMajor = major;
  c->CodeVersionMinor = minor;
  if (c->BinaryFlag) c->ReadStoredWidths(file);
  else if (RescueSeek(file, 0, SEEK_SET) != 0) return nullptr;
  RescueModel* model = new RescueModel(c, file);
  model->SetMainPath(path.c_str());
  model->BinaryFlag = c->BinaryFlag;
  model->CodeVersionMajor = major;
  model->CodeVersionMinor = minor;
  model->SaveContextWidths();
  return model;
}

// The models' sizes, each timed five times by hand.
void BlockUnitCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("block_units")->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// ---- reading block records ------------------------------------------------------------------------

// The careful loader's objects, with the library's field names and sizes.
struct CarefulSide : BenchSized<RescueBlockUnitSide> {
  int64_t Id = 0, SectionId = 0;
};
struct CarefulVolume : BenchSized<RescueMacroVolume> {
  int64_t Id = 0;
  RescuePointerList<CarefulSide>* Sides = new RescuePointerList<CarefulSide>;
  RescueObjectSet* Sections = new RescueObjectSet;
  RescuePointerList<CarefulSide>* VolumeEdgeSets = new RescuePointerList<CarefulSide>;
  RescuePointerList<CarefulSide>* FirstExtraEdgeSets = new RescuePointerList<CarefulSide>;
  RescuePointerList<CarefulSide>* SecondExtraEdgeSets = new RescuePointerList<CarefulSide>;
  RescueIdList* PendingSectionIds = new RescueIdList;
  ~CarefulVolume() {
    delete Sides;
    delete Sections;
    delete VolumeEdgeSets;
    delete FirstExtraEdgeSets;
    delete SecondExtraEdgeSets;
    delete PendingSectionIds;
  }
};
struct CarefulBlockUnit : BenchSized<RescueBlockUnit> {
  int64_t Id = 0, BlockId = 0, UnitId = 0, FirstHorizonSurfaceId = 0, SecondHorizonSurfaceId = 0;
  RescuePointerList<CarefulVolume>* MacroVolumes = new RescuePointerList<CarefulVolume>;
  RescueObjectSet* PropertyGroups = new RescueObjectSet;
  RescuePointerList<CarefulSide>* Geometries = new RescuePointerList<CarefulSide>;
  RescueIdList* PendingPropertyGroupIds = nullptr;
  RescueObjectSet* GeobodyParts = new RescueObjectSet;
  ~CarefulBlockUnit() {
    delete MacroVolumes;
    delete PropertyGroups;
    delete Geometries;
    delete PendingPropertyGroupIds;
    delete GeobodyParts;
  }
};
struct CarefulBlock : BenchSized<RescueBlock> {
  int64_t Id = 0;
  RescueString* BlockName = nullptr;
  RescuePointerList<CarefulBlockUnit>* BlockUnits = new RescuePointerList<CarefulBlockUnit>;
  ~CarefulBlock() {
    delete BlockName;
    delete BlockUnits;
  }
};

// A counted list of ids into the list, which reserves once for them.
void ReadIds(BenchRecordCursor& c, RescueIdList* ids) {
  const int64_t n = c.Int64();
  if (n <= 0) return;
  ids->Reserve(n);
  for (int64_t i = 0; i < n && c.ok; ++i) ids->Append(c.Int64());
}

CarefulBlockUnit* ReadBlockUnit(BenchRecordCursor& c) {
  CarefulBlockUnit* unit = new CarefulBlockUnit;
  unit->Id = c.Int64();
  unit->BlockId = c.Int64();
  unit->UnitId = c.Int64();
  unit->FirstHorizonSurfaceId = c.Int64();
  unit->SecondHorizonSurfaceId = c.Int64();
  std::unique_ptr<RescueIdList> groups(new RescueIdList);  // the library makes the list and drops it when empty
  ReadIds(c, groups.get());
  if (c.Int64() > 0) c.ok = false;  // the benchmark's block units hold no geometry
  const int64_t volumes = c.Int64();
  unit->MacroVolumes->Reserve(volumes);
  for (int64_t m = 0; m < volumes && c.ok; ++m) {
    CarefulVolume* volume = new CarefulVolume;
    volume->Id = c.Int64();
    ReadIds(c, volume->PendingSectionIds);
    const int64_t sides = c.Int64();
    volume->Sides->Reserve(sides);
    for (int64_t s = 0; s < sides && c.ok; ++s) {
      CarefulSide* side = new CarefulSide;
      side->Id = c.Int64();
      side->SectionId = c.Int64();
      c.SkipRecordEnd();
      volume->Sides->Append(side);
    }
    c.SkipRecordEnd();
    unit->MacroVolumes->Append(volume);
  }
  c.Int64();  // no colour
  c.SkipRecordEnd();
  return unit;
}

bool ReadCarefully(const std::string& path, bool binary, std::vector<unsigned char>* bytes,
                   RescuePointerList<CarefulBlock>* blocks) {
  if (!BenchReadFile(path, bytes)) return false;
  BenchRecordCursor c(*bytes, binary);
  const int64_t n = c.Int64();
  blocks->Reserve(n);
  for (int64_t b = 0; b < n && c.ok; ++b) {
    CarefulBlock* block = new CarefulBlock;
    block->Id = c.Int64();
    block->BlockName = BenchNewString(c.Line());
    const int64_t units = c.Int64();
    block->BlockUnits->Reserve(units);
    for (int64_t u = 0; u < units && c.ok; ++u) block->BlockUnits->Append(ReadBlockUnit(c));
    c.SkipRecordEnd();
    blocks->Append(block);
  }
  return c.ok;
}

// The same walk over the library's blocks and the careful loader's.
template <typename Block>
BenchChecksum SumBlocks(const RescuePointerList<Block>* blocks) {
  BenchChecksum sum;
  sum.Add(blocks->count);
  for (int64_t b = 0; b < blocks->count; ++b) {
    const Block* block = blocks->items[b];
    sum.Add(block->Id);
    sum.Add(BenchText(block->BlockName));
    sum.Add(block->BlockUnits->count);
    for (int64_t u = 0; u < block->BlockUnits->count; ++u) {
      const auto* unit = block->BlockUnits->items[u];
      for (int64_t v : {unit->Id, unit->BlockId, unit->UnitId, unit->FirstHorizonSurfaceId,
                        unit->SecondHorizonSurfaceId, unit->Geometries->count, unit->MacroVolumes->count})
        sum.Add(v);
      sum.Add(static_cast<int64_t>(unit->PendingPropertyGroupIds != nullptr));
      for (int64_t m = 0; m < unit->MacroVolumes->count; ++m) {
        const auto* volume = unit->MacroVolumes->items[m];
        sum.Add(volume->Id);
        sum.Add(volume->PendingSectionIds->count);
        for (int64_t i = 0; i < volume->PendingSectionIds->count; ++i) sum.Add(volume->PendingSectionIds->At(i));
        sum.Add(volume->Sides->count);
        for (int64_t s = 0; s < volume->Sides->count; ++s) {
          sum.Add(volume->Sides->items[s]->Id);
          sum.Add(volume->Sides->items[s]->SectionId);
        }
      }
    }
  }
  return sum;
}

// A file of n block units' blocks after their count, as the main file holds them.
std::string BlockListFile(int64_t n, Form form) {
  const std::string path = BenchScratch::File("blocks-" + std::to_string(n) + (form == Form::Binary ? ".bin" : ".txt"));
  std::string bytes;
  const std::vector<modelfile::Block> blocks = Blocks(n);
  if (form == Form::Binary) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((blocks.size() >> shift) & 0xFF);
  } else {
    bytes = std::to_string(blocks.size()) + "\n";
  }
  for (const modelfile::Block& block : blocks) bytes += modelfile::WriteBlockRecord(block, form, 37);
  if (!modelfile::WriteBytes(bytes, path)) std::abort();
  return path;
}

void BM_ReadBlocks(benchmark::State& state) {
  const int64_t n = state.range(0);
  const Form form = state.range(1) ? Form::Binary : Form::Text;
  const bool binary = form == Form::Binary;
  const std::string path = BlockListFile(n, form);
  RescueContext c;
  c.BinaryFlag = binary ? 1 : 0;
  c.ReadFileVersion = 37;
  RescuePointerList<RescueBlock> blocks;
  RescuePointerList<CarefulBlock> careful;
  std::vector<unsigned char> bytes;
  BenchLoadBesideBound(
      state, static_cast<int>(state.range(2)),
      [&] {
        FILE* f = RescueOpenForReading(path.c_str(), true);
        if (f == nullptr) return false;
        RescueFileCloser closer(f);
        blocks.Read(&c, f, "block count", RescueBlockRecordBytes(&c));
        return blocks.count == (n + kUnitsPerBlock - 1) / kUnitsPerBlock;
      },
      [&] { return ReadCarefully(path, binary, &bytes, &careful); },
      [&] {
        blocks.DeleteAll();
        careful.DeleteAll();
      },
      [&] { return SumBlocks(&blocks); }, [&] { return SumBlocks(&careful); });
  state.counters["ns_per_block_unit"] = state.counters["ms"] * 1e6 / static_cast<double>(n);
  state.SetLabel(std::string(binary ? "binary, " : "text, ") + BenchMemoryName(static_cast<int>(state.range(2))));
}
BENCHMARK(BM_ReadBlocks)
    ->ArgNames({"block_units", "binary", "memory"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}, {kFreshMemory, kReusedMemory}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: the file read whole.
void BM_PlainReadBlocks(benchmark::State& state) {
  const std::string path = BlockListFile(state.range(0), state.range(1) ? Form::Binary : Form::Text);
  std::vector<unsigned char> bytes;
  for (auto _ : state) {
    if (!BenchReadFile(path, &bytes)) state.SkipWithError("read");
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_PlainReadBlocks)
    ->ArgNames({"block_units", "binary"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// ---- relinking ------------------------------------------------------------------------------------

struct FrameworkFiles {
  std::string main;
  int64_t n;

  FrameworkFiles(int64_t blockUnits, bool wireframes) : n(blockUnits) {
    const modelfile::Model m = FrameworkModel(n, Form::Binary);
    main = BenchScratch::File("framework-" + std::to_string(n) + ".bin");
    if (!modelfile::WriteModelFile(m, main)) std::abort();
    if (wireframes &&
        !modelfile::WriteBytes(modelfile::WriteModelWireframeFile(FrameworkWireframes(m, n)), main + ".wireframe"))
      std::abort();
  }
};

// Every block unit found its unit and surfaces, every surface its block units.
bool Relinked(RescueModel* model, int64_t n) {
  int64_t units = 0;
  for (int64_t b = 0; b < model->Blocks->count; ++b) {
    const RescuePointerList<RescueBlockUnit>* list = model->Blocks->items[b]->BlockUnits;
    for (int64_t u = 0; u < list->count; ++u, ++units) {
      const RescueBlockUnit* unit = list->items[u];
      if (unit->Unit == nullptr || unit->FirstHorizonSurface == nullptr || unit->SecondHorizonSurface == nullptr ||
          unit->MacroVolumes->items[0]->Sides->items[0]->Section == nullptr)
        return false;
    }
  }
  for (int64_t h = 0; h < model->Horizons->count; ++h) {
    const RescuePointerList<RescueBlockUnitHorizonSurface>* surfaces = model->Horizons->items[h]->BlockUnitHorizonSurfaces;
    for (int64_t s = 0; s < surfaces->count; ++s)
      if (surfaces->items[s]->FirstBlockUnit == nullptr || surfaces->items[s]->SecondBlockUnit == nullptr) return false;
  }
  int64_t parts = 0;
  for (int64_t g = 0; g < model->Geobodies->count; ++g) {
    const RescuePointerList<RescueGeobodyPart>* list = model->Geobodies->items[g]->Parts;
    for (int64_t p = 0; p < list->count; ++p, ++parts) {
      RescueObject* unit = list->items[p]->BlockUnits->At(0);
      if (unit == nullptr || static_cast<RescueBlockUnit*>(unit)->GeobodyParts->At(0) != list->items[p]) return false;
    }
  }
  return units == n && parts == n / 10;
}

void BM_RelinkBlocks(benchmark::State& state) {
  const int64_t n = state.range(0);
  FrameworkFiles files(n, false);
  RescueContext c, boundContext;
  for (RescueContext* context : {&c, &boundContext}) context->DelayGeometryLoad = context->DelayPropertyLoad = 1;
  std::unique_ptr<RescueModel> model, read;
  BenchBesideBound(
      state,
      [&] {
        model->Relink();
        return Relinked(model.get(), n);
      },
      [&] {
        read.reset(ReadMainFile(&boundContext, files.main));
        return read != nullptr;
      },
      BenchNoProbe(),
      [&] {
        read.reset();
        model.reset(ReadMainFile(&c, files.main));
        return model != nullptr;
      });
  state.counters["ns_per_block_unit"] = state.counters["ms"] * 1e6 / static_cast<double>(n);
}
BENCHMARK(BM_RelinkBlocks)->Apply(BlockUnitCounts);

// ---- owner and stub look-ups with g ---------------------------------------------------------------

// The model opened with g, and the model wireframe file read up to its relink.
struct WireframeFixture {
  FrameworkFiles files;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;

  explicit WireframeFixture(int64_t n) : files(n, true) {
    opened = OpenPath(files.main, 1, 0);
    model = opened->model.get();
    if (model == nullptr || model->Wireframes->Count != n) std::abort();
  }

  // The file's body as the library reads it before the relink: its records and parts.
  bool ReadUnrelinked() {
    model->UnloadWireframes();
    RescueContext* c = model->Context;
    model->RestoreContextWidths();
    RescueUseHostVersions(c, model);
    const std::string path = files.main + ".wireframe";
    int version = 0;
    FILE* stream = RescueOpenSideFile(c, path.c_str(), RescueWireframeFileKind, &version, nullptr);
    if (stream == nullptr) return false;
    RescueFileCloser closer(stream);
    RescueReadInt(c, stream, &model->WireframeSaveCounter);
    model->Wireframes->Read(c, stream);
    for (int64_t b = 0; b < model->Blocks->count; ++b) model->Blocks->items[b]->ReadWireframe(model, stream);
    model->WireframesLoaded = 1;
    return model->Wireframes->Count == files.n;
  }

  // Each stub of every volume, in order.
  template <typename Visit>
  void ForEachStub(Visit visit) {
    for (int64_t b = 0; b < model->Blocks->count; ++b) {
      const RescuePointerList<RescueBlockUnit>* units = model->Blocks->items[b]->BlockUnits;
      for (int64_t u = 0; u < units->count; ++u) {
        RescueMacroVolume* volume = units->items[u]->MacroVolumes->items[0];
        visit(volume->FirstHorizonEdgeSetStub);
        visit(volume->SecondHorizonEdgeSetStub);
        visit(volume->Sides->items[0]->EdgeSetStub);
        for (int64_t i = 0; i < volume->VolumeEdgeSets->count; ++i) visit(volume->VolumeEdgeSets->items[i]);
      }
    }
  }
};

void BM_BlockWireframeLookUps(benchmark::State& state) {
  const int64_t n = state.range(0);
  WireframeFixture fixture(n);
  RescueModel* model = fixture.model;
  double loadSeconds = 1e300;
  std::vector<int64_t> ownerIds, stubIds;
  BenchBesideBound(
      state,
      [&] {
        // The relink finds each wireframe's owner; each stub's first resolution finds its wireframe.
        model->Wireframes->Relink(model);
        int64_t found = 0;
        fixture.ForEachStub([&](RescueWireframeStub* stub) {
          stub->CachedWireframe = model->Wireframes->FindById(stub->WireframeId);
          found += stub->CachedWireframe != nullptr && stub->CachedWireframe->Owner != nullptr;
        });
        return found == 5 * n;
      },
      [&] {
        std::unordered_map<int64_t, RescueObject*> blockUnits, wireframes;
        blockUnits.reserve(static_cast<size_t>(n));
        wireframes.reserve(static_cast<size_t>(n));
        for (int64_t b = 0; b < model->Blocks->count; ++b) {
          const RescuePointerList<RescueBlockUnit>* units = model->Blocks->items[b]->BlockUnits;
          for (int64_t u = 0; u < units->count; ++u) blockUnits.emplace(units->items[u]->Id, units->items[u]);
        }
        for (int64_t i = 0; i < model->Wireframes->Count; ++i)
          wireframes.emplace(model->Wireframes->Wireframes[i]->Id, model->Wireframes->Wireframes[i]);
        int64_t found = 0;
        for (int64_t id : ownerIds) found += blockUnits.find(id) != blockUnits.end();
        for (int64_t id : stubIds) found += wireframes.find(id) != wireframes.end();
        return found == 6 * n;
      },
      BenchNoProbe(),
      [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (model->LoadWireframes() != 1) return false;
        loadSeconds = std::min(loadSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!fixture.ReadUnrelinked()) return false;
        // The block units' index is made again in the timing, as the map is: their list has changed.
        RescuePointerList<RescueBlockUnit>* first = model->Blocks->items[0]->BlockUnits;
        RescueBlockUnit* moved = first->items[0];
        first->Remove(moved);
        first->Append(moved);
        ownerIds.clear();
        stubIds.clear();
        for (int64_t i = 0; i < model->Wireframes->Count; ++i) ownerIds.push_back(model->Wireframes->Wireframes[i]->OwnerId);
        fixture.ForEachStub([&](RescueWireframeStub* stub) { stubIds.push_back(stub->WireframeId); });
        return true;
      });
  state.counters["load_ms"] = loadSeconds * 1e3;
  state.counters["ns_per_look_up"] = state.counters["ms"] * 1e6 / static_cast<double>(6 * n);
}
BENCHMARK(BM_BlockWireframeLookUps)->Apply(BlockUnitCounts);

}  // namespace blocks

namespace geobodies {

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
  const void* owner = nullptr;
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

bool ReadBoundParts(const std::vector<unsigned char>& bytes, const GeobodyFiles& files, RescueModel* model,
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
  // A volume's stubs belong to the model's volume and surface, which the file names by order alone: the
  // reader reaches them through the model's geobodies and parts, as the library must to place its stubs.
  for (int64_t g = 0; g < model->Geobodies->count && c.ok; ++g) {
    RescuePointerList<RescueGeobodyPart>* parts = model->Geobodies->items[g]->Parts;
    for (int64_t p = 0; p < parts->count && c.ok; ++p) {
      RescuePointerList<RescueGeobodyVolume>* volumes = parts->items[p]->Volumes;
      for (int64_t v = 0; v < volumes->count && c.ok; ++v) {
        RescueGeobodyVolume* volume = volumes->items[v];
        const int64_t n = c.Int64();
        for (int64_t i = 0; i < n && c.ok; ++i) ReadBoundStub(c, out)->owner = volume;
        for (int64_t f = 0; f < volume->Surfaces->count && c.ok; ++f)
          if (c.Int64() > 0) ReadBoundStub(c, out)->owner = volume->Surfaces->items[f];
      }
    }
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
               ReadBoundParts(bytes, files, model, owners, intersections, &bound);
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

}  // namespace geobodies

}  // namespace
