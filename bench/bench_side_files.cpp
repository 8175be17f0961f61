// Loading and saving property files of 10 million floats and 10 million ints
// (values without runs, and values with runs) in both forms, and the triplet
// file of a 1000 x 1000 grid, beside a plain fread (load) and a plain fwrite
// plus fsync (save) of the same bytes. The counter peak_ratio is the growth of
// the process's peak resident memory during one operation, plus the values
// already held, over the size of the values themselves. Large blocks are
// always mapped and unmapped (a fixed mmap threshold), so that every load pays
// for its fresh memory as a first load would, and the peak shows it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SideFileTestHost.h"
#include "RescueArray.h"
#include "RescueGrid.h"
#include "RescueTripletArray.h"

namespace {

constexpr int64_t kCount = 10'000'000;
constexpr int64_t kSide = 1000;

const std::string& Dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/rescue-bench-side-XXXXXX";
    std::string path = mkdtemp(pattern);
    atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
    return path;
  }();
  return dir;
}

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

const bool kFixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;

// heldBytes: the values that were in memory before the operation began.
void ReportPeak(benchmark::State& state, int64_t startKb, int64_t valueBytes, int64_t heldBytes = 0) {
  double grown = static_cast<double>(StatusKb("VmHWM:") - startKb) * 1024.0;
  if (grown < 0) grown = 0;
  state.counters["peak_MB"] = (grown + static_cast<double>(heldBytes)) / 1e6;
  state.counters["peak_ratio"] = (grown + static_cast<double>(heldBytes)) / static_cast<double>(valueBytes);
}

// One model directory per form, with a host standing in for the model.
struct Model {
  RescueContext context;
  SideFileTestHost host{&context};
  explicit Model(bool binary) {
    context.FileVersion = context.ReadFileVersion = 37;
    context.KeepBackups = 0;
    host.mainPath = Dir() + (binary ? "/b.bin" : "/t.bin");
    host.binary = binary;
  }
};

Model& ModelFor(bool binary) {
  static Model text(false), bin(true);
  return binary ? bin : text;
}

RescueGrid& FlatGrid() {
  static RescueContext c;
  static RescueGrid grid(&c, 0, 0, kCount);
  return grid;
}

template <typename A>
std::unique_ptr<A> MakeArray(bool binary, int64_t id, const char* null) {
  Model& m = ModelFor(binary);
  FILE* f = tmpfile();
  fprintf(f, "p\nt\nu\n0\n%lld\nEOD\n%s\n", static_cast<long long>(id), null);
  rewind(f);
  m.context.BinaryFlag = 0;
  std::unique_ptr<A> a(new A(&m.context, f));
  fclose(f);
  a->Grid = &FlatGrid();
  a->RelinkWithHost(nullptr, &m.host);
  return a;
}

// Values without equal neighbours, or in runs of 1 to 16.
template <typename T>
void Fill(T* values, bool runs) {
  std::mt19937 rng(5);
  for (int64_t i = 0; i < kCount;) {
    int64_t run = runs ? 1 + static_cast<int64_t>(rng() % 16) : 1;
    T v = static_cast<T>(runs ? rng() % 1000 : rng());
    if constexpr (std::is_same_v<T, float>) v = runs ? static_cast<float>(rng() % 1000) : static_cast<float>(i) * 0.25f;
    for (int64_t k = 0; k < run && i < kCount; ++k) values[i++] = v;
  }
}

int64_t IdFor(bool isFloat, bool binary, bool runs) { return 100 + (isFloat ? 0 : 4) + (binary ? 2 : 0) + (runs ? 1 : 0); }

template <typename A>
A& Prepared(bool binary, bool runs) {
  using T = std::remove_pointer_t<decltype(A::Values)>;
  constexpr bool isFloat = std::is_same_v<T, float>;
  static std::unique_ptr<A> arrays[2][2];
  std::unique_ptr<A>& a = arrays[binary][runs];
  if (!a) {
    a = MakeArray<A>(binary, IdFor(isFloat, binary, runs), "-1");
    a->Values = static_cast<T*>(malloc(kCount * sizeof(T)));
    a->ValueLength = kCount;
    Fill(a->Values, runs);
    a->Modified = 1;
    if (!a->FlushValues()) abort();
  }
  return *a;
}

std::string SidePath(bool binary, int64_t id) { return ModelFor(binary).host.mainPath + "." + std::to_string(id); }

template <typename A>
void BM_LoadProperty(benchmark::State& state) {
  bool binary = state.range(0), runs = state.range(1);
  A& a = Prepared<A>(binary, runs);
  benchmark::DoNotOptimize(kFixedMmapThreshold);
  int64_t start = StartPeak();
  for (auto _ : state) {
    if (!a.LoadValues()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(a.Values);
    a.Unload();
  }
  ReportPeak(state, start, kCount * 4);
}

template <typename A>
void BM_SaveProperty(benchmark::State& state) {
  bool binary = state.range(0), runs = state.range(1);
  A& a = Prepared<A>(binary, runs);
  a.LoadValues();
  int64_t start = StartPeak();
  for (auto _ : state)
    if (!a.WriteSideFile()) state.SkipWithError("save failed");
  ReportPeak(state, start, kCount * 4, kCount * 4);
  a.Unload();
}

// A small fragment merged into the file of 10 million values: the old body is
// streamed through the decoder and the new one through the streaming encoder.
template <typename A>
void BM_MergeFragment(benchmark::State& state) {
  bool runs = state.range(0);
  A& a = Prepared<A>(true, runs);
  a.Unload();
  int64_t start = StartPeak();
  for (auto _ : state) {
    RescueArrayFragment* box = a.NewFragment2D64(1000, 100, 0, 1);
    benchmark::DoNotOptimize(box);
    a.Modified = 1;
    if (!a.FlushValues()) state.SkipWithError("merge failed");
  }
  ReportPeak(state, start, kCount * 4);
}

// The bound: the same bytes read into a buffer of their size with one fread.
void FreadWhole(benchmark::State& state, const std::string& path, int64_t valueBytes) {
  int64_t start = StartPeak();
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (fread(buffer, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer);
    free(buffer);
    fclose(f);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  }
  ReportPeak(state, start, valueBytes);
}

void FwriteWhole(benchmark::State& state, const std::string& path) {
  FILE* in = fopen(path.c_str(), "rb");
  fseek(in, 0, SEEK_END);
  std::vector<char> bytes(static_cast<size_t>(ftell(in)));
  fseek(in, 0, SEEK_SET);
  if (fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) state.SkipWithError("short read");
  fclose(in);
  std::string out = path + ".copy";
  for (auto _ : state) {
    FILE* f = fopen(out.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
    fsync(fileno(f));
    fclose(f);
  }
  unlink(out.c_str());
}

template <typename A>
void BM_FreadProperty(benchmark::State& state) {
  bool binary = state.range(0), runs = state.range(1);
  using T = std::remove_pointer_t<decltype(A::Values)>;
  Prepared<A>(binary, runs);
  FreadWhole(state, SidePath(binary, IdFor(std::is_same_v<T, float>, binary, runs)), kCount * 4);
}

template <typename A>
void BM_FwriteProperty(benchmark::State& state) {
  bool binary = state.range(0), runs = state.range(1);
  using T = std::remove_pointer_t<decltype(A::Values)>;
  Prepared<A>(binary, runs);
  FwriteWhole(state, SidePath(binary, IdFor(std::is_same_v<T, float>, binary, runs)));
}

// ---- the triplet file of a 1000 x 1000 grid ------------------------------------------------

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

RescueTripletArray& PreparedTriplet(bool binary) {
  static std::unique_ptr<RescueTripletArray> triplets[2];
  std::unique_ptr<RescueTripletArray>& t = triplets[binary];
  if (!t) {
    Model& m = ModelFor(binary);
    FILE* f = tmpfile();
    fputs("-999\n200\nEOD\n", f);
    rewind(f);
    m.context.BinaryFlag = 0;
    t.reset(new RescueTripletArray(&m.context, f));
    fclose(f);
    t->Grid = &TripletGrid();
    t->RelinkWithHost(nullptr, &m.host);
    int64_t n = kSide * kSide;
    float** buffers[3] = {&t->XValue, &t->YValue, &t->ZValue};
    int64_t* lengths[3] = {&t->XValueLength, &t->YValueLength, &t->ZValueLength};
    std::mt19937 rng(3);
    for (int b = 0; b < 3; ++b) {
      *buffers[b] = static_cast<float*>(malloc(n * sizeof(float)));
      *lengths[b] = n;
      for (int64_t e = 0; e < n; ++e)
        (*buffers[b])[e] = b == 0 ? 25.0f * (e % kSide) : b == 1 ? 25.0f * (e / kSide) : 1500.0f + (rng() % 1000) * 0.1f;
    }
    t->Loaded = 1;
    if (!t->WriteSideFile()) abort();
    t->Unload();
  }
  return *t;
}

void BM_LoadTriplet(benchmark::State& state) {
  RescueTripletArray& t = PreparedTriplet(state.range(0));
  int64_t start = StartPeak();
  for (auto _ : state) {
    if (!t.Load()) state.SkipWithError("load failed");
    t.Unload();
  }
  ReportPeak(state, start, kSide * kSide * 12);
}

void BM_SaveTriplet(benchmark::State& state) {
  RescueTripletArray& t = PreparedTriplet(state.range(0));
  t.Load();
  int64_t start = StartPeak();
  for (auto _ : state)
    if (!t.WriteSideFile()) state.SkipWithError("save failed");
  ReportPeak(state, start, kSide * kSide * 12, kSide * kSide * 12);
  t.Unload();
}

void BM_FreadTriplet(benchmark::State& state) {
  PreparedTriplet(state.range(0));
  FreadWhole(state, SidePath(state.range(0), 200), kSide * kSide * 12);
}

void BM_FwriteTriplet(benchmark::State& state) {
  PreparedTriplet(state.range(0));
  FwriteWhole(state, SidePath(state.range(0), 200));
}

// A coded file is smaller than its values: this bound reads bytes as many as the values take.
void BM_FreadValuesSize(benchmark::State& state) {
  int64_t bytes = state.range(0);
  std::string path = Dir() + "/raw-" + std::to_string(bytes);
  static bool made = false;
  if (!made || access(path.c_str(), F_OK) != 0) {
    std::vector<char> zeros(static_cast<size_t>(bytes), 1);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(zeros.data(), 1, zeros.size(), f);
    fclose(f);
    made = true;
  }
  FreadWhole(state, path, bytes);
}

void FormsAndRuns(benchmark::internal::Benchmark* b) {
  b->ArgNames({"binary", "runs"})->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int binary : {1, 0})
    for (int runs : {0, 1}) b->Args({binary, runs});
}

void Forms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"binary"})->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(1)->Arg(0);
}

BENCHMARK_TEMPLATE(BM_FreadProperty, RescueArrayFloat)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_LoadProperty, RescueArrayFloat)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_FwriteProperty, RescueArrayFloat)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_SaveProperty, RescueArrayFloat)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_MergeFragment, RescueArrayFloat)->ArgName("runs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_FreadProperty, RescueArrayInt)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_LoadProperty, RescueArrayInt)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_FwriteProperty, RescueArrayInt)->Apply(FormsAndRuns);
BENCHMARK_TEMPLATE(BM_SaveProperty, RescueArrayInt)->Apply(FormsAndRuns);
BENCHMARK(BM_FreadValuesSize)->Arg(kCount * 4)->Arg(kSide * kSide * 12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreadTriplet)->Apply(Forms);
BENCHMARK(BM_LoadTriplet)->Apply(Forms);
BENCHMARK(BM_FwriteTriplet)->Apply(Forms);
BENCHMARK(BM_SaveTriplet)->Apply(Forms);

}  // namespace
