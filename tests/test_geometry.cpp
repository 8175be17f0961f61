// Geometry behaviour: new geometries, relinking by owner, the finders over
// refinements, loading, unloading and reloading with what the data ties to
// (IJ surfaces, wellbores, reference surfaces), the save policy, writes of
// the inline form, failed rewrites, the context kept across side-file reads,
// the grid given by an owner and the time steps that name geometries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "ArrayTestKit.h"
#include "GeometryTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueBitArray.h"
#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueDataContainer.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePolyLine.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "RescueSideFile.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "ScratchMount.h"

using namespace recordtest;
using geometrytest::FileBytes;
using geometrytest::GeometryFiles;
using geometrytest::GeometryOn;
using geometrytest::ModelWith;
using modelfile::Form;

namespace {

// The sample model of version 37 with its side files, opened with the delays given.
RescueModel* OpenSample(GeometryFiles& files, Form form = Form::Binary, int16_t delayGeometry = 1) {
  RescueModel* model = files.Open(SampleModel(37, form), 1, delayGeometry, false);
  WriteSampleSideFiles(files.dir, files.m);
  return model;
}

// A geometry record read alone, of the model's version, form and widths.
std::unique_ptr<RescueGeometry> ReadRecord(GeometryFiles& files, const modelfile::Geometry& record) {
  RescueContext* c = files.context();
  const std::string bytes = modelfile::WriteGeometryRecord(record, files.m.form, files.m.version,
                                                           modelfile::StoredIntEncoding(files.m.trailer));
  return Read<RescueGeometry>(c, bytes, files.m.form == Form::Binary, files.m.version, c);
}

modelfile::Property PropertyOf(int64_t id) {
  modelfile::Property p;
  p.id = id;
  p.ownerKind = 2;
  p.array.propertyName = "P" + std::to_string(id);
  return p;
}

}  // namespace

// ---- new geometries ------------------------------------------------------------------------------------

TEST(Geometry, ANewGeometryIsSizedFromItsGridAndAGridOfTwoAxesStaysTheCallers) {
  GeometryFiles files;
  RescueModel* model = files.Open(BareModel(37, Form::Binary));
  ASSERT_NE(model, nullptr);
  RescueGrid* flat = new RescueGrid(model->Context, 0, 0, 3);
  try {
    RescueGeometry refused(model, flat, -999);
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_STREQ(message, "Grids for constructing RescueGeometry objects must have three axes.");
  }
  delete flat;  // still the caller's: a double delete or a leak shows under the sanitizers
  RescueGeometry g(model, new RescueGrid(model->Context, 0, 0, 10, 0, 10, 0, 10), -999);
  EXPECT_EQ(g.IsA(R_GEOMETRY), 1);
  EXPECT_EQ(g.IsA(R_HISTORY_OBJECT), 1);
  EXPECT_EQ(g.Loaded, 1);
  EXPECT_EQ(g.Modified, 1);
  EXPECT_EQ(g.NJ, 10);
  EXPECT_EQ(g.NK, 10);
  EXPECT_EQ(g.StatusBits->Count, 1000);
  EXPECT_EQ(g.StatusBits->Get(999), 0);
  EXPECT_EQ(g.KLayerValues[9], 0);
  EXPECT_EQ(g.Pillars[99], nullptr);
  EXPECT_EQ(g.PillarSlot(9, 9), 99);
  EXPECT_EQ(g.PillarSlot(10, 0), -1);
  EXPECT_EQ(g.MissingValue, -999);
  EXPECT_EQ(g.SaveCounter, 0);
}

// ---- relinking by owner --------------------------------------------------------------------------------

TEST(Geometry, RelinkTakesItsModelAndOwnerFromTheOwnerKind) {
  GeometryFiles files;
  RescueModel* model = files.Open(BareModel(37, Form::Binary));
  ASSERT_NE(model, nullptr);
  RescueContext* c = files.context();
  modelfile::Geometry record = SampleGeometry(37);
  record.lgrs[0].lgrs = {GeometryOn(140, 1, 1, 1)};
  RescueBlock block(c);
  block.Model = model;
  RescueBlockUnit blockUnit(c);
  blockUnit.Block = &block;
  RescueGeobody geobody(c);
  geobody.Model = model;
  RescueGeobodyPart part(c);
  part.Geobody = &geobody;
  struct Case {
    RescueObject* owner;
    RescueBlockUnit* blockUnit;
    RescueGeobodyPart* part;
    int kind;
  } cases[] = {{&blockUnit, &blockUnit, nullptr, 1}, {&part, nullptr, &part, 2}, {model, nullptr, nullptr, 2}};
  for (const Case& k : cases) {
    auto g = ReadRecord(files, record);
    g->Relink(k.owner);
    EXPECT_EQ(g->Model, model);
    EXPECT_EQ(g->ParentBlockUnit, k.blockUnit);
    EXPECT_EQ(g->ParentGeobodyPart, k.part);
    RescueGeometry* nested = g->GetLGR(0)->GetLGR(0);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->ParentGeometry, g->GetLGR(0));
    EXPECT_EQ(nested->Model, model);
    EXPECT_EQ(nested->RootGeometry(), g.get());
    EXPECT_EQ(nested->RootBlockUnit(), k.blockUnit);
    EXPECT_EQ(nested->RootGeobodyPart(), k.part);
    EXPECT_EQ(nested->Grid->Axis(0)->Grid, nested->Grid);
    RescueProperty* poro = g->FindProperty(114);
    ASSERT_NE(poro, nullptr);
    EXPECT_EQ(poro->ParentBlockUnit, k.blockUnit);
    EXPECT_EQ(poro->ParentGeobodyPart, k.part);
    EXPECT_EQ(poro->OwnerKind(), k.kind);
    EXPECT_EQ(g->GeometryUnits->items[0]->Geometry, g.get());
  }
}

// ---- finders over refinements -------------------------------------------------------------------------------

// Root (reference 0, property 10) > A (reference 1, properties 20, 40) > A1
// (reference 5, property 30); then B (reference 5, properties 30, 40).
TEST(Geometry, FindersSearchDepthFirstInListOrder) {
  GeometryFiles files;
  ASSERT_NE(files.Open(BareModel(37, Form::Text)), nullptr);
  modelfile::Geometry root = GeometryOn(200, 1, 1, 1), a = GeometryOn(210, 1, 1, 1), a1 = GeometryOn(220, 1, 1, 1),
                      b = GeometryOn(230, 1, 1, 1);
  root.properties = {PropertyOf(10)};
  a.referenceId = 1;
  a.properties = {PropertyOf(20), PropertyOf(40)};
  a1.referenceId = 5;
  a1.properties = {PropertyOf(30)};
  b.referenceId = 5;
  b.properties = {PropertyOf(30), PropertyOf(40)};
  a.lgrs = {a1};
  root.lgrs = {a, b};
  auto g = ReadRecord(files, root);
  g->Relink(files.model());
  RescueGeometry* readA = g->GetLGR(0);
  RescueGeometry* readA1 = readA->GetLGR(0);
  EXPECT_EQ(g->LGRCountAsInt(), 2);
  EXPECT_EQ(g->GetLGR(2), nullptr);
  EXPECT_EQ(g->FindLGRByReferenceID(0), g.get());
  EXPECT_EQ(g->FindLGRByReferenceID(1), readA);
  EXPECT_EQ(g->FindLGRByReferenceID(5), readA1);  // the grandchild before the later child
  EXPECT_EQ(g->FindLGRByReferenceID(6), nullptr);
  EXPECT_EQ(g->FindProperty(10), g->Properties->items[0]);
  EXPECT_EQ(g->FindProperty(30), readA1->Properties->items[0]);
  EXPECT_EQ(g->FindProperty(40), readA->Properties->items[1]);
  EXPECT_EQ(g->FindProperty(50), nullptr);
  EXPECT_EQ(readA1->Properties->items[0]->OwnerGeometry, readA1);
}

// Time steps name geometries by (root id, reference id): 0 selects the root.
TEST(Geometry, TimeStepsResolveGeometriesAndTheirPropertiesThroughTheModel) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::PropertyGroup group;
  group.id = 150;
  group.name = "Field averages";
  modelfile::TimeStep step;
  step.id = 151;
  step.name = "2024";
  step.propertyIds = {114, 9999};
  step.items = {{"lgrBag", {modelfile::ItemValue::Int64(3), modelfile::ItemValue::Int64(130), modelfile::ItemValue::Int64(0),
                            modelfile::ItemValue::Int64(130), modelfile::ItemValue::Int64(7),
                            modelfile::ItemValue::Int64(9999), modelfile::ItemValue::Int64(0)}}};
  group.timeSteps = {step};
  m.globalGeometryPropertyGroups = {group};
  GeometryFiles files;
  RescueModel* model = files.Open(m, 1, 1, false);
  ASSERT_NE(model, nullptr) << files.opened->thrown;
  RescueTimeStepGroup* read = model->GlobalGeometryPropertyGroups->items[0]->TimeStepGroups->items[0];
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(read->PropertyCount(), 1);
  EXPECT_EQ(read->GetProperty(0), g->Properties->items[0]);
  EXPECT_EQ(model->FindGeometryProperty(114), g->Properties->items[0]);
  ASSERT_EQ(read->LGRs->set->count, 2);
  EXPECT_EQ(read->LGRs->At(0), g);
  EXPECT_EQ(read->LGRs->At(1), g->GetLGR(0));
  EXPECT_EQ(model->FindGeometry(130), g);
  EXPECT_EQ(model->FindGeometry(135), nullptr);  // refinements are found through their roots only
}

// A group of a data container finds only the container's properties, never a global geometry's.
TEST(Geometry, AContainerGroupDoesNotFallBackToGlobalGeometries) {
  GeometryFiles files;
  RescueModel* model = OpenSample(files);
  ASSERT_NE(model, nullptr);
  modelfile::DataContainerFile file;
  modelfile::DataContainer container = SampleContainer();
  modelfile::PropertyGroup group;
  group.id = 330;
  group.name = "Cases";
  group.timeSteps = {{331, "P10", 0, {114}, std::nullopt, {}}};
  container.groups = {group};
  file.containers = {container};
  ASSERT_TRUE(WriteContainerFile(model, files.m, file, 900));
  RescueDataContainerList list(model, 900);
  ASSERT_EQ(list.Containers->count, 1);
  RescueTimeStepGroup* step = list.Containers->items[0]->PropertyGroups->items[0]->TimeStepGroups->items[0];
  EXPECT_EQ(step->PropertyCount(), 0);
  EXPECT_NE(model->FindGeometryProperty(114), nullptr);
}

// A poly-line node's geometry attachment names a global geometry.
TEST(Geometry, ABugAttachmentFindsAGlobalGeometry) {
  GeometryFiles files;
  RescueModel* model = OpenSample(files);
  ASSERT_NE(model, nullptr);
  modelfile::PolyLineNode node;
  node.bugs = {{3, 1.5f, 130, {}}, {4, 2.5f, 9999, {}}};
  RescueContext* c = files.context();
  auto read = Read<RescuePolyLineNode>(c, modelfile::WritePolyLineNodeRecord(node, Form::Binary, 37), true, 37, c);
  read->Relink(model);
  ASSERT_EQ(read->BUGs->count, 2);
  EXPECT_EQ(read->BUGs->items[0]->Geometry, files.Global(0));
  EXPECT_EQ(read->BUGs->items[1]->Geometry, nullptr);
}

// ---- loading, unloading and what the data ties to ---------------------------------------------------------------

TEST(Geometry, LoadingJoinsTheSetsOfWhatTheDataNamesAndUnloadingLeavesThem) {
  GeometryFiles files;
  RescueModel* model = OpenSample(files);
  ASSERT_NE(model, nullptr);
  RescueGeometry* g = files.Global(0);
  RescueIJSurface* sectionIJ = model->FindSection(601)->IJSurfaces->At(0);
  RescueIJSurface* horizonIJ = model->FindSurface(631)->IJSurfaces->At(0);
  RescueWellbore* well = model->FindWellbore(71);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(g->Load(), 1);  // a second load rereads, leaving the sets as they were
    EXPECT_EQ(sectionIJ->SurfaceCells->set->count, 1);
    EXPECT_EQ(sectionIJ->StairSteppedFaults->set->count, 1);
    EXPECT_EQ(sectionIJ->StairSteppedFaults->At(0), g->StairSteppedFaults->items[0]);
    EXPECT_EQ(g->StairSteppedFaults->items[0]->Geometry, g);
    EXPECT_EQ(horizonIJ->SurfaceToGrids->set->count, 1);
    EXPECT_EQ(well->WellboreCells->set->count, 1);
    EXPECT_EQ(g->WellboreCells->items[0]->Wellbore, well);
    EXPECT_EQ(g->TopSurface, model->FindReferenceSurface(611));
  }
  // The layering's surface has its node values in memory.
  EXPECT_EQ(model->FindReferenceSurface(611)->IJSurfaces->At(0)->Nodes->Loaded, 1);
  g->Unload();
  EXPECT_EQ(g->Loaded, 0);
  EXPECT_EQ(g->Pillars, nullptr);
  EXPECT_EQ(g->KLayerValues, nullptr);
  EXPECT_NE(g->StatusBits, nullptr);
  EXPECT_EQ(sectionIJ->SurfaceCells->set->count, 0);
  EXPECT_EQ(sectionIJ->StairSteppedFaults->set->count, 0);
  EXPECT_EQ(horizonIJ->SurfaceToGrids->set->count, 0);
  EXPECT_EQ(well->WellboreCells->set->count, 0);
  // The first look at the data loads it again.
  EXPECT_EQ(g->PillarSlot(1, 1), 3);
  EXPECT_EQ(g->Loaded, 1);
  EXPECT_NE(g->Pillars[0], nullptr);
  g->Unload();
  g->EnsureLoaded();
  EXPECT_EQ(g->Loaded, 1);
  EXPECT_EQ(sectionIJ->StairSteppedFaults->set->count, 1);
  // Only the flat index is tested.
  EXPECT_EQ(g->PillarSlot(0, 3), 3);
  EXPECT_EQ(g->PillarSlot(2, 0), -1);
  EXPECT_EQ(g->PillarSlot(-1, 2), 0);
}

TEST(Geometry, WithGeometryLoadingOnTheRelinkLoadsEveryGeometryAndItsRefinements) {
  GeometryFiles files;
  files.Open(SampleModel(37, Form::Text), 1, 1, false);
  WriteSampleSideFiles(files.dir, files.m);
  auto reopened = OpenPath(files.Main(), 1, 0);
  ASSERT_NE(reopened->model, nullptr) << reopened->thrown;
  RescueGeometry* g = reopened->model->GlobalGeometries->At(0);
  EXPECT_EQ(g->Loaded, 1);
  EXPECT_EQ(g->LoadFailed, 0);
  EXPECT_EQ(g->GetLGR(0)->Loaded, 1);
  ASSERT_NE(g->GetLGR(0)->RadialGrid, nullptr);
  EXPECT_EQ(g->GetLGR(0)->RadialGrid->VertexCount, 18);
  EXPECT_EQ(g->GetLGR(0)->RadialGrid->Geometry, g->GetLGR(0));
}

// Asked to load every geometry on opening, the open ends at a geometry file
// that cannot be read, with the message that names the file, and returns no
// model; with the delay the same file fails only its own load, with the same
// message, and the other geometries load.
TEST(Geometry, AnUnreadableGeometryFileEndsAnOpenThatLoadsEveryGeometryAndOnlyItsOwnLoadWhenDelayed) {
  for (int64_t damaged : {130, 135}) {
    SCOPED_TRACE(damaged);
    GeometryFiles files;
    files.Open(SampleModel(37, Form::Binary), 1, 1, false);
    WriteSampleSideFiles(files.dir, files.m);
    const std::string whole = FileBytes(files.Side(damaged));
    files.WriteSide(damaged, whole.substr(0, whole.size() / 2));

    auto eager = OpenPath(files.Main(), 1, 0);
    EXPECT_EQ(eager->model, nullptr);
    EXPECT_TRUE(eager->threw);
    EXPECT_NE(eager->thrown.find(" in " + files.Side(damaged)), std::string::npos) << eager->thrown;

    auto delayed = OpenPath(files.Main(), 1, 1);
    ASSERT_NE(delayed->model, nullptr) << delayed->thrown;
    RescueGeometry* main = delayed->model->GlobalGeometries->At(0);
    RescueGeometry* bad = damaged == 130 ? main : main->GetLGR(0);
    RescueGeometry* good = damaged == 130 ? main->GetLGR(0) : main;
    good->EnsureLoaded();
    EXPECT_EQ(good->LoadFailed, 0);
    EXPECT_EQ(ThrownText([&] { bad->EnsureLoaded(); }), eager->thrown);
    EXPECT_EQ(bad->LoadFailed, 1);
  }
}

// An IJ surface that goes before the faults and cells naming it makes them forget it.
TEST(Geometry, FaultsAndCellsForgetAnIJSurfaceThatGoesFirst) {
  GeometryFiles files;
  RescueModel* model = OpenSample(files);
  ASSERT_NE(model, nullptr);
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  RescueSection* section = model->FindSection(601);
  section->IJSurfaces->DeleteAll();
  EXPECT_EQ(g->StairSteppedFaults->items[0]->IJSurface, nullptr);
  EXPECT_EQ(g->SurfaceCells->items[0]->IJSurface, nullptr);
  g->Unload();  // the sanitizers see any use of the freed sets
}

TEST(Geometry, ResettingTheTargetBackReferencesEmptiesTheIJSurfacesSets) {
  GeometryFiles files;
  RescueModel* model = OpenSample(files);
  ASSERT_NE(model, nullptr);
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  RescueIJSurface* sectionIJ = model->FindSection(601)->IJSurfaces->At(0);
  g->ResetTargetBackReferences();
  EXPECT_EQ(sectionIJ->SurfaceCells->set->count, 0);
  EXPECT_EQ(g->SurfaceCells->items[0]->IJSurface, nullptr);
  g->Unload();
}

// A surface of the layering without an IJ surface has no node values to load.
TEST(Geometry, ALoadSkipsTheNodesOfALayeringSurfaceWithoutIJSurfaces) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::ReferenceSurface bare;
  bare.id = 620;
  m.referenceSurfaces.push_back(bare);
  m.globalGeometries[0].data.topSurfaceId = 620;
  m.globalGeometries[0].data.bottomSurfaceId = 611;
  GeometryFiles files;
  RescueModel* model = files.Open(m);
  ASSERT_NE(model, nullptr) << files.opened->thrown;
  WriteSampleSideFiles(files.dir, files.m);
  files.WriteGeometryFile(130, {3, 4, m.globalGeometries[0].data, true});
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  EXPECT_EQ(g->TopSurface, model->FindReferenceSurface(620));
  EXPECT_EQ(g->BottomSurface, model->FindReferenceSurface(611));
  EXPECT_EQ(model->FindReferenceSurface(611)->IJSurfaces->At(0)->Nodes->Loaded, 1);
}

// A colour of versions 15 to 21 replaces the one read before, which goes.
TEST(Geometry, AColourReadAgainReplacesTheOldOne) {
  GeometryFiles files;
  ASSERT_NE(files.Open(BareModel(20, Form::Binary)), nullptr);
  modelfile::Geometry record = GeometryOn(130, 1, 1, 1);
  record.data.colorFlag = 1;
  record.data.color = {"Blue", {0, 0, 1}, {}};
  files.WriteGeometryFile(130, {3, 0, record.data, true});
  auto g = ReadRecord(files, record);
  g->Relink(files.model());
  ASSERT_EQ(g->Load(), 1);
  const RescueColor* first = g->Color;
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(g->Load(), 1);  // the leak checker sees the first colour if it stays
  ASSERT_NE(g->Color, nullptr);
  EXPECT_TRUE(g->Color->Name->Equals("Blue"));
  g->SetColor(nullptr);
  EXPECT_EQ(g->Color, nullptr);
}

// ---- writing ---------------------------------------------------------------------------------------------

// At version 13 and below the record is the data, the layering from version 5.
TEST(Geometry, AWriteAtThirteenOrBelowWritesTheData) {
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    ASSERT_NE(OpenSample(files, form), nullptr);
    RescueGeometry* g = files.Global(0);
    ASSERT_EQ(g->Load(), 1);
    for (int w : {4, 9, 13}) {
      SCOPED_TRACE(w);
      EXPECT_EQ(Written(files.context(), form == Form::Binary, w, [&](FILE* f) { g->Write(f); }),
                modelfile::WriteGeometryDataRecord(SampleGeometryData(w), form, w, 1));
    }
  }
}

// Not loaded, the data is read from the side file for the write, and the
// context keeps its form, versions and widths; unloaded again after.
TEST(Geometry, AWriteAtNineOfAnUnloadedGeometryReadsItsSideFileAndKeepsTheContext) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files, Form::Binary), nullptr);
  files.WriteGeometryFile(130, {3, 4, SampleGeometryData(37), true});
  RescueGeometry* g = files.Global(0);
  RescueContext* c = files.context();
  c->BinaryFlag = 0;  // as when a text file is being written
  c->ReadFileVersion = 12;
  EXPECT_EQ(Written(c, false, 9, [&](FILE* f) { g->Write(f); }),
            modelfile::WriteGeometryDataRecord(SampleGeometryData(9), Form::Text, 9, 1));
  EXPECT_EQ(c->BinaryFlag, 0);
  EXPECT_EQ(c->ReadFileVersion, 12);
  EXPECT_EQ(g->Loaded, 0);
  // A binary file written with 4-byte values: the side file is read in the
  // model's 8-byte widths and the record still goes out in 4 bytes.
  c->IntWidth = 4;
  EXPECT_EQ(Written(c, true, 9, [&](FILE* f) { g->Write(f); }),
            modelfile::WriteGeometryDataRecord(SampleGeometryData(9), Form::Binary, 9, 1, {4, true}));
  EXPECT_EQ(c->IntWidth, 4);
  EXPECT_EQ(g->Loaded, 0);
}

// A side file in the text form under a binary model leaves the context's form alone.
TEST(Geometry, ATextSideFileUnderABinaryModelKeepsTheContextsForm) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files, Form::Binary), nullptr);
  modelfile::Model text = files.m;
  text.form = Form::Text;
  modelfile::GeometryFile file{3, 4, SampleGeometryData(37), true};
  files.WriteSide(130, modelfile::WriteGeometryFile(text, file));
  RescueContext* c = files.context();
  ASSERT_EQ(c->BinaryFlag, 1);
  ASSERT_EQ(files.Global(0)->Load(), 1);
  EXPECT_EQ(c->BinaryFlag, 1);
  EXPECT_EQ(files.Global(0)->StairSteppedFaults->count, 1);
}

// Data that could not be read writes no side file, and no inline record.
TEST(Geometry, AGeometryWhoseLoadFailedWritesNothingInPlaceOfItsData) {
  GeometryFiles files;
  ASSERT_NE(files.Open(SampleModel(37, Form::Binary), 1, 1, false), nullptr);
  RescueGeometry* g = files.Global(0);
  EXPECT_EQ(g->Load(), 0);
  EXPECT_EQ(g->LoadFailed, 1);
  files.context()->DelayGeometryLoad = 0;  // the policy would rewrite loaded data
  Written(files.context(), true, 37, [&](FILE* f) { g->Write(f); });
  EXPECT_FALSE(RescueStatPath(files.Side(130).c_str()).exists);
  EXPECT_EQ(g->WriteSideFile(), 0);
  try {
    Written(files.context(), true, 9, [&](FILE* f) { g->Write(f); });
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_STREQ(message, "Geometry 130 cannot be written: its data could not be read.");
  }
}

// The policy rewrites loaded data unless loading is delayed and nothing asks for it.
TEST(Geometry, TheSavePolicyRewritesOrCopiesTheSideFile) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files), nullptr);
  RescueGeometry* g = files.Global(0);
  RescueContext* c = files.context();
  const std::string before = FileBytes(files.Side(130));
  Written(c, true, 37, [&](FILE* f) { g->Write(f); });  // not loaded, delayed: kept
  EXPECT_EQ(FileBytes(files.Side(130)), before);
  ASSERT_EQ(g->Load(), 1);
  Written(c, true, 37, [&](FILE* f) { g->Write(f); });  // loaded, unchanged, delayed: kept
  EXPECT_EQ(g->SaveCounter, 4);
  g->Modified = 1;
  Written(c, true, 37, [&](FILE* f) { g->Write(f); });
  EXPECT_EQ(g->SaveCounter, 5);
  EXPECT_EQ(g->Modified, 0);
  // Not loaded while the model loads every geometry: the file is copied through memory.
  g->Unload();
  files.model()->LoadAllGeometry = 1;
  Written(c, true, 37, [&](FILE* f) { g->Write(f); });
  EXPECT_EQ(g->Loaded, 0);
  EXPECT_EQ(g->SaveCounter, 6);
  files.model()->LoadAllGeometry = 0;
  // Versions 23 to 27 add the geometry wireframe file: four zeros; the context stays as it was.
  int32_t versionAfter = 0;
  Written(c, false, 25, [&](FILE* f) {
    g->Write(f);
    versionAfter = c->FileVersion;
    EXPECT_EQ(c->BinaryFlag, 0);
  });
  EXPECT_EQ(versionAfter, 25);
  EXPECT_EQ(FileBytes(files.Side(130) + ".wireframe"),
            "\x25" "Rescue Geometry Wireframe File" + I64(0) + I64(0) + I64(0) + I64(0) + kMarker);
}

TEST(Geometry, AFailedRewriteKeepsTheFileTheDataAndTheCounter) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files), nullptr);
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  const std::string before = FileBytes(files.Side(130));
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EACCES; });
  const int16_t written = g->WriteSideFile();
  RescueSetSideFileReplaceHookForTesting(nullptr);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(files.ErrorText().rfind("Error writing Rescue Geometry File:" + files.Side(130) + " (13)", 0), 0u)
      << files.ErrorText();
  EXPECT_EQ(g->SaveCounter, 4);
  EXPECT_EQ(g->Loaded, 1);
  EXPECT_NE(g->Pillars[0], nullptr);
  EXPECT_EQ(FileBytes(files.Side(130)), before);
  EXPECT_FALSE(RescueStatPath((files.Side(130) + ".tmp").c_str()).exists);
}

TEST(Geometry, AWriteIntoAReadOnlyDirectoryKeepsTheOldFile) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files), nullptr);
  ScratchMount mount(files.dir.File("ro"), 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  const std::string main = files.dir.File("ro/m.bin");
  files.model()->SetMainPath(main.c_str());
  modelfile::WriteBytes(modelfile::WriteGeometryFile(files.m, {3, 4, SampleGeometryData(37), true}), main + ".130");
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  const std::string before = FileBytes(main + ".130");
  if (!mount.MakeReadOnly()) GTEST_SKIP() << "cannot make the scratch file system read-only";
  EXPECT_EQ(g->WriteSideFile(), 0);
  EXPECT_EQ(g->SaveCounter, 4);
  EXPECT_NE(files.ErrorText().find("Error writing Rescue Geometry File:" + main + ".130 (" + std::to_string(EROFS) +
                                   ")"),
            std::string::npos)
      << files.ErrorText();
  EXPECT_EQ(FileBytes(main + ".130"), before);
}

// ---- the grid an owner gives -----------------------------------------------------------------------------

// Inline data keeps a grid of its counts and drops on one of others.
TEST(Geometry, AGridOfOtherCountsDropsInlineData) {
  for (int64_t nk : {3, 4}) {
    RescueContext c;
    c.GridIndex = new RescueIdIndex;
    const std::string bytes = modelfile::WriteGeometryDataRecord(SampleGeometryData(13), Form::Binary, 13, 1);
    auto g = Read<RescueGeometry>(&c, bytes, true, 13, &c);
    RescueGrid* own = new RescueGrid(&c, 0, 0, 2, 0, 2, 0, 3);
    const int64_t ownId = own->Id;
    c.GridIndex->Insert(own);
    g->TakeGrid(&c, own);
    RescueGrid* given = new RescueGrid(&c, 0, 0, 2, 0, 2, 0, nk);
    g->TakeGrid(&c, given);  // the first grid goes, and leaves the index
    EXPECT_EQ(c.GridIndex->FindById(ownId), nullptr);
    EXPECT_EQ(g->Grid, given);
    EXPECT_EQ(g->LoadFailed, nk == 3 ? 0 : 1);
    EXPECT_EQ(g->Pillars != nullptr, nk == 3);
    EXPECT_EQ(c.ErrorText != nullptr && c.ErrorText->text != nullptr,
              nk != 3);
    delete c.GridIndex;
    c.GridIndex = nullptr;
  }
}

// ---- the load index -----------------------------------------------------------------------------------------

// Geometries are in the per-load index once their records are whole, so a history names them by (29, id).
TEST(Geometry, AHistoryNamesAGeometryThroughTheLoadIndex) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.histories[0].outputs = {{29, 130}, {29, 135}};
  GeometryFiles files;
  RescueModel* model = files.Open(m);
  ASSERT_NE(model, nullptr) << files.opened->thrown;
  RescueHistory* history = model->Histories->items[0];
  ASSERT_EQ(history->Outputs->set->count, 2);
  EXPECT_EQ(history->Outputs->At(0), files.Global(0));
  EXPECT_EQ(history->Outputs->At(1), files.Global(0)->GetLGR(0));
  EXPECT_EQ(files.Global(0)->OutputHistories->set->count, 1);
}

// ---- first matches -------------------------------------------------------------------------------------------

// The finders answer the first match of their lists in order, and follow the lists when they change.
TEST(Geometry, FindersAnswerFirstMatchesAndFollowTheirLists) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::Section second = m.sections[0];
  second.id = 651;
  second.surface.ijSurfaces = {SampleIJSurface(602), SampleIJSurface(632)};  // ids the first section and the horizon hold
  second.surface.ijSurfaces[1].grid.id = 653;
  second.surface.ijSurfaces[1].nodes.id = 654;
  m.sections.push_back(second);
  modelfile::ReferenceSurface twin = m.referenceSurfaces[0];
  m.referenceSurfaces.push_back(twin);
  modelfile::Geometry other = GeometryOn(130, 1, 1, 1);  // the id of the first
  m.globalGeometries.push_back(other);
  GeometryFiles files;
  RescueModel* model = files.Open(m, 1, 1, false);
  ASSERT_NE(model, nullptr) << files.opened->thrown;
  RescueSection* first = model->Sections->items[0];
  RescueSection* later = model->Sections->items[1];
  EXPECT_EQ(model->FindIJSurface(602), first->IJSurfaces->At(0));
  EXPECT_EQ(model->FindIJSurface(632), model->FindSurface(631)->IJSurfaces->At(0));  // horizons before sections
  EXPECT_EQ(model->FindReferenceSurface(611), model->ReferenceSurfaces->items[0]);
  EXPECT_EQ(model->FindGeometry(130), model->GlobalGeometries->items[0]);
  EXPECT_EQ(model->FindWellbore(71), model->Wellbores->items[0]);
  first->IJSurfaces->DeleteAll();
  EXPECT_EQ(model->FindIJSurface(602), later->IJSurfaces->At(0));
  std::unique_ptr<RescueReferenceSurface> removed(model->ReferenceSurfaces->items[0]);
  model->ReferenceSurfaces->Remove(removed.get());
  EXPECT_EQ(model->FindReferenceSurface(611), model->ReferenceSurfaces->items[0]);
  model->GlobalGeometries->DeleteAll();
  EXPECT_EQ(model->FindGeometry(130), nullptr);
  model->Wellbores->DeleteAll();
  EXPECT_EQ(model->FindWellbore(71), nullptr);
}

// A model written to a new place copies its side files from where it was read (its source path).
TEST(Geometry, ACopyReadsTheSideFileFromTheSourcePath) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files), nullptr);
  RescueModel* model = files.model();
  const std::string before = FileBytes(files.Side(130));
  TempDir target;
  const std::string moved = target.File("m.bin");
  model->SetSourcePath(files.Main().c_str());
  model->SetMainPath(moved.c_str());
  model->LoadAllGeometry = 1;
  RescueGeometry* g = files.Global(0);
  Written(files.context(), true, 37, [&](FILE* f) { g->Write(f); });
  EXPECT_EQ(g->Loaded, 0);
  EXPECT_EQ(g->SaveCounter, 5);
  modelfile::GeometryFile expected{3, 5, SampleGeometryData(37), true};
  EXPECT_EQ(FileBytes(moved + ".130"), modelfile::WriteGeometryFile(files.m, expected));
  EXPECT_EQ(FileBytes(files.Side(130)), before);
}

TEST(Geometry, AFailedWireframeFileWriteAnswersFailureNamingTheFile) {
  GeometryFiles files;
  ASSERT_NE(OpenSample(files), nullptr);
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EACCES; });
  const int16_t written = files.Global(0)->WriteWireframeSideFile();
  RescueSetSideFileReplaceHookForTesting(nullptr);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(files.ErrorText().rfind("Error writing Rescue Geometry Wireframe File:" + files.Side(130) + ".wireframe (13)", 0),
            0u)
      << files.ErrorText();
  EXPECT_FALSE(RescueStatPath((files.Side(130) + ".wireframe").c_str()).exists);
}
