// Blocks once opened: the relinks of the sample block's references, the
// block units' colours, properties and groups, the line work of old files
// that reaches the block units' wireframes, and a side's edge set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockTestKit.h"
#include "ModelTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescuePolyLine.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "WireframeTestKit.h"

using namespace blocktest;
using namespace recordtest;
using modelfile::Form;

namespace {

// ---- relinks ---------------------------------------------------------------------------------------

TEST(BlockRelink, EveryReferenceOfTheSampleBlockIsFound) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.units[0].propertyGroups = {SampleBlockUnitGroup(37)};
  m.blocks[0].blockUnits[0].propertyGroupIds = {720, 9999};
  OpenedSample sample(m);
  RescueModel* model = sample.model;
  ASSERT_NE(model, nullptr) << sample.opened->thrown;
  RescueBlock* block = model->Blocks->At(0);
  EXPECT_EQ(block->Model, model);
  EXPECT_STREQ(Text(block->BlockName), "North block");
  EXPECT_EQ(block->NameMatches("North block"), 1);
  EXPECT_EQ(block->NameMatches("North"), 0);
  RescueBlockUnit* upper = block->BlockUnits->At(0);
  RescueBlockUnit* lower = block->BlockUnits->At(1);
  EXPECT_EQ(model->FindBlockUnit(702), lower);
  EXPECT_EQ(RescueFindObject(model, R_BLOCK_UNIT, 701), upper);
  EXPECT_EQ(upper->Block, block);
  EXPECT_EQ(upper->GetModel(), model);
  EXPECT_EQ(upper->Unit, model->Units->At(0));
  EXPECT_EQ(model->Units->At(0)->BlockUnitAt(0), upper);
  EXPECT_EQ(model->Units->At(1)->BlockUnitAt(0), lower);
  RescueBlockUnitHorizonSurface* surface = model->FindBlockUnitHorizonSurface(631);
  EXPECT_EQ(upper->FirstHorizonSurface, nullptr);
  EXPECT_EQ(upper->SecondHorizonSurface, surface);
  EXPECT_EQ(lower->FirstHorizonSurface, surface);
  // Groups that are found join the set; an id that finds none is dropped.
  EXPECT_EQ(upper->PendingPropertyGroupIds, nullptr);
  ASSERT_EQ(upper->PropertyGroups->set->count, 1);
  RescuePropertyGroup* group = model->Units->At(0)->PropertyGroups->At(0);
  EXPECT_EQ(upper->PropertyGroups->At(0), group);
  EXPECT_EQ(group->ParentBlockUnit, upper);

  RescueMacroVolume* volume = upper->MacroVolumes->At(0);
  EXPECT_EQ(volume->BlockUnit, upper);
  EXPECT_EQ(volume->PendingSectionIds, nullptr);
  ASSERT_EQ(volume->Sections->set->count, 1);
  EXPECT_EQ(volume->Sections->At(0), model->FindSection(601));
  RescueBlockUnitSide* side = volume->Sides->At(0);
  EXPECT_EQ(side->MacroVolume, volume);
  EXPECT_EQ(side->Section, model->FindSection(601));

  RescueGeometry* geometry = upper->Geometries->At(0);
  EXPECT_EQ(geometry->ParentBlockUnit, upper);
  EXPECT_EQ(geometry->Model, model);
  EXPECT_EQ(model->FindGeometry(710), geometry);
  RescueProperty* perm = upper->FindProperty(714);
  ASSERT_NE(perm, nullptr);
  EXPECT_EQ(perm->ParentBlockUnit, upper);
  EXPECT_EQ(perm->OwnerKind(), 1);
  EXPECT_EQ(upper->PropertyCount(), 1);
  EXPECT_EQ(lower->PropertyCount(), 0);
  // The group's time step finds its property through the block unit.
  ASSERT_EQ(group->TimeStepGroups->At(0)->PropertyCount(), 1);
  EXPECT_EQ(group->TimeStepGroups->At(0)->GetProperty(0), perm);
}

// The first block unit of an id in block order answers, also after the lists change.
TEST(BlockRelink, FindBlockUnitAnswersTheFirstMatchAsTheListsChange) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.blocks.push_back(m.blocks[0]);
  m.blocks[1].id = 800;
  m.blocks[1].blockUnits[1].id = 703;
  OpenedSample sample(m);
  RescueModel* model = sample.model;
  ASSERT_NE(model, nullptr) << sample.opened->thrown;
  RescueBlockUnit* first = model->Blocks->At(0)->BlockUnits->At(0);
  RescueBlockUnit* other = model->Blocks->At(1)->BlockUnits->At(1);
  EXPECT_EQ(model->FindBlockUnit(701), first);
  EXPECT_EQ(model->FindBlockUnit(703), other);
  EXPECT_EQ(model->FindBlockUnit(704), nullptr);
  model->Blocks->At(0)->BlockUnits->Remove(first);
  EXPECT_EQ(model->FindBlockUnit(701), model->Blocks->At(1)->BlockUnits->At(0));
  model->Blocks->At(0)->BlockUnits->Append(first);
  other->Id = 704;  // in place: the index keeps the id it was made with until a list changes
  model->Blocks->At(1)->BlockUnits->Remove(other);
  model->Blocks->At(1)->BlockUnits->Append(other);
  EXPECT_EQ(model->FindBlockUnit(704), other);
  EXPECT_EQ(model->FindBlockUnit(701), first);
}

// ---- colours --------------------------------------------------------------------------------------

// Files 15 to 21 keep a block unit's colour in its first geometry's data: it
// moves to the block unit when the data is read, whether during the relink
// or later, and a write at those versions gives every geometry a copy.
TEST(BlockColors, AVersion18BlockUnitTakesItsColourWhenItsGeometryIsRead) {
  for (int16_t delayGeometry : {0, 1}) {
    SCOPED_TRACE(delayGeometry ? "delayed" : "loaded while relinking");
    OpenedSample sample(SampleModel(18, Form::Binary), delayGeometry);
    ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
    RescueBlockUnit* unit = sample.Unit(701);
    RescueGeometry* geometry = unit->Geometries->At(0);
    EXPECT_EQ(unit->Color != nullptr, delayGeometry == 0);
    geometry->EnsureLoaded();
    ASSERT_NE(unit->Color, nullptr);
    EXPECT_STREQ(Text(unit->Color->Name), "Teal");
    EXPECT_EQ(geometry->Color, nullptr);
    // A reread leaves the block unit its colour.
    RescueColor* kept = unit->Color;
    geometry->Load();
    EXPECT_EQ(unit->Color, kept);
    sample.Written(18, [&](FILE* out) { unit->Write(out); });
    ASSERT_NE(geometry->Color, nullptr);
    EXPECT_STREQ(Text(geometry->Color->Name), "Teal");
  }
}

// From 22 the block unit's record holds its colour; the geometry's data holds none.
TEST(BlockColors, AVersion22BlockUnitReadsItsOwn) {
  OpenedSample sample(SampleModel(22, Form::Text), 0);
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
  EXPECT_STREQ(Text(sample.Unit(701)->Color->Name), "Teal");
  EXPECT_EQ(sample.Unit(702)->Color, nullptr);
  EXPECT_EQ(sample.Unit(701)->Geometries->At(0)->Color, nullptr);
}

// Both block units of a version-17 model read their grids, geometries and
// colours, and the model closes clean under the sanitizers.
TEST(BlockColors, AVersion17ModelOfTwoBlockUnitsOpensAndCloses) {
  for (Form form : {Form::Binary, Form::Text}) {
    OpenedSample sample(SampleModel(17, form), 0);
    ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
    for (int64_t id : {701, 702}) {
      RescueBlockUnit* unit = sample.Unit(id);
      RescueGeometry* geometry = unit->Geometries->At(0);
      EXPECT_EQ(geometry->Grid->Id, id == 701 ? 711 : 741);
      EXPECT_EQ(geometry->Loaded, 1);
      EXPECT_EQ(geometry->LoadFailed, 0);
      EXPECT_EQ(geometry->NI, 2);
      ASSERT_NE(unit->Color, nullptr);
    }
    EXPECT_EQ(sample.opened->ErrorText(), "");
  }
}

// ---- properties and groups -----------------------------------------------------------------------

// A block unit's property is written in the kind-1 form with the fields its
// reader reads at the version: the id from 11, the type code from 5, the
// owner geometry from 18, the kind and colour-table flag from 20.
TEST(BlockProperties, AKindOnePropertyIsWrittenAsItsReaderReadsIt) {
  OpenedSample sample(SampleModel(37, Form::Binary));
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
  RescueProperty* perm = sample.Unit(701)->FindProperty(714);
  ASSERT_NE(perm, nullptr);
  ASSERT_EQ(perm->OwnerKind(), 1);
  const std::string names = Rec("Perm") + Rec("PERMEABILITY") + Rec("mD");
  struct Case {
    int version;
    std::string bytes;
  } cases[] = {
      {4, names + BigEndian(0xbff0000000000000, 8) + I64(1) + BigEndian(0x4062c00000000000, 8)},
      {10, I64(43) + names + I16(1) + F32(0xbf800000) + I64(1) + F32(0x43160000)},
      {20, I64(714) + I64(1) + I64(43) + names + I16(1) + I64(715) + F32(0xbf800000) + I64(710) + I64(0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    const std::string written = sample.Written(k.version, [&](FILE* out) { perm->Write(out); });
    EXPECT_EQ(written, k.bytes);
    modelfile::Property expected = SampleBlockProperty();
    EXPECT_EQ(modelfile::WritePropertyRecord(expected, Form::Binary, k.version), k.bytes);
    RescueContext reader;
    reader.NextId = 900;
    auto back = Read<RescueProperty>(&reader, written, true, k.version, &reader);
    EXPECT_EQ(back->Id, k.version >= 11 ? 714 : 900);
    EXPECT_EQ(back->OwnerGeometryId, k.version >= 18 ? 710 : 0);
    EXPECT_EQ(back->NameMatches("Perm"), 1);
  }
}

// A property of a block unit's second geometry is not written at 9, nor a
// vector property below 20, nor one of another array than floats below 5:
// the list's count counts only what follows.
TEST(BlockProperties, OnlyThePropertiesAVersionCanHoldAreWritten) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::BlockUnit& unit = m.blocks[0].blockUnits[0];
  unit.geometries.push_back(SampleBlockUnitGeometry(716));
  modelfile::Property second = SampleBlockProperty();
  second.id = 720;
  second.array.id = 721;
  second.ownerGeometryId = 716;
  unit.geometries[1].properties = {second};
  modelfile::Property bytes = SampleBlockProperty();
  bytes.id = 722;
  bytes.storedTypeCode = bytes.array.typeCode = 40;
  bytes.array.id = 723;
  modelfile::Property vectors = SampleBlockProperty();
  vectors.id = 724;
  vectors.storedTypeCode = vectors.array.typeCode = 52;
  vectors.array.nullComponents = {-1, -1, -1};
  vectors.array.id = 725;
  unit.geometries[0].properties.push_back(bytes);
  unit.geometries[0].properties.push_back(vectors);
  OpenedSample sample(m);
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
  RescueBlockUnit* read = sample.Unit(701);
  ASSERT_EQ(read->PropertyCount(), 4);
  RescueContext* c = sample.Context();
  for (auto [version, written] :
       {std::pair<int, std::vector<int64_t>>{4, {714, 720}}, {9, {714, 722}}, {19, {714, 722, 720}},
        {20, {714, 722, 724, 720}}}) {
    SCOPED_TRACE(version);
    c->FileVersion = version;
    std::vector<int64_t> ids;
    for (int64_t g = 0; g < read->Geometries->count; ++g) {
      const RescuePointerList<RescueProperty>* properties = read->Geometries->items[g]->Properties;
      for (int64_t i = 0; i < properties->count; ++i)
        if (properties->items[i]->WritesRecord(c)) ids.push_back(properties->items[i]->Id);
    }
    EXPECT_EQ(ids, written);
  }
  // The block unit's list of versions 11 to 27 counts what it holds.
  const std::string record = sample.Written(19, [&](FILE* out) { read->Write(out); });
  RescueContext reader;
  auto back = Read<RescueBlockUnit>(&reader, record, true, 19, &reader);
  ASSERT_EQ(back->Geometries->count, 2);
  EXPECT_EQ(back->Geometries->At(0)->Properties->count, 2);
  EXPECT_EQ(back->Geometries->At(1)->Properties->count, 1);
}

// A group written before version 11 holds one flat list of the properties
// of its steps, each once, which reads back as its "Default Group".
TEST(BlockGroups, AGroupWrittenBefore11ListsEachPropertyOnce) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::PropertyGroup group = SampleBlockUnitGroup(37);
  group.timeSteps.push_back({722, "Later", 0, {714}, {}, {}});
  m.units[0].propertyGroups = {group};
  OpenedSample sample(m);
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
  RescuePropertyGroup* read = sample.model->Units->At(0)->PropertyGroups->At(0);
  ASSERT_EQ(read->ParentBlockUnit, sample.Unit(701));
  for (int version : {9, 10}) {
    SCOPED_TRACE(version);
    const std::string written = sample.Written(version, [&](FILE* out) { read->Write(out); });
    modelfile::PropertyGroup flat = SampleBlockUnitGroup(version);
    EXPECT_EQ(written, modelfile::WritePropertyGroupRecord(flat, Form::Binary, version));
    RescueContext reader;
    auto back = Read<RescuePropertyGroup>(&reader, written, true, version, &reader);
    EXPECT_EQ(back->OwnerId, 701);
    ASSERT_NE(back->LegacyProperties, nullptr);
    EXPECT_EQ(back->LegacyProperties->count, 1);
    EXPECT_STREQ(Text(back->TimeStepGroups->At(0)->TimeStepName), "Default Group");
  }
  // From 11 the steps.
  const std::string steps = sample.Written(11, [&](FILE* out) { read->Write(out); });
  modelfile::PropertyGroup expected = group;
  EXPECT_EQ(steps, modelfile::WritePropertyGroupRecord(expected, Form::Binary, 11));
}

// A model group written at 19 names only the groups of block units.
TEST(BlockGroups, AModelGroupAt19KeepsItsBlockUnitMember) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.units[0].propertyGroups = {SampleBlockUnitGroup(37)};
  modelfile::PropertyGroup other;
  other.id = 725;
  other.name = "Other";
  m.units[1].propertyGroups = {other};
  m.modelPropertyGroups = {{740, "All", 0, {725, 720}, {}}};
  OpenedSample sample(m);
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
  RescueModelPropertyGroup* all = sample.model->ModelPropertyGroups->At(0);
  ASSERT_EQ(all->Members->set->count, 2);
  const std::string written = sample.Written(19, [&](FILE* out) { all->Write(out); });
  EXPECT_EQ(written, modelfile::WriteModelPropertyGroupRecord({740, "All", 0, {720}, {}}, Form::Binary, 19));
}

// A unit's group of version 10 holds its properties itself: they move to its
// block unit's first geometry and stay in its "Default Group", and the group
// is written back naming the block unit.
TEST(BlockGroups, AVersion10GroupsPropertiesMoveToTheBlockUnitsFirstGeometry) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(10, form);
    m.units[0].propertyGroups = {SampleBlockUnitGroup(10)};
    m.blocks[0].blockUnits[0].propertyGroupIds = {720};
    OpenedSample sample(m);
    ASSERT_NE(sample.model, nullptr) << sample.opened->thrown;
    RescueBlockUnit* unit = sample.Unit(701);
    RescuePropertyGroup* group = sample.model->Units->At(0)->PropertyGroups->At(0);
    EXPECT_EQ(group->ParentBlockUnit, unit);
    EXPECT_EQ(group->LegacyProperties, nullptr);
    RescueGeometry* geometry = unit->Geometries->At(0);
    ASSERT_EQ(geometry->Properties->count, 1);
    RescueProperty* perm = geometry->Properties->At(0);
    EXPECT_EQ(perm->ParentBlockUnit, unit);
    EXPECT_EQ(perm->OwnerGeometry, geometry);
    EXPECT_EQ(unit->FindProperty(perm->Id), perm);
    RescueTimeStepGroup* step = group->TimeStepGroups->At(0);
    EXPECT_STREQ(Text(step->TimeStepName), "Default Group");
    ASSERT_EQ(step->PropertyCount(), 1);
    EXPECT_EQ(step->GetProperty(0), perm);
    EXPECT_EQ(sample.Written(10, [&](FILE* out) { group->Write(out); }),
              modelfile::WritePropertyGroupRecord(SampleBlockUnitGroup(10), form, 10,
                                                  modelfile::StoredIntEncoding(m.trailer)));
  }
}

// ---- old files' line work ----------------------------------------------------------------------------

// One boundary edge on the line.
modelfile::EdgeSet EdgesOn(int64_t lineId) {
  modelfile::TrimLoop loop;
  loop.edges = {{0, {0, lineId}, {}, {}, 1, {}}};
  modelfile::EdgeSet edgeSet;
  edgeSet.boundaryLoops = {loop};
  return edgeSet;
}

// The edge set's first boundary edge finds its line, which is in the wireframe.
void ExpectEdgeOnLine(RescueModel* model, RescueEdgeSet* edgeSet, RescueWireframe* wireframe, int64_t lineId) {
  ASSERT_NE(edgeSet, nullptr);
  EXPECT_EQ(edgeSet->Wireframe, wireframe);
  RescuePolyLine* line = edgeSet->BoundaryLoops->At(0)->TrimEdges->At(0)->GetPolyLine(model);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Id, lineId);
  EXPECT_EQ(line->Wireframe, wireframe);
}

// Version 12: the edge sets that sides and volumes hold inline go to their
// block units' wireframes with the lines they name, and the stubs find them.
TEST(BlockLineWork, Version12InlineEdgeSetsJoinTheirBlockUnitsWireframes) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(12, form);
    modelfile::MacroVolume& volume = m.blocks[0].blockUnits[1].macroVolumes[0];
    volume.sides[0].legacyEdgeSet = EdgesOn(101);
    volume.legacyEdgeSets = {EdgesOn(102)};
    volume.firstHorizonFlag = 1;
    volume.firstHorizon = EdgesOn(103);
    m.legacyPolyLines = {LegacyPolyLine(101, 201, 202), LegacyPolyLine(102, 203, 204), LegacyPolyLine(103, 205, 206)};
    for (int64_t id = 201; id <= 206; ++id) m.legacyTrimVertexes.push_back(LegacyTrimVertex(id));
    OpenedSample sample(m);
    RescueModel* model = sample.model;
    ASSERT_NE(model, nullptr) << sample.opened->thrown;
    RescueBlockUnit* lower = sample.Unit(702);
    RescueWireframe* wireframe = lower->Wireframe;
    ASSERT_NE(wireframe, nullptr);
    EXPECT_EQ(wireframe->Owner, lower);
    EXPECT_EQ(wireframe->PolyLines->count, 3);
    EXPECT_EQ(wireframe->TrimVertexes->count, 6);
    EXPECT_EQ(wireframe->EdgeSets->count, 3);
    RescueMacroVolume* read = lower->MacroVolumes->At(0);
    RescueBlockUnitSide* side = read->Sides->At(0);
    ExpectEdgeOnLine(model, side->GetEdgeSet(), wireframe, 101);
    EXPECT_EQ(side->GetEdgeSet()->OwnerTypeCode, R_BLOCK_UNIT_SIDE);
    EXPECT_EQ(side->GetEdgeSet()->OwnerId, side->Id);
    ASSERT_EQ(read->VolumeEdgeSets->count, 1);
    ExpectEdgeOnLine(model, read->VolumeEdgeSets->At(0)->GetEdgeSet(model, 1), wireframe, 102);
    ExpectEdgeOnLine(model, read->GetFirstHorizonEdgeSet(), wireframe, 103);
    EXPECT_EQ(read->GetFirstHorizonEdgeSet()->OwnerTypeCode, R_MACRO_VOLUME);
    EXPECT_EQ(read->LegacyEdgeSets, nullptr);
    EXPECT_EQ(read->LegacyFirstHorizonEdgeSet, nullptr);
    EXPECT_EQ(model->Wireframes->PendingCount, 0);
  }
}

// Version 5: a horizon surface's edge set goes to the wireframe of its first
// block unit found, with the line its edge names, and becomes the first
// horizon edge set of that block unit's volume and the second of the other's.
// Its first block unit missing, it goes through the second, which takes it
// as its second only; a stub it replaces (the volume's own edge set of its
// second horizon) leaves the queue, and the volume's own edge set still moves.
TEST(BlockLineWork, Version5HorizonSurfacesAttachThroughTheirBlockUnits) {
  for (bool firstMissing : {false, true}) {
    SCOPED_TRACE(firstMissing ? "first block unit missing" : "both block units");
    modelfile::Model m = SampleModel(5, Form::Binary);
    modelfile::BlockUnitHorizonSurface& surface = m.horizons[1].surfaces[0];
    surface.legacyEdgeSet = EdgesOn(641);
    if (firstMissing) surface.firstBlockUnitId = 9999;
    modelfile::MacroVolume& own = m.blocks[0].blockUnits[1].macroVolumes[0];
    own.secondHorizonFlag = 1;
    own.secondHorizon = EdgesOn(642);
    m.legacyPolyLines = {LegacyPolyLine(641, 201, 202), LegacyPolyLine(642, 203, 204)};
    for (int64_t id = 201; id <= 204; ++id) m.legacyTrimVertexes.push_back(LegacyTrimVertex(id));
    OpenedSample sample(m);
    RescueModel* model = sample.model;
    ASSERT_NE(model, nullptr) << sample.opened->thrown;
    RescueBlockUnit* upper = sample.Unit(701);
    RescueBlockUnit* lower = sample.Unit(702);
    RescueBlockUnit* taker = firstMissing ? lower : upper;
    RescueBlockUnitHorizonSurface* read = model->FindBlockUnitHorizonSurface(631);
    ASSERT_NE(read->LegacyEdgeSet, nullptr);
    ExpectEdgeOnLine(model, read->LegacyEdgeSet, taker->Wireframe, 641);
    RescueMacroVolume* upperVolume = upper->MacroVolumes->At(0);
    RescueMacroVolume* lowerVolume = lower->MacroVolumes->At(0);
    EXPECT_EQ(upperVolume->GetFirstHorizonEdgeSet(), firstMissing ? nullptr : read->LegacyEdgeSet);
    EXPECT_EQ(upperVolume->GetSecondHorizonEdgeSet(), nullptr);
    EXPECT_EQ(lowerVolume->GetFirstHorizonEdgeSet(), nullptr);
    EXPECT_EQ(lowerVolume->GetSecondHorizonEdgeSet(), read->LegacyEdgeSet);
    EXPECT_EQ(read->LegacyEdgeSet->OwnerTypeCode, R_MACRO_VOLUME);
    EXPECT_EQ(read->LegacyEdgeSet->OwnerId, lowerVolume->Id);
    // The volume's own edge set is in its block unit's wireframe, its line with it.
    RescueWireframe* lowerWireframe = lower->Wireframe;
    ASSERT_NE(lowerWireframe, nullptr);
    RescueEdgeSet* replaced = nullptr;
    for (int64_t i = 0; i < lowerWireframe->EdgeSets->count; ++i) {
      RescueEdgeSet* edgeSet = lowerWireframe->EdgeSets->items[i];
      RescueTrimEdge* edge = edgeSet->BoundaryLoops->At(0)->TrimEdges->At(0);
      if (edge != nullptr && edge->PolyLineStub->TargetId == 642) replaced = edgeSet;
    }
    ExpectEdgeOnLine(model, replaced, lowerWireframe, 642);
    EXPECT_EQ(model->Wireframes->PendingCount, 0);
    EXPECT_EQ(model->Wireframes->AdoptionCount, 0);
  }
}

// ---- a side's edge set ----------------------------------------------------------------------------

// Without the wireframe data in memory a side has no edge set and makes
// none; with it, the first request makes one empty edge set in its section's
// wireframe, which later requests find.
TEST(BlockSides, GetEdgeSetMakesOneOnlyWhileTheWireframeDataIsLoaded) {
  WireframeModelFiles files(37, Form::Binary);
  TempDir dir;
  auto opened = files.Open(dir);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr) << opened->thrown;
  RescueBlockUnitSide* side = model->FindBlockUnit(701)->MacroVolumes->At(0)->Sides->At(0);
  RescueSection* section = side->Section;
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(side->GetEdgeSet(), nullptr);
  EXPECT_EQ(side->EdgeSetStub, nullptr);
  EXPECT_EQ(model->Wireframes->Count, 0);
  ASSERT_EQ(model->LoadWireframes(), 1);
  RescueEdgeSet* made = side->GetEdgeSet();
  ASSERT_NE(made, nullptr);
  ASSERT_NE(section->Wireframe, nullptr);
  EXPECT_EQ(made->Wireframe, section->Wireframe);
  EXPECT_EQ(made->OwnerTypeCode, R_BLOCK_UNIT_SIDE);
  EXPECT_EQ(made->OwnerId, 731);
  EXPECT_EQ(made->BoundaryLoops->count + made->InteriorLoops->count, 0);
  EXPECT_EQ(side->GetEdgeSet(), made);
  EXPECT_EQ(section->Wireframe->EdgeSets->count, 1);
  // A reload drops it with the side's stub; the next request makes a new one.
  ASSERT_EQ(model->LoadWireframes(), 1);
  EXPECT_EQ(side->EdgeSetStub, nullptr);
  EXPECT_NE(side->GetEdgeSet(), nullptr);
  EXPECT_EQ(section->Wireframe->EdgeSets->count, 1);
}

}  // namespace
