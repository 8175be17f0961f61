// Loading a wireframe side file of 10^5 poly lines of 10 nodes, 10^5 trim
// vertexes and 10^4 edge sets in both forms, beside a plain fread of the same
// bytes; then resolving 10^3, 10^4 and 10^5 poly-line stubs for the first
// time after a load (each searches once) and again (cache hits). The counter
// searches is the element look-ups one pass made.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchScratch.h"
#include "RescuePolyLine.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "WireframeTestKit.h"

namespace {

constexpr int64_t kPolyLines = 100000;
constexpr int kNodes = 10;
constexpr int64_t kTrimVertexes = 100000;
constexpr int64_t kEdgeSets = 10000;
constexpr int64_t kWireframe = 900;

const std::string& Dir() { return BenchScratch::Dir(); }

modelfile::WireframeSideFile LargeLineWork(modelfile::Form form) {
  using namespace modelfile;
  WireframeSideFile file;
  file.form = form;
  file.version = 37;
  PolyLineNode node;
  node.x = 452100.5;
  node.y = 6780200.25;
  node.z = 1850.125;
  file.polyLines.resize(kPolyLines);
  for (int64_t i = 0; i < kPolyLines; ++i) {
    PolyLine& line = file.polyLines[i];
    line.id = 1 + i;
    line.start = {kWireframe, 1000001 + i};
    line.end = {kWireframe, 1000001 + (i + 1) % kTrimVertexes};
    line.nodes.assign(kNodes, node);
  }
  file.trimVertexes.resize(kTrimVertexes);
  for (int64_t i = 0; i < kTrimVertexes; ++i) {
    TrimVertex& vertex = file.trimVertexes[i];
    vertex.node = node;
    vertex.id = 1000001 + i;
    vertex.polyLines = {{kWireframe, 1 + i}, {kWireframe, 1 + (i + kPolyLines - 1) % kPolyLines}};
  }
  file.edgeSets.resize(kEdgeSets);
  for (int64_t i = 0; i < kEdgeSets; ++i) {
    EdgeSet& edgeSet = file.edgeSets[i];
    edgeSet.id = 2000001 + i;
    TrimLoop loop;
    loop.id = 3000001 + i;
    loop.loopClass = "Outer";
    for (int64_t e = 0; e < 4; ++e) {
      const int64_t line = (4 * i + e) % kPolyLines;
      loop.edges.push_back({4000001 + 4 * i + e, {kWireframe, 1 + line}, {kWireframe, 1000001 + line},
                            {kWireframe, 1000001 + (line + 1) % kTrimVertexes}, 0, {}});
    }
    edgeSet.boundaryLoops = {loop};
  }
  return file;
}

// One model per form with the large wireframe, its record read and the wireframe unloaded.
struct Fixture {
  std::string main;
  std::unique_ptr<OpenedModel> opened;
  RescueWireframe* wireframe = nullptr;
  int64_t sideBytes = 0;

  explicit Fixture(modelfile::Form form) {
    WireframeModelFiles files(37, form);
    files.model.trailer.codeVersion = "37.6";
    files.wireframeFile.wireframes = {{kWireframe, 0, 0, kTrimVertexes, kPolyLines, kEdgeSets, 0, {}, {}}};
    const std::string name = form == modelfile::Form::Binary ? "/b.bin" : "/t.txt";
    main = Dir() + name;
    modelfile::WriteModelFile(files.model, main);
    modelfile::WriteBytes(modelfile::WriteModelWireframeFile(files.wireframeFile), main + ".wireframe");
    modelfile::WireframeSideFile side = LargeLineWork(form);
    side.ints = modelfile::StoredIntEncoding(files.model.trailer);
    const std::string bytes = modelfile::WriteWireframeSideFile(side);
    sideBytes = static_cast<int64_t>(bytes.size());
    modelfile::WriteBytes(bytes, main + "." + std::to_string(kWireframe));
    opened = OpenPath(main, 1, 1);
    if (opened->model == nullptr || opened->model->LoadWireframes() != 1) std::abort();
    wireframe = opened->model->Wireframes->At(0);
  }
};

Fixture& Binary() {
  static Fixture fixture(modelfile::Form::Binary);
  return fixture;
}

Fixture& Text() {
  static Fixture fixture(modelfile::Form::Text);
  return fixture;
}

void BM_LoadWireframe(benchmark::State& state) {
  Fixture& f = state.range(0) ? Binary() : Text();
  for (auto _ : state) {
    state.PauseTiming();
    f.wireframe->Unload();
    state.ResumeTiming();
    if (f.wireframe->Load() != 1) state.SkipWithError("not loaded");
  }
  state.SetBytesProcessed(state.iterations() * f.sideBytes);
  state.counters["poly_lines"] = static_cast<double>(f.wireframe->PolyLineCount());
}
BENCHMARK(BM_LoadWireframe)->Arg(1)->Arg(0)->ArgName("binary")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state) {
  Fixture& f = state.range(0) ? Binary() : Text();
  const std::string path = f.main + "." + std::to_string(kWireframe);
  std::vector<char> buffer(static_cast<size_t>(f.sideBytes));
  for (auto _ : state) {
    FILE* in = fopen(path.c_str(), "rb");
    size_t got = fread(buffer.data(), 1, buffer.size(), in);
    fclose(in);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * f.sideBytes);
}
BENCHMARK(BM_PlainRead)->Arg(1)->Arg(0)->ArgName("binary")->Unit(benchmark::kMillisecond)->UseRealTime();

// Stubs over distinct poly lines, made fresh for each pass of the first kind.
std::vector<std::unique_ptr<RescuePolyLineStub>> MakeStubs(Fixture& f, int64_t n) {
  std::vector<std::unique_ptr<RescuePolyLineStub>> stubs;
  stubs.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    stubs.push_back(std::make_unique<RescuePolyLineStub>(f.opened->context.get(), kWireframe, 1 + i * kPolyLines / n));
  return stubs;
}

void BM_ResolveFirstPass(benchmark::State& state) {
  Fixture& f = Binary();
  if (!f.wireframe->Loaded) f.wireframe->Load();
  const int64_t n = state.range(0);
  int64_t searches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stubs = MakeStubs(f, n);
    const int64_t before = f.wireframe->ElementSearches;
    state.ResumeTiming();
    for (auto& stub : stubs) benchmark::DoNotOptimize(stub->GetPolyLine(f.opened->model.get(), 1));
    state.PauseTiming();
    searches = f.wireframe->ElementSearches - before;
    stubs.clear();
    state.ResumeTiming();
  }
  state.counters["searches"] = static_cast<double>(searches);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResolveFirstPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ResolveSecondPass(benchmark::State& state) {
  Fixture& f = Binary();
  if (!f.wireframe->Loaded) f.wireframe->Load();
  const int64_t n = state.range(0);
  auto stubs = MakeStubs(f, n);
  for (auto& stub : stubs) stub->GetPolyLine(f.opened->model.get(), 1);
  int64_t searches = 0;
  for (auto _ : state) {
    const int64_t before = f.wireframe->ElementSearches;
    for (auto& stub : stubs) benchmark::DoNotOptimize(stub->GetPolyLine(f.opened->model.get(), 1));
    searches = f.wireframe->ElementSearches - before;
  }
  state.counters["searches"] = static_cast<double>(searches);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResolveSecondPass)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
