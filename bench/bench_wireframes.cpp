// Loading a wireframe side file of 10^5 poly lines of 10 nodes, 10^5 trim
// vertexes and 10^4 edge sets in both forms, into fresh and into reused
// memory, by turns with a careful loader of the same bytes (counters ms,
// bound_ms, ratio: the least times): it reads the file with fread and builds
// the same objects, one allocation of the library's size per object, node,
// stub, list and string, with the same back links and an id index per kind
// (sorted vectors), and is checked against the library's objects (counts and
// a checksum of every value) before the timing. A plain read of the file is
// the floor (BM_PlainRead). Then resolving 10^3, 10^4 and 10^5 poly-line
// stubs for the first time after a load (each searches once) and again
// (cache hits). The counter searches is the element look-ups one pass made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "RescuePolyLine.h"
#include "RescueString.h"
#include "RescueTrim.h"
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

// ---- the careful loader ---------------------------------------------------------------------------

struct Stub : BenchSized<RescueTrimVertexStub> {
  int64_t wireframeId, targetId;
};
struct Node : BenchSized<RescuePolyLineNode> {
  double x, y, z;
};
struct PolyLine : BenchSized<RescuePolyLine> {
  int64_t id;
  Stub* start;
  Stub* end;
  BenchList<Node, RescuePolyLineNodeList>* nodes;
  const void* wireframe;
  ~PolyLine() {
    delete start;
    delete end;
    delete nodes;
  }
};
struct TrimVertex : BenchSized<RescueTrimVertex> {
  double x, y, z;
  int64_t id;
  RescuePointerList<Stub>* stubs;
  const void* wireframe;
  ~TrimVertex() { delete stubs; }
};
struct TrimLoop;
struct TrimEdge : BenchSized<RescueTrimEdge> {
  int64_t id;
  Stub* line;
  Stub* start;
  Stub* end;
  int32_t value;
  const TrimLoop* loop;
  ~TrimEdge() {
    delete line;
    delete start;
    delete end;
  }
};
struct TrimLoop : BenchSized<RescueTrimLoop> {
  int64_t id;
  RescueString* loopClass;
  int64_t faceHint, secondValue;
  RescuePointerList<TrimEdge>* edges;
  const void* edgeSet;
  ~TrimLoop() {
    delete loopClass;
    delete edges;
  }
};
struct EdgeSet : BenchSized<RescueEdgeSet> {
  int64_t id;
  int32_t ownerTypeCode;
  int64_t ownerId;
  RescuePointerList<TrimLoop>* boundary;
  RescuePointerList<TrimLoop>* interior;
  ~EdgeSet() {
    delete boundary;
    delete interior;
  }
};

using Index = std::vector<std::pair<int64_t, const void*>>;

template <typename T>
Index IndexOf(const RescuePointerList<T>& list) {
  Index index;
  index.reserve(static_cast<size_t>(list.count));
  for (int64_t i = 0; i < list.count; ++i) index.emplace_back(list.items[i]->id, list.items[i]);
  if (!std::is_sorted(index.begin(), index.end())) std::sort(index.begin(), index.end());
  return index;
}

struct CarefulWireframe {
  RescuePointerList<PolyLine> polyLines;
  RescuePointerList<TrimVertex> trimVertexes;
  RescuePointerList<EdgeSet> edgeSets;
  RescuePointerList<TrimLoop> trimLoops;
  Index polyLineIndex, trimVertexIndex, edgeSetIndex;
};

Stub* ReadStub(BenchRecordCursor& c) {
  int64_t wireframeId = c.Int64();
  return new Stub{{}, wireframeId, c.Int64()};
}

// A list's count, then its records; false when a record is not of the kinds this file holds.
template <typename T, typename ReadOne>
bool ReadList(BenchRecordCursor& c, RescuePointerList<T>& list, ReadOne readOne) {
  int64_t n = c.Int64();
  if (n <= 0) return c.ok;
  list.Reserve(n);
  for (int64_t i = 0; i < n && c.ok; ++i) {
    T* element = readOne();
    if (element == nullptr) return false;
    list.Append(element);
  }
  return c.ok;
}

// A node's coordinates; the benchmark's nodes have no attachments.
bool ReadNode(BenchRecordCursor& c, double& x, double& y, double& z) {
  x = c.Double();
  y = c.Double();
  z = c.Double();
  for (int list = 0; list < 3; ++list)
    if (c.Int64() != 0) return false;
  c.SkipRecordEnd();
  return c.ok;
}

TrimLoop* ReadTrimLoop(BenchRecordCursor& c) {
  auto* loop = new TrimLoop{{}, c.Int64(), nullptr, 0, 0, new RescuePointerList<TrimEdge>, nullptr};
  std::string_view loopClass = c.StreamString();
  loop->loopClass = new RescueString(std::string(loopClass).c_str());
  loop->faceHint = c.Int64();
  loop->secondValue = c.Int64();
  bool read = ReadList(c, *loop->edges, [&]() -> TrimEdge* {
    auto* edge = new TrimEdge{{}, c.Int64(), nullptr, nullptr, nullptr, 0, loop};
    edge->line = ReadStub(c);
    edge->start = ReadStub(c);
    edge->end = ReadStub(c);
    edge->value = static_cast<int32_t>(c.Int64());
    c.SkipRecordEnd();
    return edge;
  });
  c.SkipRecordEnd();
  if (!read) {
    delete loop;
    return nullptr;
  }
  return loop;
}

bool LoadCarefully(const std::vector<unsigned char>& bytes, bool binary, CarefulWireframe* w) {
  BenchRecordCursor c(bytes, binary);
  c.SkipHeader(21);
  c.Int64();  // the save counter
  bool read = ReadList(c, w->polyLines, [&]() -> PolyLine* {
    auto* line = new PolyLine{{}, c.Int64(), nullptr, nullptr, new BenchList<Node, RescuePolyLineNodeList>, w};
    line->start = ReadStub(c);
    line->end = ReadStub(c);
    c.SkipRecordEnd();
    bool nodes = ReadList(c, *line->nodes, [&]() -> Node* {
      if (c.Int64() != R_POLY_LINE_NODE) return nullptr;
      auto* node = new Node;
      if (!ReadNode(c, node->x, node->y, node->z)) {
        delete node;
        return nullptr;
      }
      return node;
    });
    if (!nodes) {
      delete line;
      return nullptr;
    }
    return line;
  });
  read = read && ReadList(c, w->trimVertexes, [&]() -> TrimVertex* {
    auto* vertex = new TrimVertex{{}, 0, 0, 0, 0, new RescuePointerList<Stub>, w};
    bool ok = ReadNode(c, vertex->x, vertex->y, vertex->z);
    vertex->id = c.Int64();
    ok = ok && ReadList(c, *vertex->stubs, [&] { return ReadStub(c); });
    c.SkipRecordEnd();
    if (!ok) {
      delete vertex;
      return nullptr;
    }
    return vertex;
  });
  read = read && ReadList(c, w->edgeSets, [&]() -> EdgeSet* {
    auto* set = new EdgeSet{{}, c.Int64(), 0, 0, new RescuePointerList<TrimLoop>, new RescuePointerList<TrimLoop>};
    set->ownerTypeCode = static_cast<int32_t>(c.Int64());
    set->ownerId = c.Int64();
    bool ok = ReadList(c, *set->boundary, [&] { return ReadTrimLoop(c); }) &&
              ReadList(c, *set->interior, [&] { return ReadTrimLoop(c); });
    c.SkipRecordEnd();
    if (!ok) {
      delete set;
      return nullptr;
    }
    for (auto* loops : {set->boundary, set->interior})
      for (int64_t i = 0; i < loops->count; ++i) loops->items[i]->edgeSet = set;
    return set;
  });
  read = read && ReadList(c, w->trimLoops, [&] { return ReadTrimLoop(c); });
  c.SkipRecordEnd();
  w->polyLineIndex = IndexOf(w->polyLines);
  w->trimVertexIndex = IndexOf(w->trimVertexes);
  w->edgeSetIndex = IndexOf(w->edgeSets);
  return read && c.ok;
}

// ---- the same checksum over both -------------------------------------------------------------------

void AddStub(BenchChecksum& sum, const RescueWireframeStub* s) {
  sum.Add(s ? s->WireframeId : -1);
  sum.Add(s ? s->TargetId : -1);
}
void AddStub(BenchChecksum& sum, const Stub* s) {
  sum.Add(s ? s->wireframeId : -1);
  sum.Add(s ? s->targetId : -1);
}

template <typename NodeT>
void AddNode(BenchChecksum& sum, const NodeT& x, const NodeT& y, const NodeT& z) {
  sum.Add(x);
  sum.Add(y);
  sum.Add(z);
}

void AddLoop(BenchChecksum& sum, const RescueTrimLoop* loop) {
  sum.Add(loop->Id);
  sum.Add(std::string_view(loop->LoopClass->text ? loop->LoopClass->text : ""));
  sum.Add(loop->FaceHint);
  sum.Add(loop->SecondValue);
  sum.Add(loop->TrimEdges->count);
  for (int64_t e = 0; e < loop->TrimEdges->count; ++e) {
    const RescueTrimEdge* edge = loop->TrimEdges->items[e];
    sum.Add(edge->Id);
    AddStub(sum, edge->PolyLineStub);
    AddStub(sum, edge->StartStub);
    AddStub(sum, edge->EndStub);
    sum.Add(edge->Value);
    sum.Add(static_cast<int64_t>(edge->TrimLoop == loop));
  }
}
void AddLoop(BenchChecksum& sum, const TrimLoop* loop) {
  sum.Add(loop->id);
  sum.Add(std::string_view(loop->loopClass->text ? loop->loopClass->text : ""));
  sum.Add(loop->faceHint);
  sum.Add(loop->secondValue);
  sum.Add(loop->edges->count);
  for (int64_t e = 0; e < loop->edges->count; ++e) {
    const TrimEdge* edge = loop->edges->items[e];
    sum.Add(edge->id);
    AddStub(sum, edge->line);
    AddStub(sum, edge->start);
    AddStub(sum, edge->end);
    sum.Add(edge->value);
    sum.Add(static_cast<int64_t>(edge->loop == loop));
  }
}

BenchChecksum SumOf(const RescueWireframe& w) {
  BenchChecksum sum;
  sum.Add(w.PolyLines->count);
  for (int64_t i = 0; i < w.PolyLines->count; ++i) {
    const RescuePolyLine* line = w.PolyLines->items[i];
    sum.Add(line->Id);
    AddStub(sum, line->StartStub);
    AddStub(sum, line->EndStub);
    sum.Add(static_cast<int64_t>(line->Wireframe == &w));
    sum.Add(line->Nodes->count);
    for (int64_t n = 0; n < line->Nodes->count; ++n) {
      const RescuePolyLineNode* node = line->Nodes->items[n];
      AddNode(sum, node->X, node->Y, node->Z);
      sum.Add(static_cast<int64_t>(node->UVs != nullptr || node->BUGs != nullptr || node->UVTs != nullptr));
    }
  }
  sum.Add(w.TrimVertexes->count);
  for (int64_t i = 0; i < w.TrimVertexes->count; ++i) {
    const RescueTrimVertex* vertex = w.TrimVertexes->items[i];
    AddNode(sum, vertex->X, vertex->Y, vertex->Z);
    sum.Add(vertex->Id);
    sum.Add(static_cast<int64_t>(vertex->Wireframe == &w));
    sum.Add(vertex->PolyLineStubs->count);
    for (int64_t s = 0; s < vertex->PolyLineStubs->count; ++s) AddStub(sum, vertex->PolyLineStubs->items[s]);
  }
  sum.Add(w.EdgeSets->count);
  for (int64_t i = 0; i < w.EdgeSets->count; ++i) {
    const RescueEdgeSet* set = w.EdgeSets->items[i];
    sum.Add(set->Id);
    sum.Add(set->OwnerTypeCode);
    sum.Add(set->OwnerId);
    for (const RescuePointerList<RescueTrimLoop>* loops : {set->BoundaryLoops, set->InteriorLoops}) {
      sum.Add(loops->count);
      for (int64_t l = 0; l < loops->count; ++l) {
        AddLoop(sum, loops->items[l]);
        sum.Add(static_cast<int64_t>(loops->items[l]->EdgeSet == set));
      }
    }
  }
  sum.Add(w.TrimLoops->count);
  for (int64_t i = 0; i < w.TrimLoops->count; ++i) AddLoop(sum, w.TrimLoops->items[i]);
  // The indexes find every element.
  for (int64_t i = 0; i < w.PolyLines->count; i += 997) sum.Add(static_cast<int64_t>(
      const_cast<RescueWireframe&>(w).FindPolyLine(w.PolyLines->items[i]->Id) == w.PolyLines->items[i]));
  return sum;
}

template <typename T>
bool Found(const Index& index, const T* element) {
  auto at = std::lower_bound(index.begin(), index.end(), std::make_pair(element->id, static_cast<const void*>(nullptr)));
  return at != index.end() && at->second == element;
}

BenchChecksum SumOf(const CarefulWireframe& w) {
  BenchChecksum sum;
  sum.Add(w.polyLines.count);
  for (int64_t i = 0; i < w.polyLines.count; ++i) {
    const PolyLine* line = w.polyLines.items[i];
    sum.Add(line->id);
    AddStub(sum, line->start);
    AddStub(sum, line->end);
    sum.Add(static_cast<int64_t>(line->wireframe == &w));
    sum.Add(line->nodes->count);
    for (int64_t n = 0; n < line->nodes->count; ++n) {
      const Node* node = line->nodes->items[n];
      AddNode(sum, node->x, node->y, node->z);
      sum.Add(int64_t{0});
    }
  }
  sum.Add(w.trimVertexes.count);
  for (int64_t i = 0; i < w.trimVertexes.count; ++i) {
    const TrimVertex* vertex = w.trimVertexes.items[i];
    AddNode(sum, vertex->x, vertex->y, vertex->z);
    sum.Add(vertex->id);
    sum.Add(static_cast<int64_t>(vertex->wireframe == &w));
    sum.Add(vertex->stubs->count);
    for (int64_t s = 0; s < vertex->stubs->count; ++s) AddStub(sum, vertex->stubs->items[s]);
  }
  sum.Add(w.edgeSets.count);
  for (int64_t i = 0; i < w.edgeSets.count; ++i) {
    const EdgeSet* set = w.edgeSets.items[i];
    sum.Add(set->id);
    sum.Add(set->ownerTypeCode);
    sum.Add(set->ownerId);
    for (const RescuePointerList<TrimLoop>* loops : {set->boundary, set->interior}) {
      sum.Add(loops->count);
      for (int64_t l = 0; l < loops->count; ++l) {
        AddLoop(sum, loops->items[l]);
        sum.Add(static_cast<int64_t>(loops->items[l]->edgeSet == set));
      }
    }
  }
  sum.Add(w.trimLoops.count);
  for (int64_t i = 0; i < w.trimLoops.count; ++i) AddLoop(sum, w.trimLoops.items[i]);
  for (int64_t i = 0; i < w.polyLines.count; i += 997)
    sum.Add(static_cast<int64_t>(Found(w.polyLineIndex, w.polyLines.items[i])));
  return sum;
}

// ---- the load beside its careful loader ------------------------------------------------------------

void BM_LoadWireframe(benchmark::State& state) {
  const bool binary = state.range(0);
  const int memory = static_cast<int>(state.range(1));
  Fixture& f = binary ? Binary() : Text();
  const std::string path = f.main + "." + std::to_string(kWireframe);
  BenchUseMemory(memory);
  std::vector<unsigned char> bytes;
  std::unique_ptr<CarefulWireframe> careful;
  auto load = [&] { return f.wireframe->Load() == 1; };
  auto bound = [&] {
    careful.reset(new CarefulWireframe);
    return BenchReadFile(path, &bytes) && LoadCarefully(bytes, binary, careful.get());
  };
  auto release = [&] {
    f.wireframe->Unload();
    careful.reset();
    BenchReleaseMemory(memory);
    return true;
  };
  release();
  if (!BenchSameResult(state, load, bound, [&] { return SumOf(*f.wireframe); }, [&] { return SumOf(*careful); }))
    return;
  BenchBesideBound(state, load, bound, BenchNoProbe(), release);
  release();
  BenchUseMemory(kFreshMemory);
  state.SetBytesProcessed(state.iterations() * f.sideBytes);
  state.counters["poly_lines"] = static_cast<double>(f.wireframe->PolyLineCount());
  state.SetLabel(BenchMemoryName(memory));
}
BENCHMARK(BM_LoadWireframe)
    ->ArgsProduct({{1, 0}, {kFreshMemory, kReusedMemory}})
    ->ArgNames({"binary", "memory"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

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
