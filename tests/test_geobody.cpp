// Geobodies with their parts, volumes and surfaces, and fault intersections:
// their records at every version gate in both forms, their relinks and
// writers, their parts of the model wireframe file, the colours that files 20
// and 21 keep in geometry data, and the edge sets that intersections of old
// files build from a section's trim loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "RecordTestKit.h"
#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueIdList.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "WireframeTestKit.h"

using modelfile::Form;

namespace {

const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

std::string FormName(Form form) { return form == Form::Binary ? "Binary" : "Text"; }

// A property of a geobody part's geometry (owner kind 2) on a float array.
modelfile::Property PartProperty(int64_t id, int64_t geometryId) {
  modelfile::Property p;
  p.id = id;
  p.ownerKind = 2;
  p.array.propertyName = "Salt" + std::to_string(id);
  p.array.propertyType = "FRACTION";
  p.array.unitOfMeasure = "frac";
  p.array.id = id + 100;
  p.array.nullValue = -1;
  p.ownerGeometryId = geometryId;
  return p;
}

// The sample geobody with a geometry 671 (grid 672, the sample geometry's
// data in "<main>.671") holding the property 673, which the group's time step
// names; before version 28 the part lists it with the property 675, which
// names no geometry of the part. A second surface 659 names the reference
// surface 9999, which the model does not hold.
modelfile::Geobody RichGeobody(int version) {
  modelfile::Geobody geobody = SampleGeobody();
  modelfile::Geometry geometry = SampleGeometry(version);
  geometry.id = 671;
  geometry.grid.id = 672;
  geometry.lgrs.clear();
  geometry.properties.clear();
  geometry.items.clear();
  modelfile::GeobodyPart& part = geobody.parts[0];
  if (version < 28) part.properties = {PartProperty(673, 671), PartProperty(675, 9999)};
  else geometry.properties = {PartProperty(673, 671)};
  part.geometries = {geometry};
  part.volumes = {SampleGeobodyVolume()};
  part.volumes[0].surfaces.push_back({659, 34, 9999, -4, {}});
  geobody.propertyGroups[0].timeSteps[0].propertyIds = {673};
  return geobody;
}

// The sample model with the rich geobody, written with the geometry's side file.
struct GeobodyModel {
  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;

  GeobodyModel(int version, Form form, int16_t delayGeometry = 1) : m(SampleModel(version, form)) {
    m.geobodies = {RichGeobody(version)};
    Open(delayGeometry);
  }
  explicit GeobodyModel(const modelfile::Model& model, int16_t delayGeometry = 1) : m(model) { Open(delayGeometry); }

  void Open(int16_t delayGeometry) {
    const std::string path = dir.File(ModelFileName(m));
    modelfile::WriteModelFile(m, path);
    WriteSampleSideFiles(dir, m);
    if (m.version >= 14 && !m.geobodies.empty() && !m.geobodies[0].parts[0].geometries.empty()) {
      modelfile::GeometryFile file;
      file.data = m.geobodies[0].parts[0].geometries[0].data;
      modelfile::WriteBytes(modelfile::WriteGeometryFile(m, file), path + ".671");
    }
    opened = OpenPath(path, 1, delayGeometry);
    model = opened->model.get();
  }
  RescueGeobody* Geobody() const { return model->Geobodies->At(0); }
  RescueGeobodyPart* Part() const { return Geobody()->Parts->At(0); }
  RescueGeobodyVolume* Volume() const { return Part()->Volumes->At(0); }
};

// ---- records --------------------------------------------------------------------------------

struct Band {
  int version;
  Form form;
};

class GeobodyRecords : public testing::TestWithParam<Band> {};

TEST_P(GeobodyRecords, AreReadAndLinkedWithTheirPartsVolumesAndSurfaces) {
  const int v = GetParam().version;
  GeobodyModel g(v, GetParam().form);
  RescueModel* m = g.model;
  ASSERT_NE(m, nullptr) << g.opened->thrown << g.opened->ErrorText();
  ASSERT_EQ(m->Geobodies->CountAsInt(), 1);
  RescueGeobody* geobody = g.Geobody();
  EXPECT_EQ(geobody->Id, 651);
  EXPECT_STREQ(Text(geobody->Name), "Salt dome");
  EXPECT_EQ(geobody->NameMatches("Salt dome"), 1);
  EXPECT_EQ(geobody->GetModel(), m);
  EXPECT_EQ(m->FindGeobody(651), geobody);
  EXPECT_EQ(geobody->IsA(R_GEOBODY) && geobody->IsA(R_WIREFRAME_OWNER) && geobody->IsA(R_HISTORY_OBJECT), 1);

  ASSERT_EQ(geobody->Parts->CountAsInt(), 1);
  RescueGeobodyPart* part = g.Part();
  EXPECT_EQ(part->Id, 653);
  EXPECT_EQ(part->Geobody, geobody);
  EXPECT_EQ(part->GetModel(), m);
  EXPECT_EQ(part->IsA(R_GEOBODY_PART) && part->IsA(R_HISTORY_OBJECT), 1);
  EXPECT_EQ(part->PendingPropertyGroupIds, nullptr);
  EXPECT_EQ(part->PendingBlockUnitIds, nullptr);
  EXPECT_EQ(part->BlockUnits->set->count, 0);  // the model holds no block unit 701
  ASSERT_EQ(part->Color != nullptr, v >= 22);
  if (v >= 22) {
    EXPECT_STREQ(Text(part->Color->Name), "Orange");
    EXPECT_EQ(part->Color->Components[1], 0.5f);
  }

  // The geometry with its one property; before 28 the property naming no geometry is gone.
  ASSERT_EQ(part->Geometries->CountAsInt(), 1);
  RescueGeometry* geometry = part->Geometries->At(0);
  EXPECT_EQ(geometry->Id, 671);
  EXPECT_EQ(geometry->ParentGeobodyPart, part);
  EXPECT_EQ(geometry->Model, m);
  EXPECT_EQ(m->FindGeometry(671), geometry);
  ASSERT_EQ(geometry->Properties->CountAsInt(), 1);
  RescueProperty* property = geometry->Properties->At(0);
  EXPECT_EQ(property->Id, 673);
  EXPECT_EQ(property->OwnerGeometry, geometry);
  EXPECT_EQ(property->ParentGeobodyPart, part);
  EXPECT_EQ(property->ParentBlockUnit, nullptr);
  EXPECT_EQ(part->FindProperty(673), property);
  EXPECT_EQ(part->FindProperty(675), nullptr);

  // The geobody's group belongs to the part its owner id names, and its time step finds the part's property.
  ASSERT_EQ(geobody->PropertyGroups->CountAsInt(), 1);
  RescuePropertyGroup* group = geobody->PropertyGroups->At(0);
  EXPECT_EQ(group->OwnerGeobody, geobody);
  EXPECT_EQ(group->OwnerGeobodyPart, part);
  ASSERT_EQ(part->PropertyGroups->set->count, 1);
  EXPECT_EQ(part->PropertyGroups->At(0), group);
  RescueTimeStepGroup* step = group->TimeStepGroups->At(0);
  ASSERT_EQ(step->PropertyCount(), 1);
  EXPECT_EQ(step->GetProperty(0), property);

  ASSERT_EQ(part->Volumes->CountAsInt(), 1);
  RescueGeobodyVolume* volume = g.Volume();
  EXPECT_EQ(volume->Id, 657);
  EXPECT_EQ(volume->Part, part);
  EXPECT_EQ(volume->IsA(R_GEOBODY_VOLUME), 1);
  EXPECT_EQ(volume->EdgeSetStubs->CountAsInt(), 0);
  ASSERT_EQ(volume->Surfaces->CountAsInt(), 2);
  RescueGeobodySurface* onSection = volume->Surfaces->At(0);
  EXPECT_EQ(onSection->Id, 658);
  EXPECT_EQ(onSection->Volume, volume);
  EXPECT_EQ(onSection->Target, m->FindSection(601));
  EXPECT_EQ(onSection->StoredInt, 3);
  EXPECT_EQ(onSection->isA, R_GEOBODY_SURFACE);
  EXPECT_EQ(onSection->IsA(R_GEOBODY_SURFACE), 0);  // answers only its base's question
  RescueGeobodySurface* unresolved = volume->Surfaces->At(1);
  EXPECT_EQ(unresolved->Target, nullptr);
  EXPECT_EQ(unresolved->TargetType, 34);
  EXPECT_EQ(unresolved->TargetId, 9999);
  EXPECT_EQ(unresolved->StoredInt, -4);
  EXPECT_EQ(unresolved->EdgeSetStub, nullptr);

  // The sample's fault intersection, from version 24.
  ASSERT_EQ(m->FaultIntersections->CountAsInt(), v >= 24 ? 1 : 0);
  if (v >= 24) {
    RescueFaultIntersection* intersection = m->FaultIntersections->At(0);
    EXPECT_EQ(intersection->Id, 661);
    EXPECT_EQ(intersection->Model, m);
    EXPECT_EQ(intersection->FirstSection, m->FindSection(601));
    EXPECT_EQ(intersection->SecondSection, nullptr);
    EXPECT_EQ(intersection->SecondSectionId, 9997);
    EXPECT_EQ(intersection->IsA(R_FAULT_INTERSECTION) && intersection->IsA(R_HISTORY_OBJECT), 1);
    EXPECT_EQ(m->FindFaultIntersection(661), intersection);
  }
}

std::vector<Band> GeobodyBands() {
  std::vector<Band> bands;
  for (int v : {20, 21, 22, 23, 27, 28, 37})
    for (Form form : {Form::Binary, Form::Text}) bands.push_back({v, form});
  return bands;
}

INSTANTIATE_TEST_SUITE_P(Versions, GeobodyRecords, testing::ValuesIn(GeobodyBands()),
                         [](const testing::TestParamInfo<Band>& info) {
                           return FormName(info.param.form) + std::to_string(info.param.version);
                         });

TEST(GeobodyRecords, AGeobodyWithoutANameMatchesNone) {
  RescueContext c;
  RescueGeobody geobody(&c);
  EXPECT_EQ(geobody.NameMatches(""), 0);
  EXPECT_EQ(geobody.NameMatches("Salt dome"), 0);
}

// ---- writers ----------------------------------------------------------------------------------

class GeobodyWriters : public testing::Test {
 protected:
  void SetUp() override {
    modelfile::Model m = SampleModel(37, Form::Text);
    m.geobodies[0].parts[0].volumes = {SampleGeobodyVolume()};
    m.geobodies[0].parts[0].volumes[0].surfaces.push_back({659, 34, 9999, -4, {}});
    g_.reset(new GeobodyModel(m));
    ASSERT_NE(g_->model, nullptr) << g_->opened->thrown;
    c_ = g_->opened->context.get();
  }
  template <typename Record>
  std::string Write(Record* record, int version, bool binary = false) {
    return recordtest::Written(c_, binary, version, [&](FILE* stream) { record->Write(stream); });
  }

  std::unique_ptr<GeobodyModel> g_;
  RescueContext* c_ = nullptr;
};

TEST_F(GeobodyWriters, APartWritesItsLinksAndColourByTheGatesOfTheVersion) {
  RescueGeobodyPart* part = g_->Part();
  const auto volume = [](const std::string& eod) {
    return "1\n; RescueGeobodyVolume\n657\n2\n; RescueGeobodySurface\n658\n6\n601\n3\n" + eod +
           "; RescueGeobodySurface\n659\n34\n9999\n-4\n" + eod + eod;
  };
  // The block unit 701 was not found, so none is written; before 28 an empty property list.
  EXPECT_EQ(Write(part, 23), "; RescueGeobodyPart\n653\n1\n652\n0\n" + volume("") + "0\n0\n1\nOrange\n1\n0.5\n0\n");
  EXPECT_EQ(part->Geometries->CountAsInt(), 0);
  EXPECT_EQ(Write(part, 37),
            "; RescueGeobodyPart\n653\n1\n652\n0\n" + volume("EOD\n") + "0\n1\nOrange\n1\n0.5\n0\nEOD\nEOD\n");
  // Below 23 the geometry made stands in the list; below 22 there is no colour in the record.
  const std::string old = Write(part, 21);
  ASSERT_EQ(part->Geometries->CountAsInt(), 1);
  EXPECT_EQ(old, "; RescueGeobodyPart\n653\n1\n652\n1\n" + Write(part->Geometries->At(0), 21) + volume("") + "0\n0\n");
}

TEST_F(GeobodyWriters, BelowVersion23APartWithoutGeometryGainsOneOnce) {
  RescueGeobodyPart* part = g_->Part();
  const std::string first = Write(part, 22);
  ASSERT_EQ(part->Geometries->CountAsInt(), 1);
  RescueGeometry* made = part->Geometries->At(0);
  EXPECT_EQ(made->ParentGeobodyPart, part);
  EXPECT_EQ(made->Model, g_->model);
  EXPECT_EQ(made->MissingValue, -9999.0f);
  ASSERT_EQ(made->Grid->AxisCount(), 3);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(made->Grid->Axis(a)->LowBound, 0);
    EXPECT_EQ(made->Grid->Axis(a)->Count, 10);
  }
  EXPECT_EQ(made->Grid->Orientation, 2);
  EXPECT_EQ(Write(part, 22), first);
  EXPECT_EQ(part->Geometries->CountAsInt(), 1);
  // The geometry's record stands where the part lists its geometries.
  const std::string record = Write(made, 22);
  EXPECT_EQ(first.find("; RescueGeobodyPart\n653\n1\n652\n1\n" + record), 0u);
}

TEST_F(GeobodyWriters, AGeobodyWrittenInBinaryReadsBackWhole) {
  RescueGeobody* geobody = g_->Geobody();
  for (int version : {22, 28, 37}) {
    SCOPED_TRACE(version);
    c_->Limit32Bit = 0;
    const std::string bytes = Write(geobody, version, true);
    RescueContext reader;
    auto copy = recordtest::Read<RescueGeobody>(&reader, bytes, true, version, &reader);
    EXPECT_EQ(copy->Id, 651);
    EXPECT_STREQ(Text(copy->Name), "Salt dome");
    ASSERT_EQ(copy->PropertyGroups->CountAsInt(), 1);
    EXPECT_EQ(copy->PropertyGroups->At(0)->OwnerId, 653);
    RescueGeobodyPart* part = copy->Parts->At(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Geobody, copy.get());
    ASSERT_NE(part->PendingPropertyGroupIds, nullptr);
    EXPECT_EQ(part->PendingPropertyGroupIds->At(0), 652);
    EXPECT_EQ(part->Geometries->CountAsInt(), 1);  // made by the first write, at 22, for good
    EXPECT_STREQ(Text(part->Color->Name), "Orange");
    RescueGeobodyVolume* volume = part->Volumes->At(0);
    EXPECT_EQ(volume->Part, part);
    ASSERT_EQ(volume->Surfaces->CountAsInt(), 2);
    EXPECT_EQ(volume->Surfaces->At(1)->Volume, volume);
    EXPECT_EQ(volume->Surfaces->At(1)->TargetId, 9999);
    EXPECT_EQ(volume->Surfaces->At(1)->TargetType, 34);
  }
}

TEST_F(GeobodyWriters, SurfacesAndIntersectionsWriteWhatWasNotFoundAsStored) {
  RescueGeobodyVolume* volume = g_->Volume();
  EXPECT_EQ(Write(volume->Surfaces->At(0), 37), "; RescueGeobodySurface\n658\n6\n601\n3\nEOD\n");
  EXPECT_EQ(Write(volume->Surfaces->At(1), 37), "; RescueGeobodySurface\n659\n34\n9999\n-4\nEOD\n");
  RescueFaultIntersection* intersection = g_->model->FaultIntersections->At(0);
  EXPECT_EQ(Write(intersection, 37), "; FaultIntersection\n661\n601\n9997\nEOD\n");
  EXPECT_EQ(Write(intersection, 24, true), recordtest::I64(661) + recordtest::I64(601) + recordtest::I64(9997));
}

// Before 28 the part lists its geometries' properties, which are written from 20 only (their owner kind 2).
TEST(GeobodyPartProperties, BeforeVersion28APartListsThemAndTheyGoBackToTheirGeometry) {
  GeobodyModel g(27, Form::Binary);
  ASSERT_NE(g.model, nullptr) << g.opened->thrown;
  RescueContext* c = g.opened->context.get();
  c->Limit32Bit = 0;
  for (int version : {27, 19}) {
    SCOPED_TRACE(version);
    const std::string bytes = recordtest::Written(c, true, version, [&](FILE* stream) { g.Part()->Write(stream); });
    RescueContext reader;
    reader.IntWidth = c->IntWidth;  // the model's, 4 bytes
    auto part = recordtest::Read<RescueGeobodyPart>(&reader, bytes, true, version, &reader);
    ASSERT_EQ(part->Geometries->CountAsInt(), 1);
    RescuePointerList<RescueProperty>* properties = part->Geometries->At(0)->Properties;
    ASSERT_EQ(properties->CountAsInt(), version >= 20 ? 1 : 0);
    if (version >= 20) {
      EXPECT_EQ(properties->At(0)->Id, 673);
      EXPECT_EQ(properties->At(0)->OwnerGeometryId, 671);
    }
  }
}

// ---- block units ---------------------------------------------------------------------------------

TEST(GeobodyBlockUnits, APartAndTheBlockUnitsItTouchesKnowEachOther) {
  GeobodyModel g(37, Form::Binary);
  ASSERT_NE(g.model, nullptr) << g.opened->thrown;
  RescueContext* c = g.opened->context.get();
  RescueBlock* block = new RescueBlock(c);
  g.model->Blocks->Append(block);
  RescueBlockUnit* touched = new RescueBlockUnit(c);
  touched->Id = 701;
  touched->Block = block;
  block->BlockUnits->Append(touched);
  // A part read again finds the block unit at its relink, once however often its id stands.
  const std::string bytes = recordtest::Written(c, true, 37, [&](FILE* stream) {
    g.Part()->Write(stream);
  });
  std::string twice = bytes;
  const std::string one = recordtest::I64(0) + recordtest::I64(1);  // no block units, then the colour flag
  const size_t at = twice.rfind(one);
  ASSERT_NE(at, std::string::npos);
  twice.replace(at, 8, recordtest::I64(2) + recordtest::I64(701) + recordtest::I64(701));
  std::unique_ptr<RescueGeobodyPart> part = recordtest::Read<RescueGeobodyPart>(c, twice, true, 37, c);
  part->Relink(g.Geobody());
  ASSERT_EQ(part->BlockUnits->set->count, 1);
  EXPECT_EQ(part->BlockUnits->At(0), touched);
  ASSERT_EQ(touched->GeobodyParts->set->count, 1);
  EXPECT_EQ(touched->GeobodyParts->At(0), part.get());
  EXPECT_EQ(part->PendingBlockUnitIds, nullptr);
  // A part that goes leaves the block unit's set.
  part.reset();
  EXPECT_EQ(touched->GeobodyParts->set->count, 0);
}

TEST(GeobodyBlockUnits, ABlockUnitThatGoesLeavesNoPartNamingIt) {
  RescueContext c;
  std::vector<std::unique_ptr<RescueGeobodyPart>> parts;
  RescueBlockUnit* blockUnit = new RescueBlockUnit(&c);
  RescueBlockUnit other(&c);
  for (int i = 0; i < 3; ++i) {
    parts.emplace_back(new RescueGeobodyPart(&c));
    for (RescueBlockUnit* unit : {blockUnit, &other}) {
      parts.back()->BlockUnits->Add(unit);
      unit->GeobodyParts->Add(parts.back().get());
    }
  }
  delete blockUnit;
  for (const auto& part : parts) {
    ASSERT_EQ(part->BlockUnits->set->count, 1);
    EXPECT_EQ(part->BlockUnits->At(0), &other);
  }
  parts[1]->DetachBlockUnit(&other);
  EXPECT_EQ(parts[1]->BlockUnits->set->count, 0);
  EXPECT_EQ(other.GeobodyParts->set->count, 2);
}

// ---- colours of files 20 and 21 -------------------------------------------------------------------

TEST(GeobodyColours, FilesBefore22GiveTheFirstGeometrysColourToThePartWhenItsDataIsRead) {
  for (int v : {20, 21}) {
    for (int16_t delay : {0, 1}) {
      SCOPED_TRACE(std::to_string(v) + (delay ? " delayed" : " loading all"));
      GeobodyModel g(v, Form::Binary, delay);
      ASSERT_NE(g.model, nullptr) << g.opened->thrown;
      RescueGeobodyPart* part = g.Part();
      RescueGeometry* geometry = part->Geometries->At(0);
      EXPECT_EQ(part->Color != nullptr, delay == 0);
      geometry->EnsureLoaded();
      EXPECT_EQ(g.opened->context->ErrorText, nullptr);
      ASSERT_NE(part->Color, nullptr);
      EXPECT_STREQ(Text(part->Color->Name), "Green");
      EXPECT_EQ(geometry->Color, nullptr);
      // A write at the version hands the geometry a copy to store in its data.
      g.opened->context->FileVersion = v;
      TempStream out;
      part->Write(out.get());
      ASSERT_NE(geometry->Color, nullptr);
      EXPECT_STREQ(Text(geometry->Color->Name), "Green");
      EXPECT_NE(geometry->Color, part->Color);
    }
  }
}

TEST(GeobodyColours, AColourStoredInAPartStaysWhenItsGeometrysDataIsRead) {
  modelfile::Model m = SampleModel(22, Form::Text);
  m.geobodies = {RichGeobody(22)};
  m.geobodies[0].parts[0].geometries[0].data.colorFlag = 0;  // files from 22 keep it in the part
  GeobodyModel g(m, 0);
  ASSERT_NE(g.model, nullptr) << g.opened->thrown;
  EXPECT_STREQ(Text(g.Part()->Color->Name), "Orange");
  EXPECT_EQ(g.Part()->Geometries->At(0)->Color, nullptr);
}

// Loaded with the model, a part's geometry holds cells tied to the section's
// IJ surface and a stair-stepped fault on it; the model goes with all of it
// (the sanitizers watch the order).
TEST(GeobodyGeometries, AModelWithLoadedGeobodyGeometriesClosesCleanly) {
  GeobodyModel g(37, Form::Binary, 0);
  ASSERT_NE(g.model, nullptr) << g.opened->thrown;
  RescueGeometry* geometry = g.Part()->Geometries->At(0);
  ASSERT_EQ(geometry->Loaded, 1);
  ASSERT_EQ(geometry->SurfaceCells->CountAsInt(), 1);
  EXPECT_EQ(geometry->SurfaceCells->At(0)->IJSurface, g.model->FindIJSurface(602));
  ASSERT_EQ(geometry->StairSteppedFaults->CountAsInt(), 1);
  EXPECT_EQ(g.model->FindIJSurface(602)->SurfaceCells->set->count, 2);  // the global geometry's cell and the part's
  g.opened->model.reset();
  g.model = nullptr;
}

// ---- the model wireframe file ---------------------------------------------------------------------

// The model wireframe file's parts made anew, empty, for the model as it stands.
void RefillEmptyParts(WireframeModelFiles& files) {
  modelfile::ModelWireframeFile& file = files.wireframeFile;
  file.horizonSurfaces.clear();
  file.sections.clear();
  file.referenceSurfaces.clear();
  file.geobodyVolumes.clear();
  AddEmptySurfaceParts(files.model, &file);
}

// The sample files with the rich geobody (its geometry is not loaded).
WireframeModelFiles RichFiles(int version, Form form) {
  WireframeModelFiles files(version, form);
  files.model.geobodies = {RichGeobody(version)};
  RefillEmptyParts(files);
  return files;
}

// An edge set with one boundary loop of the class given and no edges.
modelfile::EdgeSet LoopSet(int64_t id, const std::string& loopClass) {
  modelfile::EdgeSet edgeSet;
  edgeSet.id = id;
  edgeSet.boundaryLoops = {{id + 1, loopClass, -1, 0, {}, {}}};
  return edgeSet;
}

const char* FirstLoopClass(RescueEdgeSet* edgeSet) {
  return edgeSet != nullptr && edgeSet->BoundaryLoops->count > 0 ? Text(edgeSet->BoundaryLoops->At(0)->LoopClass)
                                                                 : "";
}

// Files 20 to 27 hold a volume's and its surfaces' edge sets inline; they join
// the geobody's wireframe, also when the wireframe file is read while the
// model is relinked, before the geobodies are.
TEST(GeobodyWireframeParts, InlineEdgeSetsOfOldFilesJoinTheGeobodysWireframe) {
  for (int v : {20, 25, 27}) {
    for (Form form : {Form::Binary, Form::Text}) {
      for (int16_t delay : {0, 1}) {
        SCOPED_TRACE(std::to_string(v) + FormName(form) + (delay ? " delayed" : " loading all"));
        WireframeModelFiles files = RichFiles(v, form);
        modelfile::GeobodyVolumeWireframePart& part = files.wireframeFile.geobodyVolumes[0];
        part.edgeSets = {LoopSet(0, "Dome"), LoopSet(0, "Base")};
        part.surfaces[1].edgeSet = LoopSet(0, "Skin");
        TempDir dir;
        auto opened = files.Open(dir, delay);
        RescueModel* m = opened->model.get();
        ASSERT_NE(m, nullptr) << opened->thrown;
        if (delay) {
          ASSERT_EQ(m->LoadWireframes(), 1) << opened->ErrorText();
        }
        RescueGeobody* geobody = m->Geobodies->At(0);
        RescueWireframe* wireframe = geobody->Wireframe;
        ASSERT_NE(wireframe, nullptr);
        EXPECT_EQ(wireframe->Owner, geobody);
        RescueGeobodyVolume* volume = geobody->Parts->At(0)->Volumes->At(0);
        ASSERT_EQ(volume->EdgeSetStubs->CountAsInt(), 2);
        RescueEdgeSet* dome = volume->EdgeSetStubs->At(0)->GetEdgeSet(m, 0);
        ASSERT_NE(dome, nullptr);
        EXPECT_EQ(dome->Wireframe, wireframe);
        if (v >= 23) {  // loop classes are stored from 23
          EXPECT_STREQ(FirstLoopClass(dome), "Dome");
        }
        EXPECT_EQ(dome->OwnerTypeCode, R_GEOBODY_VOLUME);
        EXPECT_EQ(dome->OwnerId, 657);
        RescueEdgeSet* base = volume->EdgeSetStubs->At(1)->GetEdgeSet(m, 0);
        ASSERT_NE(base, nullptr);
        EXPECT_NE(base, dome);
        EXPECT_EQ(base->Wireframe, wireframe);
        if (v >= 23) {
          EXPECT_STREQ(FirstLoopClass(base), "Base");
        }
        RescueGeobodySurface* skin = volume->Surfaces->At(1);
        ASSERT_NE(skin->EdgeSetStub, nullptr);
        RescueEdgeSet* skinSet = skin->EdgeSetStub->GetEdgeSet(m, 0);
        ASSERT_NE(skinSet, nullptr);
        EXPECT_EQ(skinSet->Wireframe, wireframe);
        if (v >= 23) {
          EXPECT_STREQ(FirstLoopClass(skinSet), "Skin");
        }
        EXPECT_EQ(skinSet->OwnerTypeCode, R_GEOBODY_SURFACE);
        EXPECT_EQ(skinSet->OwnerId, 659);
        // The other surface's empty edge set is there too.
        EXPECT_EQ(wireframe->EdgeSetCount(), 4);
      }
    }
  }
}

// From version 28 the parts hold stubs; a surface has one after a flag above 0.
TEST(GeobodyWireframeParts, FilesFrom28HoldStubsAndASurfacesFlagAbove0LeadsOne) {
  struct Case {
    int version;
    int64_t flags[2];
  };
  for (const Case& k : {Case{28, {1, 0}}, Case{37, {-1, 2}}}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(std::to_string(k.version) + FormName(form));
      WireframeModelFiles files = RichFiles(k.version, form);
      modelfile::GeobodyVolumeWireframePart& part = files.wireframeFile.geobodyVolumes[0];
      part.stubs = {{900, 301}, {901, 302}};
      for (int i = 0; i < 2; ++i) part.surfaces[i] = {{}, k.flags[i], {902, 303 + i}};
      TempDir dir;
      auto opened = files.Open(dir);
      ASSERT_NE(opened->model, nullptr) << opened->thrown;
      RescueModel* m = opened->model.get();
      ASSERT_EQ(m->LoadWireframes(), 1) << opened->ErrorText();
      RescueGeobodyVolume* volume = m->Geobodies->At(0)->Parts->At(0)->Volumes->At(0);
      ASSERT_EQ(volume->EdgeSetStubs->CountAsInt(), 2);
      EXPECT_EQ(volume->EdgeSetStubs->At(1)->WireframeId, 901);
      EXPECT_EQ(volume->EdgeSetStubs->At(1)->TargetId, 302);
      for (int i = 0; i < 2; ++i) {
        RescueEdgeSetStub* stub = volume->Surfaces->At(i)->EdgeSetStub;
        ASSERT_EQ(stub != nullptr, k.flags[i] > 0) << i;
        if (stub != nullptr) {
          EXPECT_EQ(stub->TargetId, 303 + i);
        }
      }
      // Each read replaces the stubs; the unload lets them go.
      ASSERT_EQ(m->LoadWireframes(), 1);
      EXPECT_EQ(volume->EdgeSetStubs->CountAsInt(), 2);
      m->UnloadWireframes();
      EXPECT_EQ(volume->EdgeSetStubs->CountAsInt(), 0);
      EXPECT_EQ(volume->Surfaces->At(0)->EdgeSetStub, nullptr);
      EXPECT_EQ(volume->Surfaces->At(1)->EdgeSetStub, nullptr);
    }
  }
}

// ---- fault intersections' entries -------------------------------------------------------------------

struct EntryCase {
  const char* name;
  int version;
  bool stub;
  int64_t trimLoopId;
  int64_t legacyTrimLoopId;  // expected
  bool sourceStub, ownStub;  // expected
};

class FaultIntersectionEntries : public testing::TestWithParam<EntryCase> {};

TEST_P(FaultIntersectionEntries, GoToTheirIntersectionByTheLayoutOfTheVersion) {
  const EntryCase& k = GetParam();
  for (Form form : {Form::Binary, Form::Text}) {
    SCOPED_TRACE(FormName(form));
    WireframeModelFiles files(k.version, form);
    modelfile::FaultIntersectionPart entry;
    entry.id = 661;
    entry.hasStub = k.stub;
    entry.stub = {950, 351};
    entry.trimLoopId = k.trimLoopId;
    entry.items = {{"later", {modelfile::ItemValue::Int(4)}}};
    modelfile::FaultIntersectionPart missing = entry;
    missing.id = 9996;  // no such intersection: its entry is read all the same
    files.wireframeFile.faultIntersections = {missing, entry};
    TempDir dir;
    auto opened = files.Open(dir);
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    RescueModel* m = opened->model.get();
    ASSERT_EQ(m->LoadWireframes(), 1) << opened->ErrorText();
    RescueFaultIntersection* intersection = m->FaultIntersections->At(0);
    EXPECT_EQ(intersection->LegacyTrimLoopId, k.legacyTrimLoopId);
    ASSERT_EQ(intersection->SourceEdgeSetStub != nullptr, k.sourceStub);
    ASSERT_EQ(intersection->EdgeSetStub != nullptr, k.ownStub);
    RescueEdgeSetStub* stub = k.sourceStub ? intersection->SourceEdgeSetStub : intersection->EdgeSetStub;
    if (stub != nullptr) {
      EXPECT_EQ(stub->WireframeId, 950);
      EXPECT_EQ(stub->TargetId, 351);
    }
    // A second read replaces them, also one over what the first left; the unload lets every stub go.
    ASSERT_EQ(m->LoadWireframes(), 1);
    ASSERT_EQ(m->ReadWireframeSideFile(m->MainPath, 0), 1);
    EXPECT_EQ(intersection->LegacyTrimLoopId, k.legacyTrimLoopId);
    EXPECT_EQ(intersection->SourceEdgeSetStub != nullptr, k.sourceStub);
    EXPECT_EQ(intersection->EdgeSetStub != nullptr, k.ownStub);
    m->UnloadWireframes();
    EXPECT_EQ(intersection->SourceEdgeSetStub, nullptr);
    EXPECT_EQ(intersection->EdgeSetStub, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FaultIntersectionEntries,
    testing::Values(EntryCase{"Version27HoldsTheIdAlone", 27, false, 401, 401, false, false},
                    EntryCase{"Version28ValueOneLeadsAStubAndTheId", 28, true, 401, 401, true, false},
                    EntryCase{"Version28WithoutStub", 28, false, 401, 401, false, false},
                    EntryCase{"Version29ValueOneLeadsAStubAndTheId", 29, true, 402, 402, true, false},
                    EntryCase{"Version30Flag0", 30, false, 0, 0, false, false},
                    EntryCase{"Version30Flag1", 30, true, 0, 0, false, true},
                    EntryCase{"Version37WithItems", 37, true, 0, 0, false, true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// ---- the edge sets of old intersections -----------------------------------------------------------

// Version-29 files: the sample line work in wireframe 900 of the section 601,
// whose part names its edge set 301 with the boundary loop 401; a section 621
// without an edge set; the intersection 661 of the sections given, whose
// entry names the loop 401.
struct IntersectionFiles {
  WireframeModelFiles files{29, Form::Binary};
  TempDir dir;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;

  IntersectionFiles(int64_t firstSectionId, int64_t secondSectionId) {
    modelfile::Section second;
    second.id = 621;
    second.name = "Fault B";
    second.surface.surfaceType = 1;
    files.model.sections.push_back(second);
    files.model.faultIntersections = {{661, firstSectionId, secondSectionId, {}}};
    RefillEmptyParts(files);
    AddSampleIntersectionLoop(files);
    opened = files.Open(dir);
    model = opened->model.get();
  }
  RescueFaultIntersection* Intersection() const { return model->FaultIntersections->At(0); }
  RescueSection* Section(int64_t id) const { return model->FindSection(id); }
};

// The built edge set: in the first section's wireframe, owned by it, with a
// copy of the loop 401 ("Outer") on the sample's poly lines 101 and 102.
void ExpectBuiltEdgeSet(RescueModel* model, RescueFaultIntersection* intersection, RescueSection* first) {
  ASSERT_NE(intersection->EdgeSetStub, nullptr);
  RescueEdgeSet* built = intersection->EdgeSetStub->GetEdgeSet(model, 0);
  ASSERT_NE(built, nullptr);
  ASSERT_NE(first->Wireframe, nullptr);
  EXPECT_EQ(built->Wireframe, first->Wireframe);
  EXPECT_EQ(built->OwnerTypeCode, R_SECTION);
  EXPECT_EQ(built->OwnerId, first->Id);
  ASSERT_EQ(built->BoundaryLoops->CountAsInt(), 1);
  EXPECT_EQ(built->InteriorLoops->CountAsInt(), 0);
  RescueTrimLoop* loop = built->BoundaryLoops->At(0);
  EXPECT_STREQ(Text(loop->LoopClass), "Outer");
  EXPECT_EQ(loop->EdgeSet, built);
  ASSERT_EQ(loop->TrimEdges->CountAsInt(), 2);
  for (int i = 0; i < 2; ++i) {
    RescueTrimEdge* edge = loop->TrimEdges->At(i);
    EXPECT_EQ(edge->TrimLoop, loop);
    EXPECT_EQ(edge->Value, 1);
    RescuePolyLine* line = edge->GetPolyLine(model);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Id, 101 + i);
  }
}

TEST(FaultIntersectionEdgeSets, ALoopOfTheFirstSectionIsCopiedIntoItsWireframe) {
  IntersectionFiles f(601, 621);
  ASSERT_NE(f.model, nullptr) << f.opened->thrown;
  ASSERT_EQ(f.model->LoadWireframes(), 1) << f.opened->ErrorText();
  RescueFaultIntersection* intersection = f.Intersection();
  ASSERT_NE(intersection->SourceEdgeSetStub, nullptr);
  EXPECT_EQ(intersection->SourceEdgeSetStub->TargetId, 301);
  ExpectBuiltEdgeSet(f.model, intersection, f.Section(601));
  EXPECT_EQ(f.Section(601)->Wireframe->EdgeSetCount(), 2);
  EXPECT_EQ(f.model->Wireframes->Count, 1);
  // The section without an edge set is left without one.
  EXPECT_EQ(f.Section(621)->EdgeSetStub, nullptr);
  // Every read builds it again in the wireframes then read, and the last one's goes with the unload.
  ASSERT_EQ(f.model->LoadWireframes(), 1);
  ExpectBuiltEdgeSet(f.model, intersection, f.Section(601));
  EXPECT_EQ(f.Section(601)->Wireframe->EdgeSetCount(), 2);
  f.model->UnloadWireframes();
  EXPECT_EQ(intersection->EdgeSetStub, nullptr);
  EXPECT_EQ(intersection->SourceEdgeSetStub, nullptr);
}

TEST(FaultIntersectionEdgeSets, ALoopOnlyInTheSecondSectionGivesAnEdgeSetInTheFirstsWireframe) {
  IntersectionFiles f(621, 601);
  ASSERT_NE(f.model, nullptr) << f.opened->thrown;
  ASSERT_EQ(f.model->LoadWireframes(), 1) << f.opened->ErrorText();
  RescueSection* first = f.Section(621);
  ExpectBuiltEdgeSet(f.model, f.Intersection(), first);
  // The search asked the first section for no edge set of its own: its wireframe holds the built one alone.
  EXPECT_EQ(first->EdgeSetStub, nullptr);
  EXPECT_EQ(first->Wireframe->EdgeSetCount(), 1);
  EXPECT_EQ(f.Section(601)->Wireframe->EdgeSetCount(), 1);
  EXPECT_EQ(f.model->Wireframes->Count, 2);
}

TEST(FaultIntersectionEdgeSets, WithoutAFirstSectionNothingIsBuilt) {
  IntersectionFiles f(9996, 601);
  ASSERT_NE(f.model, nullptr) << f.opened->thrown;
  ASSERT_EQ(f.model->LoadWireframes(), 1) << f.opened->ErrorText();
  RescueFaultIntersection* intersection = f.Intersection();
  EXPECT_EQ(intersection->FirstSection, nullptr);
  // The missing section is passed over in the search, which finds the loop in the second.
  ASSERT_NE(intersection->SourceEdgeSetStub, nullptr);
  EXPECT_EQ(intersection->EdgeSetStub, nullptr);
  EXPECT_EQ(f.model->Wireframes->Count, 1);
  EXPECT_EQ(f.Section(601)->Wireframe->EdgeSetCount(), 1);
}

TEST(FaultIntersectionEdgeSets, ALoopNoSectionHoldsBuildsNothing) {
  IntersectionFiles f(621, 601);
  f.files.wireframeFile.faultIntersections[0].trimLoopId = 402;  // the loose loop, in no edge set
  TempDir dir;
  auto opened = f.files.Open(dir);
  RescueModel* m = opened->model.get();
  ASSERT_NE(m, nullptr) << opened->thrown;
  ASSERT_EQ(m->LoadWireframes(), 1) << opened->ErrorText();
  EXPECT_EQ(m->FaultIntersections->At(0)->SourceEdgeSetStub, nullptr);
  EXPECT_EQ(m->FaultIntersections->At(0)->EdgeSetStub, nullptr);
  EXPECT_EQ(m->Wireframes->Count, 1);
}

}  // namespace
