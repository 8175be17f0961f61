// Loading and saving the side files of a model of 10 million cells: a grid of
// 200 x 250 x 200 cells with three float arrays and one int array (160 MB of
// values) in five forms (binary and text, each with values without equal
// neighbours and with values in runs, and binary version-1 files of plain
// values), a fragment merged into one of its arrays, and the triplet file of
// a 1000 x 1000 grid.
//
// Every operation runs beside its bound over the same bytes and the same work,
// by turns in each iteration (counters ms, bound_ms, ratio: the least times),
// and every load's values are compared with the bound's, bit for bit, before
// the timing:
// - binary without runs (one literal group, or the plain values of a
//   version-1 file): fread of the file in 256 KB chunks, each swapped while
//   in the cache;
// - binary with runs: a minimal decoder over the coded bytes already in
//   memory, writing the same output arrays (with read_ms, a plain read of
//   those bytes from the files, beside it);
// - text: one fread of the file plus std::from_chars over its lines;
// - saves: the same bytes made with std::to_chars (text) or the byte swap
//   (binary), written with fwrite, then fsync.
//
// The model's load is measured into fresh memory (every array mapped anew and
// faulted in, as in a first load) and into reused memory (the arrays land in
// freed heap memory), the same for the library and its bound; into fresh
// memory both with the library's huge pages and with its plain allocation,
// and beside the library's own load into reused memory (fresh_ratio).
// The counter peak_ratio is the growth of the process's peak resident memory
// during one operation, plus the values already held, over the size of the
// values. All files live in one scratch directory that is removed when the
// process ends, however it ends.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "SideFileTestHost.h"
#include "RescueArray.h"
#include "RescueGrid.h"
#include "RescuePlatform.h"
#include "RescueTripletArray.h"

namespace {

constexpr int64_t kCellsI = 200, kCellsJ = 250, kCellsK = 200;
constexpr int64_t kCells = kCellsI * kCellsJ * kCellsK;
constexpr int kArrays = 4;  // three float arrays, then the int array
constexpr int64_t kModelValueBytes = kArrays * kCells * 4;
constexpr int64_t kSide = 1000;

using Bytes = std::vector<unsigned char>;

// ---- memory -------------------------------------------------------------------------------

int64_t StatusKb(const char* key) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  int64_t kb = 0;
  size_t n = strlen(key);
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, key, n) == 0) kb = atoll(line + n + 1);
  if (f) fclose(f);
  return kb;
}

// Starts a peak measurement: the kernel's peak resident size is set back to the present size.
int64_t StartPeak() {
  FILE* f = fopen("/proc/self/clear_refs", "w");
  if (f) {
    fputs("5", f);
    fclose(f);
  }
  return StatusKb("VmRSS:");
}

// Large blocks are mapped and unmapped (a fixed mmap threshold) unless a benchmark asks for reused memory.
const bool kFreshByDefault = (BenchUseMemory(kFreshMemory), true);

// heldBytes: the values that were in memory before the operation began.
void ReportPeak(benchmark::State& state, int64_t startKb, int64_t valueBytes, int64_t heldBytes = 0) {
  double grown = static_cast<double>(StatusKb("VmHWM:") - startKb) * 1024.0;
  if (grown < 0) grown = 0;
  state.counters["peak_MB"] = (grown + static_cast<double>(heldBytes)) / 1e6;
  state.counters["peak_ratio"] = (grown + static_cast<double>(heldBytes)) / static_cast<double>(valueBytes);
}

void SyncAndClose(FILE* f) {
  fflush(f);
  fsync(fileno(f));
  fclose(f);
}

// ---- the model ------------------------------------------------------------------------------

// The library writes version-2 property files (run-length coded bodies); a
// version-1 file holds the plain values.
enum Form { kBinaryPlain = 0, kBinaryRuns = 1, kTextPlain = 2, kTextRuns = 3, kBinaryVersion1 = 4 };
constexpr int kForms = 5;
bool IsBinary(int form) { return form == kBinaryPlain || form == kBinaryRuns || form == kBinaryVersion1; }
bool HasRuns(int form) { return form == kBinaryRuns || form == kTextRuns; }
const char* FormName(int form) {
  static const char* names[] = {"binary, no runs", "binary, runs", "text, no runs", "text, runs",
                                "binary, version 1"};
  return names[form];
}

RescueGrid& CellGrid() {
  static RescueContext c;
  static RescueGrid grid(&c, 0, 0, kCellsI + 1, 0, kCellsJ + 1, 0, kCellsK + 1);
  return grid;
}

// Values without equal neighbours (porosity, permeability, pressure; an id per
// cell), or values in runs: null regions and constant stretches between
// literal stretches for the floats, facies in runs of 1 to 71 cells for the ints.
template <typename T>
void Fill(T* v, int array, bool runs) {
  std::mt19937 rng(17 + array);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  if constexpr (std::is_same_v<T, int32_t>) {
    for (int64_t i = 0; i < kCells;) {
      int64_t run = runs ? 1 + static_cast<int64_t>(rng() % 71) : 1;
      int32_t value = runs ? static_cast<int32_t>(rng() % 12) : static_cast<int32_t>(rng() % 2000000000);
      if (i > 0 && value == v[i - 1]) value += 1;
      for (int64_t k = 0; k < run && i < kCells; ++k) v[i++] = value;
    }
  } else {
    auto sample = [&](int64_t i) {
      switch (array) {
        case 0: return 0.05f + 0.25f * unit(rng);
        case 1: return std::exp(4.0f * unit(rng));
        default: return 200.0f + 0.01f * static_cast<float>(i / (kCellsI * kCellsJ)) + unit(rng);
      }
    };
    for (int64_t i = 0; i < kCells;) {
      int64_t stretch = runs ? 1 + static_cast<int64_t>(rng() % 40) : kCells;
      bool constant = runs && (rng() & 1);
      float value = rng() % 4 == 0 ? -999.0f : sample(i);
      for (int64_t k = 0; k < stretch && i < kCells; ++k, ++i) {
        float x = constant ? value : sample(i);
        if (!constant && i > 0 && x == v[i - 1]) x = std::nextafter(x, 1e30f);
        v[i] = x;
      }
    }
  }
}

struct Model {
  RescueContext context;
  SideFileTestHost host{&context};
  std::unique_ptr<RescueArrayFloat> floats[3];
  std::unique_ptr<RescueArrayInt> ints;
  RescueArray* arrays[kArrays] = {};

  RescueArray& At(int a) { return *arrays[a]; }
  const void* ValuesOf(int a) const {
    return a < 3 ? static_cast<const void*>(floats[a]->Values) : static_cast<const void*>(ints->Values);
  }
  std::string Path(int a) { return host.mainPath + "." + std::to_string(arrays[a]->Id); }
  bool LoadAll() {
    for (RescueArray* a : arrays)
      if (!a->LoadValues()) return false;
    return true;
  }
  void UnloadAll() {
    for (RescueArray* a : arrays) a->Unload();
  }
};

template <typename A>
std::unique_ptr<A> MakeArray(Model& m, int64_t id) {
  FILE* f = tmpfile();
  fprintf(f, "p\nt\nu\n1\n%lld\nEOD\n-999\n", static_cast<long long>(id));
  rewind(f);
  m.context.BinaryFlag = 0;
  std::unique_ptr<A> a(new A(&m.context, f));
  fclose(f);
  a->Grid = &CellGrid();
  a->RelinkWithHost(nullptr, &m.host);
  return a;
}

template <typename A>
void WriteValues(A& a, int array, bool runs) {
  using T = std::remove_pointer_t<decltype(a.Values)>;
  a.Values = static_cast<T*>(malloc(kCells * sizeof(T)));
  a.ValueLength = kCells;
  Fill(a.Values, array, runs);
  a.Modified = 1;
  if (!a.FlushValues()) BenchScratch::Fail("writing a property file");
}

// The array's values written again as a version-1 file by the test-side writer.
template <typename A>
void RewriteAsVersion1(Model& m, A& a, int index) {
  if (!a.LoadValues()) BenchScratch::Fail("reading a property file");
  modelfile::Model main;
  main.form = modelfile::Form::Binary;
  modelfile::PropertyFile file;
  file.version = 1;
  file.typeCode = index == 3 ? R_ARRAY_INT : R_ARRAY_FLOAT;
  file.values.assign(a.Values, a.Values + a.ValueLength);
  a.Unload();
  if (!modelfile::WriteBytes(modelfile::WritePropertyFile(main, file), m.Path(index)))
    BenchScratch::Fail("writing a version-1 property file");
}

Model& Prepared(int form) {
  static std::unique_ptr<Model> models[kForms];
  std::unique_ptr<Model>& m = models[form];
  if (!m) {
    m.reset(new Model);
    m->context.FileVersion = m->context.ReadFileVersion = 37;
    m->context.KeepBackups = 0;
    m->host.mainPath = BenchScratch::File("model" + std::to_string(form) + ".bin");
    m->host.binary = IsBinary(form);
    for (int a = 0; a < 3; ++a) {
      m->floats[a] = MakeArray<RescueArrayFloat>(*m, 1 + a);
      m->arrays[a] = m->floats[a].get();
      WriteValues(*m->floats[a], a, HasRuns(form));
    }
    m->ints = MakeArray<RescueArrayInt>(*m, 4);
    m->arrays[3] = m->ints.get();
    WriteValues(*m->ints, 3, HasRuns(form));
    if (form == kBinaryVersion1) {
      for (int a = 0; a < 3; ++a) RewriteAsVersion1(*m, *m->floats[a], a);
      RewriteAsVersion1(*m, *m->ints, 3);
    }
  }
  return *m;
}

// ---- the bounds' own reader of the same bytes ---------------------------------------------------

// Allocated as the library allocates its arrays (huge pages where it uses them), so fresh memory costs both alike.
template <typename T>
T* AllocateValues(int64_t n) {
  return static_cast<T*>(RescueAllocateBlock(static_cast<size_t>(n) * sizeof(T)));
}

// The binary bound of a file of plain values (version 1) or of one literal
// group (version 2): fread into the fresh array in 256 KB chunks, each
// swapped while it is in the cache.
template <typename T>
T* FreadAndSwap(const std::string& path, int64_t* n) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  unsigned char head[1 + 20 + 4 + 8 + 9];
  T* out = nullptr;
  bool read = fread(head, 1, 21, f) == 21;
  const bool coded = head[0] >= 2;
  const size_t rest = coded ? 4 + 8 + 9 : 8;
  read = read && fread(head + 21, 1, rest, f) == rest;
  BenchCursor c{head + 21 + (coded ? 4 : 0), head + 21 + rest, true};
  *n = read ? static_cast<int64_t>(c.Integer(8)) : -1;
  if (read && coded) read = c.Integer(1) == 254 && static_cast<int64_t>(c.Integer(8)) == *n;
  if (read && *n > 0) {
    out = AllocateValues<T>(*n);
    const size_t want = static_cast<size_t>(*n), chunk = 65536;
    for (size_t done = 0; out != nullptr && done < want;) {
      const size_t take = std::min(chunk, want - done);
      if (fread(out + done, sizeof(T), take, f) != take) {
        free(out);
        out = nullptr;
        break;
      }
      uint32_t* u = reinterpret_cast<uint32_t*>(out + done);
      for (size_t e = 0; e < take; ++e) u[e] = __builtin_bswap32(u[e]);
      done += take;
    }
  }
  fclose(f);
  return out;
}

// The text bound: one fread into a buffer that is already in memory, then the parse.
std::vector<unsigned char>& TextBuffer(size_t size) {
  static std::vector<unsigned char> buffer;
  if (buffer.size() < size) buffer.resize(size, 1);
  return buffer;
}

template <typename T>
T* FreadAndParse(const std::string& path, int64_t* n) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  fseek(f, 0, SEEK_END);
  size_t size = static_cast<size_t>(ftell(f));
  fseek(f, 0, SEEK_SET);
  std::vector<unsigned char>& buffer = TextBuffer(size);
  size_t got = fread(buffer.data(), 1, size, f);
  fclose(f);
  return got == size ? BenchDecodePropertyFile<T>(buffer.data(), size, false, n) : nullptr;
}

// The bytes of the coded files, read before the timing starts.
const std::vector<Bytes>& CodedBytes(int form) {
  static std::vector<Bytes> files[kForms];
  std::vector<Bytes>& f = files[form];
  if (f.empty()) {
    Model& m = Prepared(form);
    for (int a = 0; a < kArrays; ++a) f.push_back(BenchScratch::Read(m.Path(a)));
  }
  return f;
}

// The coded binary bounds decode bytes already in memory, which the library
// must first read from its files: beside such a bound, the least time of
// reading the files at `paths` into buffers already in memory (read_ms), and
// the library's time over both (read_and_bound_ratio).
void ReportReadBesideBound(benchmark::State& state, const std::vector<std::string>& paths) {
  std::vector<Bytes> buffers;
  for (const std::string& path : paths) buffers.emplace_back(static_cast<size_t>(std::filesystem::file_size(path)), 1);
  double least = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t b = 0; b < paths.size(); ++b) {
      FILE* f = fopen(paths[b].c_str(), "rb");
      const bool got = f != nullptr && fread(buffers[b].data(), 1, buffers[b].size(), f) == buffers[b].size();
      if (f != nullptr) fclose(f);
      if (!got) state.SkipWithError("a coded file could not be read again");
    }
    least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["read_ms"] = least * 1e3;
  state.counters["read_and_bound_ratio"] = state.counters["ms"] / (state.counters["bound_ms"] + least * 1e3);
}

// What a bound needs in memory before it is timed: the coded bytes, or a text buffer of the largest file's size.
void PrepareBound(int form) {
  Model& m = Prepared(form);
  if (form == kBinaryRuns) CodedBytes(form);
  if (IsBinary(form)) return;
  size_t largest = 0;
  for (int a = 0; a < kArrays; ++a) largest = std::max(largest, static_cast<size_t>(std::filesystem::file_size(m.Path(a))));
  TextBuffer(largest);
}

// Loads array a of the model by the bound of its form; the result is freed by the caller.
void* BoundLoad(int form, int a, int64_t* n) {
  bool isInt = a == 3;
  const std::string path = Prepared(form).Path(a);
  if (form == kBinaryPlain || form == kBinaryVersion1)
    return isInt ? static_cast<void*>(FreadAndSwap<int32_t>(path, n)) : static_cast<void*>(FreadAndSwap<float>(path, n));
  if (form == kBinaryRuns) {
    const Bytes& b = CodedBytes(form)[a];
    return isInt ? static_cast<void*>(BenchDecodePropertyFile<int32_t>(b.data(), b.size(), true, n))
                 : static_cast<void*>(BenchDecodePropertyFile<float>(b.data(), b.size(), true, n));
  }
  return isInt ? static_cast<void*>(FreadAndParse<int32_t>(path, n)) : static_cast<void*>(FreadAndParse<float>(path, n));
}

// ---- the save bound: the same bytes made and written ------------------------------------------

// The bound must make exactly the bytes the library wrote.
BenchFileParts CheckedParts(const std::string& path, bool binary, bool isInt, int titleBytes, int bodies) {
  Bytes file = BenchScratch::Read(path);
  BenchFileParts g = BenchFileParts::SideFile(file, binary, isInt ? BenchFileParts::kInt32 : BenchFileParts::kFloat,
                                              titleBytes, bodies);
  std::string check = BenchScratch::File("check");
  FILE* f = fopen(check.c_str(), "wb");
  g.Emit(f);
  fclose(f);
  if (BenchScratch::Read(check) != file) BenchScratch::Fail("the save bound does not make the library's bytes");
  unlink(check.c_str());
  return g;
}

const std::vector<BenchFileParts>& SaveBoundInput(int form) {
  static std::vector<BenchFileParts> parts[kForms];
  std::vector<BenchFileParts>& p = parts[form];
  if (p.empty()) {
    Model& m = Prepared(form);
    for (int a = 0; a < kArrays; ++a) p.push_back(CheckedParts(m.Path(a), IsBinary(form), a == 3, 20, 1));
  }
  return p;
}

void EmitSynced(const BenchFileParts& g, const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  g.Emit(f);
  SyncAndClose(f);
}

// ---- operations beside their bounds ----------------------------------------------------------

// The growth of the peak resident memory during one step.
struct PeakProbe {
  int64_t startKb = 0;
  void Start() { startKb = StartPeak(); }
  double Stop() { return static_cast<double>(StatusKb("VmHWM:") - startKb) * 1024.0; }
};

// An operation beside its bound; peak_ratio and bound_peak_ratio are the
// largest peaks of each, with the values held before, over the values' size.
template <typename Operation, typename Bound>
void RunBesideBound(benchmark::State& state, int64_t valueBytes, int64_t heldBytes, Operation operation, Bound bound) {
  BenchPeaks peaks = BenchBesideBound(state, operation, bound, PeakProbe());
  double held = static_cast<double>(heldBytes), values = static_cast<double>(valueBytes);
  state.counters["peak_ratio"] = (peaks.operation + held) / values;
  state.counters["bound_peak_ratio"] = (peaks.bound + held) / values;
}

// The library's values of every array, bit for bit those of the bound of the form.
bool SameValuesAsBound(int form) {
  static int checked[kForms];
  if (checked[form] != 0) return checked[form] > 0;
  Model& m = Prepared(form);
  bool same = m.LoadAll();
  for (int a = 0; a < kArrays && same; ++a) {
    int64_t n = 0;
    void* bound = BoundLoad(form, a, &n);
    same = bound != nullptr && n == kCells && memcmp(bound, m.ValuesOf(a), kCells * 4) == 0;
    free(bound);
  }
  m.UnloadAll();
  checked[form] = same ? 1 : -1;
  return same;
}

// Runs the benchmark in its memory (and huge pages or not), back to the defaults after it.
struct MemoryScope {
  int memory;
  MemoryScope(int kind, bool hugePages) : memory(kind) {
    BenchUseMemory(kind);
    RescueUseHugePages(hugePages);
  }
  ~MemoryScope() {
    BenchUseMemory(kFreshMemory);
    RescueUseHugePages(true);
  }
  bool Release() const {
    BenchReleaseMemory(memory);
    return true;
  }
};

const char* MemoryLabel(int memory, bool hugePages) {
  if (memory == kReusedMemory) return "reused memory";
  return hugePages ? "fresh memory, huge pages" : "fresh memory, plain allocation";
}

// All four arrays loaded and held, then freed: the model's load.
void BM_LoadModel(benchmark::State& state) {
  const int form = static_cast<int>(state.range(0)), memory = static_cast<int>(state.range(1));
  const bool hugePages = state.range(2);
  Model& m = Prepared(form);
  PrepareBound(form);
  if (!SameValuesAsBound(form)) {
    state.SkipWithError("the library's values differ from the bound's");
    return;
  }
  MemoryScope scope(memory, hugePages);
  BenchPeaks peaks = BenchBesideBound(
      state,
      [&] {
        bool ok = m.LoadAll();
        m.UnloadAll();
        return ok;
      },
      [&] {
        void* held[kArrays];
        bool ok = true;
        for (int a = 0; a < kArrays; ++a) {
          int64_t n = 0;
          held[a] = BoundLoad(form, a, &n);
          ok = ok && held[a] != nullptr && n == kCells;
          benchmark::DoNotOptimize(held[a]);
        }
        for (void* p : held) free(p);
        return ok;
      },
      PeakProbe(), [&] { return scope.Release(); });
  state.counters["peak_ratio"] = peaks.operation / static_cast<double>(kModelValueBytes);
  state.counters["bound_peak_ratio"] = peaks.bound / static_cast<double>(kModelValueBytes);
  state.SetLabel(std::string(FormName(form)) + ", " + MemoryLabel(memory, hugePages));
  if (form == kBinaryRuns) ReportReadBesideBound(state, {m.Path(0), m.Path(1), m.Path(2), m.Path(3)});
  // A first load into fresh memory is also set beside the library's own load
  // into reused memory (counters reused_ms and fresh_ratio, and their CPU times).
  if (memory != kFreshMemory) return;
  MemoryScope reused(kReusedMemory, hugePages);
  double wall = 1e300, cpu = 1e300;
  for (int i = 0; i < 4; ++i) {
    const double c0 = BenchThreadSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = m.LoadAll();
    m.UnloadAll();
    if (!ok) state.SkipWithError("a load into reused memory failed");
    // The first load brings the heap's pages in.
    if (i == 0) continue;
    wall = std::min(wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    cpu = std::min(cpu, BenchThreadSeconds() - c0);
  }
  state.counters["reused_ms"] = wall * 1e3;
  state.counters["fresh_ratio"] = state.counters["ms"] / state.counters["reused_ms"];
  state.counters["reused_cpu_ms"] = cpu * 1e3;
  state.counters["fresh_cpu_ratio"] = state.counters["cpu_ms"] / state.counters["reused_cpu_ms"];
}

// One array at a time into reused memory, to see which kind of values falls short.
void BM_LoadArray(benchmark::State& state) {
  int form = static_cast<int>(state.range(0)), a = static_cast<int>(state.range(1));
  Model& m = Prepared(form);
  PrepareBound(form);
  if (!SameValuesAsBound(form)) {
    state.SkipWithError("the library's values differ from the bound's");
    return;
  }
  MemoryScope scope(kReusedMemory, true);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(m.Path(a))) / 1e6;
  BenchBesideBound(
      state,
      [&] {
        bool ok = m.At(a).LoadValues();
        m.At(a).Unload();
        return ok;
      },
      [&] {
        int64_t n = 0;
        void* values = BoundLoad(form, a, &n);
        benchmark::DoNotOptimize(values);
        free(values);
        return values != nullptr && n == kCells;
      },
      BenchNoProbe(), [&] { return scope.Release(); });
  state.SetLabel(std::string(FormName(form)) + ", reused memory");
  if (form == kBinaryRuns) ReportReadBesideBound(state, {m.Path(a)});
}

void BM_SaveModel(benchmark::State& state) {
  int form = static_cast<int>(state.range(0));
  Model& m = Prepared(form);
  const std::vector<BenchFileParts>& parts = SaveBoundInput(form);
  if (!m.LoadAll()) BenchScratch::Fail("loading the model to save it");
  std::string out = BenchScratch::File("bound.copy");
  RunBesideBound(
      state, kModelValueBytes, kModelValueBytes,
      [&] {
        bool ok = true;
        for (RescueArray* a : m.arrays) ok = a->WriteSideFile() && ok;
        return ok;
      },
      [&] {
        for (const BenchFileParts& g : parts) EmitSynced(g, out);
        return true;
      });
  unlink(out.c_str());
  m.UnloadAll();
  state.SetLabel(FormName(form));
}

// A small fragment merged into a float array of 10 million values: the old body
// streams through the decoder and the new one through the streaming encoder.
void BM_MergeFragment(benchmark::State& state) {
  int form = static_cast<int>(state.range(0));
  Model& m = Prepared(form);
  RescueArray& a = m.At(0);
  a.Unload();
  int64_t start = StartPeak();
  for (auto _ : state) {
    RescueArrayFragment* box = a.NewFragment3D64(10, 100, 10, 1, 10, 1);
    benchmark::DoNotOptimize(box);
    a.Modified = 1;
    if (!a.FlushValues()) state.SkipWithError("merge failed");
  }
  ReportPeak(state, start, kCells * 4);
  state.SetLabel(FormName(form));
}

// ---- the triplet file of a 1000 x 1000 grid ------------------------------------------------

struct TripletModel {
  RescueContext context;
  SideFileTestHost host{&context};
  std::unique_ptr<RescueTripletArray> triplets;
  std::string Path() { return host.mainPath + "." + std::to_string(triplets->Id); }
};

RescueGrid& TripletGrid() {
  static RescueContext c;
  static RescueGrid grid(&c, 0, 0, kSide);
  static bool made = [] {
    grid.Axes->Append(new RescueGridAxis(&c, &grid, 0, kSide));
    return true;
  }();
  (void)made;
  return grid;
}

TripletModel& PreparedTriplet(bool binary) {
  static std::unique_ptr<TripletModel> models[2];
  std::unique_ptr<TripletModel>& m = models[binary];
  if (!m) {
    m.reset(new TripletModel);
    m->context.FileVersion = m->context.ReadFileVersion = 37;
    m->context.KeepBackups = 0;
    m->host.mainPath = BenchScratch::File(binary ? "triplets.bin" : "triplets.txt");
    m->host.binary = binary;
    FILE* f = tmpfile();
    fputs("-999\n200\nEOD\n", f);
    rewind(f);
    m->context.BinaryFlag = 0;
    m->triplets.reset(new RescueTripletArray(&m->context, f));
    fclose(f);
    RescueTripletArray& t = *m->triplets;
    t.Grid = &TripletGrid();
    t.RelinkWithHost(nullptr, &m->host);
    int64_t n = kSide * kSide;
    float** buffers[3] = {&t.XValue, &t.YValue, &t.ZValue};
    int64_t* lengths[3] = {&t.XValueLength, &t.YValueLength, &t.ZValueLength};
    std::mt19937 rng(3);
    for (int b = 0; b < 3; ++b) {
      *buffers[b] = static_cast<float*>(malloc(n * sizeof(float)));
      *lengths[b] = n;
      for (int64_t e = 0; e < n; ++e)
        (*buffers[b])[e] = b == 0 ? 25.0f * (e % kSide) : b == 1 ? 25.0f * (e / kSide) : 1500.0f + (rng() % 1000) * 0.1f;
    }
    t.Loaded = 1;
    if (!t.WriteSideFile()) BenchScratch::Fail("writing the triplet file");
    t.Unload();
  }
  return *m;
}

// The triplet file's three coordinate bodies, decoded into fresh arrays that
// the caller frees (they are null where a body could not be decoded).
bool DecodeTripletFile(const unsigned char* bytes, size_t size, bool binary, float* held[3], int64_t counts[3]) {
  BenchCursor c{bytes, bytes + size, binary};
  c.SkipHeader(19);
  bool ok = true;
  for (int b = 0; b < 3; ++b) {
    counts[b] = static_cast<int64_t>(c.Integer(8));
    held[b] = AllocateValues<float>(counts[b]);
    ok = ok && held[b] != nullptr && BenchDecodeRuns(c, held[b], counts[b]);
    benchmark::DoNotOptimize(held[b]);
  }
  return ok;
}

// Bound: binary, the coded bytes already in memory (with read_ms, a plain read
// of the file, beside it); text, one fread, then the parse. The library's three arrays are the bound's, bit for bit, before the
// timing; both load into fresh and into reused memory.
void BM_LoadTriplet(benchmark::State& state) {
  const bool binary = state.range(0);
  const int memory = static_cast<int>(state.range(1));
  TripletModel& m = PreparedTriplet(binary);
  Bytes bytes = BenchScratch::Read(m.Path());
  TextBuffer(bytes.size());
  auto bound = [&](float* held[3], int64_t counts[3]) {
    if (binary) return DecodeTripletFile(bytes.data(), bytes.size(), true, held, counts);
    FILE* f = fopen(m.Path().c_str(), "rb");
    std::vector<unsigned char>& buffer = TextBuffer(bytes.size());
    size_t got = fread(buffer.data(), 1, bytes.size(), f);
    fclose(f);
    return DecodeTripletFile(buffer.data(), got, false, held, counts) && got == bytes.size();
  };
  {
    float* held[3] = {};
    int64_t counts[3] = {};
    bool same = bound(held, counts) && m.triplets->Load();
    const RescueTripletArray& t = *m.triplets;
    const float* values[3] = {t.XValue, t.YValue, t.ZValue};
    const int64_t lengths[3] = {t.XValueLength, t.YValueLength, t.ZValueLength};
    for (int b = 0; b < 3 && same; ++b)
      same = counts[b] == lengths[b] && memcmp(held[b], values[b], static_cast<size_t>(counts[b]) * 4) == 0;
    for (float* p : held) free(p);
    m.triplets->Unload();
    if (!same) {
      state.SkipWithError("the library's values differ from the bound's");
      return;
    }
  }
  MemoryScope scope(memory, true);
  BenchBesideBound(
      state,
      [&] {
        bool ok = m.triplets->Load();
        m.triplets->Unload();
        return ok;
      },
      [&] {
        float* held[3] = {};
        int64_t counts[3] = {};
        const bool ok = bound(held, counts);
        for (float* p : held) free(p);
        return ok;
      },
      BenchNoProbe(), [&] { return scope.Release(); });
  state.SetLabel(std::string(binary ? "binary, " : "text, ") + MemoryLabel(memory, true));
  if (binary) ReportReadBesideBound(state, {m.Path()});
}

void BM_SaveTriplet(benchmark::State& state) {
  bool binary = state.range(0);
  TripletModel& m = PreparedTriplet(binary);
  BenchFileParts g = CheckedParts(m.Path(), binary, false, 19, 3);
  std::string out = BenchScratch::File("bound.copy");
  m.triplets->Load();
  RunBesideBound(
      state, kSide * kSide * 12, kSide * kSide * 12, [&] { return m.triplets->WriteSideFile(); },
      [&] {
        EmitSynced(g, out);
        return true;
      });
  unlink(out.c_str());
  m.triplets->Unload();
}

void Forms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"form"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
  for (int form : {kBinaryPlain, kBinaryRuns, kTextPlain, kTextRuns}) b->Arg(form);
}

// Each form into fresh memory with and without huge pages, and into reused memory.
void FormsAndMemories(benchmark::internal::Benchmark* b) {
  b->ArgNames({"form", "memory", "huge"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
  for (int form : {kBinaryPlain, kBinaryVersion1, kBinaryRuns, kTextPlain, kTextRuns}) {
    b->Args({form, kFreshMemory, 1});
    b->Args({form, kFreshMemory, 0});
    b->Args({form, kReusedMemory, 1});
  }
}

void FormsAndArrays(benchmark::internal::Benchmark* b) {
  b->ArgNames({"form", "array"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
  for (int form : {kBinaryPlain, kBinaryVersion1, kBinaryRuns, kTextPlain, kTextRuns})
    for (int a = 0; a < kArrays; ++a) b->Args({form, a});
}

void BinaryForms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"form"})->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(kBinaryPlain)->Arg(kBinaryRuns);
}

void TripletForms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"binary"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Arg(1)->Arg(0);
}

void TripletFormsAndMemories(benchmark::internal::Benchmark* b) {
  b->ArgNames({"binary", "memory"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
  b->ArgsProduct({{1, 0}, {kFreshMemory, kReusedMemory}});
}

BENCHMARK(BM_LoadModel)->Apply(FormsAndMemories);
BENCHMARK(BM_LoadArray)->Apply(FormsAndArrays);
BENCHMARK(BM_SaveModel)->Apply(Forms);
BENCHMARK(BM_MergeFragment)->Apply(BinaryForms);
BENCHMARK(BM_LoadTriplet)->Apply(TripletFormsAndMemories);
BENCHMARK(BM_SaveTriplet)->Apply(TripletForms);

}  // namespace
