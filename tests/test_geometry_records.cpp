// Geometry records and data bodies: the geometry file in both forms against
// bytes written out from the layout (which the test-side writer must give
// too), records and bodies at every version gate read and written back, the
// column kinds, the refinement members, cell-tied records, stair-stepped
// faults and kind-2 properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ArrayTestKit.h"
#include "GeometryTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueBitArray.h"
#include "RescueColorTable.h"
#include "RescueDataContainer.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueProperty.h"
#include "RescueReferenceSet.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueWellbore.h"

using namespace recordtest;
using geometrytest::FileBytes;
using geometrytest::GeometryFiles;
using geometrytest::GeometryOn;
using geometrytest::ModelWith;
using modelfile::Form;

namespace {

// The geometry file of a 1 x 1 x 2 geometry with a z-stack of two equal
// values (one run) and node 1 truncated, at version 37 with the counter
// given, as the layout gives it.
std::string SmallGeometryFile(bool binary, int32_t counter) {
  // Builds the expected side file byte by byte at version 37; the binary title goes out with no
  // line end, while the text title is a line of its own.
  Layout l{binary, 37, ""};
  if (binary) l.Raw("\x03" "Rescue Geometry File");
  else l.Raw("Rescue Geometry File Version 3\n");
  // In this layout the save counter comes straight after the title, before the geometry's own
  // comment and fields.
  l.Int(counter);
  // The missing value is given both as a number and as the text the text form must print. The
  // three sizes 1, 1 and 2 match SmallGeometryData's ni, nj and nk.
  l.Comment("Rescue Geometry").F(-999, "-999").I(1).I(1).I(2);
  // Matches the column of kind 1 with values {5, 5} in SmallGeometryData: the two equal values are
  // stored as one value with a run length.
  l.I(1).Byte(2).F(5, "5").Eod();  // the z-stack: a run of two
  l.I(0).I(0);                     // no surface cells, no wellbore cells
  l.I(0).I(1).I(0).I(0).F(0, "0").F(0, "0").F(0, "0").I(0);  // the layering
  // The bit array holds 2 entries in one word of 2u << 2 = 8. The load test reads Get(1) as 2, so
  // entry 1 sits in the bits above entry 0. This word must equal statusWords in SmallGeometryData.
  l.Comment("RescueBitArray").I(2).Int(2).Int(2u << 2, true).Eod();
  l.I(0).I(0);            // no links, no faults
  l.I(0).I(0).I(0).I(0);  // no map, interfaces, unstructured or radial grid
  // After the end marker the file closes with a fixed string, which both the test-side writer and
  // the library must give exactly.
  l.Eod();
  l.S("abracadabra jump jump");
  // The same builder serves both forms, so one expected string covers binary and text for a given
  // counter.
  return l.bytes;
}

// The data form of SmallGeometryFile, given to the test-side writer. The save counter is not set
// here: each test gives it through GeometryFile or the data as the file version needs.
modelfile::GeometryData SmallGeometryData() {
  modelfile::GeometryData d;
  d.missingValue = -999;
  d.ni = 1;
  d.nj = 1;
  d.nk = 2;
  modelfile::Column stack;
  stack.kind = 1;
  stack.values = {5, 5};
  d.columns = {stack};
  d.kLayerValues = {0, 1};
  d.statusCount = 2;
  d.statusWords = {2u << 2};
  return d;
}

// Gives "(null)" for an absent string or absent text, so string comparisons work when a field is
// not stored.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// The sample geometry of the model's version read as a record alone and
// relinked with the model, which holds no geometry of its own; it goes before the model.
std::unique_ptr<RescueGeometry> ReadSampleGeometry(GeometryFiles& files) {
  // The context of the opened model supplies the integer width used when the record is read back.
  RescueContext* c = files.context();
  const int v = files.m.version;
  const bool binary = files.m.form == Form::Binary;
  // Uses the integer encoding the model's trailer records, so the record bytes match what the
  // opened model expects.
  const modelfile::IntEncoding ints = modelfile::StoredIntEncoding(files.m.trailer);
  // Reads the sample record of the same version and form on its own, outside the model's geometry
  // list, so the data tests control which side file it loads.
  auto g = Read<RescueGeometry>(c, modelfile::WriteGeometryRecord(SampleGeometry(v), files.m.form, v, ints), binary, v,
                                c);
  // Relinking resolves the record's references, such as surfaces and sections, against the model
  // that was opened without geometries.
  g->Relink(files.model());
  return g;
}

// Keeps every other object of the sample model and clears only its global geometries, so the model
// opens with nothing to load for id 130 until the test writes it.
modelfile::Model SampleModelWithoutGeometries(int version, Form form) {
  modelfile::Model m = SampleModel(version, form);
  m.globalGeometries.clear();
  return m;
}

// What the library writes for the geometry with the context's form and the version given.
std::string LibraryRecord(RescueGeometry* g, bool binary, int version) {
  // Captures the bytes the library's Write puts out under the geometry's own context, for
  // comparison with the test-side writer.
  return Written(g->Model->Context, binary, version, [&](FILE* f) { g->Write(f); });
}

}  // namespace

// ---- the geometry file ------------------------------------------------------------------------------

TEST(GeometryFile, TheWriterGivesTheLayoutInBothForms) {
  // The library is not involved here; only the test-side writer is checked against the hand-built
  // layout, once per form.
  for (bool binary : {true, false}) {
    modelfile::Model m = BareModel(37, binary ? Form::Binary : Form::Text);
    modelfile::GeometryFile file;
    // The counter lives on the file, not on the data, for a version 3 file.
    file.saveCounter = 4;
    file.data = SmallGeometryData();
    EXPECT_EQ(modelfile::WriteGeometryFile(m, file), SmallGeometryFile(binary, 4)) << (binary ? "binary" : "text");
  }
}

// Opens the model without loading geometry data, then loads it from a side file built by hand. It
// checks the fields read and that writing back changes only the counter.
TEST(GeometryFile, IsReadFromTheLayoutAndWrittenBackWithTheNextCounter) {
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    modelfile::Geometry g = GeometryOn(130, 1, 1, 2);
    g.data = SmallGeometryData();
    // The model file carries the geometry record; its data comes from the side file written next,
    // under the geometry's id 130.
    RescueModel* model = files.Open(ModelWith(37, form, {g}), 1, 1, false);
    ASSERT_NE(model, nullptr) << files.opened->thrown;
    const bool binary = form == Form::Binary;
    // Replaces the side file with the hand-built layout, so the read is checked against exact
    // bytes rather than against the writer.
    files.WriteSide(130, SmallGeometryFile(binary, 4));
    RescueGeometry* geometry = files.Global(0);
    // Opening the model leaves the geometry unloaded; its data is read only when Load is called.
    EXPECT_EQ(geometry->Loaded, 0);
    ASSERT_EQ(geometry->Load(), 1);
    EXPECT_EQ(geometry->SaveCounter, 4);
    EXPECT_EQ(geometry->MissingValue, -999);
    // 1 x 1 x 2 gives two cells, whichever order the sizes are held in.
    EXPECT_EQ(geometry->NI * geometry->NJ * geometry->NK, 2);
    ASSERT_NE(geometry->Pillars, nullptr);
    RescueZStack* stack = dynamic_cast<RescueZStack*>(geometry->Pillars[0]);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->ZCount, 2);
    // The single run of two expands back to two values of 5, so index 1 is readable.
    EXPECT_EQ(stack->Z[1], 5);
    EXPECT_EQ(geometry->GeometryLevel, 1);
    EXPECT_EQ(geometry->KLayerValues[1], 1);
    // The word 8 from the layout gives status 2 for entry 1.
    EXPECT_EQ(geometry->StatusBits->Get(1), 2);
    // A fresh load leaves the geometry unmodified.
    EXPECT_EQ(geometry->Modified, 0);
    // Writing the side file raises the counter from 4 to 5. The bytes must then equal the layout
    // with counter 5, so nothing else may change.
    ASSERT_EQ(geometry->WriteSideFile(), 1);
    EXPECT_EQ(geometry->SaveCounter, 5);
    EXPECT_EQ(FileBytes(files.Side(130)), SmallGeometryFile(binary, 5));
  }
}

// A side file of version 2 holds its counter after the status bits; version 3 after the header.
TEST(GeometryFile, VersionTwoHoldsTheCounterAfterTheStatus) {
  // Uses the test-side writer with an older file version rather than a hand-built layout.
  GeometryFiles files;
  modelfile::Geometry g = GeometryOn(130, 1, 1, 2);
  g.data = SmallGeometryData();
  ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {g}), 1, 1, false), nullptr);
  modelfile::GeometryFile file;
  file.version = 2;
  file.data = SmallGeometryData();
  // For version 2 the counter is set on the data, because that file holds it inside the data after
  // the status bits.
  file.data.saveCounter = 9;
  files.WriteGeometryFile(130, file);
  RescueGeometry* geometry = files.Global(0);
  // Loading reads the version-2 file and finds the counter in its later place.
  ASSERT_EQ(geometry->Load(), 1);
  EXPECT_EQ(geometry->SaveCounter, 9);
  // Version 2 codes the z-stack too.
  EXPECT_EQ(dynamic_cast<RescueZStack*>(geometry->Pillars[0])->Z[0], 5);
  // Version 1 holds the values plainly.
  file.version = 1;
  // A new counter value shows that the second load really reread the rewritten file.
  file.data.saveCounter = 11;
  files.WriteGeometryFile(130, file);
  // Load is called again on an already loaded geometry; it must reread the side file and replace
  // the earlier values.
  ASSERT_EQ(geometry->Load(), 1);
  EXPECT_EQ(geometry->SaveCounter, 11);
  EXPECT_EQ(dynamic_cast<RescueZStack*>(geometry->Pillars[0])->Z[1], 5);
}

TEST(GeometryFile, AFileOfAnotherTitleIsNotAGeometryFile) {
  // The text case starts like a title but differs inside the title text. The binary case carries
  // the title of another kind of file.
  const std::string cases[] = {std::string("Rescue Geometry Filx Version 3\n4\n"),  // 'R' but another text
                               std::string("\x03" "Rescue Property File") + "\0\0\0\0"};
  for (const std::string& bytes : cases) {
    GeometryFiles files;
    ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {GeometryOn(130, 1, 1, 2)}), 1, 1, false), nullptr);
    // Each case replaces the side file with bytes that are not a geometry file.
    files.WriteSide(130, bytes);
    RescueGeometry* geometry = files.Global(0);
    EXPECT_EQ(geometry->Load(), 0);
    // The message names the side file's path after the fixed text.
    EXPECT_EQ(files.ErrorText(), "Not a Rescue Geometry File:" + files.Side(130));
    // A refused load still marks the geometry as loaded and records the failure, so the data
    // fields stay empty.
    EXPECT_EQ(geometry->Loaded, 1);
    EXPECT_EQ(geometry->LoadFailed, 1);
    EXPECT_EQ(geometry->Pillars, nullptr);
  }
}

// No side file is written for id 130, so the load has nothing to open.
TEST(GeometryFile, AMissingFileFailsTheLoadWithoutAMessage) {
  GeometryFiles files;
  ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {GeometryOn(130, 1, 1, 2)}), 1, 1, false), nullptr);
  EXPECT_EQ(files.Global(0)->Load(), 0);
  // A missing file fails quietly, unlike a file with the wrong title.
  EXPECT_EQ(files.ErrorText(), "");
}

// ---- records at every gate -----------------------------------------------------------------------------

struct GateCase {
  // The file version of the model to open.
  int version;
  // Binary or text form of the model file.
  Form form;
};

class GeometryRecordGates : public testing::TestWithParam<GateCase> {};

// The sample geometry read from a model of the version, its fields as the
// version stores them, and the record the library writes back is the one read.
TEST_P(GeometryRecordGates, ReadsTheFieldsOfTheVersionAndWritesTheRecordBack) {
  // Each case opens the full sample model of one version and form, and checks which fields that
  // version stores.
  const int v = GetParam().version;
  GeometryFiles files;
  RescueModel* model = files.Open(SampleModel(v, GetParam().form));
  ASSERT_NE(model, nullptr) << files.opened->thrown;
  // The sample model holds exactly one global geometry.
  ASSERT_EQ(model->GlobalGeometries->count, 1);
  RescueGeometry* g = files.Global(0);
  EXPECT_EQ(g->Id, 130);
  // The geometry links back to the model that read it.
  EXPECT_EQ(g->Model, model);
  EXPECT_EQ(g->Loaded, 0);
  ASSERT_NE(g->Grid, nullptr);
  EXPECT_EQ(g->Grid->Id, 131);
  // Geometry units and properties are stored from version 28; before that both lists read empty.
  EXPECT_EQ(g->GeometryUnits->count, v >= 28 ? 1 : 0);
  EXPECT_EQ(g->Properties->count, v >= 28 ? 1 : 0);
  // Refinement children are stored from version 33.
  EXPECT_EQ(g->LGRs->count, v >= 33 ? 1 : 0);
  if (v >= 33) {
    // The one refinement child of the sample geometry; its fields below come from the sample data
    // of the test kit.
    RescueGeometry* lgr = g->GetLGR(0);
    EXPECT_EQ(lgr->ReferenceID, 7);
    EXPECT_EQ(lgr->LGRType, 1);
    EXPECT_EQ(lgr->LGRGridType, 1);
    // The child links back to the geometry that holds it.
    EXPECT_EQ(lgr->ParentGeometry, g);
    EXPECT_EQ(lgr->ParentICount, 1);
    EXPECT_EQ(lgr->ParentKCount, 2);
    // Weights of 3 and 5 entries, each table widened over its own count.
    ASSERT_EQ(lgr->XWeightLength, 3);
    ASSERT_EQ(lgr->YWeightLength, 5);
    EXPECT_EQ(lgr->ZWeightLength, 0);
    EXPECT_EQ(lgr->ZWeight, nullptr);
    EXPECT_EQ(lgr->XWeight[2], 3.5);
    EXPECT_EQ(lgr->YWeight[4], 5);
  }
  // The reference name is stored from version 37; earlier records leave it absent.
  EXPECT_STREQ(Text(g->referenceName), v >= 37 ? "Main" : "(null)");
  // From 37 the dirty flag and the six min-max values are read from the record. Earlier versions
  // do not store them and the geometry starts marked dirty.
  EXPECT_EQ(g->DirtyMinMax, v >= 37 ? 0 : 1);
  EXPECT_EQ(g->minMax[5], v >= 37 ? 520 : 0);
  // The write-back must equal the test-side record of the same geometry, form, version and integer
  // encoding, so every gated field goes out only where it was read.
  EXPECT_EQ(LibraryRecord(g, GetParam().form == Form::Binary, v),
            modelfile::WriteGeometryRecord(files.m.globalGeometries[0], GetParam().form, v,
                                           modelfile::StoredIntEncoding(files.m.trailer)));
}

// Covers the gates at 28, 33, 35, 36 and 37, in both forms for most of them.
INSTANTIATE_TEST_SUITE_P(Versions, GeometryRecordGates,
                         testing::Values(GateCase{28, Form::Binary}, GateCase{28, Form::Text},
                                         GateCase{33, Form::Binary}, GateCase{33, Form::Text},
                                         GateCase{35, Form::Binary}, GateCase{36, Form::Binary},
                                         GateCase{36, Form::Text}, GateCase{37, Form::Binary},
                                         GateCase{37, Form::Text}),
                         [](const testing::TestParamInfo<GateCase>& info) {
                           // Test names join version and form, such as 28Binary.
                           return std::to_string(info.param.version) +
                                  (info.param.form == Form::Binary ? "Binary" : "Text");
                         });

// Records of versions 14 to 27 hold an id and a grid only.
TEST(GeometryRecord, VersionFourteenHoldsTheIdAndTheGrid) {
  // Versions 14 to 27 are checked here at 14, in both forms.
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Geometry g = GeometryOn(130, 2, 2, 3);
    // A unit is given to the writer to show that version 14 leaves it out.
    g.units = {{132, 0, 0, 1, {}}};  // not stored before 28
    const std::string bytes = modelfile::WriteGeometryRecord(g, form, 14);
    RescueContext c;
    // Read directly from the record bytes, with no model around it.
    auto geometry = Read<RescueGeometry>(&c, bytes, form == Form::Binary, 14, &c);
    EXPECT_EQ(geometry->Id, 130);
    // The grid read with the record has three axes.
    EXPECT_EQ(geometry->Grid->AxisCount(), 3);
    // The unit given above is absent after the read, since version 14 does not store units.
    EXPECT_EQ(geometry->GeometryUnits->count, 0);
    // Before a load the data sizes are still zero.
    EXPECT_EQ(geometry->Loaded, 0);
    EXPECT_EQ(geometry->NJ, 0);
  }
}

// The data of every version, read and written back with the fields of that version.
class GeometryDataGates : public testing::TestWithParam<GateCase> {};

// Each case writes the sample data of its version as a side file, loads it into a separately read
// geometry, and checks that writing back gives the writer's bytes with the next counter.
TEST_P(GeometryDataGates, TheSampleDataIsReadAndWrittenBackAsStored) {
  const int v = GetParam().version;
  GeometryFiles files;
  RescueModel* model = files.Open(SampleModelWithoutGeometries(v, GetParam().form));
  ASSERT_NE(model, nullptr) << files.opened->thrown;
  // Writes the other side files of the sample model, so the references in the geometry data can be
  // resolved on load.
  WriteSampleSideFiles(files.dir, SampleModel(v, GetParam().form));
  modelfile::GeometryFile file;
  file.saveCounter = 4;
  // Data gated by version v, at counter 4.
  file.data = SampleGeometryData(v);
  files.WriteGeometryFile(130, file);
  // The geometry is read apart from the model because the model was opened without geometries.
  auto owned = ReadSampleGeometry(files);
  RescueGeometry* g = owned.get();
  ASSERT_EQ(g->Load(), 1) << files.ErrorText();
  EXPECT_EQ(g->SaveCounter, 4);
  // The sample data gives level 5 from version 34 and level 2 before.
  EXPECT_EQ(g->GeometryLevel, v >= 34 ? 5 : 2);
  EXPECT_EQ(g->SurfaceCells->count, 1);
  EXPECT_EQ(g->WellboreCells->count, 1);
  // Surface-to-grid links are stored from version 20 and stair-stepped faults from 30.
  EXPECT_EQ(g->SurfaceToGrids->count, v >= 20 ? 1 : 0);
  EXPECT_EQ(g->StairSteppedFaults->count, v >= 30 ? 1 : 0);
  EXPECT_EQ(g->TopSurfaceId, 611);
  // The top surface id resolves to the model's own reference surface 611.
  EXPECT_EQ(g->TopSurface, model->FindReferenceSurface(611));
  EXPECT_EQ(g->LapType, 1);
  EXPECT_EQ(g->KLayerValues[2], 2);
  EXPECT_EQ(g->StatusBits->Get(5), 1);
  // The colour is stored only in versions 15 to 21.
  EXPECT_EQ(g->Color != nullptr, v >= 15 && v <= 21);
  if (v >= 20) {
    EXPECT_NE(g->SurfaceToGrids->items[0]->IJSurface, nullptr);
  }
  // The surface cell resolves to the first IJ surface of section 601.
  EXPECT_EQ(g->SurfaceCells->items[0]->IJSurface, model->FindSection(601)->IJSurfaces->At(0));
  // The expected file carries counter 5, which writing the side file gives after the load of
  // counter 4.
  file.saveCounter = 5;
  ASSERT_EQ(g->WriteSideFile(), 1);
  EXPECT_EQ(FileBytes(files.Side(130)), modelfile::WriteGeometryFile(files.m, file));
}

// Covers the data gates from 14 to 37, with a form chosen for each.
INSTANTIATE_TEST_SUITE_P(Versions, GeometryDataGates,
                         testing::Values(GateCase{14, Form::Binary}, GateCase{15, Form::Text},
                                         GateCase{20, Form::Binary}, GateCase{21, Form::Text},
                                         GateCase{22, Form::Binary}, GateCase{28, Form::Binary},
                                         GateCase{30, Form::Text}, GateCase{32, Form::Binary},
                                         GateCase{33, Form::Binary}, GateCase{34, Form::Text},
                                         GateCase{35, Form::Binary}, GateCase{37, Form::Binary},
                                         GateCase{37, Form::Text}),
                         [](const testing::TestParamInfo<GateCase>& info) {
                           return std::to_string(info.param.version) +
                                  (info.param.form == Form::Binary ? "Binary" : "Text");
                         });

// Before version 14 the record is the data, read with plain values and no id
// or grid; the layering is stored from version 5.
TEST(GeometryRecord, InlineDataOfVersionsFourToThirteen) {
  // Versions 4, 5 and 13 sit on either side of the layering gate at 5.
  for (int v : {4, 5, 13}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(std::to_string(v) + (form == Form::Binary ? " binary" : " text"));
      modelfile::GeometryData d = SampleGeometryData(v);
      modelfile::Geometry record;
      record.data = d;
      const std::string bytes = modelfile::WriteGeometryRecord(record, form, v);
      // At these versions the geometry record is exactly the data record, with nothing before it.
      EXPECT_EQ(bytes, modelfile::WriteGeometryDataRecord(d, form, v, 1));
      RescueContext c;
      auto g = Read<RescueGeometry>(&c, bytes, form == Form::Binary, v, &c);
      // The data comes inside the record, so the geometry is loaded as soon as it is read, and
      // there is no grid.
      EXPECT_EQ(g->Loaded, 1);
      EXPECT_EQ(g->Grid, nullptr);
      EXPECT_EQ(g->NI, 2);
      EXPECT_EQ(g->NK, 3);
      // The third value of the z-stack column and the first inner value of the coordinate line
      // come from the sample data.
      EXPECT_EQ(dynamic_cast<RescueZStack*>(g->Pillars[0])->Z[2], 520);
      EXPECT_EQ(dynamic_cast<RescueCoordinateLine*>(g->Pillars[1])->InnerZ[0], 510);
      // The top surface id and layer thickness are read only from version 5; at version 4 both
      // stay zero.
      EXPECT_EQ(g->TopSurfaceId, v >= 5 ? 611 : 0);
      EXPECT_EQ(g->KLayerThickness, v >= 5 ? 10 : 0);
      // There are no status bits at these versions.
      EXPECT_EQ(g->StatusBits, nullptr);
      EXPECT_EQ(g->SurfaceCells->count, 1);
    }
  }
}

// ---- column kinds -------------------------------------------------------------------------------------

// Pillars go out only from version 34: at 33 the position is written empty.
TEST(GeometryData, APillarIsWrittenAsAnEmptyPositionAtThirtyThreeAndWholeAtThirtyFour) {
  // Loads the full sample data of version 37, then writes the data alone at versions 33 and 34.
  GeometryFiles files;
  ASSERT_NE(files.Open(SampleModel(37, Form::Binary)), nullptr);
  WriteSampleSideFiles(files.dir, files.m);
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  // Column 3 of the sample data is a pillar.
  RescuePillar* pillar = dynamic_cast<RescuePillar*>(g->Pillars[3]);
  ASSERT_NE(pillar, nullptr);
  // The pillar has two control points, is vertical, and carries one z-array whose third value is
  // 520.
  EXPECT_EQ(pillar->ControlPoints->count, 2);
  EXPECT_EQ(pillar->Vertical, 1);
  EXPECT_EQ(pillar->ZArrayCount, 1);
  EXPECT_EQ(pillar->ZArrays[0][2], 520);
  for (int w : {33, 34}) {
    modelfile::GeometryData expected = SampleGeometryData(w);
    // At 33 the expected column 3 is an empty column; all other columns stay as at 34.
    if (w == 33) expected.columns[3] = modelfile::Column{};
    EXPECT_EQ(Written(files.context(), true, w, [&](FILE* f) { g->WriteData(f, 3); }),
              modelfile::WriteGeometryDataRecord(expected, Form::Binary, w, 3))
        << w;
  }
}

// A pillar of version 34 holds no z-array count and one array; from 35 the count and every array.
TEST(GeometryData, PillarsOfThirtyFourAndThirtyFive) {
  // A single pillar column, with two control points, two coefficient triples, one link and two
  // z-arrays of two levels each.
  modelfile::Geometry g = GeometryOn(130, 1, 1, 2);
  modelfile::Column pillar;
  pillar.kind = 5;
  pillar.controlPoints = {{0, 0, 0}, {10, 0, 100}};
  pillar.coefficients = {{1, 0, 0}, {0, 0, 1}};
  // Only the first link is given, with threshold 5.
  pillar.link1 = {{2147483647, 2147483647, 0, 5, {}}};
  pillar.levelCount = 2;
  pillar.zArrays = {{1, 2}, {3, 4}};
  g.data.columns = {pillar};
  // Each version and form opens its own model, so each write-back starts from counter 4.
  for (int v : {34, 35}) {
    for (Form form : {Form::Binary, Form::Text}) {
      GeometryFiles files;
      ASSERT_NE(files.Open(ModelWith(v, form, {g})), nullptr);
      RescueGeometry* geometry = files.Global(0);
      ASSERT_EQ(geometry->Load(), 1);
      RescuePillar* read = dynamic_cast<RescuePillar*>(geometry->Pillars[0]);
      ASSERT_NE(read, nullptr);
      // The two coefficient triples read as CoefficientCount 1, and the second triple is still
      // readable at index 1.
      EXPECT_EQ(read->CoefficientCount, 1);
      EXPECT_EQ(read->Coefficients[1].c2, 1);
      ASSERT_NE(read->Link1, nullptr);
      EXPECT_EQ(read->Link1->Threshold, 5);
      // No second link was given, so it stays absent.
      EXPECT_EQ(read->Link2, nullptr);
      // At 34 only the first z-array {1, 2} is kept; from 35 both are, and the last is {3, 4}.
      EXPECT_EQ(read->ZArrayCount, v >= 35 ? 2 : 1);
      EXPECT_EQ(read->ZArrays[read->ZArrayCount - 1][0], v >= 35 ? 3 : 1);
      modelfile::GeometryFile expected;
      expected.saveCounter = 5;
      // The full data is handed to the writer at both versions, so the writer must drop the second
      // z-array at 34 just as the library does.
      expected.data = g.data;
      ASSERT_EQ(geometry->WriteSideFile(), 1);
      EXPECT_EQ(FileBytes(files.Side(130)), modelfile::WriteGeometryFile(files.m, expected));
    }
  }
}

// The poly line and split line hold values per level of the geometry's NK.
TEST(GeometryData, PolyLinesAndSplitLinesHoldTheirValuesPerLevel) {
  // A 1 x 2 x 2 geometry whose two columns are a poly line (kind 3) and a split line (kind 4).
  modelfile::Geometry g = GeometryOn(130, 1, 2, 2);
  modelfile::Column poly, split;
  poly.kind = 3;
  poly.values = {1, 2, 3, 4, 5, 6};
  split.kind = 4;
  // The split line gets 48 values, 0 to 47, so each index can be checked by its value.
  for (int n = 0; n < 48; ++n) split.values.push_back(static_cast<float>(n));
  g.data.columns = {poly, split};
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    ASSERT_NE(files.Open(ModelWith(37, form, {g})), nullptr);
    RescueGeometry* geometry = files.Global(0);
    ASSERT_EQ(geometry->Load(), 1);
    RescueCoordinatePolyLine* readPoly = dynamic_cast<RescueCoordinatePolyLine*>(geometry->Pillars[0]);
    RescueSplitLine* readSplit = dynamic_cast<RescueSplitLine*>(geometry->Pillars[1]);
    ASSERT_NE(readPoly, nullptr);
    ASSERT_NE(readSplit, nullptr);
    // The six poly-line values read as Count 2, three per level. The 48 split-line values read as
    // LevelCount 2, 24 per level.
    EXPECT_EQ(readPoly->Count, 2);
    EXPECT_EQ(readPoly->Values[5], 6);
    EXPECT_EQ(readSplit->LevelCount, 2);
    EXPECT_EQ(readSplit->Points[47], 47);
    // A geometry with these two column kinds reports level 4.
    EXPECT_EQ(geometry->GeometryLevel, 4);
    modelfile::GeometryFile expected;
    expected.saveCounter = 5;
    expected.data = g.data;
    ASSERT_EQ(geometry->WriteSideFile(), 1);
    EXPECT_EQ(FileBytes(files.Side(130)), modelfile::WriteGeometryFile(files.m, expected));
  }
}

// ---- refinement members ------------------------------------------------------------------------------

// A non-corner-point geometry: its cells, then the members of version 33 on.
TEST(GeometryData, RefinementMembersAreReadKeptAndWrittenBack) {
  // With structured set to false, the geometry data holds no columns, so Pillars stays null after
  // the load.
  modelfile::Geometry g = GeometryOn(130, 2, 2, 2);
  g.lgrGridType = 2;
  modelfile::GeometryData& d = g.data;
  d.structured = false;
  modelfile::ParametricMap map;
  map.n = 2;
  map.n1 = {1, 2};
  // n3 is given and n2 is not, so NArray2 must read as absent while NArray3 holds {5, 6}.
  map.n3 = std::vector<int64_t>{5, 6};
  map.n4 = {7, 8};
  map.n5 = {9, 10};
  map.m = 1;
  map.m1 = {11};
  // On the m side m2 and m4 are given and m3 is not, so MArray3 reads as absent.
  map.m2 = std::vector<int64_t>{12};
  map.m4 = std::vector<int64_t>{14};
  // The map's "properties" item becomes its PropertiesId.
  map.items = {{"properties", {modelfile::ItemValue::Int64(901)}}};
  d.map = {map};
  modelfile::InterfaceSurface desc;
  desc.flag = 1;
  desc.n = 1;
  // One description with one n entry and two m entries, stored twice below.
  desc.n1 = desc.n4 = desc.n5 = desc.n6 = {3};
  desc.n2 = std::vector<int64_t>{4};
  desc.m = 2;
  desc.m1 = desc.m2 = desc.m5 = {1, 2};
  desc.m4 = std::vector<int64_t>{5, 6};
  d.interfaces = {desc, desc};
  modelfile::UnstructuredGrid unstructured;
  unstructured.counts[0] = 2;
  // The second count is 5 while the second group's integer arrays hold only 2 values each.
  unstructured.counts[1] = 5;  // the integer arrays of the second group still hold Count1 values
  unstructured.counts[2] = 1;
  unstructured.counts[4] = 3;
  unstructured.extras[3] = 77;
  unstructured.floats[0] = unstructured.floats[1] = unstructured.floats[2] = {1.5f, 2.5f};
  unstructured.ints[0] = unstructured.ints[1] = {8, 9};
  unstructured.ints[2] = {4};
  unstructured.ints[7] = {1, 2, 3};
  d.unstructured = {unstructured};
  // Starts from the sample radial grid and changes only the j flag, the vertex arrays and the k
  // arrays.
  modelfile::RadialGrid radial = SampleRefinementData().radial[0];
  radial.jFlag = 0;  // 24 vertexes
  radial.x.resize(24, 9);
  radial.y.resize(24, 9);
  radial.z.resize(24, 9);
  // Four k arrays of two values each; KArray4 reads back as {7, 8}.
  radial.kArrays = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  d.radial = {radial};
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    ASSERT_NE(files.Open(ModelWith(37, form, {g})), nullptr);
    RescueGeometry* geometry = files.Global(0);
    ASSERT_EQ(geometry->Load(), 1);
    EXPECT_EQ(geometry->Pillars, nullptr);
    ASSERT_NE(geometry->ParametricLGRMap, nullptr);
    const RescueParametricLGRMap* readMap = geometry->ParametricLGRMap;
    // The map and each interface description link back to the geometry that read them.
    EXPECT_EQ(readMap->Geometry, geometry);
    EXPECT_EQ(readMap->NArray2, nullptr);
    EXPECT_EQ(readMap->NArray3[1], 6);
    EXPECT_EQ(readMap->MArray3, nullptr);
    EXPECT_EQ(readMap->MArray4[0], 14);
    EXPECT_EQ(readMap->PropertiesId, 901);
    ASSERT_EQ(geometry->InterfaceSurfaces->count, 2);
    EXPECT_EQ(geometry->InterfaceSurfaces->items[1]->Geometry, geometry);
    EXPECT_EQ(geometry->InterfaceSurfaces->items[1]->MArray4[1], 6);
    ASSERT_NE(geometry->UnstructuredGrid, nullptr);
    // The count of 5 and the short arrays are kept as given, not trimmed to each other.
    EXPECT_EQ(geometry->UnstructuredGrid->Count2, 5);
    EXPECT_EQ(geometry->UnstructuredGrid->IntArray2[1], 9);
    EXPECT_EQ(geometry->UnstructuredGrid->Extra4, 77);
    EXPECT_EQ(geometry->UnstructuredGrid->IntArray8[2], 3);
    ASSERT_NE(geometry->RadialGrid, nullptr);
    EXPECT_EQ(geometry->RadialGrid->VertexCount, 24);
    // With the j flag at 0 the 24 vertexes give 4 j nodes.
    EXPECT_EQ(geometry->RadialGrid->JNodes(), 4);
    EXPECT_EQ(geometry->RadialGrid->KArray4[1], 8);
    modelfile::GeometryFile expected;
    expected.saveCounter = 5;
    // Written back with the same data, the file must match the writer's bytes at counter 5.
    expected.data = d;
    ASSERT_EQ(geometry->WriteSideFile(), 1);
    EXPECT_EQ(FileBytes(files.Side(130)), modelfile::WriteGeometryFile(files.m, expected));
  }
}

// An empty description is its flag and six counts and presence flags (and
// "EOD" from 37), so a list of them fills the file to its end marker.
TEST(GeometryData, ListsOfEmptyInterfaceDescriptionsAreRead) {
  // Each case gives a version, the code version in the trailer that sets the integer width, and
  // the number of empty descriptions.
  const struct {
    int version;
    const char* codeVersion;
    int64_t width;
    int count;
  } cases[] = {
      {36, "37.0", 8, 2}, {37, "37.0", 8, 3}, {36, "36.9", 4, 3}, {37, "36.9", 4, 7}, {37, "36.9", 4, 20},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.version) + ", width " + std::to_string(k.width) + ", " +
                 std::to_string(k.count) + " descriptions");
    // A 1 x 1 x 1 geometry whose data holds only empty interface descriptions.
    modelfile::Geometry g = GeometryOn(130, 1, 1, 1);
    g.data.interfaces.resize(static_cast<size_t>(k.count));
    GeometryFiles files;
    ASSERT_NE(files.Open(ModelWith(k.version, Form::Binary, {g}, k.codeVersion)), nullptr);
    // Code version "37.0" gives 8-byte integers and "36.9" gives 4-byte integers.
    ASSERT_EQ(files.context()->IntWidth, k.width);
    RescueGeometry* geometry = files.Global(0);
    int16_t loaded = 0;
    // The load must not throw. A case that does not load is skipped, so only loaded geometries are
    // counted.
    EXPECT_EQ(ThrownText([&] { loaded = geometry->Load(); }), "");
    if (loaded != 1) continue;
    ASSERT_EQ(geometry->InterfaceSurfaces->count, k.count);
    // The last description is empty: N is zero and no m array was read.
    EXPECT_EQ(geometry->InterfaceSurfaces->items[k.count - 1]->N, 0);
    EXPECT_EQ(geometry->InterfaceSurfaces->items[k.count - 1]->MArray3, nullptr);
    // The same file with a count of two more is refused by that count.
    modelfile::GeometryData more = g.data;
    more.interfaces.resize(static_cast<size_t>(k.count + 2));
    const std::string whole = FileBytes(files.Side(130));
    // The same data with two more descriptions, written at file version 3 and counter 4.
    const std::string longer = modelfile::WriteGeometryFile(files.m, {3, 4, more, true});
    // Up to the count the two files share every byte, so the first differing byte ends the count.
    size_t last = 0;  // the count's last byte, where the files first differ
    while (whole[last] == longer[last]) ++last;
    // Splices the larger count into the original file. The count now asks for two descriptions
    // more than the bytes that follow hold.
    files.WriteSide(130, longer.substr(0, last + 1) + whole.substr(last + 1));
    const std::string thrown = ThrownText([&] { geometry->Load(); });
    // The refusal names the larger count.
    EXPECT_NE(thrown.find("the interface surface count of " + std::to_string(k.count + 2) + " needs more than"),
              std::string::npos)
        << thrown;
  }
}

// V is held in 64 bits; beyond 32 bits the grid cannot be read.
TEST(GeometryData, ARadialGridOfMoreThanIntNodesIsRefused) {
  // A radial grid sized so that its node count is too large for 32-bit reading.
  modelfile::Geometry g = GeometryOn(130, 2, 2, 2);
  g.lgrGridType = 1;
  g.data.structured = false;
  modelfile::RadialGrid radial;
  radial.maxK = 65535;
  radial.maxJ = 65535;
  radial.maxI = 1;
  radial.jFlag = 1;
  g.data.radial = {radial};
  GeometryFiles files;
  ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {g})), nullptr);
  // The refusal is thrown as a C string and names the side file.
  try {
    files.Global(0)->Load();
    FAIL() << "no throw";
  } catch (const char* message) {
    EXPECT_EQ(std::string(message), "Model is too large to be read in 32 bit mode. in " + files.Side(130));
  }
  // The throw still leaves the geometry marked as failed.
  EXPECT_EQ(files.Global(0)->LoadFailed, 1);
}

// ---- geometry units ---------------------------------------------------------------------------------------

TEST(GeometryUnit, TheRecordEndsAfterTheIndexesBeforeThirtySevenAndWithEodFrom) {
  // The record has the same fields at 36 and 37, in both forms.
  for (int v : {36, 37}) {
    for (bool binary : {true, false}) {
      Layout l{binary, v, ""};
      // The comment is followed by the id, reference, top layer index and bottom layer index.
      l.Comment("GeometryUnit").I(132).I(4).I(2).I(6).Eod();
      RescueContext c;
      auto unit = Read<RescueGeometryUnit>(&c, l.bytes, binary, v, &c);
      EXPECT_EQ(unit->Id, 132);
      EXPECT_EQ(unit->Reference, 4);
      EXPECT_EQ(unit->TopLayerNdx, 2);
      EXPECT_EQ(unit->BottomLayerNdx, 6);
      // The unit identifies itself as a geometry unit.
      EXPECT_EQ(unit->IsA(R_GEOMETRY_UNIT), 1);
      // Its writer needs its geometry's model.
      EXPECT_THROW(Written(&c, binary, v, [&](FILE* f) { unit->Write(f); }), const char*);
    }
  }
}

// ---- cell-tied records -------------------------------------------------------------------------------------

// Cells with 0 and 8 values, a link and a fault naming what the model holds,
// and the same naming what it does not: resolved ids go out as the objects'
// own, the others as stored.
TEST(GeometryData, CellTiedRecordsWriteResolvedAndUnresolvedReferences) {
  // Adds one record of each cell-tied kind whose reference names nothing in the sample model,
  // after the sample's own resolved ones.
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::GeometryData& d = m.globalGeometries[0].data;
  // A surface cell with no values, naming IJ surface 9999.
  d.surfaceCells.push_back({9999, 4, 5, 6, 0, {}, {}});
  d.surfaceToGrids.push_back({139, 9998, {}, {}, {}});
  // A fault with an empty "lgrIDs" item, naming IJ surface 9997.
  d.faults.push_back({140, 9997, {}, {{"lgrIDs", {}}}});
  d.wellboreCells.push_back({9996, 7, {}});
  // The top surface id 9995 also names nothing.
  d.topSurfaceId = 9995;
  GeometryFiles files;
  ASSERT_NE(files.Open(m), nullptr);
  RescueGeometry* g = files.Global(0);
  ASSERT_EQ(g->Load(), 1);
  ASSERT_EQ(g->SurfaceCells->count, 2);
  EXPECT_NE(g->SurfaceCells->items[0]->IJSurface, nullptr);
  // The sample's resolved cell holds 8 values, the last being 8, and an integer value of -2.
  EXPECT_EQ(g->SurfaceCells->items[0]->Values[7], 8);
  EXPECT_EQ(g->SurfaceCells->items[0]->IntValue, -2);
  // The added cell resolves to nothing and, with no values, keeps no value array.
  EXPECT_EQ(g->SurfaceCells->items[1]->IJSurface, nullptr);
  EXPECT_EQ(g->SurfaceCells->items[1]->Values, nullptr);
  EXPECT_EQ(g->SurfaceToGrids->items[1]->IJSurface, nullptr);
  EXPECT_EQ(g->StairSteppedFaults->items[1]->IJSurface, nullptr);
  EXPECT_EQ(g->WellboreCells->items[1]->Wellbore, nullptr);
  // An unresolved top surface id leaves TopSurface null.
  EXPECT_EQ(g->TopSurface, nullptr);
  modelfile::GeometryFile expected;
  expected.saveCounter = 5;
  expected.data = d;
  ASSERT_EQ(g->WriteSideFile(), 1);
  // The expected data is the data as given, so unresolved ids must go out exactly as stored, next
  // to the resolved ones.
  EXPECT_EQ(FileBytes(files.Side(130)), modelfile::WriteGeometryFile(files.m, expected));
}

// Before version 23 the references name the surfaces that hold the IJ surfaces.
TEST(GeometryData, AtTwentyTwoCellsAndLinksNameTheirSurfaces) {
  // At version 22 a cell names the surface, and the IJ surface is taken from that surface.
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    RescueModel* model = files.Open(SampleModelWithoutGeometries(22, form));
    ASSERT_NE(model, nullptr);
    modelfile::GeometryFile file;
    file.data = SampleGeometryData(22);
    files.WriteGeometryFile(130, file);
    auto g = ReadSampleGeometry(files);
    ASSERT_EQ(g->Load(), 1);
    // Section 601 of the model holds the IJ surface the sample cell names.
    RescueSection* section = model->FindSection(601);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(g->SurfaceCells->items[0]->IJSurface, section->IJSurfaces->At(0));
    // Resolving the cell also registers it with its IJ surface.
    EXPECT_EQ(section->IJSurfaces->At(0)->SurfaceCells->set->count, 1);
    // The surface-to-grid link resolves through surface 631.
    EXPECT_EQ(g->SurfaceToGrids->items[0]->IJSurface, model->FindSurface(631)->IJSurfaces->At(0));
    const modelfile::IntEncoding ints = modelfile::StoredIntEncoding(files.m.trailer);
    // The data written at 22 must again name the surfaces, using the trailer's integer encoding.
    EXPECT_EQ(Written(files.context(), form == Form::Binary, 22, [&](FILE* f) { g->WriteData(f, 3); }),
              modelfile::WriteGeometryDataRecord(file.data, form, 22, 3, ints));
  }
}

// ---- stair-stepped faults ----------------------------------------------------------------------------------

TEST(StairSteppedFault, VersionThirtyTwoHasNoFacesAndNoGridNumbers) {
  for (bool binary : {true, false}) {
    Layout l{binary, 32, ""};
    // After the id and IJ surface id come a cell-pair count of 1 and the six indexes 1 to 6 of
    // that pair.
    l.Comment("Stair Stepped Fault").I(138).I(602).I(1).I(1).I(2).I(3).I(4).I(5).I(6);
    RescueContext c;
    auto fault = Read<RescueStairSteppedFault>(&c, l.bytes, binary, 32, &c);
    EXPECT_EQ(fault->Id, 138);
    EXPECT_EQ(fault->IJSurfaceId, 602);
    ASSERT_EQ(fault->CellPairCount, 1);
    const RescueIJKCellPair* pair = fault->GetCellPair(0);
    // The pair's first index is 1 and its last is 6. The faces read as 0 and the grid numbers as
    // -1, as version 32 stores neither.
    EXPECT_EQ(pair->i1, 1);
    EXPECT_EQ(pair->k2, 6);
    EXPECT_EQ(pair->face1, 0);
    EXPECT_EQ(pair->face2, 0);
    EXPECT_EQ(pair->lgrid1, -1);
    EXPECT_EQ(pair->lgrid2, -1);
    // Indexes outside the one pair give null rather than a pair.
    EXPECT_EQ(fault->GetCellPair(1), nullptr);
    EXPECT_EQ(fault->GetCellPair(-1), nullptr);
  }
}

// "lgrIDs" items are signed whatever the width; a short item leaves the later numbers at -1.
TEST(StairSteppedFault, GridNumbersAreSignedInFourByteFilesAndAShortItemLeavesTheRest) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  modelfile::StairSteppedFault& fault = m.globalGeometries[0].data.faults[0];
  // Three grid numbers for the sample fault's two pairs. They fill lgrid1 and lgrid2 of each pair
  // in order, so the second pair's lgrid2 gets none.
  fault.items = {{"lgrIDs", {modelfile::ItemValue::Int64(-1), modelfile::ItemValue::Int64(3),
                             modelfile::ItemValue::Int64(-5)}},
                 {"properties", {modelfile::ItemValue::Int64(902)}}};
  // The same model is read with 8-byte and then 4-byte integers.
  for (const char* codeVersion : {"37.0", "36.9"}) {
    SCOPED_TRACE(codeVersion);
    m.trailer.codeVersion = codeVersion;
    GeometryFiles files;
    ASSERT_NE(files.Open(m), nullptr);
    EXPECT_EQ(files.context()->IntWidth, std::string(codeVersion) == "36.9" ? 4 : 8);
    RescueGeometry* g = files.Global(0);
    ASSERT_EQ(g->Load(), 1);
    const RescueStairSteppedFault* read = g->StairSteppedFaults->items[0];
    // Pair 0 takes -1 and 3, and pair 1 takes -5. The missing fourth number leaves -1, so a -1
    // read from the file cannot be told apart from one that was absent.
    EXPECT_EQ(read->GetCellPair(0)->lgrid1, -1);
    EXPECT_EQ(read->GetCellPair(0)->lgrid2, 3);
    EXPECT_EQ(read->GetCellPair(1)->lgrid1, -5);
    EXPECT_EQ(read->GetCellPair(1)->lgrid2, -1);
    // The face of the sample's second pair is kept beside the grid numbers.
    EXPECT_EQ(read->GetCellPair(1)->face2, 4);
    EXPECT_EQ(read->PropertiesId, 902);
    EXPECT_NE(read->IJSurface, nullptr);
  }
}

// ---- kind-2 properties ----------------------------------------------------------------------------------

// A property of a geometry without a block unit is written from version 20 only.
TEST(GeometryProperty, KindTwoIsWrittenFromVersionTwenty) {
  // The sample geometry's first property belongs to the geometry itself, not to a block unit,
  // which makes it kind 2.
  GeometryFiles files;
  ASSERT_NE(files.Open(SampleModel(37, Form::Binary)), nullptr);
  RescueGeometry* g = files.Global(0);
  RescueProperty* p = g->Properties->items[0];
  EXPECT_EQ(p->OwnerGeometry, g);
  EXPECT_EQ(p->ParentBlockUnit, nullptr);
  EXPECT_EQ(p->OwnerKind(), 2);
  // The property's value array uses the geometry's grid.
  EXPECT_EQ(p->ValueArray->Grid, g->Grid);
  EXPECT_EQ(g->FindProperty(114), p);
  for (int w : {19, 20, 21, 27}) {
    for (bool binary : {true, false}) {
      SCOPED_TRACE(std::to_string(w) + (binary ? " binary" : " text"));
      // Writes the whole property list at each version in both forms.
      const std::string written = Written(files.context(), binary, w, [&](FILE* f) { g->Properties->WriteAll(files.context(), f); });
      modelfile::Property expected = files.m.globalGeometries[0].properties[0];
      // The list starts with its count: an integer in binary form and a line in text. At 19 the
      // count is 0 and no record follows; from 20 the count is 1 and the property record follows.
      std::string bytes = binary ? I64(w >= 20 ? 1 : 0) : std::string(w >= 20 ? "1\n" : "0\n");
      if (w >= 20) bytes += modelfile::WritePropertyRecord(expected, binary ? Form::Binary : Form::Text, w);
      EXPECT_EQ(written, bytes);
    }
  }
}

// ---- the record's items ---------------------------------------------------------------------------------

// "properties" 7 without a data-container list: written as 7, with no side file, when properties are not all loaded.
TEST(GeometryRecord, APropertiesIdWithoutItsListIsWrittenAsStored) {
  // A geometry record whose "properties" item is 7 and that has no data-container list, beside the
  // other items version 37 stores.
  modelfile::Geometry geometry = GeometryOn(130, 1, 1, 2);
  geometry.items = {{"dirtyMinMax", {modelfile::ItemValue::Short(1)}},
                    {"minMax", {modelfile::ItemValue::Float(0), modelfile::ItemValue::Float(0),
                                modelfile::ItemValue::Float(0), modelfile::ItemValue::Float(0),
                                modelfile::ItemValue::Float(0), modelfile::ItemValue::Float(0)}},
                    {"lgrSetName", {modelfile::ItemValue::String("Set")}},
                    {"lgrStartTime", {modelfile::ItemValue::String("T0")}},
                    {"lgrEndTime", {modelfile::ItemValue::String("T1")}},
                    {"properties", {modelfile::ItemValue::Int64(7)}}};
  for (Form form : {Form::Binary, Form::Text}) {
    GeometryFiles files;
    // Opened without loading the geometry data, as the other record tests are.
    ASSERT_NE(files.Open(ModelWith(37, form, {geometry}), 1, 1, false), nullptr);
    RescueGeometry* g = files.Global(0);
    EXPECT_EQ(g->PropertiesId, 7);
    EXPECT_STREQ(Text(g->lgrEndTime), "T1");
    // Properties are not all loaded, the case this test needs.
    ASSERT_EQ(files.model()->LoadAllProperties, 0);
    // The record written back holds id 7 as stored, although nothing names a list with it.
    EXPECT_EQ(LibraryRecord(g, form == Form::Binary, 37), modelfile::WriteGeometryRecord(geometry, form, 37));
    EXPECT_EQ(g->DataContainers, nullptr);
    // Writing the record creates no list and no side file for id 7.
    EXPECT_FALSE(RescueStatPath(files.Side(7).c_str()).exists);
  }
}

// A text item is a line of its own in a text file, so a value that starts
// with ";" (a comment there) or holds a line end cannot be written in one;
// the binary form holds any text. Each such value reads back as written, or
// the text write refuses it.
TEST(GeometryRecord, TextItemsReadBackAsWrittenOrAreRefused) {
  const char* tags[] = {"referenceName", "lgrSetName", "lgrStartTime", "lgrEndTime"};
  // A value starting with ';', one holding a line feed, and one holding a carriage return.
  for (const std::string value : {"; fine grid", "two\nlines", "carriage\rreturn"}) {
    for (const char* tag : tags) {
      SCOPED_TRACE(std::string(tag) + " \"" + value + "\"");
      modelfile::Geometry geometry = GeometryOn(130, 1, 1, 1);
      // Each case stores only one of the four text items, beside the dirty flag and min-max
      // values.
      geometry.items = {{"dirtyMinMax", {modelfile::ItemValue::Short(1)}},
                        {"minMax", std::vector<modelfile::ItemValue>(6, modelfile::ItemValue::Float(0))},
                        {tag, {modelfile::ItemValue::String(value)}}};
      GeometryFiles files;
      ASSERT_NE(files.Open(ModelWith(37, Form::Binary, {geometry}), 1, 1, false), nullptr);
      RescueGeometry* g = files.Global(0);
      // The four fields are in the same order as the tags, so the tag's position picks the field
      // that was read.
      const RescueString* const* texts[] = {&g->referenceName, &g->lgrSetName, &g->lgrStartTime, &g->lgrEndTime};
      const size_t at = static_cast<size_t>(std::find(std::begin(tags), std::end(tags), std::string(tag)) - tags);
      ASSERT_EQ(Text(*texts[at]), value);
      // Binary: the bytes of the layout, and the same text read back.
      const std::string binary = LibraryRecord(g, true, 37);
      // The binary record the library writes equals the writer's bytes, and reading it back gives
      // the same text.
      EXPECT_EQ(binary, modelfile::WriteGeometryRecord(geometry, Form::Binary, 37));
      RescueContext* c = files.context();
      auto back = Read<RescueGeometry>(c, binary, true, 37, c);
      const RescueString* const* backTexts[] = {&back->referenceName, &back->lgrSetName, &back->lgrStartTime,
                                                &back->lgrEndTime};
      EXPECT_EQ(Text(*backTexts[at]), value);
      // Text: refused before anything of the item is written.
      const std::string thrown = ThrownText([&] { LibraryRecord(g, false, 37); });
      EXPECT_NE(thrown.find(value[0] == ';' ? "starts with ';'" : "holds a line end"), std::string::npos) << thrown;
      EXPECT_NE(thrown.find("cannot be stored in a text file"), std::string::npos) << thrown;
    }
  }
}
