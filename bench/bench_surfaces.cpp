// The model tree built over 10^3, 10^4 and 10^5 sections with an edge set
// each, geometry delayed: the build reads the model's wireframe data once, at
// the first section (counter reads, checked to be 1 in every build), and the
// first edge set asked for loads the one wireframe that holds them all. The
// bound (bound_ms) is the same build of the same model in a second window
// whose wireframe data is already in memory. Aim: linear, within 2x of the
// bound. Needs a display (run it under xvfb-run); without one these skip.
//
// Then the adoption of the line work of version-27 model wireframe files:
// 10^3, 3 x 10^3 and 10^4 sections whose edge sets each name two of ten poly
// lines, the ten a ring through ten trim vertexes, so the other eight join
// through their vertexes. The time (ms) is the wireframe set's relink, which
// gives the queued edge sets and the legacy lines and vertexes to the
// sections' wireframes; bound_ms is the library's read of the same file
// before it (the header, the sections' parts and the legacy lists), whose
// objects the relink takes; both in fresh and in reused memory. Aim: linear,
// within the time of the read. Every relink is checked to have given each
// line and vertex to its section.
//
// And that read of 10^3 and 10^4 sections' line work itself, beside a careful
// loader that builds the same objects from the same bytes (the queued edge
// sets with their loops, edges and stubs, the legacy poly lines with their
// nodes and the trim vertexes), one allocation of the library's size per
// object, checked against the library's objects (counts and a checksum of
// every value) before the timing; fresh and reused memory. Aim: within 1.5x.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchBounds.h"
#include "BenchFrames.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "QuorvaneFrame.h"
#include "QuorvaneTree.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueModel.h"
#include "RescuePolyLine.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

bool gui = false;


// A binary model of the version with no content but its name, and the wireframe file's header for it.
modelfile::Model EmptyModel(int version, const char* name, modelfile::ModelWireframeFile* file) {
  modelfile::Model m;
  m.version = version;
  m.form = modelfile::Form::Binary;
  m.name = name;
  m.trailer.codeVersion = version >= 37 ? "37.6" : "36.9";
  file->version = file->headerVersion = version;
  file->ints = modelfile::StoredIntEncoding(m.trailer);
  return m;
}

modelfile::Section BareSection(int64_t id) {
  modelfile::Section section;
  section.id = id;
  section.name = "S" + std::to_string(id);
  section.surface.surfaceType = 1;
  return section;
}

// ---- the tree build ----------------------------------------------------------------------------

constexpr int64_t kTreeWireframe = 5;
constexpr int64_t kFirstSection = 100000;
constexpr int64_t kFirstEdgeSet = 1000000;

// Counts the reads of the model's wireframe records.
class ReadCounter : public RescueProgressReporter {
 public:
  int reads = 0;
  void Report(const char* text) override {
    if (text != nullptr && std::string(text) == "Wireframe files") ++reads;
  }
};

// A version-37 model of n sections; the first section's wireframe holds an
// empty edge set for every section, which its part of the model wireframe file names.
std::string WriteTreeModel(int64_t n) {
  modelfile::ModelWireframeFile file;
  modelfile::Model m = EmptyModel(37, "Sections", &file);
  file.wireframes = {{kTreeWireframe, R_SECTION, kFirstSection, 0, 0, n, 0, {}, {}}};
  modelfile::WireframeSideFile side;
  side.ints = file.ints;
  for (int64_t i = 0; i < n; ++i) {
    m.sections.push_back(BareSection(kFirstSection + i));
    modelfile::SurfaceWireframePart part;
    part.stubFlag = 1;
    part.stub = {kTreeWireframe, kFirstEdgeSet + i};
    file.sections.push_back(part);
    modelfile::EdgeSet edgeSet;
    edgeSet.id = kFirstEdgeSet + i;
    edgeSet.ownerTypeCode = R_SECTION;
    edgeSet.ownerId = kFirstSection + i;
    side.edgeSets.push_back(edgeSet);
  }
  const std::string main = BenchScratch::File("sections-" + std::to_string(n) + ".bin");
  if (!modelfile::WriteModelFile(m, main) ||
      !modelfile::WriteBytes(modelfile::WriteModelWireframeFile(file), main + ".wireframe") ||
      !modelfile::WriteBytes(modelfile::WriteWireframeSideFile(side), main + "." + std::to_string(kTreeWireframe)))
    std::abort();
  return main;
}


void BM_TreeBuildOfSections(benchmark::State& state) {
  if (!gui) {
    state.SkipWithError("no display");
    return;
  }
  const int64_t n = state.range(0);
  const std::string path = WriteTreeModel(n);
  QuorvaneFrame* unloaded = BenchOpenFrame(path);
  QuorvaneFrame* loaded = BenchOpenFrame(path);
  QuorvaneTree* tree = unloaded->GetTree();
  QuorvaneTree* boundTree = loaded->GetTree();
  RescueModel* model = tree->GetModel();
  RescueModel* boundModel = boundTree->GetModel();
  ReadCounter counter;
  tree->GetContext()->SetProgressReporter(&counter);
  // Both models hold their data once; the bound's stays.
  tree->RebuildTree();
  boundTree->RebuildTree();
  const size_t nodes = boundTree->GetCount();
  if (model->WireframesLoaded != 1 || boundModel->Wireframes->At(0) == nullptr ||
      boundModel->Wireframes->At(0)->Loaded != 1 || tree->GetCount() != nodes ||
      nodes < static_cast<size_t>(2 * n)) {
    state.SkipWithError("the builds did not make every section's edge set");
  } else {
    int readsBefore = 0;
    BenchBesideBound(
        state,
        [&] {
          readsBefore = counter.reads;
          tree->RebuildTree();
          return counter.reads == readsBefore + 1 && tree->GetCount() == nodes;
        },
        [&] {
          boundTree->RebuildTree();
          return boundModel->WireframesLoaded == 1 && boundTree->GetCount() == nodes;
        },
        BenchNoProbe(),
        [&] {
          model->UnloadWireframes();
          return true;
        });
    state.counters["reads"] = counter.reads - readsBefore;
    state.counters["sections"] = static_cast<double>(n);
  }
  tree->GetContext()->SetProgressReporter(nullptr);
  unloaded->Destroy();
  loaded->Destroy();
  BenchPump();
}
BENCHMARK(BM_TreeBuildOfSections)->Arg(1000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBuildOfSections)->Arg(10000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBuildOfSections)->Arg(100000)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the adoption of legacy line work ----------------------------------------------------------

constexpr int64_t kRing = 10;
constexpr int64_t kFirstLine = 1;
constexpr int64_t kFirstVertex = 10000001;

struct AdoptionFixture {
  std::string wireframePath;
  std::unique_ptr<OpenedModel> opened;
  int64_t sections = 0;

  explicit AdoptionFixture(int64_t n) : sections(n) {
    modelfile::ModelWireframeFile file;
    modelfile::Model m = EmptyModel(27, "Legacy", &file);
    for (int64_t s = 0; s < n; ++s) {
      m.sections.push_back(BareSection(kFirstSection + s));
      const int64_t line = kFirstLine + kRing * s, vertex = kFirstVertex + kRing * s;
      modelfile::TrimLoop loop;
      loop.id = kFirstEdgeSet + s;
      loop.loopClass = "Outer";
      loop.edges = {{0, {0, line}, {}, {}, 1, {}}, {0, {0, line + kRing / 2}, {}, {}, 1, {}}};
      modelfile::SurfaceWireframePart part;
      part.edgeSet.boundaryLoops = {loop};
      file.sections.push_back(part);
      for (int64_t k = 0; k < kRing; ++k) {
        modelfile::PolyLine polyLine;
        polyLine.id = line + k;
        polyLine.start = {0, vertex + k};
        polyLine.end = {0, vertex + (k + 1) % kRing};
        polyLine.nodes.resize(2);
        file.legacyPolyLines.push_back(polyLine);
        modelfile::TrimVertex trimVertex;
        trimVertex.id = vertex + k;
        file.legacyTrimVertexes.push_back(trimVertex);
      }
    }
    const std::string main = BenchScratch::File("legacy-" + std::to_string(n) + ".bin");
    wireframePath = main + ".wireframe";
    if (!modelfile::WriteModelFile(m, main) ||
        !modelfile::WriteBytes(modelfile::WriteModelWireframeFile(file), wireframePath))
      std::abort();
    opened = OpenPath(main, 1, 1);
    if (opened->model == nullptr) std::abort();
  }

  // The model wireframe file as its read takes it up to the relink.
  bool Read() {
    RescueModel* model = opened->model.get();
    RescueContext* c = model->Context;
    model->RestoreContextWidths();
    RescueUseHostVersions(c, model);
    int version = 0;
    FILE* stream = RescueOpenSideFile(c, wireframePath.c_str(), RescueWireframeFileKind, &version, nullptr);
    if (stream == nullptr) return false;
    RescueReadInt(c, stream, &model->WireframeSaveCounter);
    for (int64_t s = 0; s < model->Sections->count; ++s) model->Sections->items[s]->ReadWireframe(model, stream);
    model->Wireframes->ReadLegacyPolyLines(c, stream);
    model->Wireframes->ReadLegacyTrimVertexes(c, stream);
    RescueReadFaultIntersectionWireframes(model, stream);
    fclose(stream);
    return model->Wireframes->PendingCount == sections;
  }

  bool Relink() {
    RescueModel* model = opened->model.get();
    model->WireframesLoaded = 1;
    model->Wireframes->Relink(model);
    cSetRescueWireframe* set = model->Wireframes;
    if (set->LegacyPolyLines != nullptr || set->PendingCount != 0 || set->Count != sections) return false;
    for (int64_t i = 0; i < set->Count; ++i) {
      const RescueWireframe* w = set->At(i);
      if (w->PolyLines->count != kRing || w->TrimVertexes->count != kRing || w->EdgeSets->count != 1) return false;
    }
    return true;
  }
};

// ---- the careful loader of legacy line work -----------------------------------------------------

// The loader's objects carry the library's field names, so that one checksum
// walker serves the library's objects and the loader's.
struct LegacyPolyLineStub : BenchSized<RescuePolyLineStub> {
  int64_t WireframeId, TargetId;
};
struct LegacyTrimVertexStub : BenchSized<RescueTrimVertexStub> {
  int64_t WireframeId, TargetId;
};
struct LegacyEdgeSetStub : BenchSized<RescueEdgeSetStub> {
  const void* Target;
};
struct LegacyNode : BenchSized<RescuePolyLineNode> {
  double X, Y, Z;
};
struct LegacyPolyLine : BenchSized<RescuePolyLine> {
  int64_t Id;
  LegacyTrimVertexStub* StartStub;
  LegacyTrimVertexStub* EndStub;
  BenchList<LegacyNode, RescuePolyLineNodeList>* Nodes;
  ~LegacyPolyLine() {
    delete StartStub;
    delete EndStub;
    delete Nodes;
  }
};
struct LegacyTrimVertex : BenchSized<RescueTrimVertex> {
  double X, Y, Z;
  int64_t Id;
  RescuePointerList<LegacyPolyLineStub>* PolyLineStubs;
  ~LegacyTrimVertex() { delete PolyLineStubs; }
};
struct LegacyTrimEdge : BenchSized<RescueTrimEdge> {
  LegacyPolyLineStub* PolyLineStub;
  int32_t Value;
  ~LegacyTrimEdge() { delete PolyLineStub; }
};
struct LegacyTrimLoop : BenchSized<RescueTrimLoop> {
  int64_t Id;
  RescueString* LoopClass;
  RescuePointerList<LegacyTrimEdge>* TrimEdges;
  ~LegacyTrimLoop() {
    delete LoopClass;
    delete TrimEdges;
  }
};
struct LegacyEdgeSet : BenchSized<RescueEdgeSet> {
  RescuePointerList<LegacyTrimLoop>* BoundaryLoops;
  RescuePointerList<LegacyTrimLoop>* InteriorLoops;
  ~LegacyEdgeSet() {
    delete BoundaryLoops;
    delete InteriorLoops;
  }
};
struct LegacyOwner {
  int64_t Id;
};
// An edge set waiting for its section's wireframe, as the library queues it.
struct LegacyLink {
  LegacyEdgeSet* Object;
  const LegacyOwner* Owner;
  LegacyEdgeSetStub* Stub;
};
struct LegacyLineWork {
  std::vector<LegacyOwner> sections;  // the model's sections, in the file's order
  LegacyLink* PendingLinks = nullptr;
  int64_t PendingCount = 0, PendingCapacity = 0;
  RescuePointerList<LegacyPolyLine>* LegacyPolyLines = nullptr;
  RescuePointerList<LegacyTrimVertex>* LegacyTrimVertexes = nullptr;
  void Clear() {
    for (int64_t i = 0; i < PendingCount; ++i) {
      delete PendingLinks[i].Object;
      delete PendingLinks[i].Stub;
    }
    free(PendingLinks);
    PendingLinks = nullptr;
    PendingCount = PendingCapacity = 0;
    delete LegacyPolyLines;
    delete LegacyTrimVertexes;
    LegacyPolyLines = nullptr;
    LegacyTrimVertexes = nullptr;
  }
  ~LegacyLineWork() { Clear(); }
};

// A counted list of records read by readOne.
template <typename T, typename ReadOne>
void ReadLegacyList(BenchRecordCursor& c, RescuePointerList<T>& list, ReadOne readOne) {
  const int64_t n = c.Int64();
  if (n <= 0) return;
  list.Reserve(list.count + n);
  for (int64_t i = 0; i < n && c.ok; ++i) list.Append(readOne());
}

// A node of version 27: its coordinates and no attachments (UV and BUG counts of 0).
template <typename N>
void ReadLegacyNode(BenchRecordCursor& c, N* node) {
  node->X = c.Double();
  node->Y = c.Double();
  node->Z = c.Double();
  if (c.Int64() != 0 || c.Int64() != 0) c.ok = false;
}

LegacyTrimLoop* ReadLegacyLoop(BenchRecordCursor& c) {
  auto* loop = new LegacyTrimLoop{{}, c.Int64(), nullptr, new RescuePointerList<LegacyTrimEdge>};
  loop->LoopClass = BenchNewStreamString(c);
  ReadLegacyList(c, *loop->TrimEdges, [&] {
    auto* edge = new LegacyTrimEdge{{}, new LegacyPolyLineStub{{}, 0, c.Int64()}, 0};
    c.Int64();  // two values of version 27 that nothing keeps
    c.Int64();
    edge->Value = static_cast<int32_t>(c.Int64());
    return edge;
  });
  return loop;
}

// The model wireframe file of version 27 up to the relink, as the library reads it.
bool LoadLegacyLineWork(const std::vector<unsigned char>& bytes, int intWidth, LegacyLineWork* w) {
  BenchRecordCursor c(bytes, true);
  c.intWidth = intWidth;
  c.version = 27;
  c.SkipHeader(21);
  c.Int32();  // the save counter
  for (const LegacyOwner& section : w->sections) {
    auto* edgeSet = new LegacyEdgeSet{{}, new RescuePointerList<LegacyTrimLoop>, new RescuePointerList<LegacyTrimLoop>};
    ReadLegacyList(c, *edgeSet->BoundaryLoops, [&] { return ReadLegacyLoop(c); });
    ReadLegacyList(c, *edgeSet->InteriorLoops, [&] { return ReadLegacyLoop(c); });
    if (w->PendingCount == w->PendingCapacity) {
      w->PendingCapacity += 2000;
      w->PendingLinks = static_cast<LegacyLink*>(realloc(w->PendingLinks, w->PendingCapacity * sizeof(LegacyLink)));
    }
    w->PendingLinks[w->PendingCount++] = {edgeSet, &section, new LegacyEdgeSetStub{{}, edgeSet}};
  }
  w->LegacyPolyLines = new RescuePointerList<LegacyPolyLine>;
  ReadLegacyList(c, *w->LegacyPolyLines, [&] {
    auto* line = new LegacyPolyLine{{}, c.Int64(), nullptr, nullptr, new BenchList<LegacyNode, RescuePolyLineNodeList>};
    line->StartStub = new LegacyTrimVertexStub{{}, 0, c.Int64()};
    line->EndStub = new LegacyTrimVertexStub{{}, 0, c.Int64()};
    for (int i = 0; i < 4; ++i) c.Int64();  // values of version 27 that nothing keeps
    ReadLegacyList(c, *line->Nodes, [&] {
      if (c.Int64() != R_POLY_LINE_NODE) c.ok = false;
      auto* node = new LegacyNode;
      ReadLegacyNode(c, node);
      return node;
    });
    return line;
  });
  w->LegacyTrimVertexes = new RescuePointerList<LegacyTrimVertex>;
  ReadLegacyList(c, *w->LegacyTrimVertexes, [&] {
    auto* vertex = new LegacyTrimVertex{{}, 0, 0, 0, 0, new RescuePointerList<LegacyPolyLineStub>};
    ReadLegacyNode(c, vertex);
    vertex->Id = c.Int64();
    return vertex;
  });
  return c.Int64() == 0 && c.ok;  // no fault intersection holds line work
}

template <typename Loops>
void AddLegacyLoops(BenchChecksum& sum, const Loops* loops) {
  sum.Add(loops->count);
  for (int64_t l = 0; l < loops->count; ++l) {
    const auto* loop = loops->items[l];
    sum.Add(loop->Id);
    sum.Add(BenchText(loop->LoopClass));
    sum.Add(loop->TrimEdges->count);
    for (int64_t e = 0; e < loop->TrimEdges->count; ++e) {
      const auto* edge = loop->TrimEdges->items[e];
      sum.Add(edge->PolyLineStub->WireframeId);
      sum.Add(edge->PolyLineStub->TargetId);
      sum.Add(edge->Value);
    }
  }
}

template <typename Node>
void AddLegacyNode(BenchChecksum& sum, const Node* node) {
  sum.Add(node->X);
  sum.Add(node->Y);
  sum.Add(node->Z);
}

// The queued edge sets (each with its section and stub) and the legacy lists.
template <typename EdgeSet, typename Set>
BenchChecksum LegacySum(const Set& set) {
  BenchChecksum sum;
  sum.Add(set.PendingCount);
  for (int64_t i = 0; i < set.PendingCount; ++i) {
    const auto& link = set.PendingLinks[i];
    const EdgeSet* edgeSet = static_cast<const EdgeSet*>(link.Object);
    sum.Add(link.Owner->Id);
    sum.Add(static_cast<int64_t>(link.Stub != nullptr));
    AddLegacyLoops(sum, edgeSet->BoundaryLoops);
    AddLegacyLoops(sum, edgeSet->InteriorLoops);
  }
  sum.Add(set.LegacyPolyLines->count);
  for (int64_t i = 0; i < set.LegacyPolyLines->count; ++i) {
    const auto* line = set.LegacyPolyLines->items[i];
    sum.Add(line->Id);
    sum.Add(line->StartStub->TargetId);
    sum.Add(line->EndStub->TargetId);
    sum.Add(line->Nodes->count);
    for (int64_t n = 0; n < line->Nodes->count; ++n) AddLegacyNode(sum, line->Nodes->items[n]);
  }
  sum.Add(set.LegacyTrimVertexes->count);
  for (int64_t i = 0; i < set.LegacyTrimVertexes->count; ++i) {
    const auto* vertex = set.LegacyTrimVertexes->items[i];
    AddLegacyNode(sum, vertex);
    sum.Add(vertex->Id);
    sum.Add(vertex->PolyLineStubs->count);
  }
  return sum;
}

// The read of the version-27 model wireframe file (the sections' edge sets
// queued for their wireframes, the legacy poly lines and trim vertexes)
// beside its careful loader, in fresh and in reused memory.
void BM_ReadLegacyLineWork(benchmark::State& state) {
  AdoptionFixture fixture(state.range(0));
  const int memory = static_cast<int>(state.range(1));
  RescueModel* model = fixture.opened->model.get();
  LegacyLineWork careful;
  for (int64_t s = 0; s < model->Sections->count; ++s) careful.sections.push_back({model->Sections->items[s]->Id});
  const int intWidth = model->Context->IntWidth;
  std::vector<unsigned char> bytes;
  BenchLoadBesideBound(
      state, memory, [&] { return fixture.Read(); },
      [&] { return BenchReadFile(fixture.wireframePath, &bytes) && LoadLegacyLineWork(bytes, intWidth, &careful); },
      [&] {
        model->UnloadWireframes();
        careful.Clear();
      },
      [&] { return LegacySum<RescueEdgeSet>(*model->Wireframes); },
      [&] { return LegacySum<LegacyEdgeSet>(careful); });
  state.counters["lines"] = static_cast<double>(kRing * fixture.sections);
}
BENCHMARK(BM_ReadLegacyLineWork)
    ->ArgsProduct({{1000, 10000}, {kFreshMemory, kReusedMemory}})
    ->ArgNames({"sections", "memory"})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// In fresh memory (freed memory goes back to the system before each
// iteration) and in reused memory, for both the relink and the read.
void BM_AdoptLegacyLineWork(benchmark::State& state) {
  AdoptionFixture fixture(state.range(0));
  const int memory = static_cast<int>(state.range(1));
  BenchUseMemory(memory);
  BenchBesideBound(
      state, [&] { return fixture.Relink(); }, [&] { return fixture.Read(); }, BenchNoProbe(),
      [&] {
        fixture.opened->model->UnloadWireframes();
        BenchReleaseMemory(memory);
        return true;
      },
      kBoundFirst);
  state.counters["lines"] = static_cast<double>(kRing * fixture.sections);
  fixture.opened->model->UnloadWireframes();
  BenchUseMemory(kFreshMemory);
  state.SetLabel(BenchMemoryName(memory));
}
BENCHMARK(BM_AdoptLegacyLineWork)
    ->ArgsProduct({{1000, 3000, 10000}, {kFreshMemory, kReusedMemory}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int toolkitArgc = 1;
  gui = getenv("DISPLAY") != nullptr;
  if (gui) {
    wxApp::SetInstance(new wxApp);
    gui = wxEntryStart(toolkitArgc, argv);
    if (gui) wxTheApp->CallOnInit();
  }
  if (!gui) printf("bench_surfaces: no display, the tree builds skip (run it under xvfb-run)\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gui) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return 0;
}
