// Geometries, each figure beside its bound (BenchBesideBound: ms, bound_ms, ratio):
//
// - Opening a model of one global geometry of z-stacks with three float and
//   one int cell property (main file, geometry file, property files), by
//   RescueOpenModel, loading everything at the relink; beside a careful
//   loader that builds the same column objects and value arrays from the same
//   files (checked by a checksum of every value); read_ms is a plain read of
//   every file, the floor. Three sizes up to 200 x 250 x 200 nodes (9.9
//   million cells), both forms. model_MB is what the open model holds in the
//   heap, values_MB the values themselves (aim: at most 1.3 of them). Aims:
//   under 1 s binary, 3 s text at the largest size. With the delays on the
//   open reads the main file only (delayed_ms).
// - Loading the side file of 200 x 200 x 50 z-stacks and of pillars, both
//   forms, fresh and reused memory, beside a careful loader that builds the
//   same objects from the same bytes (checked by a checksum of every value);
//   read_ms is a plain read of the file, the floor (aim: binary within 1.5x
//   of it); data_MB and held_MB the values and what the load holds (aim for
//   z-stacks: 1.3). Saving the file, beside a careful writer that formats
//   the same bytes from the careful loader's objects, syncs and renames them
//   (checked: the two files are equal).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchBounds.h"
#include "BenchGeometries.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "RescueArray.h"
#include "RescueBitArray.h"
#include "RescueContext.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueProperty.h"
#include "RescueSideFile.h"

namespace {

using modelfile::Form;

double HeapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// Depths that vary from node to node, so the coded bodies are literal groups.
float Depth(int64_t column, int64_t k) { return 1000 + 2.5f * static_cast<float>(k) + 0.001f * static_cast<float>(column % 997); }

modelfile::Column ZStackColumn(int64_t column, int64_t nk) {
  modelfile::Column c;
  c.kind = 1;
  c.values.resize(static_cast<size_t>(nk));
  for (int64_t k = 0; k < nk; ++k) c.values[static_cast<size_t>(k)] = Depth(column, k);
  return c;
}

modelfile::Column PillarColumn(int64_t column, int64_t nk) {
  modelfile::Column c;
  c.kind = 5;
  const float x = static_cast<float>(column % 200) * 10, y = static_cast<float>(column / 200) * 10;
  c.controlPoints = {{x, y, 1000}, {x + 1, y, 1200}};
  c.coefficients = {{0.5f, 0, 0}, {0.25f, 0, 0}};
  c.levelCount = nk;
  c.zArrays.resize(1);
  for (int64_t k = 0; k < nk; ++k) c.zArrays[0].push_back(Depth(column, k));
  return c;
}

// ---- the careful loader of a geometry file ------------------------------------------------------

// The careful loader's objects, each of the size of the library's.
struct BoundColumn {
  virtual ~BoundColumn() = default;
  int kind = 0;
};
struct BoundZStack : BoundColumn, BenchSized<RescueZStack> {
  float* z = nullptr;
  int64_t n = 0;
  ~BoundZStack() override { free(z); }
};
struct BoundPoint : BenchSized<RescuePoint3> {
  float x, y, z;
};
struct BoundPillar : BoundColumn, BenchSized<RescuePillar> {
  RescuePointerList<BoundPoint>* points = new RescuePointerList<BoundPoint>;
  RescuePillarCoefficients* coefficients = nullptr;
  int64_t coefficientCount = 0;
  int16_t vertical = 0;
  int64_t levels = 0, arrays = 0;
  float** z = nullptr;
  ~BoundPillar() override {
    delete points;
    free(coefficients);
    for (int64_t a = 0; a < arrays && z != nullptr; ++a) free(z[a]);
    free(z);
  }
};
struct BoundStatus : BenchSized<RescueBitArray> {
  uint32_t* words = nullptr;
  int64_t count = 0, wordCount = 0;
  ~BoundStatus() { free(words); }
};
struct BoundGeometry {
  int64_t ni = 0, nj = 0, nk = 0;
  float missing = 0;
  BoundColumn** table = nullptr;
  int64_t* kLayers = nullptr;
  int64_t topSurface = 0, bottomSurface = 0, lap = 0;
  float topOffset = 0, bottomOffset = 0, thickness = 0;
  BoundStatus* status = nullptr;
  void Clear() {
    for (int64_t s = 0; table != nullptr && s < ni * nj; ++s) delete table[s];
    free(table);
    table = nullptr;
    free(kLayers);
    kLayers = nullptr;
    delete status;
    status = nullptr;
  }
  ~BoundGeometry() { Clear(); }
};

// The record protocol over the file's bytes, with the coded bodies decoded in place.
struct GeometryCursor : BenchRecordCursor {
  using BenchRecordCursor::BenchRecordCursor;
  void SkipCommentLine() {
    if (binary || p >= end || *p != ';') return;
    const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
    p = lf != nullptr ? static_cast<const unsigned char*>(lf) + 1 : end;
  }
  float* Floats(int64_t n) {
    float* out = static_cast<float*>(malloc(static_cast<size_t>(n) * sizeof(float)));
    BenchCursor c{p, end, binary};
    if (out == nullptr || !BenchDecodeRuns(c, out, n)) ok = false;
    p = c.p;
    return out;
  }
};

bool LoadBound(const std::vector<unsigned char>& bytes, bool binary, BoundGeometry* g) {
  g->Clear();
  GeometryCursor c(bytes, binary);
  c.SkipHeader(20);
  c.Int32();
  c.SkipCommentLine();
  g->missing = c.Float();
  g->ni = c.Int64();
  g->nj = c.Int64();
  g->nk = c.Int64();
  const int64_t positions = g->ni * g->nj;
  g->table = static_cast<BoundColumn**>(calloc(static_cast<size_t>(positions), sizeof(BoundColumn*)));
  for (int64_t s = 0; s < positions && c.ok; ++s) {
    const int64_t kind = c.Int64();
    if (kind == 1) {
      BoundZStack* stack = new BoundZStack;
      stack->kind = 1;
      stack->n = g->nk;
      stack->z = c.Floats(g->nk);
      g->table[s] = stack;
    } else if (kind == 5) {
      BoundPillar* pillar = new BoundPillar;
      pillar->kind = 5;
      const int64_t points = c.Int64();
      pillar->points->Reserve(points);
      for (int64_t i = 0; i < points; ++i) {
        BoundPoint* point = new BoundPoint;
        point->x = c.Float();
        point->y = c.Float();
        point->z = c.Float();
        pillar->points->Append(point);
      }
      pillar->coefficientCount = c.Int64();
      pillar->coefficients = static_cast<RescuePillarCoefficients*>(
          malloc(static_cast<size_t>(2 * pillar->coefficientCount) * sizeof(RescuePillarCoefficients)));
      for (int64_t t = 0; t < 2 * pillar->coefficientCount; ++t) {
        pillar->coefficients[t].c0 = c.Float();
        pillar->coefficients[t].c1 = c.Float();
        pillar->coefficients[t].c2 = c.Float();
      }
      c.Int64();
      c.Int64();
      pillar->vertical = c.Flag();
      pillar->levels = c.Int64();
      pillar->arrays = c.Int64();
      pillar->z = static_cast<float**>(calloc(static_cast<size_t>(pillar->arrays), sizeof(float*)));
      for (int64_t a = 0; a < pillar->arrays; ++a) pillar->z[a] = c.Floats(pillar->levels);
      g->table[s] = pillar;
    }
    if (kind == 1 || kind == 5) c.SkipRecordEnd();
  }
  c.Int64();
  c.Int64();
  g->kLayers = static_cast<int64_t*>(malloc(static_cast<size_t>(g->nk) * sizeof(int64_t)));
  for (int64_t k = 0; k < g->nk; ++k) g->kLayers[k] = c.Int64();
  g->topSurface = c.Int64();
  g->bottomSurface = c.Int64();
  g->topOffset = c.Float();
  g->bottomOffset = c.Float();
  g->thickness = c.Float();
  g->lap = c.Int64();
  c.SkipCommentLine();
  g->status = new BoundStatus;
  g->status->count = c.Int64();
  c.Int32();
  g->status->wordCount = g->status->count / 16 + 1;
  g->status->words = static_cast<uint32_t*>(malloc(static_cast<size_t>(g->status->wordCount) * 4));
  for (int64_t w = 0; w < g->status->wordCount; ++w) g->status->words[w] = static_cast<uint32_t>(c.Int32());
  return c.ok;
}

BenchChecksum SumOf(RescueGeometry* g) {
  BenchChecksum sum;
  sum.Add(g->MissingValue);
  for (int64_t s = 0; s < g->NI * g->NJ; ++s) {
    RescueGeometryObject* object = g->Pillars[s];
    sum.Add(static_cast<int64_t>(object != nullptr ? object->Kind() : 0));
    if (RescueZStack* stack = dynamic_cast<RescueZStack*>(object)) {
      for (int64_t k = 0; k < stack->ZCount; ++k) sum.Add(stack->Z[k]);
    } else if (RescuePillar* pillar = dynamic_cast<RescuePillar*>(object)) {
      for (int64_t i = 0; i < pillar->ControlPoints->count; ++i) sum.Add(pillar->ControlPoints->At(i)->z);
      for (int64_t t = 0; t < 2 * pillar->CoefficientCount; ++t) sum.Add(pillar->Coefficients[t].c0);
      for (int64_t a = 0; a < pillar->ZArrayCount; ++a)
        for (int64_t k = 0; k < pillar->LevelCount; ++k) sum.Add(pillar->ZArrays[a][k]);
    }
  }
  for (int64_t k = 0; k < g->NK; ++k) sum.Add(g->KLayerValues[k]);
  for (int64_t id : {g->TopSurfaceId, g->BottomSurfaceId, static_cast<int64_t>(g->LapType)}) sum.Add(id);
  for (float value : {g->TopOffset, g->BottomOffset, g->KLayerThickness}) sum.Add(value);
  for (int64_t w = 0; w < g->StatusBits->WordCount; ++w) sum.Add(static_cast<int64_t>(g->StatusBits->Words[w]));
  return sum;
}

BenchChecksum SumOf(const BoundGeometry& g) {
  BenchChecksum sum;
  sum.Add(g.missing);
  for (int64_t s = 0; s < g.ni * g.nj; ++s) {
    const BoundColumn* object = g.table[s];
    sum.Add(static_cast<int64_t>(object != nullptr ? object->kind : 0));
    if (const BoundZStack* stack = dynamic_cast<const BoundZStack*>(object)) {
      for (int64_t k = 0; k < stack->n; ++k) sum.Add(stack->z[k]);
    } else if (const BoundPillar* pillar = dynamic_cast<const BoundPillar*>(object)) {
      for (int64_t i = 0; i < pillar->points->count; ++i) sum.Add(pillar->points->At(i)->z);
      for (int64_t t = 0; t < 2 * pillar->coefficientCount; ++t) sum.Add(pillar->coefficients[t].c0);
      for (int64_t a = 0; a < pillar->arrays; ++a)
        for (int64_t k = 0; k < pillar->levels; ++k) sum.Add(pillar->z[a][k]);
    }
  }
  for (int64_t k = 0; k < g.nk; ++k) sum.Add(g.kLayers[k]);
  for (int64_t id : {g.topSurface, g.bottomSurface, g.lap}) sum.Add(id);
  for (float value : {g.topOffset, g.bottomOffset, g.thickness}) sum.Add(value);
  for (int64_t w = 0; w < g.status->wordCount; ++w) sum.Add(static_cast<int64_t>(g.status->words[w]));
  return sum;
}

// ---- opening a whole model -------------------------------------------------------------------------

struct FieldModel {
  std::string main;
  std::vector<std::string> files;  // every file of the set
  double valueBytes = 0;
};

// One geometry 130 of z-stacks; properties 114 to 117 (three float, one int) of one value a cell.
const FieldModel& Field(int64_t ni, int64_t nj, int64_t nk, Form form) {
  static std::vector<std::pair<std::string, FieldModel>> made;
  const std::string key = std::to_string(ni) + "x" + std::to_string(nj) + "x" + std::to_string(nk) +
                          (form == Form::Binary ? ".bin" : ".txt");
  for (const auto& entry : made)
    if (entry.first == key) return entry.second;
  modelfile::Model m = BareModel(37, form);
  modelfile::Geometry g = GeometryOn(130, ni, nj, nk);
  for (int64_t column = 0; column < ni * nj; ++column) g.data.columns.push_back(ZStackColumn(column, nk));
  const int64_t cells = (ni - 1) * (nj - 1) * (nk - 1);
  for (int p = 0; p < 4; ++p) {
    modelfile::Property property;
    property.id = 114 + p;
    property.ownerKind = 2;
    property.storedTypeCode = p == 3 ? 75 : 43;
    property.array.typeCode = property.storedTypeCode;
    property.array.propertyName = "p" + std::to_string(p);
    property.array.cellCentered = 1;
    property.array.id = 120 + p;
    property.array.nullValue = -1;
    property.ownerGeometryId = 130;
    g.properties.push_back(property);
  }
  FieldModel field;
  field.main = BenchScratch::File("field-" + key);
  m.globalGeometries = {g};
  WriteFile(field.main, modelfile::WriteModelFile(m));
  field.files.push_back(field.main);
  const std::string geometry = field.main + ".130";
  WriteFile(geometry, modelfile::WriteGeometryFile(m, {3, 1, g.data, true}));
  field.files.push_back(geometry);
  m.globalGeometries.clear();  // the data is on disk; the values below take its place in memory
  for (int p = 0; p < 4; ++p) {
    modelfile::PropertyFile values;
    values.typeCode = p == 3 ? 75 : 43;
    values.values.resize(static_cast<size_t>(cells));
    for (int64_t i = 0; i < cells; ++i) values.values[static_cast<size_t>(i)] = p == 3 ? i % 7 : 0.25 + 1e-6 * static_cast<double>(i % 100003);
    const std::string path = field.main + "." + std::to_string(120 + p);
    WriteFile(path, modelfile::WritePropertyFile(m, values));
    field.files.push_back(path);
  }
  field.valueBytes = 4.0 * static_cast<double>(ni * nj * nk + 4 * cells);
  made.push_back({key, field});
  return made.back().second;
}

struct HeapProbe {
  double before = 0;
  void Start() { before = HeapBytes(); }
  double Stop() { return HeapBytes() - before; }
};

// The careful loader's model: the geometry's data and the four value arrays,
// read from the same files (the main file, a handful of records, is only read).
struct BoundField {
  BoundGeometry geometry;
  void* values[4] = {nullptr, nullptr, nullptr, nullptr};
  int64_t counts[4] = {0, 0, 0, 0};
  void Clear() {
    geometry.Clear();
    for (void*& v : values) {
      free(v);
      v = nullptr;
    }
  }
  ~BoundField() { Clear(); }
};

bool LoadFieldBound(const FieldModel& field, bool binary, std::vector<unsigned char>* bytes, BoundField* out) {
  out->Clear();
  if (!BenchReadFile(field.files[0], bytes)) return false;
  if (!BenchReadFile(field.files[1], bytes) || !LoadBound(*bytes, binary, &out->geometry)) return false;
  for (int p = 0; p < 4; ++p) {
    if (!BenchReadFile(field.files[2 + p], bytes)) return false;
    out->values[p] = p == 3 ? static_cast<void*>(BenchDecodePropertyFile<int32_t>(bytes->data(), bytes->size(), binary,
                                                                                   &out->counts[p]))
                            : static_cast<void*>(BenchDecodePropertyFile<float>(bytes->data(), bytes->size(), binary,
                                                                                 &out->counts[p]));
    if (out->values[p] == nullptr) return false;
  }
  return true;
}

BenchChecksum SumOfField(RescueModel* model) {
  RescueGeometry* g = model->GlobalGeometries->At(0);
  BenchChecksum sum = SumOf(g);
  for (int p = 0; p < 4; ++p) {
    RescueArray* array = g->Properties->At(p)->ValueArray;
    if (RescueArrayInt* ints = dynamic_cast<RescueArrayInt*>(array)) {
      for (int64_t i = 0; i < ints->ValueLength; ++i) sum.Add(ints->Values[i]);
    } else if (RescueArrayFloat* floats = dynamic_cast<RescueArrayFloat*>(array)) {
      for (int64_t i = 0; i < floats->ValueLength; ++i) sum.Add(floats->Values[i]);
    }
  }
  return sum;
}

BenchChecksum SumOfField(const BoundField& field) {
  BenchChecksum sum = SumOf(field.geometry);
  for (int p = 0; p < 4; ++p) {
    for (int64_t i = 0; i < field.counts[p]; ++i) {
      if (p == 3) sum.Add(static_cast<const int32_t*>(field.values[p])[i]);
      else sum.Add(static_cast<const float*>(field.values[p])[i]);
    }
  }
  return sum;
}

void BM_OpenFieldModel(benchmark::State& state) {
  const int64_t ni = state.range(0), nj = state.range(1), nk = state.range(2);
  const Form form = state.range(3) ? Form::Binary : Form::Text;
  const bool binary = form == Form::Binary;
  const FieldModel& field = Field(ni, nj, nk, form);
  std::unique_ptr<RescueContext> context;
  std::unique_ptr<RescueModel> model;
  std::vector<unsigned char> bytes;
  BoundField bound;
  auto open = [&](int16_t delays) {
    model.reset();
    context.reset(new RescueContext);
    context->KeepBackups = 0;
    context->DelayGeometryLoad = context->DelayPropertyLoad = delays;
    model.reset(RescueOpenModel(context.get(), field.main.c_str()));
    return model != nullptr && model->GlobalGeometries->count == 1 &&
           model->GlobalGeometries->At(0)->Loaded == (delays ? 0 : 1);
  };
  auto release = [&] {
    model.reset();
    context.reset();
    bound.Clear();
    malloc_trim(0);
    return true;
  };
  // Both build the same before the timing.
  if (!open(0) || !LoadFieldBound(field, binary, &bytes, &bound) || SumOfField(model.get()) != SumOfField(bound)) {
    state.SkipWithError("the open and its careful loader differ");
    return;
  }
  release();
  const BenchPeaks peaks = BenchBesideBound(
      state, [&] { return open(0); }, [&] { return LoadFieldBound(field, binary, &bytes, &bound); }, HeapProbe(),
      release);
  release();
  // The floor: a plain read of every file of the set.
  double read = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& path : field.files) BenchReadFile(path, &bytes);
    read = std::min(read, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // The delayed open reads the main file alone.
  double delayed = 1e300;
  for (int i = 0; i < 3; ++i) {
    model.reset();
    const auto t0 = std::chrono::steady_clock::now();
    if (!open(1)) state.SkipWithError("the delayed open failed");
    delayed = std::min(delayed, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  model.reset();
  state.counters["read_ms"] = read * 1e3;
  state.counters["delayed_ms"] = delayed * 1e3;
  state.counters["model_MB"] = peaks.operation / 1e6;
  state.counters["bound_MB"] = peaks.bound / 1e6;
  state.counters["values_MB"] = field.valueBytes / 1e6;
  state.counters["memory_ratio"] = peaks.operation / field.valueBytes;
  state.SetLabel(binary ? "binary" : "text");
}
BENCHMARK(BM_OpenFieldModel)
    ->ArgNames({"ni", "nj", "nk", "binary"})
    ->Args({100, 125, 100, 1})
    ->Args({150, 200, 150, 1})
    ->Args({200, 250, 200, 1})
    ->Args({100, 125, 100, 0})
    ->Args({150, 200, 150, 0})
    ->Args({200, 250, 200, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- loading and saving a geometry file ----------------------------------------------------------

constexpr int64_t kNI = 200, kNJ = 200, kNK = 50;

struct GeometryFileSet {
  std::string main;
  std::vector<unsigned char> bytes;  // the geometry file
};

const GeometryFileSet& ColumnsFile(bool pillars, Form form) {
  static std::vector<std::pair<int, GeometryFileSet>> made;
  const int key = (pillars ? 2 : 0) + (form == Form::Binary ? 1 : 0);
  for (const auto& entry : made)
    if (entry.first == key) return entry.second;
  modelfile::Model m = BareModel(37, form);
  modelfile::Geometry g = GeometryOn(130, kNI, kNJ, kNK);
  for (int64_t column = 0; column < kNI * kNJ; ++column)
    g.data.columns.push_back(pillars ? PillarColumn(column, kNK) : ZStackColumn(column, kNK));
  GeometryFileSet set;
  set.main = BenchScratch::File(std::string(pillars ? "pillars" : "zstacks") + (form == Form::Binary ? ".bin" : ".txt"));
  m.globalGeometries = {g};
  WriteFile(set.main, modelfile::WriteModelFile(m));
  const std::string file = modelfile::WriteGeometryFile(m, {3, 1, g.data, true});
  WriteFile(set.main + ".130", file);
  set.bytes.assign(file.begin(), file.end());
  made.push_back({key, set});
  return made.back().second;
}

void BM_LoadGeometryFile(benchmark::State& state) {
  const bool pillars = state.range(0) != 0;
  const bool binary = state.range(1) != 0;
  const int memory = static_cast<int>(state.range(2));
  const GeometryFileSet& set = ColumnsFile(pillars, binary ? Form::Binary : Form::Text);
  OpenModel open(set.main);
  RescueGeometry* g = open.Geometry();
  BoundGeometry bound;
  std::vector<unsigned char> bytes;
  const std::string path = set.main + ".130";
  BenchLoadBesideBound(
      state, memory, [&] { return g->Load() == 1; },
      [&] { return BenchReadFile(path, &bytes) && LoadBound(bytes, binary, &bound); },
      [&] {
        g->Unload();
        bound.Clear();
      },
      [&] { return SumOf(g); }, [&] { return SumOf(bound); });
  // What the load holds, and the plain read of the file.
  g->Unload();
  malloc_trim(0);
  const double empty = HeapBytes();
  g->Load();
  state.counters["held_MB"] = (HeapBytes() - empty) / 1e6;
  const double data = 4.0 * static_cast<double>(kNI * kNJ * kNK);
  state.counters["data_MB"] = data / 1e6;
  state.counters["held_ratio"] = (HeapBytes() - empty) / data;
  double read = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    BenchReadFile(path, &bytes);
    read = std::min(read, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["read_ms"] = read * 1e3;
  state.counters["read_ratio"] = state.counters["ms"] / state.counters["read_ms"];
  state.SetLabel(std::string(pillars ? "pillars, " : "z-stacks, ") + (binary ? "binary, " : "text, ") +
                 BenchMemoryName(memory));
}
BENCHMARK(BM_LoadGeometryFile)
    ->ArgNames({"pillars", "binary", "memory"})
    ->ArgsProduct({{0, 1}, {1, 0}, {kFreshMemory, kReusedMemory}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The careful writer: the bytes of the file formatted from the careful
// loader's objects (byte swaps, or std::to_chars as "%.9g" and "%d" give
// them), the values run-length coded as the library groups them, into a
// chunk written out when full.
class GeometryEmitter {
 public:
  GeometryEmitter(FILE* out, bool binary) : out_(out), binary_(binary) {}
  ~GeometryEmitter() { Flush(); }
  GeometryEmitter(const GeometryEmitter&) = delete;
  GeometryEmitter& operator=(const GeometryEmitter&) = delete;

  void Raw(const char* text) {
    const size_t n = strlen(text);
    Room(n);
    memcpy(chunk_ + used_, text, n);
    used_ += n;
  }
  void Int64(int64_t v) { Integer(static_cast<uint64_t>(v), 8, v); }
  void Int32(int32_t v) { Integer(static_cast<uint32_t>(v), 4, v); }
  void UInt32(uint32_t v) { Integer(v, 4, static_cast<int64_t>(v)); }
  void Flag(int16_t v) { Integer(static_cast<uint16_t>(v), 2, v); }
  void Code(uint8_t v) { Integer(v, 1, v); }
  void Float(float v) {
    Room(32);
    if (binary_) {
      uint32_t u;
      memcpy(&u, &v, 4);
      u = __builtin_bswap32(u);
      memcpy(chunk_ + used_, &u, 4);
      used_ += 4;
      return;
    }
    Line(std::to_chars(chunk_ + used_, chunk_ + sizeof chunk_, v, std::chars_format::general, 9).ptr);
  }
  // A string record (binary: its 16-bit length with the zero, the bytes, the zero), or a line.
  void Text(const char* text) {
    const size_t n = strlen(text);
    if (binary_) Integer(n + 1, 2, 0);
    Room(n + 2);
    memcpy(chunk_ + used_, text, n);
    used_ += n;
    chunk_[used_++] = binary_ ? '\0' : '\n';
  }
  // A record's comment line, in text files only.
  void Comment(const char* name) {
    if (binary_) return;
    Raw("; ");
    Raw(name);
    Raw("\n");
  }
  // n values in the groups the library's coder makes.
  void Coded(const float* v, int64_t n) {
    int64_t a = 0;
    while (a < n) {
      int64_t b = a + 1;
      while (b < n && v[b] == v[a]) ++b;
      if (b - a >= 2) {
        Count(b - a, 250, 255);
        Float(v[a]);
        a = b;
        continue;
      }
      if (a == n - 1) {
        Code(1);
        Float(v[a]);
        return;
      }
      while (b < n && !(v[b] == v[b - 1])) ++b;
      const int64_t end = b < n ? b - 1 : n, m = end - a;
      if (m == 1) {
        Code(1);
      } else if (m <= 250) {
        Code(253);
        Code(static_cast<uint8_t>(m));
      } else {
        Code(254);
        Integer(static_cast<uint64_t>(m), 8, m);
      }
      for (int64_t e = a; e < end; ++e) Float(v[e]);
      a = end;
    }
  }

 private:
  void Count(int64_t k, int64_t inByte, uint8_t longCode) {
    if (k <= inByte) {
      Code(static_cast<uint8_t>(k));
      return;
    }
    Code(longCode);
    Integer(static_cast<uint64_t>(k), 8, k);
  }
  void Integer(uint64_t bits, int width, int64_t value) {
    Room(24);
    if (binary_) {
      for (int b = width - 1; b >= 0; --b) chunk_[used_++] = static_cast<char>(bits >> (8 * b));
      return;
    }
    Line(std::to_chars(chunk_ + used_, chunk_ + sizeof chunk_, value).ptr);
  }
  void Line(char* end) {
    *end++ = '\n';
    used_ = static_cast<size_t>(end - chunk_);
  }
  void Room(size_t n) {
    if (used_ + n > sizeof chunk_) Flush();
  }
  void Flush() {
    if (used_ > 0) fwrite(chunk_, 1, used_, out_);
    used_ = 0;
  }
  FILE* out_;
  bool binary_;
  char chunk_[1 << 16];
  size_t used_ = 0;
};

// The careful loader's geometry as the library writes it, with the counter given.
void EmitGeometryFile(const BoundGeometry& g, bool binary, int32_t counter, FILE* out) {
  GeometryEmitter e(out, binary);
  if (binary) {
    e.Code(3);
    e.Raw("Rescue Geometry File");
  } else {
    e.Raw("Rescue Geometry File Version 3\n");
  }
  e.Int32(counter);
  e.Comment("Rescue Geometry");
  e.Float(g.missing);
  e.Int64(g.ni);
  e.Int64(g.nj);
  e.Int64(g.nk);
  for (int64_t s = 0; s < g.ni * g.nj; ++s) {
    const BoundColumn* column = g.table[s];
    e.Int64(column != nullptr ? column->kind : 0);
    if (const BoundZStack* stack = dynamic_cast<const BoundZStack*>(column)) {
      e.Coded(stack->z, stack->n);
    } else if (const BoundPillar* pillar = dynamic_cast<const BoundPillar*>(column)) {
      e.Int64(pillar->points->count);
      for (int64_t i = 0; i < pillar->points->count; ++i) {
        const BoundPoint* point = pillar->points->At(i);
        e.Float(point->x);
        e.Float(point->y);
        e.Float(point->z);
      }
      e.Int64(pillar->coefficientCount);
      for (int64_t t = 0; t < 2 * pillar->coefficientCount; ++t) {
        e.Float(pillar->coefficients[t].c0);
        e.Float(pillar->coefficients[t].c1);
        e.Float(pillar->coefficients[t].c2);
      }
      e.Int64(0);  // no links
      e.Int64(0);
      e.Flag(pillar->vertical);
      e.Int64(pillar->levels);
      e.Int64(pillar->arrays);
      for (int64_t a = 0; a < pillar->arrays; ++a) e.Coded(pillar->z[a], pillar->levels);
    } else {
      continue;
    }
    e.Text("EOD");
  }
  e.Int64(0);  // no surface cells, no wellbore cells
  e.Int64(0);
  for (int64_t k = 0; k < g.nk; ++k) e.Int64(g.kLayers[k]);
  e.Int64(g.topSurface);
  e.Int64(g.bottomSurface);
  e.Float(g.topOffset);
  e.Float(g.bottomOffset);
  e.Float(g.thickness);
  e.Int64(g.lap);
  e.Comment("RescueBitArray");
  e.Int64(g.status->count);
  e.Int32(2);
  for (int64_t w = 0; w < g.status->wordCount; ++w) e.UInt32(g.status->words[w]);
  e.Text("EOD");
  for (int i = 0; i < 6; ++i) e.Int64(0);  // no links, faults, map, interfaces, unstructured or radial grid
  e.Text("EOD");
  e.Text(RescueSideFileEndMarker);
}

// Writes the file as the library does: a new file beside the old one, synced, then renamed over it.
bool SaveBound(const BoundGeometry& g, bool binary, int32_t counter, const std::string& path) {
  const std::string fresh = path + ".tmp";
  FILE* f = fopen(fresh.c_str(), binary ? "wb" : "w");
  if (f == nullptr) return false;
  EmitGeometryFile(g, binary, counter, f);
  const bool written = fflush(f) == 0 && fsync(fileno(f)) == 0;
  return fclose(f) == 0 && written && rename(fresh.c_str(), path.c_str()) == 0;
}

void BM_SaveGeometryFile(benchmark::State& state) {
  const bool pillars = state.range(0) != 0;
  const bool binary = state.range(1) != 0;
  const GeometryFileSet& set = ColumnsFile(pillars, binary ? Form::Binary : Form::Text);
  OpenModel open(set.main);
  RescueGeometry* g = open.Geometry();
  BoundGeometry bound;
  if (!g->Load() || !LoadBound(set.bytes, binary, &bound)) BenchScratch::Fail("load");
  const std::string side = set.main + ".130", copy = set.main + ".copy";
  // Both write the same bytes.
  std::vector<unsigned char> written, made;
  if (g->WriteSideFile() != 1 || !SaveBound(bound, binary, g->SaveCounter, copy) || !BenchReadFile(side, &written) ||
      !BenchReadFile(copy, &made) || written != made) {
    state.SkipWithError("the save and its careful writer differ");
    return;
  }
  BenchBesideBound(state, [&] { return g->WriteSideFile() == 1; },
                   [&] { return SaveBound(bound, binary, g->SaveCounter + 1, copy); });
  state.SetLabel(std::string(pillars ? "pillars, " : "z-stacks, ") + (binary ? "binary" : "text"));
}
BENCHMARK(BM_SaveGeometryFile)
    ->ArgNames({"pillars", "binary"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
