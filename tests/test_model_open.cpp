// Opening main model files: every version band in both forms, the progress
// texts in order, the stored widths from the trailer, the delay options and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "RescueArray.h"
#include "RescueBitArray.h"
#include "RescueColorTable.h"
#include "RescueCoordinateSystem.h"
#include "RescueFramework.h"
#include "RescueGrid.h"
#include "RescueLogicalOrder.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueLookup.h"
#include "RescueNameValueBag.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"
#include "RescueTrim.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "RescueWireframeSet.h"

using modelfile::Form;

namespace {

// Gives "" for a null string or null text, so EXPECT_STREQ never sees null.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

// The texts an open of the sample model reports, from the section table.
std::vector<std::string> ExpectedTexts(int v) {
  // These eleven texts come first for every version; "Block Unit" appears twice because the sample
  // has two block units.
  std::vector<std::string> t = {"Coordinate System", "Upper", "Lower", "North block", "Block Unit", "Block Unit",
                                "Top",               "Middle", "Base",  "Well A",      "Fault A"};
  auto add = [&](std::initializer_list<const char*> texts) { t.insert(t.end(), texts.begin(), texts.end()); };
  // Each later section is reported only in the versions that store it. For example, version 4
  // gives 11 + 2 + 15 = 28 texts, and version 37 gives 11 + 8 + 15 = 34.
  if (v < 14) add({"Poly Lines", "Trim Vertexes"});
  if (v >= 5) add({"Lookup Tables"});
  if (v >= 8) add({"Name/Value Pairs"});
  if (v >= 11) add({"Property Model Groups"});
  if (v >= 20) add({"Histories", "Color Tables", "GeoBodies", "Geobody Part"});
  if (v >= 24) add({"Event Descriptions", "Fault Intersections"});
  if (v >= 28) add({"Global Geometries"});
  if (v >= 29) add({"Global Geometry Property Groups"});
  // The fifteen relink passes always follow the reading, in this fixed order.
  add({"Relinking units", "Relinking blocks", "Relinking horizons", "Relinking sections", "Relinking wellbores",
       "Relinking reference surfaces", "Relinking lookup tables", "Relinking property model groups",
       "Relinking fault intersections", "Relinking histories", "Relinking color tables", "Relinking geobodies",
       "Relinking event descriptions", "Relinking global geometries",
       "Relinking global geometry property groups"});
  return t;
}

// Ids of the logical order: read from version 30, built from the legacy ids
// before (the event description has stored neighbours from version 26).
std::vector<int64_t> ExpectedOrder(int v) {
  // Id 61 is the event description, which joins the order between units 11 and 22 from version 26.
  if (v < 26) return {21, 11, 22, 12, 23};
  return {21, 11, 61, 22, 12, 23};
}

// Lists the ids in the order's own sequence, so the comparison checks both membership and order.
std::vector<int64_t> OrderIds(RescueLogicalOrder* order) {
  std::vector<int64_t> ids;
  for (int64_t i = 0; i < order->Count; ++i) ids.push_back(order->At(i)->Id);
  return ids;
}

// After any open, whether it succeeded or failed, the context must hold no file and none of the id
// indexes used during loading.
void ExpectCleanContext(const RescueContext* c) {
  EXPECT_EQ(c->File, nullptr);
  for (RescueIdIndex* index : {c->WellborePropertyIndex, c->TimeStepGroupIndex, c->PropertyIndex,
                               c->ModelPropertyGroupIndex, c->MacroVolumeIndex, c->GridIndex, c->GeometryIndex,
                               c->GeobodyVolumeIndex, c->GeobodyPartIndex, c->BlockUnitSideIndex,
                               c->PropertyGroupIndex})
    EXPECT_EQ(index, nullptr);
}

struct Band {
  int version;
  Form form;
};

// Names each instance by form and version, for example "Binary37".
std::string BandName(const testing::TestParamInfo<Band>& info) {
  return std::string(info.param.form == Form::Binary ? "Binary" : "Text") + std::to_string(info.param.version);
}

// The list gives twenty versions in both forms, except text 11, which has no text form: 39 bands
// in all.
std::vector<Band> AllBands() {
  std::vector<Band> bands;
  for (int v : {4, 5, 7, 8, 10, 11, 12, 13, 14, 19, 20, 23, 24, 25, 27, 28, 29, 30, 36, 37})
    for (Form form : {Form::Binary, Form::Text})
      if (!(v == 11 && form == Form::Text)) bands.push_back({v, form});
  return bands;
}

class ModelBands : public testing::TestWithParam<Band> {};

// Samplings without a stored time stamp carry the time of reading.
class FixedClock {
 public:
  // Fixing the clock here and resetting it with -1 in the destructor keeps the fixed time to one
  // test's scope.
  explicit FixedClock(int64_t seconds) { RescueSetClockForTesting(seconds); }
  ~FixedClock() { RescueSetClockForTesting(-1); }
};

TEST_P(ModelBands, OpensWithEveryFieldAndTheProgressTextsInOrder) {
  const int v = GetParam().version;
  TempDir dir;
  FixedClock clock(1262304000);  // 2010-01-01T00:00:00 Z
  auto opened = WriteAndOpen(dir, SampleModel(v, GetParam().form));
  ASSERT_TRUE(opened);
  ASSERT_FALSE(opened->threw) << opened->thrown;
  RescueModel* m = opened->model.get();
  ASSERT_NE(m, nullptr) << opened->ErrorText();
  RescueContext* c = opened->context.get();

  // The progress texts must match exactly, in order, not just as a set.
  EXPECT_EQ(opened->reporter.texts, ExpectedTexts(v));
  EXPECT_EQ(c->Model, m);
  ExpectCleanContext(c);
  EXPECT_EQ(m->ReadFileVersion, v);
  EXPECT_EQ(m->FileVersion, v);
  EXPECT_EQ(m->BinaryFlag, GetParam().form == Form::Binary ? 1 : 0);
  EXPECT_STREQ(m->MainPath, dir.File(ModelFileName(SampleModel(v, GetParam().form))).c_str());
  EXPECT_STREQ(Text(m->Name), "Sample field");
  // A save counter is stored only from version 14.
  EXPECT_EQ(m->SaveCounter, v >= 14 ? 3 : 0);
  // Below 14 the geometry comes with the main file, so wireframes count as loaded; from 14 they
  // wait for the side file.
  EXPECT_EQ(m->WireframesLoaded, v < 14 ? 1 : 0);

  // The coordinate system, its axes and origin vertex, registered with the model.
  RescueCoordinateSystem* cs = m->CoordinateSystem;
  ASSERT_NE(cs, nullptr);
  EXPECT_STREQ(Text(cs->Name), "Local grid");
  EXPECT_EQ(cs->Orientation, 2);
  // The coordinate system's id is stored only from version 20.
  if (v >= 20) {
    EXPECT_EQ(cs->Id, 500);
  }
  EXPECT_STREQ(Text(cs->GetAxis(2)->Name), "Depth");
  EXPECT_STREQ(Text(cs->GetAxis(2)->UnitOfMeasure), "ft");
  EXPECT_EQ(cs->GetAxis(0)->Id, 501);
  EXPECT_EQ(cs->GetAxis(1)->CoordinateSystem, cs);
  ASSERT_NE(cs->OriginVertex, nullptr);
  EXPECT_STREQ(Text(cs->OriginVertex->VertexName), "Origin");
  EXPECT_DOUBLE_EQ(cs->OriginVertex->Y, -20.25);
  // The zone and the false easting are read only above version 5; below that they stay zero.
  EXPECT_EQ(cs->InZone, v > 5 ? 31 : 0);
  EXPECT_DOUBLE_EQ(cs->FalseEasting, v > 5 ? 500000 : 0);
  EXPECT_EQ(cs->Model, m);
  EXPECT_EQ(m->RegisteredObjects->count, 2);

  ASSERT_EQ(m->Units->CountAsInt(), 2);
  EXPECT_STREQ(Text(m->Units->At(1)->UnitName), "Lower");
  EXPECT_EQ(m->Units->At(1)->Id, 12);
  EXPECT_EQ(m->Units->At(1)->Model, m);
  // Units and horizons keep their stored neighbour ids only before version 30. From 30 the logical
  // order is read directly and those fields stay zero.
  EXPECT_EQ(m->Units->At(0)->NextHorizonId, v < 30 ? 22 : 0);
  ASSERT_EQ(m->Horizons->CountAsInt(), 3);
  EXPECT_STREQ(Text(m->Horizons->At(2)->HorizonName), "Base");
  EXPECT_EQ(m->Horizons->At(1)->FirstUnitId, v < 30 ? 11 : 0);

  EXPECT_EQ(m->NameValuePairs->count, v >= 8 ? 2 : 0);
  // The IJK preference comes from the name/value pairs, which exist from version 8.
  if (v >= 8) EXPECT_STREQ(m->IJKPreference(), "IJK");
  else EXPECT_EQ(m->IJKPreference(), nullptr);

  ASSERT_EQ(m->Histories->CountAsInt(), v >= 20 ? 1 : 0);
  if (v >= 20) {
    RescueHistory* h = m->Histories->At(0);
    EXPECT_EQ(h->Model, m);
    // History links are resolved to objects, and each input object gains a back link to the
    // history.
    ASSERT_EQ(h->Inputs->set->count, 2);
    EXPECT_EQ(h->Inputs->At(0), m->Units->At(0));
    EXPECT_EQ(h->Inputs->At(1), cs);
    EXPECT_EQ(h->Outputs->At(0), m->Horizons->At(1));
    EXPECT_EQ(m->Units->At(0)->InputHistories->At(0), h);
  }
  ASSERT_NE(m->ColorTables, nullptr);
  ASSERT_EQ(m->ColorTables->Count, v >= 20 ? 1 : 0);
  if (v >= 20) {
    EXPECT_STREQ(m->ColorTables->NameAt(0), "Rainbow");
    RescueColorTable* table = m->ColorTables->TableAt(0);
    EXPECT_EQ(table->Id, 95);
    EXPECT_EQ(table->RecordCount, 4);
    EXPECT_EQ(table->Model, m);
    // A colour table's records are counted at open but are not loaded.
    EXPECT_EQ(table->IsLoaded(), 0);
  }

  // The first lookup is fetched before the version check, but it is used only when the count is
  // one.
  ASSERT_EQ(m->Lookups->CountAsInt(), v >= 5 ? 1 : 0);
  RescueLookup* lookup = m->Lookups->At(0);
  if (v >= 5) {
    EXPECT_STREQ(Text(lookup->LookupName), "Facies");
    EXPECT_EQ(lookup->Model, m);
    ASSERT_EQ(lookup->ItemCount, 3);
    EXPECT_STREQ(Text(static_cast<RescueLookupString*>(lookup->GetLookupItem(0))->Translation), "Sand");
    EXPECT_EQ(static_cast<RescueLookupTable*>(lookup->GetLookupItem(1))->Translation[2], 2.5f);
    EXPECT_EQ(lookup->GetLookupItem(2), nullptr);
    EXPECT_EQ(m->FindLookup(91), lookup);
  }

  // The wellbore, its trajectory over its grid and its sampling with a property.
  ASSERT_EQ(m->Wellbores->CountAsInt(), 1);
  RescueWellbore* well = m->Wellbores->At(0);
  EXPECT_STREQ(Text(well->Name), "Well A");
  EXPECT_EQ(well->Id, 71);
  EXPECT_EQ(well->Model, m);
  EXPECT_EQ(m->FindWellbore(71), well);
  EXPECT_EQ(well->Grid->Axis(0)->CoordinateSystemAxis, cs->GetAxis(2));
  EXPECT_EQ(well->Trajectory->Grid, well->Grid);
  EXPECT_EQ(well->Trajectory->MissingValue, -999);
  EXPECT_EQ(well->Trajectory->Loaded, v < 14 ? 1 : 0);
  if (v < 14) {
    EXPECT_EQ(well->Trajectory->ZValue[2], 9);
  }
  ASSERT_EQ(well->Samplings->CountAsInt(), 1);
  RescueWellboreSampling* sampling = well->Samplings->At(0);
  EXPECT_EQ(sampling->Wellbore, well);
  // Version 37 stores a time stamp; older samplings take the fixed clock time set above.
  EXPECT_STREQ(Text(sampling->TimeStamp), v >= 37 ? "2001-02-03T04:05:06 Z" : "2010-01-01T00:00:00 Z");
  ASSERT_EQ(sampling->ValueCount, 3);
  EXPECT_EQ(std::vector<float>(sampling->Values, sampling->Values + 3), (std::vector<float>{1.5f, 1.5f, 2}));
  ASSERT_EQ(sampling->Properties->CountAsInt(), 1);
  RescueWellboreProperty* property = sampling->Properties->At(0);
  EXPECT_EQ(property->Sampling, sampling);
  // The wellbore property's id is stored only from version 20.
  EXPECT_EQ(property->Id == 74, v >= 20);
  EXPECT_EQ(property->ValueArray->Grid, sampling->Grid);
  EXPECT_STREQ(Text(property->ValueArray->PropertyName), "facies");
  // From version 5 the values are bytes tied to the lookup with a null value of 255; below 5 they
  // are floats. A value length of 3 is kept only below 12.
  if (v >= 5) {
    auto* bytes = dynamic_cast<RescueArrayByte*>(property->ValueArray);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->NullValue, 255);
    EXPECT_EQ(bytes->Lookup, lookup);
    EXPECT_EQ(bytes->ValueLength, v < 12 ? 3 : 0);
  } else {
    EXPECT_NE(dynamic_cast<RescueArrayFloat*>(property->ValueArray), nullptr);
  }
  ASSERT_EQ(well->WellboreSurfaces->CountAsInt(), 1);
  // The stored surface id 9999 matches no IJ surface, so the link stays null while the id is kept.
  EXPECT_EQ(well->WellboreSurfaces->At(0)->StoredSurfaceId, 9999);
  EXPECT_EQ(well->WellboreSurfaces->At(0)->IJSurface, nullptr);
  EXPECT_EQ(well->WellboreSurfaces->At(0)->Wellbore, well);

  // The section with its IJ surface, colour, property and group.
  ASSERT_EQ(m->Sections->CountAsInt(), 1);
  RescueSection* section = m->Sections->At(0);
  EXPECT_STREQ(Text(section->SectionName), "Fault A");
  EXPECT_EQ(section->Id, 601);
  EXPECT_EQ(section->SurfaceType, 1);
  EXPECT_EQ(section->Model, m);
  EXPECT_EQ(section->GetModel(), m);
  EXPECT_EQ(m->FindSection(601), section);
  EXPECT_EQ(m->FindSurface(601), section);
  ASSERT_EQ(section->IJSurfaces->CountAsInt(), 1);
  RescueIJSurface* ij = section->IJSurfaces->At(0);
  EXPECT_EQ(ij->Surface, section);
  // IJ surfaces have their own id from version 23; before that the reference finder reaches the
  // surface through its section's id 601.
  EXPECT_EQ(ij->Id == 602, v >= 23);
  EXPECT_EQ(ij->Nodes->Grid, ij->Grid);
  EXPECT_EQ(ij->Nodes->Model, m);
  EXPECT_EQ(ij->Grid->Axis(1)->CoordinateSystemAxis, cs->GetAxis(1));
  EXPECT_EQ(m->FindReferencedIJSurface(v >= 23 ? 602 : 601), ij);
  EXPECT_EQ(ij->Nodes->Loaded, v < 14 ? 1 : 0);
  if (v < 14) {
    EXPECT_EQ(ij->ZAt(3, 2), 105);
  }
  // A section colour exists from version 15.
  ASSERT_EQ(section->Color != nullptr, v >= 15);
  if (v >= 15) {
    EXPECT_STREQ(Text(section->Color->Name), "Red");
  }
  ASSERT_EQ(section->Properties->CountAsInt(), v >= 20 ? 1 : 0);
  ASSERT_EQ(section->PropertyGroups->CountAsInt(), v >= 20 ? 1 : 0);
  if (v >= 20) {
    RescueProperty* throwProperty = section->Properties->At(0);
    EXPECT_EQ(throwProperty->OwnerSurface, section);
    EXPECT_EQ(throwProperty->IJSurface, ij);
    EXPECT_EQ(throwProperty->IJSurfaceId, v >= 23 ? 602 : 0);
    EXPECT_EQ(throwProperty->ValueArray->Grid, ij->Grid);
    // From version 21 the surface code is 7; before that it is 3.
    EXPECT_EQ(throwProperty->SurfaceCode, v >= 21 ? 7 : 3);
    ASSERT_NE(throwProperty->TrimLoopStubs, nullptr);
    EXPECT_EQ(section->FindProperty(605), throwProperty);
    RescuePropertyGroup* group = section->PropertyGroups->At(0);
    EXPECT_EQ(group->OwnerSurface, section);
    ASSERT_EQ(group->TimeStepGroups->At(0)->PropertyCount(), 1);
    EXPECT_EQ(group->TimeStepGroups->At(0)->GetProperty(0), throwProperty);
  }
  // The section's properties id is stored only from version 37.
  EXPECT_EQ(section->PropertiesId, v >= 37 ? 609 : 0);
  // Versions 9 to 12 hold an edge set inline, which waits for the section's wireframe.
  EXPECT_EQ(section->EdgeSetStub != nullptr, v >= 9 && v <= 12);

  // The reference surface and its triangulated surface; the middle horizon's surface.
  ASSERT_EQ(m->ReferenceSurfaces->CountAsInt(), v >= 5 ? 1 : 0);
  if (v >= 5) {
    RescueReferenceSurface* reference = m->ReferenceSurfaces->At(0);
    EXPECT_EQ(reference->Id, 611);
    EXPECT_EQ(reference->Model, m);
    EXPECT_EQ(m->FindReferenceSurface(611), reference);
    EXPECT_EQ(reference->IJSurfaces->At(0)->Surface, reference);
    ASSERT_EQ(reference->TriangulatedSurface != nullptr, v >= 20);
    if (v >= 20) {
      EXPECT_EQ(reference->TriangulatedSurface->Id, 615);
      EXPECT_EQ(reference->TriangulatedSurface->Owner, reference);
      // Face status is stored from version 37 as four values. The values 2, 0, 1 and 3 show that
      // each value holds more than one bit.
      ASSERT_EQ(reference->TriangulatedSurface->FaceStatus != nullptr, v >= 37);
      if (v >= 37) {
        RescueBitArray* status = reference->TriangulatedSurface->FaceStatus;
        EXPECT_EQ(status->Count, 4);
        EXPECT_EQ(status->Get(0), 2);
        EXPECT_EQ(status->Get(1), 0);
        EXPECT_EQ(status->Get(2), 1);
        EXPECT_EQ(status->Get(3), 3);
      }
    }
  }
  RescueHorizon* middle = m->Horizons->At(1);
  ASSERT_EQ(middle->BlockUnitHorizonSurfaces->CountAsInt(), 1);
  RescueBlockUnitHorizonSurface* horizonSurface = middle->BlockUnitHorizonSurfaces->At(0);
  EXPECT_EQ(horizonSurface->Id, 631);
  EXPECT_EQ(horizonSurface->Horizon, middle);
  EXPECT_EQ(horizonSurface->Model, m);
  // The horizon surface's type is read from version 10; before that it stays zero.
  EXPECT_EQ(horizonSurface->SurfaceType, v >= 10 ? 4 : 0);
  EXPECT_EQ(horizonSurface->FirstBlockUnitId, 701);
  EXPECT_EQ(horizonSurface->SecondBlockUnitId, 702);
  EXPECT_EQ(horizonSurface->FirstBlockUnit, m->FindBlockUnit(701));
  EXPECT_EQ(horizonSurface->SecondBlockUnit, m->FindBlockUnit(702));
  ASSERT_NE(horizonSurface->FirstBlockUnit, nullptr);
  EXPECT_EQ(m->FindBlockUnitHorizonSurface(631), horizonSurface);
  // A block-unit horizon surface also answers the reference-surface and plain surface finders by
  // its id.
  EXPECT_EQ(m->FindReferenceSurface(631), horizonSurface);
  EXPECT_EQ(m->FindSurface(631), horizonSurface);
  EXPECT_EQ(middle->FindIJSurface(horizonSurface->IJSurfaces->At(0)->Id), horizonSurface->IJSurfaces->At(0));
  // Only versions below 6 carry a legacy edge set on the horizon surface.
  ASSERT_EQ(horizonSurface->LegacyEdgeSet != nullptr, v < 6);
  if (v < 6) {
    EXPECT_EQ(horizonSurface->LegacyEdgeSet->BoundaryLoops->At(0)->TrimEdges->CountAsInt(), 1);
  }

  ASSERT_EQ(m->EventDescriptions->CountAsInt(), v >= 24 ? 1 : 0);
  if (v >= 24) {
    RescueEventDescr* event = m->EventDescriptions->At(0);
    // Event descriptions exist from version 24, but their name is stored only from version 25.
    EXPECT_STREQ(Text(event->EventDescrName), v >= 25 ? "Erosion" : "");
    ASSERT_EQ(event->SectionCount(), 1);
    EXPECT_EQ(event->SectionAt(0), section);
  }
  // Rotation is stored from version 25; reservoirs from version 29.
  EXPECT_FLOAT_EQ(m->Rotation, v >= 25 ? 12.5f : 0.0f);
  ASSERT_EQ(m->Reservoirs->CountAsInt(), v >= 29 ? 1 : 0);
  if (v >= 29) {
    EXPECT_STREQ(Text(m->Reservoirs->At(0)->ReservoirName), "Main reservoir");
    EXPECT_EQ(m->Reservoirs->At(0)->ObjectIds->At(2), 99);
  }
  ASSERT_NE(m->LogicalOrder, nullptr);
  EXPECT_EQ(OrderIds(m->LogicalOrder), ExpectedOrder(v));
  // The sample stores no properties or documents id, in any version.
  EXPECT_EQ(m->PropertiesId, 0);
  EXPECT_EQ(m->DocumentsId, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, ModelBands, testing::ValuesIn(AllBands()), BandName);

// One context receives three refused opens: a missing file, a text file of version 11, and version
// 38, which is past the highest version read.
TEST(ModelOpen, RefusesWhatIsNotAModelFileOfARecognisedVersion) {
  TempDir dir;
  RescueContext c;
  EXPECT_EQ(RescueOpenModel(&c, dir.File("missing").c_str()), nullptr);
  modelfile::Model text11 = SampleModel(11, Form::Text);  // no text form exists for version 11
  ASSERT_TRUE(modelfile::WriteModelFile(text11, dir.File("t11.txt")));
  EXPECT_EQ(RescueOpenModel(&c, dir.File("t11.txt").c_str()), nullptr);
  modelfile::Model v38 = SampleModel(37, Form::Binary);
  v38.version = 38;
  ASSERT_TRUE(modelfile::WriteModelFile(v38, dir.File("v38.bin")));
  EXPECT_EQ(RescueOpenModel(&c, dir.File("v38.bin").c_str()), nullptr);
  // Error texts build up in the context: each refusal adds the same message, joined to the last by
  // a newline.
  ASSERT_NE(c.ErrorText, nullptr);
  EXPECT_STREQ(c.ErrorText->text,
               "Model version number is out of range.\nModel version number is out of range.\n"
               "Model version number is out of range.");
  EXPECT_EQ(c.Model, nullptr);
  ExpectCleanContext(&c);
}

// A directory path opens the main file inside it that is named after the directory.
TEST(ModelOpen, AModelDirectoryOpensItsMainFile) {
  TempDir dir;
  dir.MakeDir("field");
  ASSERT_TRUE(modelfile::WriteModelFile(SampleModel(37, Form::Text), dir.File("field/field.txt")));
  auto opened = OpenPath(dir.File("field"));
  ASSERT_NE(opened->model, nullptr) << opened->thrown << opened->ErrorText();
  EXPECT_STREQ(opened->model->MainPath, dir.File("field/field.txt").c_str());
}

// ---- stored widths ----------------------------------------------------------------------

struct WidthCase {
  // Each case gives a code version and marks for the trailer, with the run-count and int widths
  // and swap flags expected to result.
  const char* name;
  const char* codeVersion;
  uint8_t runMark, runCompanion, intMark, intCompanion;
  int32_t runWidth;
  int16_t runSwap;
  int32_t intWidth;
  int16_t intSwap;
};

class ModelWidths : public testing::TestWithParam<WidthCase> {};

// The unit and documents ids lie above 2^32 where the width allows it, and must read whole.
TEST_P(ModelWidths, TheTrailerSetsTheWidthsTheWholeFileIsReadWith) {
  const WidthCase& w = GetParam();
  modelfile::Model m = SampleModel(37, Form::Binary);
  m.trailer = {w.codeVersion, w.runMark, w.runCompanion, w.intMark, w.intCompanion, ""};
  // Ids need more than 32 bits only when ints are read 8 bytes wide. For example, 2^32 + 5 is
  // 4294967301, and the documents id (3 << 33) + 7 is 25769803783.
  const bool wide = w.intWidth == 8;
  const int64_t bigId = wide ? (int64_t{1} << 32) + 5 : 5;
  m.units[0].id = bigId;
  m.histories[0].inputs[0].id = bigId;
  m.items = {{"documents", {modelfile::ItemValue::Int64(wide ? (int64_t{3} << 33) + 7 : 7)}}};
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_FALSE(opened->threw) << opened->thrown;
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->RunCountWidth, w.runWidth);
  EXPECT_EQ(model->RunCountSwap, w.runSwap);
  EXPECT_EQ(model->IntWidth, w.intWidth);
  EXPECT_EQ(model->IntSwap, w.intSwap);
  EXPECT_EQ(model->Units->At(0)->Id, bigId);
  EXPECT_EQ(model->DocumentsId, wide ? (int64_t{3} << 33) + 7 : 7);
  // The history input relinks to the unit through its full id, so the wide id is also read whole
  // where the history stores it.
  EXPECT_EQ(model->Histories->At(0)->Inputs->At(0), model->Units->At(0));
}

// Code version 36.9 gives 4-byte swapped widths whatever the marks say; 37.0 takes the widths from
// its marks. With no trailer, the defaults are 8-byte swapped widths.
INSTANTIATE_TEST_SUITE_P(
    Trailers, ModelWidths,
    testing::Values(WidthCase{"CodeVersion36_9", "36.9", 0, 0, 0, 0, 4, 1, 4, 1},
                    WidthCase{"CodeVersion36_9IgnoresMarks", "36.9", 4, 0, 4, 0, 4, 1, 4, 1},
                    WidthCase{"CodeVersion37_0WideBothFromRunCount", "37.0", 0, 0, 255, 0, 8, 1, 8, 1},
                    WidthCase{"CodeVersion37_0Narrow", "37.0", 1, 0, 255, 0, 4, 1, 4, 1},
                    WidthCase{"CodeVersion37_0WideUnswapped", "37.0", 4, 0, 4, 0, 8, 0, 8, 0},
                    WidthCase{"CodeVersion37_0NarrowUnswapped", "37.0", 0, 0, 4, 1, 8, 1, 4, 0},
                    WidthCase{"NoTrailer", "", 0, 0, 0, 0, 8, 1, 8, 1}),
    [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// ---- delay options and the model wireframe file --------------------------------------------

std::string WireframeFileBytes(int version, Form form, int32_t saveCounter, int intWidth) {
  // Builds the wireframe side file of the sample model with every geometry list empty, so reading
  // it must walk the same owners in the same order.
  std::string body;
  // Writes four bytes, most significant byte first.
  auto int32 = [&](int32_t value) {
    for (int i = 3; i >= 0; --i) body += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  };
  // A count is one decimal line in text, or intWidth bytes in binary, most significant byte first.
  auto count = [&](int64_t value) {
    if (form == Form::Text) {
      body += std::to_string(value) + "\n";
      return;
    }
    for (int i = intWidth - 1; i >= 0; --i) body += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  };
  // The binary header is a version byte, the title and a 4-byte save counter; the text header puts
  // the version after the title and the counter on the next line.
  if (form == Form::Binary) {
    body += static_cast<char>(version);
    body += "Rescue Wireframe File";
    int32(saveCounter);
  } else {
    body += "Rescue Wireframe File Version " + std::to_string(version) + "\n" + std::to_string(saveCounter) + "\n";
  }
  const std::string eod = form == Form::Text ? "EOD\n" : std::string("\0\4EOD\0", 6);
  // A surface's part without an edge set and without loops for its properties.
  auto surfacePart = [&](int properties) {
    if (version < 28) {
      count(0);  // an edge set's boundary and interior loop counts
      count(0);
    } else {
      count(0);  // no edge-set stub
    }
    for (int i = 0; i < properties && version >= 20; ++i) {
      count(0);
      if (version >= 37) body += eod;
    }
    if (version >= 37) body += eod;
  };
  if (version >= 28) count(0);  // no wireframe records
  // The two block units: their horizon edge sets, the one side, their volume edge sets from
  // version 17, extra edge sets from version 32, and an end marker from 37.
  for (int volume = 0; volume < 2; ++volume) {
    count(0);  // no horizon edge sets
    count(0);
    surfacePart(0);  // the one side: its part begins as a surface's does
    if (version >= 17) count(0);  // no volume edge sets
    if (version >= 32) {
      count(0);  // no extra edge sets
      count(0);
    }
    if (version >= 37) body += eod;
  }
  // The owners come in a fixed order: the horizon surface, then the section with its one property,
  // the legacy lists below version 28, the reference surface, and fault-intersection parts from
  // version 24.
  surfacePart(0);  // the horizon surface
  surfacePart(1);  // the section and its property
  if (version < 28) {
    count(0);  // no legacy poly lines
    count(0);  // no legacy trim vertexes
  }
  surfacePart(0);  // the reference surface
  if (version >= 24) count(0);  // no fault-intersection parts
  if (version >= 37) body += eod;
  return body;
}

struct DelayCase {
  // Each case sets a version, a form, the two delay flags, and whether a wireframe file is
  // written.
  int version;
  Form form;
  int16_t delayProperty, delayGeometry;
  bool wireframeFile;
};

class ModelDelays : public testing::TestWithParam<DelayCase> {};

TEST_P(ModelDelays, GeometryLoadReadsTheWireframeFileOnlyWhenNotDelayed) {
  const DelayCase& d = GetParam();
  modelfile::Model m = SampleModel(d.version, d.form);
  TempDir dir;
  const std::string path = dir.File(ModelFileName(m));
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  WriteSampleSideFiles(dir, m);
  if (d.wireframeFile)
    dir.Write(ModelFileName(m) + ".wireframe", WireframeFileBytes(d.version, d.form, 6, d.version >= 37 ? 8 : 4));
  // The two numbers are the property and geometry delay flags; each delayed kind is not loaded at
  // open.
  auto opened = OpenPath(path, d.delayProperty, d.delayGeometry);
  ASSERT_FALSE(opened->threw) << opened->thrown;
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->LoadAllProperties, d.delayProperty ? 0 : 1);
  EXPECT_EQ(model->LoadAllGeometry, d.delayGeometry ? 0 : 1);
  const bool oldFile = d.version < 14;
  // The wireframe file is read at open only when geometry is not delayed, the file exists, and the
  // version is 14 or later. Below 14 everything is already loaded from the main file.
  const bool read = !d.delayGeometry && d.wireframeFile && !oldFile;
  EXPECT_EQ(model->WireframesLoaded, read || oldFile ? 1 : 0);
  EXPECT_EQ(model->WireframeSaveCounter, read ? 6 : 0);
  // Before 28 each edge set, empty here, joins a wireframe of its owner's own:
  // those of the block units' sides and of the horizon surface, of its first
  // block unit, go to the two block units'.
  EXPECT_EQ(model->Wireframes->Count, read && d.version < 28 ? 4 : 0);
  EXPECT_EQ(model->Wireframes->LegacyPolyLines, nullptr);  // the old file's empty lists went at relink
  EXPECT_EQ(opened->context->ErrorText, nullptr);
  const auto& texts = opened->reporter.texts;
  bool sawWireframeSection = std::find(texts.begin(), texts.end(), "Blocks wireframe") != texts.end();
  EXPECT_EQ(sawWireframeSection, read);
  // The wellbore's property values and trajectory load with the same options.
  RescueWellbore* well = model->Wellbores->At(0);
  RescueArray* values = well->Samplings->At(0)->Properties->At(0)->ValueArray;
  // Property values load unless delayed, and below version 12 they load even when delayed.
  EXPECT_EQ(values->IsLoaded(), !d.delayProperty || d.version < 12);
  EXPECT_EQ(well->Trajectory->Loaded, !d.delayGeometry || oldFile);
  if (!d.delayGeometry && !oldFile) {
    EXPECT_EQ(well->Trajectory->XValue[2], 3);
    EXPECT_EQ(well->Trajectory->MDValueLength, d.version >= 30 ? 3 : 0);
  }
  if (read) {
    // The wireframe sections stand between the fault-intersection relink and the histories'.
    auto at = std::find(texts.begin(), texts.end(), "Blocks wireframe");
    // Below version 28 the wireframe section comes right after the fault-intersection relink. From
    // 28 one more text stands between them, so the check looks two entries back.
    EXPECT_EQ(*(at - 1 - (d.version >= 28 ? 1 : 0)), "Relinking fault intersections");
  }
}

INSTANTIATE_TEST_SUITE_P(Options, ModelDelays,
                         testing::Values(DelayCase{20, Form::Binary, 1, 1, true}, DelayCase{20, Form::Binary, 0, 1, true},
                                         DelayCase{20, Form::Binary, 1, 0, true}, DelayCase{20, Form::Text, 0, 0, true},
                                         DelayCase{20, Form::Text, 0, 0, false}, DelayCase{37, Form::Binary, 0, 0, true},
                                         DelayCase{37, Form::Text, 1, 0, true}, DelayCase{29, Form::Binary, 0, 0, true},
                                         DelayCase{13, Form::Binary, 0, 0, true}, DelayCase{13, Form::Text, 1, 1, false}));

TEST(ModelWireframeFile, AnotherTitleIsReportedAndNothingIsLoaded) {
  modelfile::Model m = SampleModel(20, Form::Binary);
  TempDir dir;
  const std::string path = dir.File("m.bin");
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  // The file's title does not match the expected one. Opening with properties delayed and geometry
  // not delayed makes the open try the wireframe load.
  dir.Write("m.bin.wireframe", std::string("\x14Rescue Wirefrome File\0\0\0\0", 26));
  auto opened = OpenPath(path, 1, 0);
  ASSERT_NE(opened->model, nullptr);
  EXPECT_EQ(opened->model->WireframesLoaded, 0);
  // The error text names the side file's full path.
  EXPECT_EQ(opened->ErrorText(), "Not a Rescue Wireframe File:" + path + ".wireframe");
}

TEST(ModelWireframeFile, LoadingTwiceReadsTheFileTwiceAndAHeaderOnlyReadTakesTheCounter) {
  modelfile::Model m = SampleModel(36, Form::Text);
  TempDir dir;
  const std::string path = dir.File("m.txt");
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  // A text file of another version is read under the main file's version.
  std::string file = WireframeFileBytes(36, Form::Text, 9, 4);
  // The version in the side file's title is changed from 36 to 30; the file still reads under the
  // main file's version.
  file.replace(file.find("36"), 2, "30");
  dir.Write("m.txt.wireframe", file);
  auto opened = OpenPath(path);
  RescueModel* model = opened->model.get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->WireframesLoaded, 0);
  // A second load reads the file again and still answers 1.
  EXPECT_EQ(model->LoadWireframes(), 1);
  EXPECT_EQ(model->LoadWireframes(), 1);
  EXPECT_EQ(model->WireframesLoaded, 1);
  EXPECT_EQ(model->WireframeSaveCounter, 9);
  model->UnloadWireframes();
  EXPECT_EQ(model->WireframesLoaded, 0);
  model->WireframeSaveCounter = 0;
  // With the header-only flag set, the read takes the save counter 9 but leaves the wireframes
  // unloaded.
  EXPECT_EQ(model->ReadWireframeSideFile(model->MainPath, 1), 1);
  EXPECT_EQ(model->WireframeSaveCounter, 9);
  EXPECT_EQ(model->WireframesLoaded, 0);
  dir.Write("m.txt.wireframe", std::string());
  // An empty side file cannot be read, so the call answers 0.
  EXPECT_EQ(model->ReadWireframeSideFile(model->MainPath, 0), 0);
}

TEST(ModelWireframeFile, AModelWithoutWireframeFileAnswersZeroSilently) {
  modelfile::Model m = SampleModel(30, Form::Binary);
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr);
  EXPECT_EQ(opened->model->LoadWireframes(), 0);
  EXPECT_EQ(opened->context->ErrorText, nullptr);
  // With no main path there is no side file to name, and the load answers 0.
  opened->model->SetMainPath(nullptr);
  EXPECT_EQ(opened->model->LoadWireframes(), 0);
}

// ---- damaged files ----------------------------------------------------------------------------------

// Every prefix of a small model either fails cleanly or, once the whole body is
// there, opens; a failure leaves the context as no open had happened.
void CheckEveryPrefix(const modelfile::Model& m) {
  // Each prefix is written and opened in turn; only prefixes that hold the whole body may open.
  // The trailer is 22 binary bytes plus its text, so for example a code version of "37.0" adds 28
  // characters to the 22 bytes.
  const std::string whole = modelfile::WriteModelFile(m);
  const size_t trailerLength = (m.form == Form::Binary ? 22 : 0) +
                               std::string("written by code version ").size() + m.trailer.codeVersion.size();
  const size_t bodyLength = whole.size() - trailerLength;
  TempDir dir;
  const std::string path = dir.File(ModelFileName(m));
  for (size_t n = 0; n < whole.size(); ++n) {
    dir.Write(ModelFileName(m), whole.substr(0, n));
    auto opened = OpenPath(path, 0, 0);
    SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
    // On failure the context must not keep a model; on success it holds the same model returned.
    EXPECT_EQ(opened->context->Model, opened->model.get());
    ExpectCleanContext(opened->context.get());
    if (opened->model != nullptr) {
      EXPECT_GE(n, bodyLength);
      continue;
    }
    // A failure must say why, either as a thrown message or as error text, never silently.
    if (opened->threw) {
      EXPECT_FALSE(opened->thrown.empty());
    } else {
      EXPECT_FALSE(opened->ErrorText().empty());
    }
  }
}

TEST(ModelDamage, EveryPrefixOfABinaryModelFailsCleanly) { CheckEveryPrefix(SampleModel(37, Form::Binary)); }

TEST(ModelDamage, EveryPrefixOfATextModelFailsCleanly) { CheckEveryPrefix(SampleModel(37, Form::Text)); }

TEST(ModelDamage, EveryPrefixOfAnOldBinaryModelFailsCleanly) { CheckEveryPrefix(SampleModel(29, Form::Binary)); }

TEST(ModelDamage, EveryPrefixOfAnOldTextModelFailsCleanly) { CheckEveryPrefix(SampleModel(13, Form::Text)); }

TEST(ModelDamage, EveryPrefixOfAModelWithAGeobodyVolumeFailsCleanly) {
  // Adding a geobody volume lets the prefixes cut through the volume reader too.
  modelfile::Model m = SampleModel(25, Form::Binary);
  m.geobodies[0].parts[0].volumes = {SampleGeobodyVolume()};
  CheckEveryPrefix(m);
}

// A "faceStatus" item of the count, width and word count given, holding one word.
modelfile::TaggedItem FaceStatus(int64_t count, int32_t bits, int64_t words) {
  using modelfile::ItemValue;
  return {"faceStatus",
          {ItemValue::Int64(count), ItemValue::Int(bits), ItemValue::Int64(words), ItemValue::UInt(5),
           ItemValue::String("EOD")}};
}

// Counts of the lists that the reader now reads, larger than the records that follow.
TEST(ModelDamage, CountsOfMoreRecordsThanTheFileHoldsAreRefusedNamingTheList) {
  // Each case sets one count, or one length, past what the file holds, and names the text the
  // refusal must contain.
  struct Case {
    void (*set)(modelfile::Model&);
    const char* what;
  } cases[] = {
      {[](modelfile::Model& m) { m.counts.blocks = 1000000; }, "block count"},
      {[](modelfile::Model& m) { m.blocks[0].blockUnitCount = 1000000; }, "block unit count"},
      {[](modelfile::Model& m) { m.counts.wellbores = 1000000; }, "wellbore count"},
      {[](modelfile::Model& m) { m.counts.lookups = 1000000; }, "lookup count"},
      {[](modelfile::Model& m) { m.counts.colorTables = 1000000; }, "colour-table count"},
      {[](modelfile::Model& m) { m.wellbores[0].samplings[0].valueCount = 1000000; }, "sampling"},
      {[](modelfile::Model& m) { m.lookups[0].entries[1].rows = 1000000; }, "lookup table row count"},
      {[](modelfile::Model& m) { m.colorTables[0].nameLength = 1000000; }, "colour-table name length"},
      {[](modelfile::Model& m) { m.colorTables[0].nameLength = -1; }, "colour-table name length"},
      {[](modelfile::Model& m) { m.units[1].propertyGroupCount = 1000000; }, "unit property group count"},
      {[](modelfile::Model& m) { m.counts.modelPropertyGroups = 1000000; }, "model property group count"},
      {[](modelfile::Model& m) { m.counts.globalGeometries = 1000000; }, "global geometry count"},
      {[](modelfile::Model& m) { m.counts.globalGeometryPropertyGroups = 1000000; },
       "global geometry property group count"},
      {[](modelfile::Model& m) { m.counts.sections = 1000000; }, "section count"},
      {[](modelfile::Model& m) { m.counts.geobodies = 1000000; }, "geobody count"},
      {[](modelfile::Model& m) { m.counts.faultIntersections = 1000000; }, "fault intersection count"},
      {[](modelfile::Model& m) { m.geobodies[0].partCount = 1000000; }, "geobody part count"},
      {[](modelfile::Model& m) { m.geobodies[0].parts[0].volumeCount = 1000000; }, "geobody volume count"},
      {[](modelfile::Model& m) { m.geobodies[0].parts[0].blockUnitCount = 1000000; },
       "geobody part block unit count"},
      {[](modelfile::Model& m) {
         m.geobodies[0].parts[0].volumes = {SampleGeobodyVolume()};
         m.geobodies[0].parts[0].volumes[0].surfaceCount = 1000000;
       },
       "geobody surface count"},
      {[](modelfile::Model& m) { m.counts.referenceSurfaces = 1000000; }, "reference surface count"},
      {[](modelfile::Model& m) { m.horizons[1].surfaceCount = 1000000; }, "horizon surface count"},
      {[](modelfile::Model& m) { m.sections[0].surface.propertyCount = 1000000; }, "surface property count"},
      {[](modelfile::Model& m) { m.sections[0].surface.groupCount = 1000000; }, "surface property group count"},
      {[](modelfile::Model& m) { m.referenceSurfaces[0].surface.ijSurfaceCount = 1000000; }, "IJ surface count"},
      // Face status widths and word counts no bit array can have.
      {[](modelfile::Model& m) { m.sections[0].surface.ijSurfaces[0].items = {FaceStatus(4, 0, 1)}; },
       "0 bits per value"},
      {[](modelfile::Model& m) { m.referenceSurfaces[0].surface.triangulated.items = {FaceStatus(4, 33, 1)}; },
       "33 bits per value"},
      {[](modelfile::Model& m) { m.sections[0].surface.ijSurfaces[0].items = {FaceStatus(40, 2, 1000000)}; },
       "words stored where the item holds"},
      {[](modelfile::Model& m) { m.sections[0].surface.ijSurfaces[0].items = {FaceStatus(-1, 2, 1)}; },
       "value count of -1"},
  };
  // Each case gets a fresh model and directory in both forms; the thrown text must name the list,
  // and the context must be left as if no open had happened.
  for (Form form : {Form::Binary, Form::Text}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      modelfile::Model m = SampleModel(37, form);
      c.set(m);
      TempDir dir;
      auto opened = WriteAndOpen(dir, m);
      ASSERT_TRUE(opened->threw);
      EXPECT_NE(opened->thrown.find(c.what), std::string::npos) << opened->thrown;
      EXPECT_EQ(opened->context->Model, nullptr);
      ExpectCleanContext(opened->context.get());
    }
  }
}

// Lists of the kinds once refused unread: a count of one whose record is not
// there reads what follows as that record and is refused as a cut file.
TEST(ModelDamage, ACountOfOneWithoutItsRecordIsRefused) {
  void (*const sets[])(modelfile::Model&) = {
      [](modelfile::Model& m) { m.counts.blocks = 1; },
      [](modelfile::Model& m) { m.counts.sections = 1; },
      [](modelfile::Model& m) { m.counts.referenceSurfaces = 1; },
      [](modelfile::Model& m) { m.horizons[2].surfaceCount = 1; },
      [](modelfile::Model& m) { m.counts.globalGeometries = 1; },
      [](modelfile::Model& m) { m.counts.geobodies = 1; },
      [](modelfile::Model& m) { m.counts.faultIntersections = 1; },
  };
  for (Form form : {Form::Binary, Form::Text}) {
    for (auto set : sets) {
      modelfile::Model m = SampleModel(37, form);
      // Every list of these kinds is emptied, so a count of 1 set afterwards has no record behind
      // it.
      m.blocks.clear();
      m.sections.clear();
      m.referenceSurfaces.clear();
      m.globalGeometries.clear();
      m.geobodies.clear();
      m.faultIntersections.clear();
      for (modelfile::Horizon& horizon : m.horizons) horizon.surfaces.clear();
      set(m);
      TempDir dir;
      auto opened = WriteAndOpen(dir, m);
      ASSERT_TRUE(opened->threw);
      EXPECT_FALSE(opened->thrown.empty());
      EXPECT_EQ(opened->model, nullptr);
      EXPECT_EQ(opened->context->Model, nullptr);
      ExpectCleanContext(opened->context.get());
    }
  }
}

TEST(ModelDamage, HugeCountsAreRefusedBeforeTheyAllocate) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model m = SampleModel(37, form);
    TempDir dir;
    modelfile::Model huge = m;
    // The reservoir's ids are cleared, so the count written after its name is zero and easy to
    // find.
    huge.reservoirs[0].objectIds.clear();
    std::string file = modelfile::WriteModelFile(huge);
    const std::string marker = form == Form::Text ? "Main+reservoir\n0\n" : std::string("Main reservoir\0", 15);
    size_t at = file.find(marker);
    ASSERT_NE(at, std::string::npos);
    // In text the marker ends with the "0" count line; moving back two characters lands on that
    // digit.
    at += marker.size() - (form == Form::Text ? 2 : 0);
    // The count is swapped for a value far beyond the file's size: 2000000000 in text, and a huge
    // 8-byte value in binary.
    if (form == Form::Text) file.replace(at, 1, "2000000000");
    else file.replace(at, 8, std::string("\x7f\xff\xff\xff\xff\xff\xff\xff", 8));
    dir.Write(ModelFileName(m), file);
    auto opened = OpenPath(dir.File(ModelFileName(m)));
    ASSERT_TRUE(opened->threw);
    // The refusal must come before any allocation and must name the reservoir id count.
    EXPECT_NE(opened->thrown.find("reservoir id count"), std::string::npos) << opened->thrown;
    EXPECT_EQ(opened->context->Model, nullptr);
  }
}

}  // namespace
