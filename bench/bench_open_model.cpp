// Opening a model of N units and N event descriptions with a logical order
// over them, in both forms, at three sizes: the time per record should stay
// flat as N grows. The "built" case is a version-29 file, whose order is
// built from the neighbour ids of N units, N + 1 horizons and N events. The
// "history" case adds to the binary one a history that names every unit and
// event description as its outputs.
//
// Counters: ns_per_record (records = units + event descriptions + horizons),
// model_MB (heap the open model holds) and peak_MB (the most heap in use at
// any moment of the open, above what was in use before it), both counted by
// the allocator below.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueModel.h"

namespace {

enum Kind { kBinary = 0, kText = 1, kBuilt = 2, kWithHistory = 3 };

modelfile::Model MakeModel(int64_t n, Kind kind) {
  using namespace modelfile;
  Model m;
  m.version = kind == kBuilt ? 29 : 37;
  m.form = kind == kText ? Form::Text : Form::Binary;
  m.name = "Benchmark";
  m.coordinateSystem.id = 1;
  m.coordinateSystem.name = "Local";
  for (int a = 0; a < 3; ++a) m.coordinateSystem.axes[a] = {2 + a, "Axis", "m", {}};
  const int64_t unitBase = 1000000, eventBase = 2000000, horizonBase = 3000000;
  m.units.reserve(n);
  m.eventDescriptions.reserve(n);
  for (int64_t i = 0; i < n; ++i) {
    Unit u;
    u.id = unitBase + i;
    u.name = "Unit " + std::to_string(i);
    u.previousHorizonId = horizonBase + i;
    u.nextHorizonId = horizonBase + i + 1;
    m.units.push_back(u);
    EventDescr e;
    e.id = eventBase + i;
    e.name = "Event " + std::to_string(i);
    e.next = {1, 1, horizonBase + i + 1, 0};
    m.eventDescriptions.push_back(e);
  }
  if (kind == kWithHistory) {
    // One history names every unit and event description, as a creator record might.
    History history;
    history.id = 4000000;
    history.changeDescription = "Rescue Creator Record: benchmark";
    for (int64_t i = 0; i < n; ++i) {
      history.outputs.push_back({4, unitBase + i});
      history.outputs.push_back({63, eventBase + i});
    }
    m.histories.push_back(history);
  }
  if (kind == kBuilt) {
    for (int64_t i = 0; i <= n; ++i)
      m.horizons.push_back({horizonBase + i, "Horizon", i > 0 ? unitBase + i - 1 : 0, i < n ? unitBase + i : 0, 0, 0, 0, {}});
  } else {
    m.logicalOrder.reserve(2 * n);
    for (int64_t i = 0; i < n; ++i) {
      m.logicalOrder.push_back({4, unitBase + i});
      m.logicalOrder.push_back({63, eventBase + i});
    }
  }
  m.trailer.codeVersion = kind == kBuilt ? "36.9" : "37.0";
  return m;
}

std::string ModelPath(int64_t n, Kind kind) {
  static std::map<std::pair<int64_t, int>, std::string> paths;
  auto key = std::make_pair(n, static_cast<int>(kind));
  auto found = paths.find(key);
  if (found != paths.end()) return found->second;
  std::string path = BenchScratch::Dir() + "/m" + std::to_string(n) + (kind == kText ? ".txt" : kind == kBuilt ? "b.bin" : kind == kWithHistory ? "h.bin" : ".bin");
  if (!modelfile::WriteModelFile(MakeModel(n, kind), path)) return std::string();
  paths[key] = path;
  return path;
}

RescueModel* Open(const std::string& path, RescueContext* context) {
  try {
    return RescueOpenModel(context, path.c_str());
  } catch (const char*) {
    return nullptr;
  }
}

double MB(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

// Counts the heap in use and its peak: every allocation of the process goes
// through these, on to glibc's own allocator.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

void Count(void* p) {
  if (p == nullptr) return;
  size_t now = gInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Uncount(void* p) {
  if (p != nullptr) gInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Count(p);
  return p;
}
void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  Count(p);
  return p;
}
void* realloc(void* old, size_t n) {
  Uncount(old);
  void* p = __libc_realloc(old, n);
  if (p != nullptr) Count(p);
  else if (old != nullptr && n != 0) Count(old);  // the old block stays
  return p;
}
void free(void* p) {
  Uncount(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  Count(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

namespace {

void BM_OpenModel(benchmark::State& state) {
  const int64_t n = state.range(0);
  const Kind kind = static_cast<Kind>(state.range(1));
  const std::string path = ModelPath(n, kind);
  if (path.empty()) {
    state.SkipWithError("the model file could not be written");
    return;
  }
  double modelMB = 0, peakMB = 0;
  double openSeconds = 0;
  for (auto _ : state) {
    RescueContext context;
    const size_t before = gInUse.load();
    gPeak.store(before);
    auto start = std::chrono::steady_clock::now();
    RescueModel* model = Open(path, &context);
    openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (model == nullptr) {
      state.SkipWithError("the model did not open");
      return;
    }
    modelMB = MB(gInUse.load() - before);
    peakMB = MB(gPeak.load() - before);
    benchmark::DoNotOptimize(model->Units->count);
    delete model;
    state.ResumeTiming();
  }
  const int64_t records = 2 * n + (kind == kBuilt ? n + 1 : 0);
  state.counters["records"] = static_cast<double>(records);
  state.counters["ns_per_record"] = openSeconds * 1e9 / (static_cast<double>(state.iterations()) * records);
  state.counters["model_MB"] = modelMB;
  state.counters["peak_MB"] = peakMB;
  state.SetLabel(kind == kBinary ? "binary 37" : kind == kText ? "text 37" : kind == kBuilt ? "binary 29, order built"
                                                                                          : "binary 37, history");
}

BENCHMARK(BM_OpenModel)
    ->ArgsProduct({{10000, 100000, 300000}, {kBinary, kText, kBuilt, kWithHistory}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
