// Blocks, block units, macro volumes and sides: their records at every
// version gate in both forms against bytes written out from the layouts
// (which the test-side writer must give too), the writers against the
// test-side writer's bytes of the sample block, the wireframe parts, and
// damaged records.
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

using namespace blocktest;
using namespace recordtest;
using modelfile::Form;

namespace {

// ---- layouts -------------------------------------------------------------------------------------

// A grid of three axes of one node each.
void CubeGrid(Layout& l, int64_t id) {
  l.Comment("Grid").I(id);
  if (l.version < 32) l.F(0, "0");
  l.I(0).I(3);
  for (int a = 0; a < 3; ++a) l.Comment("Grid Axis").I(0).I(0).I(1).F(0, "0").F(0, "0").Eod();
  if (l.version >= 5 && l.version < 32) l.I(0);
  l.Eod();
}

modelfile::Grid WriterCubeGrid(int64_t id) {
  modelfile::Grid grid;
  grid.id = id;
  grid.axes = {{0, 0, 1, 0, 0, {}}, {0, 0, 1, 0, 0, {}}, {0, 0, 1, 0, 0, {}}};
  return grid;
}

// The geometry `id` on its cube grid (id + 1); before version 14 its data
// inline: one empty position and nothing tied to it.
void Geometry(Layout& l, int64_t id) {
  const int v = l.version;
  if (v <= 13) {
    l.Comment("Rescue Geometry").F(-999, "-999").I(1).I(1).I(1).I(0).I(0).I(0);
    if (v >= 5) l.I(0).I(0).I(0).F(0, "0").F(0, "0").F(0, "0").I(0);
    return;
  }
  l.I(id);
  CubeGrid(l, id + 1);
  if (v >= 28) l.I(0).I(0);  // no units, no properties
  if (v >= 33) {
    for (int i = 0; i < 9; ++i) l.I(0);
    l.I(0).I(0).I(0).I(0);  // three empty weight tables, no refinements
  }
  l.Eod();
}

modelfile::Geometry WriterGeometry(int64_t id) {
  modelfile::Geometry g;
  g.id = id;
  g.grid = WriterCubeGrid(id + 1);
  g.data.missingValue = -999;
  g.data.ni = g.data.nj = g.data.nk = 1;
  g.data.columns = {modelfile::Column{}};
  g.data.kLayerValues = {0};
  return g;
}

// An edge set without loops, as records to version 12 hold them inline.
void EmptyEdgeSet(Layout& l) { l.Comment("edge set").I(0).I(0); }

// A kind-1 property on the geometry `owner` with the float array "k" of no values.
void Property(Layout& l, int64_t id, int64_t owner) {
  const int v = l.version;
  l.Comment("Property");
  if (v >= 11) l.I(id);
  if (v >= 21) l.Flag(0);
  if (v >= 20) l.I(1);
  if (v >= 27) l.I(0);
  if (v >= 5) l.I(43);
  l.S("k").S("PERM").S("mD");
  if (v >= 5) l.Flag(0);
  if (v >= 12) l.I(id + 100);
  l.Eod().F(-1, "-1");
  if (v < 12) l.I(0);  // no inline values
  if (v >= 18) l.I(owner);
  if (v >= 20) l.I(0);
  l.Eod();
}

modelfile::Property WriterProperty(int64_t id, int64_t owner) {
  modelfile::Property p;
  p.id = id;
  p.array.propertyName = "k";
  p.array.propertyType = "PERM";
  p.array.unitOfMeasure = "mD";
  p.array.id = id + 100;
  p.array.nullValue = -1;
  p.ownerGeometryId = owner;
  return p;
}

void Side(Layout& l, int64_t id, std::vector<int64_t> sectionIds) {
  const int v = l.version;
  l.Comment("block unit side");
  if (v >= 20) l.I(id);
  if (v <= 12) EmptyEdgeSet(l);
  if (v < 5) {
    l.I(static_cast<int64_t>(sectionIds.size()));
    for (int64_t section : sectionIds) l.I(section);
  } else {
    l.I(sectionIds.back());
  }
  l.Eod();
}

modelfile::BlockUnitSide WriterSide(int64_t id, std::vector<int64_t> sectionIds) {
  modelfile::BlockUnitSide side;
  side.id = id;
  side.sectionId = sectionIds.back();
  side.legacySectionIds = sectionIds;
  return side;
}

// The volume 730 on the sections 601 and 602 with the sides 731 (on 601) and
// 732 (on 602); to version 12 one edge set of its own and, after a presence
// value of 1, a first horizon's, the second's value being 2: none.
void VolumeBody(Layout& l) {
  l.I(2).I(601).I(602).I(2);
  Side(l, 731, {601});
  Side(l, 732, {602});
  if (l.version <= 12) {
    l.I(1);
    EmptyEdgeSet(l);
    l.I(1);
    EmptyEdgeSet(l);
    l.I(2);
  }
  l.Eod();
}

void Volume(Layout& l) {
  l.Comment("Macro Volume");
  if (l.version >= 20) l.I(730);
  VolumeBody(l);
}

modelfile::MacroVolume WriterVolume() {
  modelfile::MacroVolume volume;
  volume.id = 730;
  volume.sectionIds = {601, 602};
  volume.sides = {WriterSide(731, {601}), WriterSide(732, {602})};
  volume.legacyEdgeSets = {modelfile::EdgeSet{}};
  volume.firstHorizonFlag = 1;
  volume.secondHorizonFlag = 2;
  return volume;
}

// The block unit 701 of block 700 in unit 11 below the horizon surface 631
// (none above), naming the groups 720 and 721: before version 18 the grid 800
// first and the one geometry 710 (from 14 with its own grid, which the
// first one replaces); from 18 the geometries 710 and 712; the volume
// (its body alone before 6); from 11 to 27 the properties 714 (on 710), 715
// (on 712) and 716 (on 999, which is none of them); from 22 a teal colour.
void BlockUnit(Layout& l) {
  const int v = l.version;
  l.Comment("Block Unit");
  if (v < 18) CubeGrid(l, 800);
  l.I(701).I(700).I(11).I(0).I(631).I(2).I(720).I(721);
  if (v >= 18) {
    l.I(2);
    Geometry(l, 710);
    Geometry(l, 712);
  } else {
    Geometry(l, 710);
  }
  if (v >= 6) {
    l.I(1);
    Volume(l);
  } else {
    VolumeBody(l);
  }
  if (v >= 11 && v <= 27) {
    l.I(3);
    Property(l, 714, 710);
    Property(l, 715, 712);
    Property(l, 716, 999);
  }
  if (v >= 22) l.I(1).S("Teal").F(0, "0").F(0.5f, "0.5").F(0.5f, "0.5").Eod();
  l.Eod();
}

modelfile::BlockUnit WriterBlockUnit(int v) {
  modelfile::BlockUnit unit;
  unit.legacyGrid = WriterCubeGrid(800);
  unit.id = 701;
  unit.blockId = 700;
  unit.unitId = 11;
  unit.secondHorizonSurfaceId = 631;
  unit.propertyGroupIds = {720, 721};
  unit.geometries = {WriterGeometry(710), WriterGeometry(712)};
  unit.macroVolumes = {WriterVolume()};
  unit.properties = {WriterProperty(714, 710), WriterProperty(715, 712), WriterProperty(716, 999)};
  if (v < 11) unit.properties.clear();
  unit.colorFlag = 1;
  unit.color = {"Teal", {0, 0.5f, 0.5f}, {}};
  return unit;
}

class BlockRecords : public SampleModelRecords {};

struct GateCase {
  bool binary;
  int version;
};

std::string GateName(const testing::TestParamInfo<GateCase>& info) {
  return std::string(info.param.binary ? "Binary" : "Text") + std::to_string(info.param.version);
}

// ---- block units -------------------------------------------------------------------------------

class BlockUnitRecord : public BlockRecords, public testing::WithParamInterface<GateCase> {};

TEST_P(BlockUnitRecord, HoldsWhatItsVersionStores) {
  const int v = GetParam().version;
  Layout l{GetParam().binary, v, ""};
  BlockUnit(l);
  EXPECT_EQ(modelfile::WriteBlockUnitRecord(WriterBlockUnit(v), l.binary ? Form::Binary : Form::Text, v), l.bytes)
      << "the test-side writer departs from the layout";
  RecordingReporter reporter;
  c->SetProgressReporter(&reporter);
  const int64_t pending = model->Wireframes->PendingCount;
  auto unit = Read<RescueBlockUnit>(c, l.bytes, l.binary, v, c);
  c->SetProgressReporter(nullptr);
  EXPECT_EQ(reporter.texts, std::vector<std::string>{"Block Unit"});
  EXPECT_EQ(unit->isA, R_BLOCK_UNIT);
  EXPECT_TRUE(unit->IsA(R_WIREFRAME_OWNER) && unit->IsA(R_HISTORY_OBJECT));
  EXPECT_EQ(unit->Id, 701);
  EXPECT_EQ(unit->BlockId, 700);
  EXPECT_EQ(unit->UnitId, 11);
  EXPECT_EQ(unit->FirstHorizonSurfaceId, 0);
  EXPECT_EQ(unit->SecondHorizonSurfaceId, 631);
  ASSERT_NE(unit->PendingPropertyGroupIds, nullptr);
  EXPECT_EQ(unit->PendingPropertyGroupIds->count, 2);
  EXPECT_EQ(unit->PendingPropertyGroupIds->At(1), 721);

  // Before 18 the one geometry takes the grid that came first.
  ASSERT_EQ(unit->Geometries->count, v >= 18 ? 2 : 1);
  RescueGeometry* first = unit->Geometries->At(0);
  ASSERT_NE(first->Grid, nullptr);
  EXPECT_EQ(first->Grid->Id, v >= 18 ? 711 : 800);
  EXPECT_EQ(first->Id == 710, v >= 14);
  EXPECT_EQ(first->ParentBlockUnit, v < 18 ? unit.get() : nullptr);
  EXPECT_EQ(first->LoadFailed, 0);

  // Properties go to the geometry of their owner id; before 18 all to the one geometry.
  std::vector<int64_t> firstIds, secondIds;
  for (int64_t i = 0; i < first->Properties->count; ++i) firstIds.push_back(first->Properties->items[i]->Id);
  if (v >= 18)
    for (int64_t i = 0; i < unit->Geometries->At(1)->Properties->count; ++i)
      secondIds.push_back(unit->Geometries->At(1)->Properties->items[i]->Id);
  if (v < 11) {
    EXPECT_TRUE(firstIds.empty());
  } else if (v < 18) {
    EXPECT_EQ(firstIds, (std::vector<int64_t>{714, 715, 716}));
  } else if (v <= 27) {
    EXPECT_EQ(firstIds, std::vector<int64_t>{714});
    EXPECT_EQ(secondIds, std::vector<int64_t>{715});
  }
  EXPECT_EQ(unit->PropertyCount(), v < 11 || v > 27 ? 0 : v < 18 ? 3 : 2);

  ASSERT_EQ(unit->MacroVolumes->count, 1);
  RescueMacroVolume* volume = unit->MacroVolumes->At(0);
  EXPECT_EQ(volume->Id == 730, v >= 20);
  EXPECT_EQ(volume->BlockUnit, v < 6 ? unit.get() : nullptr);
  ASSERT_EQ(volume->Sides->count, 2);
  EXPECT_EQ(volume->Sides->At(1)->SectionId, 602);
  EXPECT_EQ(volume->PendingSectionIds->count, 2);
  // To version 12 each side's edge set waits in the queue; the volume's until its relink.
  EXPECT_EQ(model->Wireframes->PendingCount - pending, v <= 12 ? 2 : 0);
  EXPECT_EQ(volume->LegacyEdgeSets != nullptr && volume->LegacyEdgeSets->count == 1, v <= 12);
  EXPECT_EQ(volume->LegacyFirstHorizonEdgeSet != nullptr, v <= 12);
  EXPECT_EQ(volume->LegacySecondHorizonEdgeSet, nullptr);

  ASSERT_EQ(unit->Color != nullptr, v >= 22);
  if (v >= 22) {
    EXPECT_STREQ(Text(unit->Color->Name), "Teal");
  }
  EXPECT_EQ(unit->Block, nullptr);
  EXPECT_EQ(unit->GetModel(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, BlockUnitRecord,
                         testing::Values(GateCase{true, 5}, GateCase{false, 5}, GateCase{true, 11},
                                         GateCase{false, 13}, GateCase{true, 14}, GateCase{false, 17},
                                         GateCase{true, 18}, GateCase{false, 20}, GateCase{true, 22},
                                         GateCase{false, 28}, GateCase{true, 37}, GateCase{false, 37}),
                         GateName);

// From 14 to 17 the geometry reads a grid of its own, which the block unit's
// replaces: the one read leaves the load index of grids and goes.
TEST_F(BlockRecords, TheLegacyGridReplacesTheGeometrysOwnInTheLoadIndex) {
  Layout l{true, 17, ""};
  BlockUnit(l);
  RescueIdIndex grids;
  c->GridIndex = &grids;
  auto unit = Read<RescueBlockUnit>(c, l.bytes, true, 17, c);
  c->GridIndex = nullptr;
  RescueGeometry* geometry = unit->Geometries->At(0);
  EXPECT_EQ(grids.FindById(711), nullptr);
  EXPECT_EQ(grids.FindById(800), geometry->Grid);
}

// ---- macro volumes and sides ------------------------------------------------------------------

class MacroVolumeRecord : public BlockRecords, public testing::WithParamInterface<GateCase> {};

TEST_P(MacroVolumeRecord, HoldsWhatItsVersionStores) {
  const int v = GetParam().version;
  Layout l{GetParam().binary, v, ""};
  Volume(l);
  EXPECT_EQ(modelfile::WriteMacroVolumeRecord(WriterVolume(), l.binary ? Form::Binary : Form::Text, v), l.bytes);
  RescueIdIndex volumes;
  c->MacroVolumeIndex = &volumes;
  auto volume = Read<RescueMacroVolume>(c, l.bytes, l.binary, v, c);
  c->MacroVolumeIndex = nullptr;
  EXPECT_EQ(volume->isA, R_MACRO_VOLUME);
  EXPECT_EQ(volume->Id == 730, v >= 20);
  EXPECT_EQ(volumes.FindById(volume->Id), volume.get());
  ASSERT_EQ(volume->PendingSectionIds->count, 2);
  EXPECT_EQ(volume->PendingSectionIds->At(0), 601);
  ASSERT_EQ(volume->Sides->count, 2);
  EXPECT_EQ(volume->Sides->At(0)->Id == 731, v >= 20);
  EXPECT_EQ(volume->Sides->At(0)->SectionId, 601);
  EXPECT_EQ(volume->Sides->At(0)->EdgeSetStub != nullptr, v <= 12);
  EXPECT_EQ(volume->LegacyEdgeSets != nullptr, v <= 12);
  // Only a presence value of exactly 1 announces a horizon's edge set.
  EXPECT_EQ(volume->LegacyFirstHorizonEdgeSet != nullptr, v <= 12);
  EXPECT_EQ(volume->LegacySecondHorizonEdgeSet, nullptr);
  EXPECT_EQ(volume->Sections->set->count, 0);
  EXPECT_EQ(volume->FirstHorizonEdgeSetStub, nullptr);
}

// The body of version 5 is what a block unit of such files holds in place of
// its volume list; read alone here (the block-unit table reads it in place).
INSTANTIATE_TEST_SUITE_P(Versions, MacroVolumeRecord,
                         testing::Values(GateCase{true, 5}, GateCase{false, 6}, GateCase{true, 12},
                                         GateCase{false, 13}, GateCase{true, 20}, GateCase{false, 37}),
                         GateName);

class SideRecord : public BlockRecords, public testing::WithParamInterface<GateCase> {};

// Before version 5 a list of section ids, of which the last is kept.
TEST_P(SideRecord, HoldsWhatItsVersionStores) {
  const int v = GetParam().version;
  Layout l{GetParam().binary, v, ""};
  Side(l, 731, {603, 604, 601});
  EXPECT_EQ(modelfile::WriteBlockUnitSideRecord(WriterSide(731, {603, 604, 601}), l.binary ? Form::Binary : Form::Text,
                                                v),
            l.bytes);
  RescueIdIndex sides;
  c->BlockUnitSideIndex = &sides;
  const int64_t pending = model->Wireframes->PendingCount;
  auto side = Read<RescueBlockUnitSide>(c, l.bytes, l.binary, v, c);
  c->BlockUnitSideIndex = nullptr;
  EXPECT_EQ(side->isA, R_BLOCK_UNIT_SIDE);
  EXPECT_EQ(side->Id == 731, v >= 20);
  EXPECT_EQ(side->SectionId, 601);
  EXPECT_EQ(sides.FindById(side->Id), side.get());
  ASSERT_EQ(model->Wireframes->PendingCount - pending, v <= 12 ? 1 : 0);
  if (v <= 12) {
    const RescuePendingWireframeLink& link = model->Wireframes->PendingLinks[pending];
    EXPECT_EQ(link.Owner, side.get());
    EXPECT_EQ(link.Stub, side->EdgeSetStub);
    EXPECT_EQ(side->EdgeSetStub->Target, link.Object);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, SideRecord,
                         testing::Values(GateCase{true, 4}, GateCase{false, 4}, GateCase{true, 5},
                                         GateCase{false, 12}, GateCase{true, 20}, GateCase{false, 37}),
                         GateName);

// ---- wireframe parts ---------------------------------------------------------------------------

// The part of the volume 730 (one side): a first horizon value of 2 (nothing
// follows), the second horizon's edge set (a stub 900/301 from 28), the side's
// edge set (from 28 a value of 2 and the stub 900/302), from 17 two volume
// edge sets (stubs 900/303 and 900/304), from 32 one extra edge set of the
// first horizon (900/305) and none of the second.
void WireframePart(Layout& l) {
  const int v = l.version;
  l.I(2).I(1);
  if (v < 28) EmptyEdgeSet(l);
  else l.I(900).I(301);
  if (v < 28) EmptyEdgeSet(l);
  else l.I(2).I(900).I(302);
  l.Eod();
  if (v >= 17) {
    l.I(2);
    if (v < 28) {
      EmptyEdgeSet(l);
      EmptyEdgeSet(l);
    } else {
      l.I(900).I(303).I(900).I(304);
    }
  }
  if (v >= 32) l.I(1).I(900).I(305).I(0);
  l.Eod();
}

modelfile::MacroVolumeWireframePart WriterWireframePart() {
  modelfile::MacroVolumeWireframePart part;
  part.firstHorizonFlag = 2;
  part.secondHorizonFlag = 1;
  part.secondHorizonStub = {900, 301};
  modelfile::SideWireframePart side;
  side.stubFlag = 2;
  side.stub = {900, 302};
  part.sides = {side};
  part.volumeEdgeSets = {modelfile::EdgeSet{}, modelfile::EdgeSet{}};
  part.volumeStubs = {{900, 303}, {900, 304}};
  part.firstExtraStubs = {{900, 305}};
  return part;
}

class VolumeWireframePart : public BlockRecords, public testing::WithParamInterface<GateCase> {};

TEST_P(VolumeWireframePart, HoldsWhatItsVersionStores) {
  const int v = GetParam().version;
  Layout l{GetParam().binary, v, ""};
  WireframePart(l);
  EXPECT_EQ(modelfile::WriteMacroVolumeWireframePartRecord(WriterWireframePart(), l.binary ? Form::Binary : Form::Text,
                                                           v),
            l.bytes);
  RescueMacroVolume* volume = model->FindBlockUnit(701)->MacroVolumes->At(0);
  ASSERT_EQ(volume->Sides->count, 1);
  const int64_t pending = model->Wireframes->PendingCount;
  {
    TempStream s(l.bytes);
    ReadAs as(c, l.binary, v);
    volume->ReadWireframe(model, s.get());
    EXPECT_EQ(getc(s.get()), EOF);
  }
  EXPECT_EQ(volume->FirstHorizonEdgeSetStub, nullptr);
  ASSERT_NE(volume->SecondHorizonEdgeSetStub, nullptr);
  RescueEdgeSetStub* side = volume->Sides->At(0)->EdgeSetStub;
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(volume->VolumeEdgeSets->count, v >= 17 ? 2 : 0);
  if (v < 28) {
    // Whole edge sets, each queued behind the stub that names it.
    EXPECT_EQ(model->Wireframes->PendingCount - pending, v >= 17 ? 4 : 2);
    EXPECT_EQ(model->Wireframes->PendingLinks[pending].Stub, volume->SecondHorizonEdgeSetStub);
    EXPECT_EQ(model->Wireframes->PendingLinks[pending + 1].Owner, volume->Sides->At(0));
  } else {
    EXPECT_EQ(model->Wireframes->PendingCount, pending);
    EXPECT_EQ(volume->SecondHorizonEdgeSetStub->TargetId, 301);
    EXPECT_EQ(side->WireframeId, 900);
    EXPECT_EQ(side->TargetId, 302);
    EXPECT_EQ(volume->VolumeEdgeSets->At(1)->TargetId, 304);
  }
  EXPECT_EQ(volume->FirstExtraEdgeSets->count, v >= 32 ? 1 : 0);
  EXPECT_EQ(volume->SecondExtraEdgeSets->count, 0);
  volume->UnloadWireframe();
  EXPECT_EQ(volume->SecondHorizonEdgeSetStub, nullptr);
  EXPECT_EQ(volume->Sides->At(0)->EdgeSetStub, nullptr);
  EXPECT_EQ(volume->VolumeEdgeSets->count + volume->FirstExtraEdgeSets->count, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, VolumeWireframePart,
                         testing::Values(GateCase{true, 14}, GateCase{false, 17}, GateCase{true, 27},
                                         GateCase{false, 28}, GateCase{true, 31}, GateCase{false, 32},
                                         GateCase{true, 37}),
                         GateName);

// ---- writers -------------------------------------------------------------------------------------

struct WriteCase {
  int version;
  Form form;
};

class BlockWriter : public testing::TestWithParam<WriteCase> {};

// The block of the sample model, read and written at its version, gives the
// bytes the test-side writer gives for it.
TEST_P(BlockWriter, WritesTheBlockItRead) {
  const WriteCase& k = GetParam();
  OpenedSample sample(SampleModel(k.version, k.form));
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown << sample.opened->ErrorText();
  RescueBlock* block = sample.model->Blocks->At(0);
  const std::string written = sample.Written(k.version, [&](FILE* out) { block->Write(out); });
  // Before 6 the horizon surface's edge set became the first block unit's
  // volume's first horizon edge set and the second's second.
  modelfile::Block read = sample.m.blocks[0];
  if (k.version < 6) {
    const modelfile::EdgeSet& horizon = sample.m.horizons[1].surfaces[0].legacyEdgeSet;
    read.blockUnits[0].macroVolumes[0].firstHorizonFlag = 1;
    read.blockUnits[0].macroVolumes[0].firstHorizon = horizon;
    read.blockUnits[1].macroVolumes[0].secondHorizonFlag = 1;
    read.blockUnits[1].macroVolumes[0].secondHorizon = horizon;
  }
  const std::string expected =
      modelfile::WriteBlockRecord(read, k.form, k.version, modelfile::StoredIntEncoding(sample.m.trailer));
  EXPECT_EQ(written, expected);
  EXPECT_EQ(sample.opened->reporter.texts.back(), "Block Unit");
}

INSTANTIATE_TEST_SUITE_P(Versions, BlockWriter,
                         testing::Values(WriteCase{4, Form::Text}, WriteCase{5, Form::Binary},
                                         WriteCase{11, Form::Binary}, WriteCase{12, Form::Binary},
                                         WriteCase{13, Form::Text}, WriteCase{17, Form::Binary},
                                         WriteCase{18, Form::Text}, WriteCase{20, Form::Binary},
                                         WriteCase{22, Form::Text}, WriteCase{27, Form::Binary},
                                         WriteCase{28, Form::Text}, WriteCase{37, Form::Binary},
                                         WriteCase{37, Form::Text}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.form == Form::Binary ? "Binary" : "Text") +
                                  std::to_string(info.param.version);
                         });

// A unit, horizon surfaces and a section that were not found are written as
// their stored ids, with the context of the block unit's model.
TEST(BlockWriters, ReferencesThatFoundNothingAreWrittenAsStored) {
  modelfile::Model m = SampleModel(37, Form::Text);
  modelfile::BlockUnit& unit = m.blocks[0].blockUnits[0];
  unit.unitId = 999;
  unit.firstHorizonSurfaceId = 998;
  unit.secondHorizonSurfaceId = 997;
  unit.macroVolumes[0].sides[0].sectionId = 996;
  OpenedSample sample(m);
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown << sample.opened->ErrorText();
  RescueBlockUnit* read = sample.Unit(701);
  EXPECT_EQ(read->Unit, nullptr);
  EXPECT_EQ(read->FirstHorizonSurface, nullptr);
  EXPECT_EQ(read->SecondHorizonSurface, nullptr);
  EXPECT_EQ(read->MacroVolumes->At(0)->Sides->At(0)->Section, nullptr);
  EXPECT_EQ(sample.Written(37, [&](FILE* out) { read->Write(out); }),
            modelfile::WriteBlockUnitRecord(unit, Form::Text, 37));
}

// Below version 23 a block unit without geometries gets a default one of 10 x
// 10 x 10 nodes with the missing value -9999, once; from 23 none.
TEST(BlockWriters, BeforeVersion23ABlockUnitWithoutGeometriesGetsADefaultOne) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.blocks[0].blockUnits[1].geometries.clear();
  OpenedSample sample(m);
  ASSERT_NE(sample.model, nullptr) << sample.opened->thrown << sample.opened->ErrorText();
  RescueBlockUnit* unit = sample.Unit(702);
  ASSERT_EQ(unit->Geometries->count, 0);
  sample.Written(23, [&](FILE* out) { unit->Write(out); });
  EXPECT_EQ(unit->Geometries->count, 0);
  sample.Written(22, [&](FILE* out) { unit->Write(out); });
  sample.Written(22, [&](FILE* out) { unit->Write(out); });
  ASSERT_EQ(unit->Geometries->count, 1);
  RescueGeometry* made = unit->Geometries->At(0);
  EXPECT_EQ(made->ParentBlockUnit, unit);
  EXPECT_EQ(made->Model, sample.model);
  EXPECT_FLOAT_EQ(made->MissingValue, -9999.0f);
  EXPECT_EQ(made->Grid->Orientation, 2);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(made->Grid->Axis(a)->LowBound, 0);
    EXPECT_EQ(made->Grid->Axis(a)->Count, 10);
  }
}

// ---- damage ----------------------------------------------------------------------------------------

// Counts far beyond what the file holds are refused, naming the list, before they allocate.
TEST(BlockDamage, HostileCountsAreRefusedNamingTheList) {
  struct Case {
    int version;
    void (*set)(modelfile::Model&);
    const char* what;
  } cases[] = {
      {37, [](modelfile::Model& m) { m.blocks[0].blockUnits[0].geometryCount = 1000000; }, "block unit geometry count"},
      {37, [](modelfile::Model& m) { m.blocks[0].blockUnits[0].macroVolumeCount = 1000000; },
       "block unit macro volume count"},
      {37, [](modelfile::Model& m) { m.blocks[0].blockUnits[0].propertyGroupCount = 1000000; },
       "block unit property group count"},
      {20, [](modelfile::Model& m) { m.blocks[0].blockUnits[0].propertyCount = 1000000; }, "block unit property count"},
      {37, [](modelfile::Model& m) { m.blocks[0].blockUnits[0].macroVolumes[0].sideCount = 1000000; },
       "macro volume side count"},
      {37, [](modelfile::Model& m) { m.blocks[0].blockUnits[0].macroVolumes[0].sectionIdCount = 1000000; },
       "macro volume section id count"},
      {5, [](modelfile::Model& m) { m.blocks[0].blockUnits[1].macroVolumes[0].sideCount = 1000000; },
       "macro volume side count"},
  };
  for (Form form : {Form::Binary, Form::Text}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(k.version) + " " + k.what);
      modelfile::Model m = SampleModel(k.version, form);
      k.set(m);
      TempDir dir;
      auto opened = WriteAndOpen(dir, m);
      ASSERT_TRUE(opened->threw);
      EXPECT_NE(opened->thrown.find(k.what), std::string::npos) << opened->thrown;
      EXPECT_EQ(opened->context->Model, nullptr);
    }
  }
  // A side of version 4 whose count of section ids is beyond the file.
  RescueContext c;
  Layout l{true, 4, ""};
  l.Comment("block unit side");
  EmptyEdgeSet(l);
  l.I(int64_t{1} << 40).I(601);
  TempStream s(l.bytes);
  ReadAs as(&c, true, 4);
  try {
    RescueBlockUnitSide side(&c, s.get());
    ADD_FAILURE() << "read";
  } catch (const char* message) {
    EXPECT_NE(std::string(message).find("block unit side section id count"), std::string::npos) << message;
  }
}

// Every prefix of a block's record is refused with a message, never read past its end.
TEST(BlockDamage, EveryPrefixOfABlockRecordIsRefused) {
  for (int version : {5, 12, 17, 20, 37}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(std::to_string(version) + (form == Form::Binary ? " binary" : " text"));
      OpenedSample sample(SampleModel(37, Form::Binary));
      ASSERT_NE(sample.model, nullptr);
      RescueContext* c = sample.Context();
      const std::string whole = modelfile::WriteBlockRecord(SampleBlock(version), form, version);
      for (size_t n = 0; n + 1 < whole.size(); ++n) {
        TempStream s(whole.substr(0, n));
        ReadAs as(c, form == Form::Binary, version);
        bool threw = false;
        try {
          RescueBlock block(c, s.get());
        } catch (const char*) {
          threw = true;
        }
        ASSERT_TRUE(threw) << n;
      }
    }
  }
}

}  // namespace
