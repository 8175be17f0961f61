// Loading a wireframe side file of 10^5 poly lines of 10 nodes, 10^5 trim
// vertexes and 10^4 edge sets in both forms, into fresh and into reused
// memory, by turns with a careful loader of the same bytes (counters ms,
// bound_ms, ratio: the least times): it reads the file with fread and builds
// the same objects, one allocation of the library's size per object, node,
// stub, list and string, with the same back links (the id indexes of both
// are built by the first search, after the load), and is checked against the
// library's objects (counts and a checksum of every value) before the timing. A plain read of the file is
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
// The one wireframe's id: every stub in the side file names it, and the side file's path is the
// main file's path with .900 appended.
constexpr int64_t kWireframe = 900;

const std::string& Dir() { return BenchScratch::Dir(); }

modelfile::WireframeSideFile LargeLineWork(modelfile::Form form) {
  using namespace modelfile;
  WireframeSideFile file;
  file.form = form;
  // Matches the version the fixture gives its model files.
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

  // Writes the main file, its wireframe file and the side file under the scratch directory, then
  // opens the model and loads its wireframe records, aborting if the open fails or the count
  // loaded is not one.
  explicit Fixture(modelfile::Form form) {
    WireframeModelFiles files(37, form);
    files.model.trailer.codeVersion = "37.6";
    // The single record carries id 900 and the same three counts that the side file holds.
    files.wireframeFile.wireframes = {{kWireframe, 0, 0, kTrimVertexes, kPolyLines, kEdgeSets, 0, {}, {}}};
    const std::string name = form == modelfile::Form::Binary ? "/b.bin" : "/t.txt";
    main = Dir() + name;
    modelfile::WriteModelFile(files.model, main);
    modelfile::WriteBytes(modelfile::WriteModelWireframeFile(files.wireframeFile), main + ".wireframe");
    modelfile::WireframeSideFile side = LargeLineWork(form);
    // The side file must store its integers as the main file's trailer says, so the encoding is
    // taken from that trailer before the bytes are written.
    side.ints = modelfile::StoredIntEncoding(files.model.trailer);
    const std::string bytes = modelfile::WriteWireframeSideFile(side);
    // This size sets the throughput of both the load and the plain read, and sizes the plain
    // read's buffer.
    sideBytes = static_cast<int64_t>(bytes.size());
    modelfile::WriteBytes(bytes, main + "." + std::to_string(kWireframe));
    opened = OpenPath(main, 1, 1);
    if (opened->model == nullptr || opened->model->LoadWireframes() != 1) std::abort();
    // The only wireframe; the benchmarks below share this pointer and load or unload it as they
    // need.
    wireframe = opened->model->Wireframes->At(0);
  }
};

// Built on first use and shared by every binary-form benchmark for the rest of the run, so one
// benchmark's load state carries over to the next; this is why the resolve benchmarks load only
// when nothing is loaded.
Fixture& Binary() {
  static Fixture fixture(modelfile::Form::Binary);
  return fixture;
}

Fixture& Text() {
  static Fixture fixture(modelfile::Form::Text);
  return fixture;
}

// ---- the careful loader ---------------------------------------------------------------------------

// The loader's objects carry the library's field names, so that one checksum
// walker serves the library's objects and the loader's.
struct CarefulStub : BenchSized<RescueTrimVertexStub> {
  // Read from the file in this order: wireframe id, then target id.
  int64_t WireframeId, TargetId;
};
struct CarefulNode : BenchSized<RescuePolyLineNode> {
  double X, Y, Z;
  const void* UVs;  // the benchmark's nodes have no attachments
  const void* BUGs;
  const void* UVTs;
};
struct CarefulWireframe;
struct CarefulPolyLine : BenchSized<RescuePolyLine> {
  int64_t Id;
  CarefulStub* StartStub;
  CarefulStub* EndStub;
  BenchList<CarefulNode, RescuePolyLineNodeList>* Nodes;
  // Back link to the owning wireframe; the checksum only asks whether it points at the wireframe
  // being summed.
  const CarefulWireframe* Wireframe;
  // A line owns its two stubs and its node list, so deleting a half-read line in ReadElement frees
  // whatever had been read into it.
  ~CarefulPolyLine() {
    delete StartStub;
    delete EndStub;
    delete Nodes;
  }
};
struct CarefulTrimVertex : BenchSized<RescueTrimVertex> {
  double X, Y, Z;
  int64_t Id;
  RescuePointerList<CarefulStub>* PolyLineStubs;
  const CarefulWireframe* Wireframe;
  ~CarefulTrimVertex() { delete PolyLineStubs; }
};
struct CarefulTrimLoop;
struct CarefulTrimEdge : BenchSized<RescueTrimEdge> {
  int64_t Id;
  CarefulStub* PolyLineStub;
  CarefulStub* StartStub;
  CarefulStub* EndStub;
  int32_t Value;
  const CarefulTrimLoop* TrimLoop;
  ~CarefulTrimEdge() {
    delete PolyLineStub;
    delete StartStub;
    delete EndStub;
  }
};
struct CarefulEdgeSet;
struct CarefulTrimLoop : BenchSized<RescueTrimLoop> {
  int64_t Id;
  RescueString* LoopClass;
  int64_t FaceHint, SecondValue;
  RescuePointerList<CarefulTrimEdge>* TrimEdges;
  // Null for loops in the wireframe's own trim-loop list; for boundary and interior loops, the
  // edge set that holds them.
  const CarefulEdgeSet* EdgeSet;
  ~CarefulTrimLoop() {
    delete LoopClass;
    delete TrimEdges;
  }
};
struct CarefulEdgeSet : BenchSized<RescueEdgeSet> {
  int64_t Id;
  int32_t OwnerTypeCode;
  int64_t OwnerId;
  RescuePointerList<CarefulTrimLoop>* BoundaryLoops;
  RescuePointerList<CarefulTrimLoop>* InteriorLoops;
  ~CarefulEdgeSet() {
    delete BoundaryLoops;
    delete InteriorLoops;
  }
};

// Its four lists start empty at construction, so bound makes a new one for each load.
struct CarefulWireframe {
  RescuePointerList<CarefulPolyLine>* PolyLines = new RescuePointerList<CarefulPolyLine>;
  RescuePointerList<CarefulTrimVertex>* TrimVertexes = new RescuePointerList<CarefulTrimVertex>;
  RescuePointerList<CarefulEdgeSet>* EdgeSets = new RescuePointerList<CarefulEdgeSet>;
  RescuePointerList<CarefulTrimLoop>* TrimLoops = new RescuePointerList<CarefulTrimLoop>;
  ~CarefulWireframe() {
    delete PolyLines;
    delete TrimVertexes;
    delete EdgeSets;
    delete TrimLoops;
  }
};

// The leading {} fills the BenchSized base, as it does in every initialiser below.
CarefulStub* ReadStub(BenchRecordCursor& c) {
  int64_t wireframeId = c.Int64();
  return new CarefulStub{{}, wireframeId, c.Int64()};
}

// A list's count, then its records; false when a record is not of the kinds this file holds.
template <typename T, typename ReadOne>
bool ReadList(BenchRecordCursor& c, RescuePointerList<T>& list, ReadOne readOne) {
  // A count of zero or less leaves the list empty and reports only the cursor's state; otherwise
  // the full count is reserved first, and reading stops at the first cursor failure or refused
  // record, whose element ReadElement has already deleted.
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

// A node's coordinates; false for a node with attachments.
template <typename N>
bool ReadNode(BenchRecordCursor& c, N* node) {
  node->X = c.Double();
  node->Y = c.Double();
  node->Z = c.Double();
  // These three counts are the node's attachment lists; any nonzero count refuses the node, since
  // the loader never reads attachments and leaves those pointers null.
  for (int list = 0; list < 3; ++list)
    if (c.Int64() != 0) return false;
  c.SkipRecordEnd();
  return c.ok;
}

// Reads one element with readOne into a new T (made by make), deleting it when readOne fails.
template <typename T, typename Make, typename ReadOne>
T* ReadElement(Make make, ReadOne readOne) {
  // make may itself read from the cursor, as each constructor lambda does with the id, so the
  // fields make reads come before those that readOne reads.
  T* element = make();
  if (readOne(element)) return element;
  // The destructor frees any nested lists and stubs already read, so a refused element leaks
  // nothing.
  delete element;
  return nullptr;
}

CarefulTrimLoop* ReadTrimLoop(BenchRecordCursor& c, const CarefulEdgeSet* edgeSet) {
  // A loop's record holds its id, class string, two integers and edge list; each edge's record
  // holds its id, three stubs and a value. The edge reader never returns null, so the edge list
  // fails only when the cursor does.
  return ReadElement<CarefulTrimLoop>(
      [&] { return new CarefulTrimLoop{{}, c.Int64(), nullptr, 0, 0, new RescuePointerList<CarefulTrimEdge>, edgeSet}; },
      [&](CarefulTrimLoop* loop) {
        loop->LoopClass = BenchNewStreamString(c);
        loop->FaceHint = c.Int64();
        loop->SecondValue = c.Int64();
        bool read = ReadList(c, *loop->TrimEdges, [&] {
          auto* edge = new CarefulTrimEdge{{}, c.Int64(), nullptr, nullptr, nullptr, 0, loop};
          edge->PolyLineStub = ReadStub(c);
          edge->StartStub = ReadStub(c);
          edge->EndStub = ReadStub(c);
          edge->Value = static_cast<int32_t>(c.Int64());
          c.SkipRecordEnd();
          return edge;
        });
        // The loop's record end is skipped even after its edge list fails; the failure still
        // reaches the caller through read.
        c.SkipRecordEnd();
        return read;
      });
}

bool LoadCarefully(const std::vector<unsigned char>& bytes, bool binary, CarefulWireframe* w) {
  BenchRecordCursor c(bytes, binary);
  // Nothing in the header is checked; the result is judged only by the checksum against the
  // library's objects.
  c.SkipHeader(21);
  c.Int64();  // the save counter
  // The lists come in file order: poly lines, trim vertexes, edge sets, then free trim loops;
  // through the && chain, each list is read only if every earlier one succeeded.
  bool read = ReadList(c, *w->PolyLines, [&] {
    return ReadElement<CarefulPolyLine>(
        [&] { return new CarefulPolyLine{{}, c.Int64(), nullptr, nullptr, new BenchList<CarefulNode, RescuePolyLineNodeList>, w}; },
        [&](CarefulPolyLine* line) {
          line->StartStub = ReadStub(c);
          line->EndStub = ReadStub(c);
          // A line's own record ends after its two stubs; its nodes follow as separate records,
          // each led by its kind code.
          c.SkipRecordEnd();
          return ReadList(c, *line->Nodes, [&]() -> CarefulNode* {
            // Any record kind other than a poly-line node refuses the whole line.
            if (c.Int64() != R_POLY_LINE_NODE) return nullptr;
            return ReadElement<CarefulNode>([] { return new CarefulNode{}; }, [&](CarefulNode* node) { return ReadNode(c, node); });
          });
        });
  });
  read = read && ReadList(c, *w->TrimVertexes, [&] {
    return ReadElement<CarefulTrimVertex>([&] { return new CarefulTrimVertex{{}, 0, 0, 0, 0, new RescuePointerList<CarefulStub>, w}; },
                                   [&](CarefulTrimVertex* vertex) {
                                     // A vertex's coordinates come first as a node record of their
                                     // own, then its id and its poly-line stubs; its record end is
                                     // skipped whether or not these read.
                                     bool ok = ReadNode(c, vertex);
                                     vertex->Id = c.Int64();
                                     ok = ok && ReadList(c, *vertex->PolyLineStubs, [&] { return ReadStub(c); });
                                     c.SkipRecordEnd();
                                     return ok;
                                   });
  });
  read = read && ReadList(c, *w->EdgeSets, [&] {
    return ReadElement<CarefulEdgeSet>(
        [&] { return new CarefulEdgeSet{{}, c.Int64(), 0, 0, new RescuePointerList<CarefulTrimLoop>, new RescuePointerList<CarefulTrimLoop>}; },
        [&](CarefulEdgeSet* set) {
          set->OwnerTypeCode = static_cast<int32_t>(c.Int64());
          set->OwnerId = c.Int64();
          // The interior loops are not read once the boundary loops fail; both link back to this
          // set.
          bool ok = ReadList(c, *set->BoundaryLoops, [&] { return ReadTrimLoop(c, set); }) &&
                    ReadList(c, *set->InteriorLoops, [&] { return ReadTrimLoop(c, set); });
          c.SkipRecordEnd();
          return ok;
        });
  });
  // These loops get a null back link, matching the null that the checksum passes for this list.
  read = read && ReadList(c, *w->TrimLoops, [&] { return ReadTrimLoop(c, nullptr); });
  c.SkipRecordEnd();
  return read && c.ok;
}

// ---- one checksum over both ------------------------------------------------------------------------

template <typename S>
void AddStub(BenchChecksum& sum, const S* s) {
  // A missing stub adds -1 for both integers, so a null stub on one side and a real one on the
  // other give different sums.
  sum.Add(s ? s->WireframeId : -1);
  sum.Add(s ? s->TargetId : -1);
}

template <typename N>
void AddNode(BenchChecksum& sum, const N* node) {
  sum.Add(node->X);
  sum.Add(node->Y);
  sum.Add(node->Z);
}

template <typename Loop>
void AddLoop(BenchChecksum& sum, const Loop* loop, const void* edgeSet) {
  sum.Add(loop->Id);
  sum.Add(BenchText(loop->LoopClass));
  sum.Add(loop->FaceHint);
  sum.Add(loop->SecondValue);
  // Back links go in as 0 or 1, so the two object sets, whose addresses differ, sum alike when
  // every loop and edge points at its own owner.
  sum.Add(static_cast<int64_t>(loop->EdgeSet == edgeSet));
  sum.Add(loop->TrimEdges->count);
  for (int64_t e = 0; e < loop->TrimEdges->count; ++e) {
    const auto* edge = loop->TrimEdges->items[e];
    sum.Add(edge->Id);
    AddStub(sum, edge->PolyLineStub);
    AddStub(sum, edge->StartStub);
    AddStub(sum, edge->EndStub);
    sum.Add(edge->Value);
    sum.Add(static_cast<int64_t>(edge->TrimLoop == loop));
  }
}

// Uses only field names that the library's objects and the careful ones share, so the same
// template serves RescueWireframe and CarefulWireframe.
template <typename Wireframe>
BenchChecksum SumOf(const Wireframe& w) {
  BenchChecksum sum;
  sum.Add(w.PolyLines->count);
  for (int64_t i = 0; i < w.PolyLines->count; ++i) {
    const auto* line = w.PolyLines->items[i];
    sum.Add(line->Id);
    AddStub(sum, line->StartStub);
    AddStub(sum, line->EndStub);
    sum.Add(static_cast<int64_t>(line->Wireframe == &w));
    sum.Add(line->Nodes->count);
    for (int64_t n = 0; n < line->Nodes->count; ++n) {
      const auto* node = line->Nodes->items[n];
      AddNode(sum, node);
      // All three attachment pointers fold into one flag, which is always 0 for the careful nodes,
      // because ReadNode refuses attachments and value-initialisation leaves the pointers null.
      sum.Add(static_cast<int64_t>(node->UVs != nullptr || node->BUGs != nullptr || node->UVTs != nullptr));
    }
  }
  sum.Add(w.TrimVertexes->count);
  for (int64_t i = 0; i < w.TrimVertexes->count; ++i) {
    const auto* vertex = w.TrimVertexes->items[i];
    AddNode(sum, vertex);
    sum.Add(vertex->Id);
    sum.Add(static_cast<int64_t>(vertex->Wireframe == &w));
    sum.Add(vertex->PolyLineStubs->count);
    for (int64_t s = 0; s < vertex->PolyLineStubs->count; ++s) AddStub(sum, vertex->PolyLineStubs->items[s]);
  }
  sum.Add(w.EdgeSets->count);
  for (int64_t i = 0; i < w.EdgeSets->count; ++i) {
    const auto* set = w.EdgeSets->items[i];
    sum.Add(set->Id);
    sum.Add(set->OwnerTypeCode);
    sum.Add(set->OwnerId);
    // Boundary loops, then interior loops, each led by its count, with this set as the expected
    // back link.
    for (const auto* loops : {set->BoundaryLoops, set->InteriorLoops}) {
      sum.Add(loops->count);
      for (int64_t l = 0; l < loops->count; ++l) AddLoop(sum, loops->items[l], set);
    }
  }
  sum.Add(w.TrimLoops->count);
  for (int64_t i = 0; i < w.TrimLoops->count; ++i)
    AddLoop(sum, w.TrimLoops->items[i], nullptr);
  return sum;
}

// ---- the load beside its careful loader ------------------------------------------------------------

void BM_LoadWireframe(benchmark::State& state) {
  // range(0) picks the form and range(1) the memory mode handed to BenchLoadBesideBound.
  const bool binary = state.range(0);
  const int memory = static_cast<int>(state.range(1));
  Fixture& f = binary ? Binary() : Text();
  const std::string path = f.main + "." + std::to_string(kWireframe);
  std::vector<unsigned char> bytes;
  std::unique_ptr<CarefulWireframe> careful;
  auto load = [&] { return f.wireframe->Load() == 1; };
  // Each careful load starts from a new, empty CarefulWireframe, and its time includes reading the
  // whole file into bytes.
  auto bound = [&] {
    careful.reset(new CarefulWireframe);
    return BenchReadFile(path, &bytes) && LoadCarefully(bytes, binary, careful.get());
  };
  auto release = [&] {
    f.wireframe->Unload();
    careful.reset();
  };
  // The last two lambdas give the checksums that are compared before the timing.
  BenchLoadBesideBound(state, memory, load, bound, release, [&] { return SumOf(*f.wireframe); },
                       [&] { return SumOf(*careful); });
  state.SetBytesProcessed(state.iterations() * f.sideBytes);
  state.counters["poly_lines"] = static_cast<double>(f.wireframe->PolyLineCount());
}
// Both forms, each with fresh and with reused memory, ten iterations apiece; with UseManualTime,
// the reported time is the one set for each iteration rather than the loop's wall time.
BENCHMARK(BM_LoadWireframe)
    ->ArgsProduct({{1, 0}, {kFreshMemory, kReusedMemory}})
    ->ArgNames({"binary", "memory"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_PlainRead(benchmark::State& state) {
  Fixture& f = state.range(0) ? Binary() : Text();
  const std::string path = f.main + "." + std::to_string(kWireframe);
  // The buffer is made once at the side file's size, so each iteration times only the open, one
  // fread and the close.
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
  // The load benchmark may have left the wireframe unloaded, so it is loaded here if needed and
  // then left loaded.
  if (!f.wireframe->Loaded) f.wireframe->Load();
  const int64_t n = state.range(0);
  int64_t searches = 0;
  for (auto _ : state) {
    // Making the stubs falls outside the timing, and new stubs each iteration make every timed
    // GetPolyLine a first resolution.
    state.PauseTiming();
    auto stubs = MakeStubs(f, n);
    const int64_t before = f.wireframe->ElementSearches;
    state.ResumeTiming();
    for (auto& stub : stubs) benchmark::DoNotOptimize(stub->GetPolyLine(f.opened->model.get(), 1));
    state.PauseTiming();
    // Only the last pass's count is kept, as the difference of the wireframe's running counter
    // across that pass.
    searches = f.wireframe->ElementSearches - before;
    // The stubs are destroyed while the timing is paused, so their teardown is not measured.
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
  // The stubs are made and resolved once before the loop, so every timed pass resolves stubs that
  // have already been resolved.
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
