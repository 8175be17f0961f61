// Surfaces: the surface part at every version gate, sections, reference and
// horizon surfaces, IJ and triangulated surfaces, in both forms against bytes
// written out from the layouts (and the fixture writer's bytes for them);
// surface properties and their writer; surface cells and links with the IJ
// surface sets they join; ZAt; edge sets made on demand; references to IJ
// surfaces resolved through the model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueBitArray.h"
#include "RescueColorTable.h"
#include "RescueFramework.h"
#include "RescueGrid.h"
#include "RescuePolyLine.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"
#include "RescueTrim.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

using namespace recordtest;
using modelfile::Form;

namespace {

// Gives "(null)" for a missing string or buffer, so STREQ and stream output never receive a null
// pointer.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// A grid without axes and a triplet array without values.
void Grid(Layout& l, int64_t id) {
  // Each version gate matches a field the grid reader expects at that version. Zeros everywhere
  // leave the grid without axes.
  l.Comment("Grid").I(id);
  if (l.version < 32) l.F(0, "0");
  l.I(0).I(0);
  if (l.version >= 5 && l.version < 32) l.I(0);
  l.Eod();
}

void Nodes(Layout& l, int64_t id) {
  // The missing value is -999 at every version. Before version 14 three zero ints stand where
  // later versions store the id.
  l.Comment("Triplet Array").F(-999, "-999");
  if (l.version < 14) l.I(0).I(0).I(0);
  else l.I(id);
  l.Eod();
}

void IJSurface(Layout& l, int64_t id) {
  // The IJ surface stores its own id only from version 23. The grid and nodes take id + 1 and id +
  // 2, so IJSurface(l, 602) gives 603 and 604, the ids WriterPart uses.
  if (l.version >= 23) l.I(id);
  Grid(l, id + 1);
  Nodes(l, id + 2);
  l.Eod();
}

// The property 605 "Throw" on IJ surface `ijSurfaceId`, of float array 606.
void SurfaceProperty(Layout& l, int64_t ijSurfaceId) {
  // Before version 21 the stored 3 is what the reader takes as the surface code; from 21 the 7
  // replaces it, as the property test expects. The zero int sits inside the version-21 block until
  // 26 and moves ahead of the flag from 27.
  const int v = l.version;
  l.I(605);
  if (v >= 21) l.Flag(0);
  l.I(3);
  if (v >= 27) l.I(0);
  l.Flag(0);
  if (v >= 21) {
    if (v < 27) l.I(0);
    l.I(7);
  }
  l.I(43);
  if (v >= 23) l.I(ijSurfaceId);
  // The float -1 is the value array's null value, matching nullValue in WriterPart.
  l.S("Throw").S("LENGTH").S("m").Flag(0).I(606).Eod().F(-1, "-1");
  l.I(0);  // no colour table
  l.Eod();
}

// The surface part: one IJ surface (602), from version 10 the type 4, from 15
// a red colour, from 20 one property and no groups, from 37 "properties".
void SurfacePart(Layout& l) {
  const int v = l.version;
  // Before version 23 the part begins with its one IJ surface inline; from 23 that surface comes
  // later in a counted list.
  if (v < 23) IJSurface(l, 602);
  if (v >= 9 && v <= 12) l.Comment("edge set").I(0).I(0);  // an edge set without loops
  if (v >= 10) l.I(4);
  if (v >= 15) {
    // A count of one colour, named "Red", with components 1, 0, 0.
    l.I(1).S("Red").F(1, "1").F(0, "0").F(0, "0").Eod();
  }
  if (v >= 20) {
    l.I(1);
    SurfaceProperty(l, 602);
    l.I(0).I(0);  // no groups, no triangulated surface
  }
  if (v >= 23) {
    l.I(1);
    IJSurface(l, 602);
  }
  if (v >= 37) l.Item64("properties", 609);
  l.Eod();
}

// The same part for the fixture writer.
modelfile::SurfacePart WriterPart(int version) {
  // The same struct serves every version, because the writer picks the fields by version. The only
  // branch is whether the IJ surface is the inline legacy one or the first member of the list.
  modelfile::IJSurface ij;
  ij.id = 602;
  ij.grid.id = 603;
  ij.nodes.id = 604;
  ij.nodes.missingValue = -999;
  modelfile::SurfacePart part;
  if (version < 23) part.legacyIJSurface = ij;
  else part.ijSurfaces = {ij};
  part.surfaceType = 4;
  part.colorFlag = 1;
  part.color = {"Red", {1, 0, 0}, {}};
  modelfile::Property p;
  p.id = 605;
  p.ownerKind = 3;
  p.surfaceCode = 7;
  p.ijSurfaceId = 602;
  p.array.propertyName = "Throw";
  p.array.propertyType = "LENGTH";
  p.array.unitOfMeasure = "m";
  p.array.id = 606;
  p.array.nullValue = -1;
  part.properties = {p};
  // The "properties" item carries 609, which readers from version 37 expose as PropertiesId.
  part.items = {{"properties", {modelfile::ItemValue::Int64(609)}}};
  return part;
}

class SurfaceRecords : public SampleModelRecords {};

struct PartCase {
  bool binary;
  int version;
};

class SurfacePartGates : public SurfaceRecords, public testing::WithParamInterface<PartCase> {};

TEST_P(SurfacePartGates, AReferenceSurfaceReadsThePartsFieldsItsVersionStores) {
  const int v = GetParam().version;
  Layout l{GetParam().binary, v, ""};
  SurfacePart(l);
  l.I(611).Eod();
  // The pending count is taken before the read, so only versions 9 to 12 should add exactly one
  // wireframe link.
  const int64_t pending = model->Wireframes->PendingCount;
  auto surface = Read<RescueReferenceSurface>(c, l.bytes, l.binary, v, c);
  EXPECT_EQ(surface->isA, R_REFERENCE_SURFACE);
  EXPECT_EQ(surface->Id, 611);
  ASSERT_EQ(surface->IJSurfaces->CountAsInt(), 1);
  RescueIJSurface* ij = surface->IJSurfaces->At(0);
  // Before version 23 no id is stored, so the IJ surface's id is not 602.
  EXPECT_EQ(ij->Id == 602, v >= 23);
  EXPECT_EQ(ij->Grid->Id, 603);
  EXPECT_EQ(ij->Nodes->MissingValue, -999);
  // Versions 9 to 12 hold an edge set, queued for the surface's wireframe.
  const bool edgeSet = v >= 9 && v <= 12;
  EXPECT_EQ(surface->EdgeSetStub != nullptr, edgeSet);
  ASSERT_EQ(model->Wireframes->PendingCount, pending + (edgeSet ? 1 : 0));
  if (edgeSet) {
    const RescuePendingWireframeLink& link = model->Wireframes->PendingLinks[pending];
    EXPECT_EQ(link.Owner, surface.get());
    EXPECT_EQ(link.Stub, surface->EdgeSetStub);
    EXPECT_EQ(link.Object, surface->EdgeSetStub->Target);
  }
  // Versions before 10 store no type, so it reads as 0.
  EXPECT_EQ(surface->SurfaceType, v >= 10 ? 4 : 0);
  ASSERT_EQ(surface->Color != nullptr, v >= 15);
  if (v >= 15) {
    EXPECT_STREQ(Text(surface->Color->Name), "Red");
    EXPECT_EQ(surface->Color->Components[0], 1);
  }
  ASSERT_EQ(surface->Properties->CountAsInt(), v >= 20 ? 1 : 0);
  if (v >= 20) {
    EXPECT_EQ(surface->Properties->At(0)->Id, 605);
    EXPECT_STREQ(Text(surface->Properties->At(0)->ValueArray->PropertyName), "Throw");
  }
  EXPECT_EQ(surface->PropertyGroups->CountAsInt(), 0);
  EXPECT_EQ(surface->TriangulatedSurface, nullptr);
  // Without the "properties" item, PropertiesId stays 0.
  EXPECT_EQ(surface->PropertiesId, v >= 37 ? 609 : 0);

  // The fixture writer gives the layout's bytes.
  modelfile::ReferenceSurface written;
  written.surface = WriterPart(v);
  written.id = 611;
  // Feeding the writer the same struct must reproduce the layout byte for byte, which keeps the
  // two encodings of the format in step.
  EXPECT_EQ(modelfile::WriteReferenceSurfaceRecord(written, l.binary ? Form::Binary : Form::Text, v), l.bytes);
}

// The versions sit on each side of every gate: 8/9 and 12/13 for the edge set, 14 for the nodes,
// 15 for colour, 19/20 for properties, 22/23 for ids and 37 for items. Each is tested in both
// forms.
std::vector<PartCase> PartCases() {
  std::vector<PartCase> cases;
  for (int v : {8, 9, 10, 12, 13, 14, 15, 19, 20, 22, 23, 37})
    for (bool binary : {false, true}) cases.push_back({binary, v});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Versions, SurfacePartGates, testing::ValuesIn(PartCases()),
                         [](const testing::TestParamInfo<PartCase>& info) {
                           return std::string(info.param.binary ? "Binary" : "Text") +
                                  std::to_string(info.param.version);
                         });

struct SectionCase {
  const char* name;
  bool binary;
  int version;
  int16_t flag;        // before version 6
  int64_t storedType;  // versions 6 to 9
  int32_t surfaceType;
};

class SectionRecord : public SurfaceRecords, public testing::WithParamInterface<SectionCase> {};

// The type comes from the fault flag before version 6 (0 gives 3, 1 gives 1) and from the stored
// int for 6 to 9 (2 gives 2, 5 gives 5). From 10 it comes from the part's 4, even though the case
// still carries 2, which those versions do not write.
TEST_P(SectionRecord, TheSurfaceTypeComesFromTheFlagTheRecordOrThePart) {
  const SectionCase& k = GetParam();
  const int v = k.version;
  Layout l{k.binary, v, ""};
  SurfacePart(l);
  l.I(601).S("Fault A");
  if (v < 6) l.Flag(k.flag);
  else if (v < 10) l.I(k.storedType);
  l.Eod();
  // Clearing the reporter first means the check below sees only this read, which reports the
  // section name once.
  opened->reporter.texts.clear();
  auto section = Read<RescueSection>(c, l.bytes, k.binary, v, c);
  EXPECT_EQ(section->isA, R_SECTION);
  EXPECT_EQ(section->Id, 601);
  EXPECT_STREQ(Text(section->SectionName), "Fault A");
  EXPECT_EQ(section->SurfaceType, k.surfaceType);
  EXPECT_EQ(opened->reporter.texts, std::vector<std::string>{"Fault A"});

  modelfile::Section written;
  written.surface = WriterPart(v);
  written.id = 601;
  written.name = "Fault A";
  written.faultFlag = k.flag;
  // The writer gets both the flag and the stored type and writes whichever the version calls for.
  written.surfaceType = k.storedType;
  EXPECT_EQ(modelfile::WriteSectionRecord(written, k.binary ? Form::Binary : Form::Text, v), l.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SectionRecord,
    testing::Values(SectionCase{"Text5Boundary", false, 5, 0, 0, 3}, SectionCase{"Binary5Fault", true, 5, 1, 0, 1},
                    SectionCase{"Text5Fault", false, 5, 1, 0, 1}, SectionCase{"Binary8", true, 8, 0, 2, 2},
                    SectionCase{"Text8", false, 8, 0, 5, 5}, SectionCase{"Binary12", true, 12, 0, 2, 4},
                    SectionCase{"Text37", false, 37, 0, 2, 4}),
    [](const testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

class HorizonSurfaceRecord : public SurfaceRecords, public testing::WithParamInterface<PartCase> {};

// Before version 6 an edge set of one boundary and one interior edge list
// follows the part; the surface keeps it.
TEST_P(HorizonSurfaceRecord, AVersion5RecordHoldsAnEdgeSetAndVersion6None) {
  const int v = GetParam().version;
  Layout l{GetParam().binary, v, ""};
  SurfacePart(l);
  // One edge on poly line 641 with value 1; no interior edges.
  if (v < 6) l.Comment("edge set").I(1).Comment("Trim Edge").I(641).I(1).I(0);
  // Surface id 631 follows, then block units 701 and 702.
  l.I(631).I(701).I(702).Eod();
  auto surface = Read<RescueBlockUnitHorizonSurface>(c, l.bytes, l.binary, v, c);
  EXPECT_EQ(surface->isA, R_BLOCK_UNIT_HORIZON_SURFACE);
  // IsA answers 1 for the ancestor types as well as the exact type.
  EXPECT_EQ(surface->IsA(R_REFERENCE_SURFACE) && surface->IsA(R_SURFACE), 1);
  EXPECT_EQ(surface->Id, 631);
  EXPECT_EQ(surface->FirstBlockUnitId, 701);
  EXPECT_EQ(surface->SecondBlockUnitId, 702);
  ASSERT_EQ(surface->LegacyEdgeSet != nullptr, v < 6);
  if (v < 6) {
    ASSERT_EQ(surface->LegacyEdgeSet->BoundaryLoops->CountAsInt(), 1);
    RescueTrimEdge* edge = surface->LegacyEdgeSet->BoundaryLoops->At(0)->TrimEdges->At(0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->PolyLineStub->TargetId, 641);
    EXPECT_EQ(surface->LegacyEdgeSet->InteriorLoops->At(0)->TrimEdges->CountAsInt(), 0);
  }
  // Relinked while the model's wireframe data is not in memory, so that no
  // block unit's wireframe can take it, the edge set stays, and goes with the surface.
  RescueHorizon* horizon = model->Horizons->At(0);
  surface->Relink(horizon);
  EXPECT_EQ(surface->Horizon, horizon);
  EXPECT_EQ(surface->Model, model);
  EXPECT_EQ(surface->FirstBlockUnit, model->FindBlockUnit(701));
  EXPECT_EQ(surface->LegacyEdgeSet != nullptr, v < 6);

  modelfile::BlockUnitHorizonSurface written;
  written.surface = WriterPart(v);
  written.legacyEdgeSet.boundaryLoops = {modelfile::TrimLoop{0, "", -1, 0, {{0, {0, 641}, {}, {}, 1, {}}}, {}}};
  written.id = 631;
  written.firstBlockUnitId = 701;
  written.secondBlockUnitId = 702;
  EXPECT_EQ(modelfile::WriteBlockUnitHorizonSurfaceRecord(written, l.binary ? Form::Binary : Form::Text, v), l.bytes);
}

INSTANTIATE_TEST_SUITE_P(Versions, HorizonSurfaceRecord,
                         testing::Values(PartCase{false, 5}, PartCase{true, 5}, PartCase{false, 6}, PartCase{true, 6}),
                         [](const testing::TestParamInfo<PartCase>& info) {
                           return std::string(info.param.binary ? "Binary" : "Text") +
                                  std::to_string(info.param.version);
                         });

// A "faceStatus" item: count values of two bits in one word.
void FaceStatusItem(Layout& l, int64_t count, uint32_t word) {
  // The item is tagged by name, followed by its block size and then the block. The block holds the
  // value count, 2 bits per value, one word, the word itself, and "EOD". The text form also states
  // 5, the number of values in the item.
  if (l.binary) {
    const std::string block = I64(count) + I32(2) + I64(1) + BigEndian(word, 4) + I32(3) + "EOD";
    l.bytes += Rec("faceStatus") + I64(static_cast<int64_t>(block.size())) + block;
  } else {
    const std::string block = std::to_string(count) + "\n2\n1\n" + std::to_string(word) + "\nEOD\n";
    l.bytes += "faceStatus\n5\n" + std::to_string(block.size()) + "\n" + block;
  }
}

TEST_F(SurfaceRecords, IJSurfacesReadTheirIdFrom23AndTheLastFaceStatusOf37) {
  for (bool binary : {false, true}) {
    for (int v : {22, 23, 37}) {
      SCOPED_TRACE(std::to_string(v) + (binary ? " binary" : " text"));
      Layout l{binary, v, ""};
      if (v >= 23) l.I(602);
      Grid(l, 603);
      Nodes(l, 604);
      if (v >= 37) {
        // Two faceStatus items with another item between them. The last one wins: count 4 and word
        // 3 << 6 = 192, and at 2 bits per value, index 3 occupies bits 6 and 7, so Get(3) is 3.
        FaceStatusItem(l, 3, 1);
        l.Item64("other", 5);
        FaceStatusItem(l, 4, 3u << 6);
      }
      l.Eod();
      // Taken before the read, so a surface without a stored id (version 22) is shown to take the
      // context's next id.
      const int64_t next = c->NextId;
      auto ij = Read<RescueIJSurface>(c, l.bytes, binary, v, c);
      EXPECT_EQ(ij->isA, R_IJ_SURFACE);
      EXPECT_EQ(ij->IsA(R_HISTORY_OBJECT), 1);
      EXPECT_EQ(ij->Id, v >= 23 ? 602 : next);
      EXPECT_EQ(ij->Grid->Id, 603);
      EXPECT_EQ(ij->Nodes->Id, 604);
      ASSERT_EQ(ij->FaceStatus != nullptr, v >= 37);
      if (v >= 37) {
        EXPECT_EQ(ij->FaceStatus->Count, 4);
        EXPECT_EQ(ij->FaceStatus->Get(3), 3);
      }
      // Cells, links, stair-stepped faults and wellbore surfaces join these sets only when
      // relinked, so all four start empty.
      for (RescueObjectSet* set : {ij->SurfaceCells, ij->SurfaceToGrids, ij->StairSteppedFaults, ij->WellboreSurfaces})
        EXPECT_EQ(set->set->count, 0);
      modelfile::IJSurface written;
      written.id = 602;
      written.grid.id = 603;
      written.nodes.id = 604;
      written.nodes.missingValue = -999;
      if (v >= 37) {
        const auto status = [](int64_t count, uint32_t word) {
          return modelfile::TaggedItem{"faceStatus",
                                       {modelfile::ItemValue::Int64(count), modelfile::ItemValue::Int(2),
                                        modelfile::ItemValue::Int64(1), modelfile::ItemValue::UInt(word),
                                        modelfile::ItemValue::String("EOD")}};
        };
        written.items = {status(3, 1), {"other", {modelfile::ItemValue::Int64(5)}}, status(4, 3u << 6)};
      }
      EXPECT_EQ(modelfile::WriteIJSurfaceRecord(written, binary ? Form::Binary : Form::Text, v), l.bytes);
    }
  }
}

TEST_F(SurfaceRecords, ATriangulatedSurfaceHoldsItsIdAndFaceStatusAndOneAxisPropertyGrids) {
  for (bool binary : {false, true}) {
    for (int v : {36, 37}) {
      Layout l{binary, v, ""};
      l.Comment("RescueTriangulatedSurface").I(615);
      // Word 2 puts 2 in bits 0 and 1, so Get(0) answers 2.
      if (v >= 37) FaceStatusItem(l, 4, 2);
      l.Eod();
      auto surface = Read<RescueTriangulatedSurface>(c, l.bytes, binary, v, c);
      EXPECT_EQ(surface->Id, 615);
      EXPECT_EQ(surface->IsA(R_OBJECT), 1);
      EXPECT_EQ(surface->IsA(R_SURFACE), 0);
      ASSERT_EQ(surface->FaceStatus != nullptr, v >= 37);
      if (v >= 37) {
        EXPECT_EQ(surface->FaceStatus->Get(0), 2);
      }
      // Location 1 gets its own one-axis grid, with orientation 1 and low bound 0, made once and
      // answered again by later calls. Location 2 answers the same grid as location 0.
      RescueGrid* faces = surface->GetPropertyGrid(1);
      ASSERT_EQ(faces->AxisCount(), 1);
      EXPECT_EQ(faces->Orientation, 1);
      EXPECT_EQ(faces->Axis(0)->LowBound, 0);
      EXPECT_EQ(faces->Axis(0)->Count, 0);  // no mesh is in memory
      EXPECT_EQ(surface->GetPropertyGrid(1), faces);
      EXPECT_NE(surface->GetPropertyGrid(0), faces);
      EXPECT_EQ(surface->GetPropertyGrid(2), surface->GetPropertyGrid(0));
      modelfile::TriangulatedSurface written;
      written.id = 615;
      if (v >= 37)
        written.items = {{"faceStatus",
                          {modelfile::ItemValue::Int64(4), modelfile::ItemValue::Int(2), modelfile::ItemValue::Int64(1),
                           modelfile::ItemValue::UInt(2), modelfile::ItemValue::String("EOD")}}};
      EXPECT_EQ(modelfile::WriteTriangulatedSurfaceRecord(written, binary ? Form::Binary : Form::Text, v), l.bytes);
    }
  }
}

// ---- surface properties ----------------------------------------------------------------

struct SurfacePropertyCase {
  int version;
  // Stored only from version 23; before that the property reads as naming id 0.
  int64_t ijSurfaceId;    // stored from version 23
  // Index into the section's IJ surfaces: 0 for 602, 1 for the added 620.
  int ijSurface;          // the index of the IJ surface it binds to, -1 for none
};

class SurfacePropertyRecord : public SurfaceRecords, public testing::WithParamInterface<SurfacePropertyCase> {};

TEST_P(SurfacePropertyRecord, BindsItsIJSurfaceByIdAndWritesTheStoredIdBack) {
  const SurfacePropertyCase& k = GetParam();
  RescueSection* section = model->Sections->At(0);
  // A second IJ surface, so that an id 0 is seen to take the first.
  Layout ij{true, 37, ""};
  IJSurface(ij, 620);
  TempStream s(ij.bytes);
  {
    // ReadAs holds the binary form and version 37 only for this block, while the constructor
    // reads.
    ReadAs as(c, true, 37);
    section->IJSurfaces->Append(new RescueIJSurface(c, s.get()));
  }
  section->Relink(model);
  for (bool binary : {false, true}) {
    Layout l{binary, k.version, ""};
    SurfaceProperty(l, k.ijSurfaceId);
    auto property = Read<RescueProperty>(c, l.bytes, binary, k.version, c);
    EXPECT_EQ(property->IJSurfaceId, k.version >= 23 ? k.ijSurfaceId : 0);
    EXPECT_EQ(property->SurfaceCode, k.version >= 21 ? 7 : 3);
    property->Relink(section);
    // Relink sets the owner surface, and OwnerKind reports the stored 3.
    EXPECT_EQ(property->OwnerSurface, section);
    EXPECT_EQ(property->OwnerKind(), 3);
    RescueIJSurface* expected = k.ijSurface >= 0 ? section->IJSurfaces->At(k.ijSurface) : nullptr;
    EXPECT_EQ(property->IJSurface, expected);
    // Without the IJ surface it names, the values have no grid.
    EXPECT_EQ(property->ValueArray->Grid, expected != nullptr ? expected->Grid : nullptr);
    ASSERT_NE(property->TrimLoopStubs, nullptr);
    EXPECT_EQ(property->ValueArray->Model, model);
    // Writing the property back must give the layout's bytes, so the stored id is kept as read,
    // even when it binds nothing.
    EXPECT_EQ(Written(c, binary, k.version, [&](FILE* f) { property->Write(f); }), l.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, SurfacePropertyRecord,
                         testing::Values(SurfacePropertyCase{20, 0, 0}, SurfacePropertyCase{21, 0, 0},
                                         SurfacePropertyCase{23, 0, 0}, SurfacePropertyCase{23, 620, 1},
                                         SurfacePropertyCase{27, 602, 0}, SurfacePropertyCase{27, 999, -1}),
                         [](const testing::TestParamInfo<SurfacePropertyCase>& info) {
                           return "Version" + std::to_string(info.param.version) + "Names" +
                                  std::to_string(info.param.ijSurfaceId);
                         });

TEST_F(SurfaceRecords, APropertyOnTheTriangulatedSurfaceTakesItsGridForItsLocation) {
  RescueReferenceSurface* reference = model->ReferenceSurfaces->At(0);
  ASSERT_NE(reference->TriangulatedSurface, nullptr);
  // A triangulated property's values take the triangulated surface's grid for the stored location
  // (1, then 0), while the IJ surface is still the first in the list.
  for (int64_t location : {1, 0}) {
    modelfile::Property p;
    p.id = 700 + location;
    p.ownerKind = 3;
    p.gridLocation = location;
    p.triangulated = 1;
    auto property = Read<RescueProperty>(c, modelfile::WritePropertyRecord(p, Form::Binary, 37), true, 37, c);
    property->Relink(reference);
    EXPECT_EQ(property->ValueArray->Grid, reference->TriangulatedSurface->GetPropertyGrid(static_cast<int32_t>(location)));
    EXPECT_EQ(property->IJSurface, reference->IJSurfaces->At(0));
  }
  // A section has no triangulated surface: such a property has no grid.
  modelfile::Property p;
  p.ownerKind = 3;
  p.triangulated = 1;
  auto property = Read<RescueProperty>(c, modelfile::WritePropertyRecord(p, Form::Binary, 37), true, 37, c);
  property->Relink(model->Sections->At(0));
  EXPECT_EQ(property->ValueArray->Grid, nullptr);
}

// FindProperty answers the first property in list order with a given id. It sees properties
// appended later, so its index follows the list.
TEST_F(SurfaceRecords, ASurfaceFindsItsPropertiesThroughAnIndexThatFollowsTheList) {
  RescueSection* section = model->Sections->At(0);
  RescueProperty* first = section->Properties->At(0);
  EXPECT_EQ(section->FindProperty(605), first);
  EXPECT_EQ(section->FindProperty(606), nullptr);
  modelfile::Property p;
  p.id = 605;  // the same id again: the first in the list is found
  p.ownerKind = 3;
  section->Properties->Append(Read<RescueProperty>(c, modelfile::WritePropertyRecord(p, Form::Binary, 37), true, 37, c).release());
  EXPECT_EQ(section->FindProperty(605), first);
  p.id = 650;
  RescueProperty* appended = Read<RescueProperty>(c, modelfile::WritePropertyRecord(p, Form::Binary, 37), true, 37, c).release();
  section->Properties->Append(appended);
  EXPECT_EQ(section->FindProperty(650), appended);
  // The first time-step group of the section's first property group points at the same first
  // property.
  EXPECT_EQ(model->Sections->At(0)->PropertyGroups->At(0)->TimeStepGroups->At(0)->GetProperty(0), first);
}

// ---- surface cells and links -------------------------------------------------------------

TEST_F(SurfaceRecords, SurfaceCellsReadEightValuesOnlyForACountOfEight) {
  for (bool binary : {false, true}) {
    for (int64_t count : {8, 0, 3}) {
      Layout l{binary, 37, ""};
      // The fourth value, (1 << 32) + 6, reads back as 6, so only its low 32 bits are kept.
      l.I(602).I(4).I(5).I((int64_t{1} << 32) + 6).I(count);
      // Eight floats follow only for a count of 8. A count of 0 or 3 reads no values and leaves
      // Values null.
      if (count == 8)
        for (int i = 0; i < 8; ++i) l.F(static_cast<float>(i) + 0.5f, (std::to_string(i) + ".5").c_str());
      l.Eod();
      auto cell = Read<RescueSurfaceCell>(c, l.bytes, binary, 37, c);
      EXPECT_EQ(cell->isA, R_SURFACE_CELL);
      EXPECT_EQ(cell->IJSurfaceId, 602);
      EXPECT_EQ(cell->FirstIndex, 4);
      EXPECT_EQ(cell->SecondIndex, 5);
      EXPECT_EQ(cell->IntValue, 6);
      ASSERT_EQ(cell->Values != nullptr, count == 8);
      if (count == 8) {
        EXPECT_EQ(cell->Values[7], 7.5f);
      }
    }
  }
}

TEST_F(SurfaceRecords, SurfaceToGridLinksReadTheirIndexPairsAndPropertiesItem) {
  for (bool binary : {false, true}) {
    Layout l{binary, 37, ""};
    // Id 77, IJ surface 602, a count of 3, three first indices, three second indices, then a
    // "properties" item and an item that is ignored.
    l.I(77).I(602).I(3).I(1).I(2).I(3).I(10).I(20).I(30).Item64("properties", 78).Item64("other", 1).Eod();
    auto link = Read<RescueSurfaceToGrid>(c, l.bytes, binary, 37, c);
    EXPECT_EQ(link->isA, R_SURFACE_TO_GRID);
    EXPECT_EQ(link->Id, 77);
    EXPECT_EQ(link->IJSurfaceId, 602);
    ASSERT_EQ(link->Count, 3);
    EXPECT_EQ(std::vector<int64_t>(link->FirstIndexArray, link->FirstIndexArray + 3), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<int64_t>(link->SecondIndexArray, link->SecondIndexArray + 3),
              (std::vector<int64_t>{10, 20, 30}));
    EXPECT_EQ(link->PropertiesId, 78);
  }
  Layout hostile{true, 36, ""};
  // A count of 2^40 with no index data behind it must be refused with a message naming the index
  // count.
  hostile.I(77).I(602).I(int64_t{1} << 40);
  TempStream s(hostile.bytes);
  ReadAs as(c, true, 36);
  try {
    RescueSurfaceToGrid link(c, s.get());
    ADD_FAILURE() << "read";
  } catch (const char* message) {
    EXPECT_NE(std::string(message).find("surface-to-grid index count"), std::string::npos) << message;
  }
}

// Cells and links join the sets of the IJ surface they name (before version 23
// through the surface that holds it) and leave them when they go; an IJ
// surface that goes first leaves none of them pointing at it.
TEST(SurfaceLinks, CellsAndLinksJoinTheirIJSurfacesSetsAndOutliveIt) {
  for (int v : {22, 23}) {
    SCOPED_TRACE(v);
    TempDir dir;
    auto opened = WriteAndOpen(dir, SampleModel(v, Form::Text));
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    RescueModel* model = opened->model.get();
    RescueContext* c = opened->context.get();
    // Before version 23 the cell and link name section 601, which holds the IJ surface; from 23
    // they name 602 directly.
    const int64_t named = v >= 23 ? 602 : 601;  // the IJ surface, or the section holding it
    RescueIJSurface* ij = model->Sections->At(0)->IJSurfaces->At(0);
    Layout cellBytes{false, v, ""};
    cellBytes.I(named).I(1).I(2).I(0).I(0);
    auto cell = Read<RescueSurfaceCell>(c, cellBytes.bytes, false, v, c);
    Layout linkBytes{false, v, ""};
    linkBytes.I(80).I(named).I(0);
    auto link = Read<RescueSurfaceToGrid>(c, linkBytes.bytes, false, v, c);
    Layout strayBytes{false, v, ""};
    // Id 9999 names nothing, so the stray cell relinks to null and joins no set.
    strayBytes.I(9999).I(1).I(2).I(0).I(0);
    auto stray = Read<RescueSurfaceCell>(c, strayBytes.bytes, false, v, c);
    cell->Relink(nullptr, model);
    link->Relink(nullptr, model);
    stray->Relink(nullptr, model);
    // Relinking the same cell twice leaves it a member only once.
    cell->Relink(nullptr, model);  // again: still one member
    EXPECT_EQ(cell->IJSurface, ij);
    EXPECT_EQ(link->IJSurface, ij);
    EXPECT_EQ(stray->IJSurface, nullptr);
    ASSERT_EQ(ij->SurfaceCells->set->count, 1);
    EXPECT_EQ(ij->SurfaceCells->At(0), cell.get());
    ASSERT_EQ(ij->SurfaceToGrids->set->count, 1);
    // Destroying the link takes it out of the IJ surface's set; destroying the stray changes
    // nothing.
    stray.reset();
    link.reset();
    EXPECT_EQ(ij->SurfaceToGrids->set->count, 0);
    // The model goes with its sections first: the cell still lives and lets go.
    Layout again{false, v, ""};
    again.I(81).I(named).I(0);
    auto orphan = Read<RescueSurfaceToGrid>(c, again.bytes, false, v, c);
    orphan->Relink(nullptr, model);
    // Resetting the model destroys its sections and their IJ surfaces. The surviving cell and link
    // then hold null rather than a dangling pointer.
    opened->model.reset();
    EXPECT_EQ(cell->IJSurface, nullptr);
    EXPECT_EQ(orphan->IJSurface, nullptr);
  }
}

// ---- IJ surfaces' Z values ----------------------------------------------------------------

TEST(IJSurfaceZ, ZAtCountsFromTheLowBoundsAndAnswersTheMissingValueOutside) {
  for (int v : {13, 37}) {
    SCOPED_TRACE(v);
    TempDir dir;
    modelfile::Model m = SampleModel(v, Form::Binary);
    auto opened = WriteAndOpen(dir, m);
    // The side files are written after the model opens and before any ZAt call.
    WriteSampleSideFiles(dir, m);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    RescueIJSurface* ij = opened->model->Sections->At(0)->IJSurfaces->At(0);
    // With low bounds 1 and 3 values along I, (3, 2) maps to (2 - 1) × 3 + (3 - 1) = 5.
    EXPECT_EQ(ij->ZAt(3, 2), 105);  // index (2 - 1) x 3 + (3 - 1) = 5, the sixth value
    EXPECT_EQ(ij->ZAt(1, 1), 100);
    EXPECT_EQ(ij->ZAt(0, 1), -999);
    EXPECT_EQ(ij->ZAt(1, 3), -999);
    // Extreme indices must land outside the grid and give the missing value, not wrap around into
    // a valid index.
    EXPECT_EQ(ij->ZAt(INT64_MIN, 1), -999);
    EXPECT_EQ(ij->ZAt(1, INT64_MAX), -999);
    EXPECT_EQ(ij->ZAt(INT64_MAX, INT64_MAX), -999);
    // A grid of one axis has no J to count with.
    RescueGridAxis* j = ij->Grid->Axes->At(1);
    // Remove only takes the axis out of the list, so the test deletes it itself.
    ij->Grid->Axes->Remove(j);
    delete j;
    EXPECT_EQ(ij->ZAt(1, 1), -999);
  }
}

// ---- edge sets ---------------------------------------------------------------------------------

TEST_F(SurfaceRecords, GetEdgeSetAnswersNullUnloadedThenMakesOneEdgeSetOnce) {
  RescueSection* section = model->Sections->At(0);
  // While wireframes are not loaded, GetEdgeSet answers null and creates no wireframe.
  ASSERT_EQ(model->WireframesLoaded, 0);
  EXPECT_EQ(section->GetEdgeSet(), nullptr);
  EXPECT_EQ(model->Wireframes->Count, 0);
  model->WireframesLoaded = 1;
  // Once loaded, the first call makes a wireframe owned by the section with one edge set and
  // records both ids in the section's stub. Later calls answer the same edge set.
  RescueEdgeSet* edgeSet = section->GetEdgeSet();
  ASSERT_NE(edgeSet, nullptr);
  EXPECT_EQ(section->GetEdgeSet(), edgeSet);
  ASSERT_EQ(model->Wireframes->Count, 1);
  RescueWireframe* wireframe = model->Wireframes->At(0);
  EXPECT_EQ(wireframe->Owner, section);
  EXPECT_EQ(edgeSet->Wireframe, wireframe);
  EXPECT_EQ(wireframe->EdgeSets->CountAsInt(), 1);
  EXPECT_EQ(edgeSet->OwnerTypeCode, R_SECTION);
  EXPECT_EQ(edgeSet->OwnerId, 601);
  EXPECT_EQ(section->EdgeSetStub->WireframeId, wireframe->Id);
  EXPECT_EQ(section->EdgeSetStub->TargetId, edgeSet->Id);
  // A stub whose edge set is not there gives way to a new one.
  section->EdgeSetStub->TargetId = 123456;
  section->EdgeSetStub->Target = nullptr;
  RescueEdgeSet* made = section->GetEdgeSet();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, edgeSet);
  EXPECT_EQ(wireframe->EdgeSets->CountAsInt(), 2);
  // Unloading the wireframe clears the section's stub.
  section->UnloadWireframe();
  EXPECT_EQ(section->EdgeSetStub, nullptr);
}

// ---- finders -------------------------------------------------------------------------------

// Sections and horizon surfaces are found by id as a search of their lists in
// order finds them, the first of two with one id, also after the lists change.
TEST(SurfaceFinders, SectionsAndHorizonSurfacesAnswerTheFirstMatchAsTheirListsChange) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  // A copy of the first section gives a second section with id 601. A second horizon surface is
  // given id 639 beside the one with 631 on the third horizon.
  m.sections.push_back(m.sections[0]);
  m.sections[1].name = "Fault A again";
  m.horizons[2].surfaces = {SampleHorizonSurface(37), SampleHorizonSurface(37)};
  m.horizons[2].surfaces[1].id = 639;
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr) << opened->thrown;
  RescueSection* first = model->Sections->At(0);
  RescueSection* second = model->Sections->At(1);
  EXPECT_EQ(model->FindSection(601), first);
  EXPECT_EQ(model->FindSection(602), nullptr);
  // The event description names the first.
  EXPECT_EQ(model->EventDescriptions->At(0)->SectionAt(0), first);
  EXPECT_EQ(model->EventDescriptions->At(0)->SectionCount(), 1);
  // Once the first section is removed, the copy is found. Appended again, the first sits behind
  // the copy, so the copy is still found.
  model->Sections->Remove(first);
  EXPECT_EQ(model->FindSection(601), second);
  model->Sections->Append(first);
  EXPECT_EQ(model->FindSection(601), second);

  RescueBlockUnitHorizonSurface* middle = model->Horizons->At(1)->BlockUnitHorizonSurfaces->At(0);
  RescuePointerList<RescueBlockUnitHorizonSurface>* base = model->Horizons->At(2)->BlockUnitHorizonSurfaces;
  RescueBlockUnitHorizonSurface* later = base->At(0);
  // Horizons are searched in order, so 631 on the second horizon is found before 631 on the third.
  EXPECT_EQ(model->FindBlockUnitHorizonSurface(631), middle);
  EXPECT_EQ(model->FindBlockUnitHorizonSurface(639), base->At(1));
  // FindReferenceSurface also finds horizon surfaces, and RescueFindObject with the type code
  // reaches the same objects.
  EXPECT_EQ(model->FindReferenceSurface(631), middle);
  EXPECT_EQ(RescueFindObject(model, R_BLOCK_UNIT_HORIZON_SURFACE, 639), base->At(1));
  model->Horizons->At(1)->BlockUnitHorizonSurfaces->Remove(middle);
  EXPECT_EQ(model->FindBlockUnitHorizonSurface(631), later);
  base->Append(middle);
  EXPECT_EQ(model->FindBlockUnitHorizonSurface(631), later);
  base->Remove(later);
  EXPECT_EQ(model->FindBlockUnitHorizonSurface(631), middle);
  base->Append(later);
}

// ---- references to IJ surfaces ------------------------------------------------------------

TEST(IJSurfaceReferences, WellboreSurfacesAndUVAttachmentsOf22And23ResolveAndWriteBack) {
  for (int v : {22, 23}) {
    SCOPED_TRACE(v);
    modelfile::Model m = SampleModel(v, Form::Text);
    const int64_t named = v >= 23 ? 602 : 601;
    m.wellbores[0].surfaces[0].surfaceId = named;
    TempDir dir;
    auto opened = WriteAndOpen(dir, m);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    RescueModel* model = opened->model.get();
    RescueContext* c = opened->context.get();
    RescueIJSurface* ij = model->Sections->At(0)->IJSurfaces->At(0);
    RescueWellboreSurface* link = model->Wellbores->At(0)->WellboreSurfaces->At(0);
    EXPECT_EQ(link->IJSurface, ij);
    ASSERT_EQ(ij->WellboreSurfaces->set->count, 1);
    // The wellbore surface writes back the id it read, then the sample's values 1, 2 and 3.
    const std::string linkBytes = std::to_string(named) + "\n1\n2\n3\n";
    EXPECT_EQ(Written(c, false, v, [&](FILE* f) { link->Write(f); }), linkBytes);
    // A UV node reads u 0.5, v 0.25 and the surface id. Its text-form Write adds a comment line in
    // front.
    auto uv = Read<RescuePolyLineNodeUV>(c, "0.5\n0.25\n" + std::to_string(named) + "\n", false, v, c);
    uv->Relink(model);
    EXPECT_EQ(uv->IJSurface, ij);
    EXPECT_EQ(Written(c, false, v, [&](FILE* f) { uv->Write(c, f); }),
              "; PolyLineNodeUV\n0.5\n0.25\n" + std::to_string(named) + "\n");
  }
}

}  // namespace
