// Line work of old files given to the wireframes of its owners: model
// wireframe files of version 27 whose surfaces' edge sets and property loops
// name legacy poly lines and vertexes, whole networks of lines found from one
// vertex, what no owner or vertex takes, queued links whose owner has no
// wireframe, very long chains, and the main-file line work of versions 12
// and 5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RescueContext.h"
#include "RescueFramework.h"
#include "RescuePolyLine.h"
#include "RescueProperty.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "ObjectTestKit.h"
#include "TestFiles.h"
#include "WireframeTestKit.h"

using modelfile::Form;

namespace {

// One trim edge on the line.
modelfile::TrimLoop LoopOn(int64_t lineId, int64_t loopId = 0) {
  modelfile::TrimLoop loop;
  loop.id = loopId;
  loop.loopClass = "Trace";
  loop.edges = {{0, {0, lineId}, {}, {}, 1, {}}};
  return loop;
}

modelfile::EdgeSet EdgesOn(int64_t lineId) {
  modelfile::EdgeSet edgeSet;
  edgeSet.boundaryLoops = {LoopOn(lineId)};
  return edgeSet;
}

const char* OwnerName(const RescueWireframe* w) {
  switch (w->OwnerTypeCode) {
    case R_SECTION: return "section";
    case R_REFERENCE_SURFACE: return "reference surface";
    case R_BLOCK_UNIT_HORIZON_SURFACE: return "horizon surface";
    case R_BLOCK_UNIT: return "block unit";
    default: return "other";
  }
}

// Each wireframe of the set in order: its owner's kind, then the ids of its
// poly lines (L) and trim vertexes (V) in list order, and its counts of edge
// sets (E) and loose trim loops (T).
std::vector<std::string> Layout(const RescueModel* model) {
  std::vector<std::string> lines;
  for (int64_t i = 0; i < model->Wireframes->Count; ++i) {
    const RescueWireframe* w = model->Wireframes->At(i);
    std::string text = OwnerName(w);
    text += ":";
    for (int64_t k = 0; k < w->PolyLines->count; ++k) text += " L" + std::to_string(w->PolyLines->items[k]->Id);
    for (int64_t k = 0; k < w->TrimVertexes->count; ++k) text += " V" + std::to_string(w->TrimVertexes->items[k]->Id);
    text += " E" + std::to_string(w->EdgeSets->count) + " T" + std::to_string(w->TrimLoops->count);
    lines.push_back(text);
  }
  return lines;
}

// Every end of every poly line resolves to a vertex of its stub's wireframe,
// and each such vertex lists the line among its poly-line stubs.
void ExpectBothEndsBound(RescueModel* model) {
  for (int64_t i = 0; i < model->Wireframes->Count; ++i) {
    RescueWireframe* w = model->Wireframes->At(i);
    for (int64_t k = 0; k < w->PolyLines->count; ++k) {
      RescuePolyLine* line = w->PolyLines->items[k];
      SCOPED_TRACE("poly line " + std::to_string(line->Id));
      for (RescueTrimVertex* vertex : {line->GetStartTrimVertex(), line->GetEndTrimVertex()}) {
        ASSERT_NE(vertex, nullptr);
        bool listed = false;
        for (int64_t s = 0; s < vertex->PolyLineStubs->count; ++s)
          listed = listed || vertex->PolyLineStubs->items[s]->GetPolyLine(model, 0) == line;
        EXPECT_TRUE(listed);
      }
    }
  }
}

struct LegacyCase {
  const char* name;
  void (*set)(WireframeModelFiles&);
  std::vector<std::string> layout;
  bool linesBound;  // every line in a wireframe has both ends bound
};

void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }

// The sample model of version 27: its macro volumes' parts come first in
// the model wireframe file (the two block units take their sides' edge sets),
// then the horizon surface's (whose edge set goes to its first block unit),
// the section's with its property's, then the reference surface's. Each part
// holds an edge set, empty unless the case says.
class LegacyLineWork : public testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyLineWork, GoesToTheWireframesOfItsOwnersAndVertexes) {
  const LegacyCase& k = GetParam();
  for (Form form : {Form::Binary, Form::Text}) {
    SCOPED_TRACE(form == Form::Binary ? "binary" : "text");
    WireframeModelFiles files(27, form);
    k.set(files);
    LoadedWireframeModel l(files);
    ASSERT_NE(l.model, nullptr) << l.opened->thrown;
    ASSERT_EQ(l.loadResult, 1) << l.opened->ErrorText();
    EXPECT_EQ(Layout(l.model), k.layout);
    EXPECT_EQ(l.model->Wireframes->LegacyPolyLines, nullptr);
    EXPECT_EQ(l.model->Wireframes->LegacyTrimVertexes, nullptr);
    EXPECT_EQ(l.model->Wireframes->PendingCount, 0);
    if (k.linesBound) ExpectBothEndsBound(l.model);
    // Loaded again, the file gives the same line work and no more.
    ASSERT_EQ(l.model->LoadWireframes(), 1);
    EXPECT_EQ(Layout(l.model), k.layout);
  }
}

const std::string kUpperBlockUnit = "block unit: E2 T0";
const std::string kLowerBlockUnit = "block unit: E1 T0";
const std::string kReference = "reference surface: E1 T0";

// The sample without its block, so that its horizon surface has no block unit.
void WithoutBlocks(WireframeModelFiles& f) {
  f.model.blocks.clear();
  f.wireframeFile.macroVolumes.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Files, LegacyLineWork,
    testing::Values(
        // The edge's line joins with both its vertexes; the line back joins through them.
        LegacyCase{"ATrimEdgeNamesALegacyLine",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.sections[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202), LegacyPolyLine(102, 202, 201)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {kUpperBlockUnit, kLowerBlockUnit, "section: L101 L102 V201 V202 E1 T0", kReference}, true},
        // An interior loop's edge brings its line in as a boundary loop's does.
        LegacyCase{"AnInteriorLoopsEdgeNamesALegacyLine",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.sections[0].edgeSet.interiorLoops = {LoopOn(101)};
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {kUpperBlockUnit, kLowerBlockUnit, "section: L101 V201 V202 E1 T0", kReference}, true},
        // Listed before the lines that bring it in, the far end of a network still joins.
        LegacyCase{"ANetworkListedBeforeItJoins",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.sections[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(104, 205, 204), LegacyPolyLine(103, 203, 204), LegacyPolyLine(102, 202, 203),
                                                        LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(205), LegacyTrimVertex(204), LegacyTrimVertex(203), LegacyTrimVertex(202),
                                                           LegacyTrimVertex(201)};
                   },
                   {kUpperBlockUnit, kLowerBlockUnit, "section: L101 L102 L103 L104 V201 V202 V203 V204 V205 E1 T0",
                    kReference},
                   true},
        // A line whose vertexes are not there and a vertex nothing names: the first wireframe.
        LegacyCase{"MissingVertexesGoToTheFirstWireframe",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.sections[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(105, 298, 299), LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(207), LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {"block unit: L105 V207 E2 T0", kLowerBlockUnit, "section: L101 V201 V202 E1 T0", kReference},
                   false},
        // A property's loop goes to its surface's wireframe, with the line it names.
        LegacyCase{"APropertysLoopJoinsItsSurface",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.sections[0].properties[0].trimLoops = {LoopOn(101, 401)};
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {kUpperBlockUnit, kLowerBlockUnit, "section: L101 V201 V202 E1 T1", kReference}, true},
        // Without its block units a horizon surface takes its edge set into a wireframe of its own.
        LegacyCase{"AHorizonSurfaceTakesItsOwn",
                   [](WireframeModelFiles& f) {
                     WithoutBlocks(f);
                     f.wireframeFile.horizonSurfaces[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {"horizon surface: L101 V201 V202 E1 T0", "section: E1 T0", kReference}, true},
        // With them, its first block unit's wireframe takes it.
        LegacyCase{"AHorizonSurfaceGivesItsToItsFirstBlockUnit",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.horizonSurfaces[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {"block unit: L101 V201 V202 E2 T0", kLowerBlockUnit, "section: E1 T0", kReference}, true},
        // When its first block unit id names nothing, its second block unit's wireframe takes it.
        LegacyCase{"AHorizonSurfaceGivesItsToItsSecondBlockUnit",
                   [](WireframeModelFiles& f) {
                     f.model.horizons[1].surfaces[0].firstBlockUnitId = 9998;
                     f.wireframeFile.horizonSurfaces[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
                   },
                   {"block unit: E1 T0", "block unit: L101 V201 V202 E2 T0", "section: E1 T0", kReference}, true},
        // A side's and a volume's edge sets go to the volume's block unit, with the lines they name.
        LegacyCase{"ASideAndAVolumeGiveTheirsToTheirBlockUnit",
                   [](WireframeModelFiles& f) {
                     f.wireframeFile.macroVolumes[1].sides[0].edgeSet = EdgesOn(101);
                     f.wireframeFile.macroVolumes[1].volumeEdgeSets = {EdgesOn(102)};
                     f.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202), LegacyPolyLine(102, 203, 204)};
                     f.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202), LegacyTrimVertex(203), LegacyTrimVertex(204)};
                   },
                   {kUpperBlockUnit, "block unit: L101 L102 V201 V202 V203 V204 E2 T0", "section: E1 T0", kReference},
                   true}),
    [](const testing::TestParamInfo<LegacyCase>& info) { return std::string(info.param.name); });

// The edge of the section's edge set names its line in the section's
// wireframe and owns copies of the line's end references; the section finds
// its edge set, which names the section as its owner.
TEST(LegacyLineWork, AnEdgeNamesItsLineAndOwnsCopiesOfItsEnds) {
  WireframeModelFiles files(27, Form::Binary);
  files.wireframeFile.sections[0].edgeSet = EdgesOn(101);
  files.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
  files.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
  LoadedWireframeModel l(files);
  ASSERT_NE(l.model, nullptr);
  RescueSection* section = l.model->Sections->At(0);
  RescueWireframe* w = section->Wireframe;
  ASSERT_NE(w, nullptr);
  RescueEdgeSet* edgeSet = section->GetEdgeSet();
  ASSERT_NE(edgeSet, nullptr);
  EXPECT_EQ(edgeSet, w->EdgeSets->At(0));
  EXPECT_EQ(edgeSet->OwnerTypeCode, R_SECTION);
  EXPECT_EQ(edgeSet->OwnerId, 601);
  EXPECT_EQ(section->EdgeSetStub->WireframeId, w->Id);
  RescueTrimEdge* edge = edgeSet->BoundaryLoops->At(0)->TrimEdges->At(0);
  EXPECT_EQ(edge->PolyLineStub->WireframeId, w->Id);
  EXPECT_EQ(edge->GetPolyLine(l.model), w->PolyLines->At(0));
  ASSERT_TRUE(edge->StartOwned && edge->EndOwned);
  RescuePolyLine* line = w->PolyLines->At(0);
  EXPECT_NE(edge->StartStub, line->StartStub);
  EXPECT_EQ(edge->StartStub->WireframeId, w->Id);
  EXPECT_EQ(edge->StartStub->GetTrimVertex(l.model, 0), w->TrimVertexes->At(0));
  EXPECT_EQ(edge->EndStub->GetTrimVertex(l.model, 0), w->TrimVertexes->At(1));
}

// The loop keeps the property's id as its second value, and the property's
// stub, kept in its list, names the loop in the surface's wireframe.
TEST(LegacyLineWork, APropertyKeepsTheStubOfItsLoop) {
  WireframeModelFiles files(27, Form::Text);
  files.wireframeFile.sections[0].properties[0].trimLoops = {LoopOn(101, 401), LoopOn(101, 402)};
  files.wireframeFile.legacyPolyLines = {LegacyPolyLine(101, 201, 202)};
  files.wireframeFile.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
  LoadedWireframeModel l(files);
  ASSERT_NE(l.model, nullptr);
  RescueSection* section = l.model->Sections->At(0);
  RescueProperty* property = section->Properties->At(0);
  RescueWireframe* w = section->Wireframe;
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->TrimLoops->count, 2);
  ASSERT_EQ(property->TrimLoopStubs->count, 2);
  for (int64_t i = 0; i < 2; ++i) {
    RescueTrimLoop* loop = w->TrimLoops->items[i];
    EXPECT_EQ(loop->Id, 401 + i);
    EXPECT_EQ(loop->SecondValue, 605);
    EXPECT_EQ(loop->Wireframe, w);
    RescueTrimLoopStub* stub = property->TrimLoopStubs->items[i];
    EXPECT_EQ(stub->Target, loop);
    EXPECT_EQ(stub->WireframeId, w->Id);
    EXPECT_EQ(stub->TargetId, loop->Id);
  }
  EXPECT_EQ(w->TrimLoops->items[1]->TrimEdges->At(0)->GetPolyLine(l.model), w->PolyLines->At(0));
}

// With no wireframe to take it, legacy line work is deleted (the sanitizers
// see it go): a model without surfaces queues nothing.
TEST(LegacyLineWork, WithoutAnyWireframeItIsDeleted) {
  for (int version : {27, 12}) {
    WireframeModelFiles files(version, Form::Binary);
    files.model.blocks.clear();
    files.model.sections.clear();
    files.model.referenceSurfaces.clear();
    for (modelfile::Horizon& horizon : files.model.horizons) horizon.surfaces.clear();
    files.wireframeFile = modelfile::ModelWireframeFile{};
    files.wireframeFile.version = files.wireframeFile.headerVersion = version;
    files.wireframeFile.ints = modelfile::StoredIntEncoding(files.model.trailer);
    const std::vector<modelfile::PolyLine> lines = {LegacyPolyLine(101, 201, 202), LegacyPolyLine(102, 202, 203)};
    const std::vector<modelfile::TrimVertex> vertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202)};
    if (version < 14) {
      files.model.legacyPolyLines = lines;
      files.model.legacyTrimVertexes = vertexes;
      files.hasWireframeFile = false;
    } else {
      files.wireframeFile.legacyPolyLines = lines;
      files.wireframeFile.legacyTrimVertexes = vertexes;
    }
    LoadedWireframeModel l(files);
    ASSERT_NE(l.model, nullptr) << version;
    EXPECT_EQ(l.loadResult, 1);
    EXPECT_EQ(l.model->Wireframes->Count, 0);
    EXPECT_EQ(l.model->Wireframes->LegacyPolyLines, nullptr);
    EXPECT_EQ(l.model->Wireframes->LegacyTrimVertexes, nullptr);
  }
}

// A queued edge set or loop whose owner leads to no wireframe is line work
// without owner: the first wireframe takes it and its stub names that
// wireframe, or, with none, it is deleted and its stub names nothing.
TEST(LegacyLineWork, LinksWhoseOwnerHasNoWireframeGoToTheFirstOrAreDropped) {
  for (bool firstWireframe : {true, false}) {
    WireframeModelFiles files(37, Form::Binary);
    TempDir dir;
    auto opened = files.Open(dir);
    RescueModel* model = opened->model.get();
    ASSERT_NE(model, nullptr);
    RescueContext* c = opened->context.get();
    model->WireframesLoaded = 1;
    TestWireframeOwner* owner = TestWireframeOwner::RegisteredWith(model, 4444);
    // Its kind queues nothing in any file, so no row of the owner table names it.
    RescueWireframe* first = firstWireframe ? owner->GetWireframe() : nullptr;

    RescueContext reading;
    reading.ReadFileVersion = 27;
    reading.BinaryFlag = 1;
    TempStream edgeSetBytes(modelfile::WriteEdgeSetRecord(EdgesOn(101), Form::Binary, 27));
    TempStream loopBytes(modelfile::WriteTrimLoopRecord(LoopOn(101, 401), Form::Binary, 27));
    RescueEdgeSet* edgeSet = new RescueEdgeSet(&reading, edgeSetBytes.get());
    RescueTrimLoop* loop = new RescueTrimLoop(&reading, loopBytes.get());
    RescueEdgeSetStub edgeSetStub(c, edgeSet);
    RescueTrimLoopStub loopStub(c, loop);
    model->Wireframes->AddPendingLink(edgeSet, owner, &edgeSetStub);
    model->Wireframes->AddPendingLink(loop, nullptr, &loopStub);
    model->Wireframes->ResolvePendingLinks();
    EXPECT_EQ(model->Wireframes->PendingCount, 0);
    if (firstWireframe) {
      EXPECT_EQ(first->EdgeSets->At(0), edgeSet);
      EXPECT_EQ(first->TrimLoops->At(0), loop);
      EXPECT_EQ(edgeSetStub.WireframeId, first->Id);
      EXPECT_EQ(edgeSetStub.GetEdgeSet(model, 0), edgeSet);
      EXPECT_EQ(loopStub.WireframeId, first->Id);
    } else {
      EXPECT_EQ(model->Wireframes->Count, 0);
      EXPECT_EQ(edgeSetStub.Target, nullptr);
      EXPECT_EQ(edgeSetStub.WireframeId, 0);
      EXPECT_EQ(edgeSetStub.GetEdgeSet(model, 1), nullptr);
      EXPECT_EQ(loopStub.Target, nullptr);
      EXPECT_EQ(loopStub.CachedWireframe, nullptr);
    }
  }
}

// The lines of a chain far longer than a stack could follow by recursion,
// listed from its far end, all join the section's wireframe through the one
// trim edge that names the chain's first line.
TEST(LegacyLineWork, ThirtyThousandChainedLinesJoinThroughOneTrimEdge) {
  const int64_t n = 30000;
  WireframeModelFiles files(27, Form::Binary);
  files.wireframeFile.sections[0].edgeSet = EdgesOn(1);
  for (int64_t i = n - 1; i >= 0; --i) {
    files.wireframeFile.legacyPolyLines.push_back(LegacyPolyLine(1 + i, 100001 + i, 100002 + i));
    files.wireframeFile.legacyTrimVertexes.push_back(LegacyTrimVertex(100001 + i));
  }
  files.wireframeFile.legacyTrimVertexes.push_back(LegacyTrimVertex(100001 + n));
  LoadedWireframeModel l(files);
  ASSERT_NE(l.model, nullptr);
  ASSERT_EQ(l.loadResult, 1);
  RescueWireframe* w = l.model->Sections->At(0)->Wireframe;
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->PolyLines->count, n);
  EXPECT_EQ(w->TrimVertexes->count, n + 1);
  EXPECT_EQ(l.model->Wireframes->At(0)->PolyLines->count, 0);  // the horizon surface's
  int64_t resolved = 0;
  for (int64_t i = 0; i < n; ++i) {
    RescuePolyLine* line = w->PolyLines->items[i];
    if (line->GetStartTrimVertex() != nullptr && line->GetEndTrimVertex() != nullptr) ++resolved;
  }
  EXPECT_EQ(resolved, n);
}

// A read of the model wireframe file that stops part way leaves queued links
// whose stubs the next read replaces: the next read starts from nothing, so
// the whole file then gives its line work as if it were the first read.
TEST(LegacyLineWork, AReadThatStopsPartWayLeavesNothingToTheNext) {
  WireframeModelFiles files(27, Form::Binary);
  AddSampleLegacyLineWork(files);
  LoadedWireframeModel l(files);
  ASSERT_NE(l.model, nullptr);
  const std::vector<std::string> layout = Layout(l.model);
  const std::string path = std::string(l.model->MainPath) + ".wireframe";
  const std::string whole = modelfile::WriteModelWireframeFile(files.wireframeFile);
  // Cut inside the legacy lists, after every surface's part but the reference surface's.
  modelfile::WriteBytes(whole.substr(0, whole.size() - 40), path);
  EXPECT_NE(ThrownText([&] { l.model->LoadWireframes(); }), "");
  EXPECT_GT(l.model->Wireframes->PendingCount, 0);
  modelfile::WriteBytes(whole, path);
  ASSERT_EQ(l.model->LoadWireframes(), 1);
  EXPECT_EQ(Layout(l.model), layout);
  EXPECT_EQ(l.model->Wireframes->PendingCount, 0);
}

// ---- line work of the main file ----------------------------------------------------------------

// Version 12: the section's part holds its edge set inline, the main file the
// legacy lists. The line work adopted at relink is the one the model keeps
// when asked to load its wireframes.
TEST(LegacyLineWork, Version12LineWorkSurvivesLoadingTheWireframes) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(12, form);
    m.blocks.clear();
    m.sections[0].surface.legacyEdgeSet = EdgesOn(101);
    m.legacyPolyLines = {LegacyPolyLine(101, 201, 202), LegacyPolyLine(102, 202, 203)};
    m.legacyTrimVertexes = {LegacyTrimVertex(201), LegacyTrimVertex(202), LegacyTrimVertex(203)};
    TempDir dir;
    auto opened = WriteAndOpen(dir, m);
    RescueModel* model = opened->model.get();
    ASSERT_NE(model, nullptr) << opened->thrown;
    RescueSection* section = model->Sections->At(0);
    RescueWireframe* w = section->Wireframe;
    ASSERT_NE(w, nullptr);
    // Each surface's inline edge set joins its own wireframe, in the order the main file holds them.
    const std::vector<std::string> layout = {"horizon surface: E1 T0", "section: L101 L102 V201 V202 V203 E1 T0",
                                             kReference};
    EXPECT_EQ(Layout(model), layout);
    RescueEdgeSet* edgeSet = section->GetEdgeSet();
    ASSERT_NE(edgeSet, nullptr);
    EXPECT_EQ(edgeSet->BoundaryLoops->At(0)->TrimEdges->At(0)->GetPolyLine(model), w->PolyLines->At(0));
    EXPECT_EQ(model->LoadWireframes(), 1);
    EXPECT_EQ(section->Wireframe, w);
    EXPECT_EQ(section->GetEdgeSet(), edgeSet);
    EXPECT_EQ(Layout(model), layout);
    ExpectBothEndsBound(model);
  }
}

// Version 5: the horizon surface's record holds an edge set that no block
// unit's macro volume takes (the model holds no block); the surface keeps it
// and deletes it when it goes.
TEST(LegacyLineWork, AVersion5HorizonSurfaceKeepsItsEdgeSetAndClosesClean) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(5, form);
    m.blocks.clear();
    m.legacyPolyLines = {LegacyPolyLine(641, 201, 202)};
    m.legacyTrimVertexes = {LegacyTrimVertex(201)};
    TempDir dir;
    auto opened = WriteAndOpen(dir, m, 1, 0);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    RescueBlockUnitHorizonSurface* surface = opened->model->Horizons->At(1)->BlockUnitHorizonSurfaces->At(0);
    ASSERT_NE(surface->LegacyEdgeSet, nullptr);
    EXPECT_EQ(surface->LegacyEdgeSet->Wireframe, nullptr);
    EXPECT_EQ(surface->LegacyEdgeSet->BoundaryLoops->At(0)->TrimEdges->CountAsInt(), 1);
    EXPECT_EQ(opened->model->Wireframes->Count, 0);
    EXPECT_EQ(opened->model->Wireframes->LegacyPolyLines, nullptr);
  }
}

}  // namespace
