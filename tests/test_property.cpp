// Properties: the record of every owner kind across the versions that change
// it, in both forms against bytes written out from the layout (which the
// test-side writer must give too), the array class by stored type code, the
// colour-table flag, the data-container writer, the property-list count and
// look-ups by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PropertyTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueColorTable.h"
#include "RescueDataContainer.h"
#include "RescueProperty.h"

using namespace recordtest;
using modelfile::Form;

namespace {

// Writes raw 64-bit floating-point bits as eight big-endian bytes, the same way the 32-bit F32
// helper writes its bits.
std::string F64(uint64_t bits) { return BigEndian(bits, 8); }

// The sample array "poro" as each version band stores it.
const std::string kNames = Rec("poro") + Rec("POROSITY") + Rec("frac");
const std::string kArray4 = kNames + F64(0xbff0000000000000) + I64(0);  // no flag; floats as doubles; no values
const std::string kArray5 = kNames + I16(1) + F64(0xbff0000000000000) + I64(0);
const std::string kArray11 = kNames + I16(1) + F32(0xbf800000) + I64(0);
const std::string kArray12 = kNames + I16(1) + I64(8) + F32(0xbf800000);
const std::string kArray37 = kNames + I16(1) + I64(8) + kEod + F32(0xbf800000);
const std::string kText4 = "poro\nPOROSITY\nfrac\n-1\n0\n";
const std::string kText5 = "poro\nPOROSITY\nfrac\n1\n-1\n0\n";
const std::string kText12 = "poro\nPOROSITY\nfrac\n1\n8\n-1\n";
const std::string kText37 = "poro\nPOROSITY\nfrac\n1\n8\nEOD\n-1\n";

// One row per version and owner kind: the exact record in each form, followed by the field values
// the reader must keep from it.
struct OwnedPropertyCase {
  int version;
  int64_t kind;
  std::string binary;
  std::string text;
  // What the reader keeps: -1 for the id is the provisional id from the context.
  int64_t id;
  int16_t stored;
  int32_t gridLocation;
  int16_t triangulated;
  int32_t surfaceCode;
  int64_t ijSurfaceId;
  int64_t ownerGeometryId;
};

// Across the rows: version 5 adds the type code 43 ahead of the array, 11 adds the id 7, 18 adds
// the trailing geometry id for kind 1, 20 adds the owner kind and a trailing colour-table flag of
// 0, 21 adds the 16-bit stored flag, 23 adds the ij-surface id 9 for kind 3, 27 adds the grid
// location 2, and 37 closes the record with an end marker; only kind 1 writes the "; Property"
// header line in text, and surface code 3 is what the reader keeps when none is stored.
const OwnedPropertyCase kOwnedPropertyCases[] = {
    {4, 1, kArray4, "; Property\n" + kText4, -1, 0, 0, 0, 3, 0, 0},
    {5, 1, I64(43) + kArray5, "; Property\n43\n" + kText5, -1, 0, 0, 0, 3, 0, 0},
    {11, 1, I64(7) + I64(43) + kArray11, "; Property\n7\n43\n" + kText5, 7, 0, 0, 0, 3, 0, 0},
    {18, 1, I64(7) + I64(43) + kArray12 + I64(11), "; Property\n7\n43\n" + kText12 + "11\n", 7, 0, 0, 0, 3, 0, 11},
    {20, 1, I64(7) + I64(1) + I64(43) + kArray12 + I64(11) + I64(0), "; Property\n7\n1\n43\n" + kText12 + "11\n0\n",
     7, 0, 0, 0, 3, 0, 11},
    {20, 2, I64(7) + I64(2) + I64(43) + kArray12 + I64(11) + I64(0), "7\n2\n43\n" + kText12 + "11\n0\n", 7, 0, 0, 0, 3,
     0, 11},
    // A surface property of version 20 holds the flag but neither grid location nor surface code.
    {20, 3, I64(7) + I64(3) + I16(1) + I64(43) + kArray12 + I64(0), "7\n3\n1\n43\n" + kText12 + "0\n", 7, 0, 0, 1, 3,
     0, 0},
    {20, 4, I64(7) + I64(4) + I64(43) + kArray12 + I64(0), "7\n4\n43\n" + kText12 + "0\n", 7, 0, 0, 0, 3, 0, 0},
    {21, 1, I64(7) + I16(1) + I64(1) + I64(43) + kArray12 + I64(11) + I64(0),
     "; Property\n7\n1\n1\n43\n" + kText12 + "11\n0\n", 7, 1, 0, 0, 3, 0, 11},
    {21, 3, I64(7) + I16(1) + I64(3) + I16(1) + I64(2) + I64(5) + I64(43) + kArray12 + I64(0),
     "7\n1\n3\n1\n2\n5\n43\n" + kText12 + "0\n", 7, 1, 2, 1, 5, 0, 0},
    {21, 4, I64(7) + I16(1) + I64(4) + I64(43) + kArray12 + I64(0), "7\n1\n4\n43\n" + kText12 + "0\n", 7, 1, 0, 0, 3,
     0, 0},
    {23, 1, I64(7) + I16(1) + I64(1) + I64(43) + kArray12 + I64(11) + I64(0),
     "; Property\n7\n1\n1\n43\n" + kText12 + "11\n0\n", 7, 1, 0, 0, 3, 0, 11},
    {23, 2, I64(7) + I16(1) + I64(2) + I64(43) + kArray12 + I64(11) + I64(0), "7\n1\n2\n43\n" + kText12 + "11\n0\n", 7,
     1, 0, 0, 3, 0, 11},
    {23, 4, I64(7) + I16(1) + I64(4) + I64(43) + kArray12 + I64(0), "7\n1\n4\n43\n" + kText12 + "0\n", 7, 1, 0, 0, 3,
     0, 0},
    {23, 3, I64(7) + I16(1) + I64(3) + I16(1) + I64(2) + I64(5) + I64(43) + I64(9) + kArray12 + I64(0),
     "7\n1\n3\n1\n2\n5\n43\n9\n" + kText12 + "0\n", 7, 1, 2, 1, 5, 9, 0},
    {27, 1, I64(7) + I16(1) + I64(1) + I64(2) + I64(43) + kArray12 + I64(11) + I64(0),
     "; Property\n7\n1\n1\n2\n43\n" + kText12 + "11\n0\n", 7, 1, 2, 0, 3, 0, 11},
    {27, 2, I64(7) + I16(1) + I64(2) + I64(2) + I64(43) + kArray12 + I64(11) + I64(0),
     "7\n1\n2\n2\n43\n" + kText12 + "11\n0\n", 7, 1, 2, 0, 3, 0, 11},
    {27, 3, I64(7) + I16(1) + I64(3) + I64(2) + I16(1) + I64(5) + I64(43) + I64(9) + kArray12 + I64(0),
     "7\n1\n3\n2\n1\n5\n43\n9\n" + kText12 + "0\n", 7, 1, 2, 1, 5, 9, 0},
    {27, 4, I64(7) + I16(1) + I64(4) + I64(2) + I64(43) + kArray12 + I64(0), "7\n1\n4\n2\n43\n" + kText12 + "0\n", 7, 1,
     2, 0, 3, 0, 0},
    {37, 1, I64(7) + I16(1) + I64(1) + I64(2) + I64(43) + kArray37 + I64(11) + I64(0) + kEod,
     "; Property\n7\n1\n1\n2\n43\n" + kText37 + "11\n0\nEOD\n", 7, 1, 2, 0, 3, 0, 11},
    {37, 2, I64(7) + I16(1) + I64(2) + I64(2) + I64(43) + kArray37 + I64(11) + I64(0) + kEod,
     "7\n1\n2\n2\n43\n" + kText37 + "11\n0\nEOD\n", 7, 1, 2, 0, 3, 0, 11},
    {37, 3, I64(7) + I16(1) + I64(3) + I64(2) + I16(1) + I64(5) + I64(43) + I64(9) + kArray37 + I64(0) + kEod,
     "7\n1\n3\n2\n1\n5\n43\n9\n" + kText37 + "0\nEOD\n", 7, 1, 2, 1, 5, 9, 0},
    {37, 4, I64(7) + I16(1) + I64(4) + I64(2) + I64(43) + kArray37 + I64(0) + kEod,
     "7\n1\n4\n2\n43\n" + kText37 + "0\nEOD\n", 7, 1, 2, 0, 3, 0, 0},
};

class OwnedPropertyRecord : public testing::TestWithParam<OwnedPropertyCase> {};

TEST_P(OwnedPropertyRecord, HoldsTheFieldsItsVersionAndOwnerKindStore) {
  const OwnedPropertyCase& k = GetParam();
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? k.binary : k.text;
    // Each sample's value list is emptied so the record carries no values, matching the count of
    // zero in the fixed bytes.
    modelfile::Property sample = SampleProperty(k.kind);
    sample.array.items = {};
    EXPECT_EQ(modelfile::WritePropertyRecord(sample, binary ? Form::Binary : Form::Text, k.version), bytes)
        << "the test-side writer departs from the layout";
    RescueContext c;
    // Starting NextId at 500 makes a record that stores no id show up as 500.
    c.NextId = 500;
    auto p = Read<RescueProperty>(&c, bytes, binary, k.version, &c);
    EXPECT_EQ(p->isA, R_PROPERTY);
    EXPECT_EQ(p->Id, k.id == -1 ? 500 : k.id);
    EXPECT_EQ(p->StoredFlag, k.stored);
    EXPECT_EQ(p->GridLocation, k.gridLocation);
    EXPECT_EQ(p->TriangulatedSurface, k.triangulated);
    EXPECT_EQ(p->SurfaceCode, k.surfaceCode);
    EXPECT_EQ(p->IJSurfaceId, k.ijSurfaceId);
    EXPECT_EQ(p->OwnerGeometryId, k.ownerGeometryId);
    EXPECT_EQ(p->Context, &c);
    ASSERT_NE(p->ValueArray, nullptr);
    EXPECT_EQ(p->ValueArray->isA, R_ARRAY_FLOAT);
    EXPECT_EQ(p->NameMatches("poro"), 1);
    EXPECT_EQ(p->ColorTable, nullptr);
    // No owner is bound by reading, so the record says nothing of its kind until relinked.
    EXPECT_EQ(p->OwnerKind(), 0);
    EXPECT_EQ(p->TrimLoopStubs, nullptr);
  }
}

// Each version and kind pair occurs only once in the table, so the generated names stay unique.
INSTANTIATE_TEST_SUITE_P(VersionsAndOwners, OwnedPropertyRecord, testing::ValuesIn(kOwnedPropertyCases),
                         [](const testing::TestParamInfo<OwnedPropertyCase>& info) {
                           return "Version" + std::to_string(info.param.version) + "Kind" +
                                  std::to_string(info.param.kind);
                         });

TEST(Property, AnswersForItsCodeAndMatchesByTheArraysName) {
  RescueContext c;
  // Row 7 is version 20 with kind 4.
  auto p = Read<RescueProperty>(&c, kOwnedPropertyCases[7].binary, true, 20, &c);
  EXPECT_TRUE(p->IsA(R_PROPERTY) && p->IsA(R_HISTORY_OBJECT) && p->IsA(R_OBJECT));
  EXPECT_FALSE(p->IsA(R_PROPERTY_GROUP));
  // A match needs the whole name, so a prefix fails, and a null query fails too.
  EXPECT_EQ(p->NameMatches("por"), 0);
  EXPECT_EQ(p->NameMatches(nullptr), 0);
  // The name is replaced with a fresh RescueString, and an empty query against it must still fail.
  delete p->ValueArray->PropertyName;
  p->ValueArray->PropertyName = new RescueString;
  EXPECT_EQ(p->NameMatches(""), 0);
}

// The class of the value array by the stored type code (kind 4, version 37).
TEST(Property, TheArrayClassFollowsTheStoredTypeCode) {
  // stored is the type code in the property record, and arrayForm is the code the sample's array
  // record is written with, so the two can disagree, as in the 39 row.
  struct Case {
    int64_t stored;
    int64_t arrayForm;  // the form of the array record that follows
    int32_t expected;
    bool binaryOnly = false;  // the text form keeps the low 32 bits of a 64-bit value
  } cases[] = {
      {40, 40, R_ARRAY_BYTE},    {41, 41, R_ARRAY_SHORT},        {43, 43, R_ARRAY_FLOAT},
      {39, 43, R_ARRAY_FLOAT},   {51, 51, R_ARRAY_2D_VECTOR},    {52, 52, R_ARRAY_3D_VECTOR},
      {75, 75, R_ARRAY_INT},     {-1, 43, R_ARRAY_FLOAT},        {int64_t{1} << 33, 43, R_ARRAY_FLOAT},
      {(int64_t{1} << 32) + 75, 43, R_ARRAY_FLOAT, true},
  };
  for (bool binary : {true, false}) {
    for (const Case& k : cases) {
      if (k.binaryOnly && !binary) continue;
      SCOPED_TRACE(std::to_string(k.stored) + (binary ? " binary" : " text"));
      modelfile::Property sample = SampleProperty(4);
      sample.storedTypeCode = k.stored;
      sample.array.typeCode = k.arrayForm;
      sample.array.nullComponents = {1, 2, 3};
      RescueContext c;
      auto p = Read<RescueProperty>(&c, modelfile::WritePropertyRecord(sample, binary ? Form::Binary : Form::Text, 37),
                                    binary, 37, &c);
      EXPECT_EQ(p->ValueArray->isA, k.expected);
    }
  }
}

// A record before version 5 stores no type code and always has a float array.
TEST(Property, AVersion4RecordHasAFloatArrayWhateverTheSampleSays) {
  modelfile::Property sample = SampleProperty(1);
  // Setting code 75 here proves the reader ignores the sample's code for this version rather than
  // happening to agree with it.
  sample.storedTypeCode = 75;
  RescueContext c;
  auto p = Read<RescueProperty>(&c, modelfile::WritePropertyRecord(sample, Form::Binary, 4), true, 4, &c);
  EXPECT_EQ(p->ValueArray->isA, R_ARRAY_FLOAT);
}

TEST(Property, OnlyAColourTableFlagOfOneAnnouncesAColourTable) {
  struct Case {
    int64_t flag;
    std::string tail;  // after the value array
    bool table;
  } cases[] = {
      {0, I64(0) + kEod, false},
      {2, I64(2) + kEod, false},
      {-1, I64(-1) + kEod, false},
      {1, I64(1) + I64(95) + I64(3) + kEod + kEod, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flag);
    // Hand-built bytes of version 37, kind 4; the writer's output is checked against them before
    // they are read.
    const std::string bytes = I64(7) + I16(1) + I64(4) + I64(2) + I64(43) + kArray37 + k.tail;
    modelfile::Property sample = SampleProperty(4);
    sample.colorTableFlag = k.flag;
    sample.colorTable = {95, 3, {}};
    EXPECT_EQ(modelfile::WritePropertyRecord(sample, Form::Binary, 37), bytes);
    RescueContext c;
    auto p = Read<RescueProperty>(&c, bytes, true, 37, &c);
    ASSERT_EQ(p->ColorTable != nullptr, k.table);
    if (k.table) {
      EXPECT_EQ(p->ColorTable->Id, 95);
      EXPECT_EQ(p->ColorTable->RecordCount, 3);
    }
  }
}

// ---- the data container's form, through a container of a model -------------------------------

class ContainerProperty : public testing::Test {
 protected:
  // Opens a bare model of the version and form and loads a list of one
  // container holding the properties given (kind 4) from its side file 900.
  RescueDataContainer* Load(int version, Form form, std::vector<modelfile::Property> properties) {
    // Writes a bare model, opens it, writes container file 900 and loads it through a container
    // list; the model, the opened handle and the list are stored in fixture members, not locals,
    // so they stay until the fixture is destroyed.
    m = BareModel(version, form);
    opened = WriteAndOpen(dir, m);
    EXPECT_NE(opened->model, nullptr) << opened->thrown;
    modelfile::DataContainerFile file;
    file.containers = {SampleContainer()};
    file.containers[0].properties = std::move(properties);
    EXPECT_TRUE(WriteContainerFile(opened->model.get(), m, file, 900));
    list.reset(new RescueDataContainerList(opened->model.get(), 900));
    EXPECT_EQ(list->Containers->count, 1);
    return list->Containers->At(0);
  }
  std::string Written(bool binary, int version, RescueProperty* p) {
    // Captures what the property's stream-only writer emits under the opened model's context, in
    // the given form and version.
    return recordtest::Written(opened->context.get(), binary, version, [&](FILE* f) { p->Write(f); });
  }
  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;
  std::unique_ptr<RescueDataContainerList> list;
};

// The container's form writes each field from the version its reader reads it.
TEST_F(ContainerProperty, TheWriterGatesTheStoredFlagAndGridLocationAsTheReaderDoes) {
  for (const OwnedPropertyCase& k : kOwnedPropertyCases) {
    // Only owner kind 4 is written by the container's form.
    if (k.kind != 4) continue;
    for (bool binary : {true, false}) {
      SCOPED_TRACE(std::to_string(k.version) + (binary ? " binary" : " text"));
      RescueDataContainer* container = Load(k.version, binary ? Form::Binary : Form::Text, {SampleProperty(4)});
      RescueProperty* p = container->Properties->At(0);
      ASSERT_NE(p, nullptr);
      // Loading through the container binds the owner, the grid and the model that reading a bare
      // record leaves unset.
      EXPECT_EQ(p->OwnerDataContainer, container);
      EXPECT_EQ(p->OwnerKind(), 4);
      EXPECT_EQ(p->ValueArray->Grid, container->Grid);
      EXPECT_EQ(p->ValueArray->Model, opened->model.get());
      // From version 37 the array's record carries its bounds, which the sample leaves out.
      const std::string bounded37 =
          binary ? I64(7) + I16(1) + I64(4) + I64(2) + I64(43) + kNames + I16(1) + I64(8) + Rec("dirtyMinMax") + I64(2) +
                       I16(0) + Rec("minMax") + I64(8) + F32(0) + F32(0) + kEod + F32(0xbf800000) + I64(0) + kEod
                 : "7\n1\n4\n2\n43\nporo\nPOROSITY\nfrac\n1\n8\ndirtyMinMax\n1\n2\n0\nminMax\n2\n4\n0\n0\nEOD\n-1\n0\nEOD\n";
      // Below 37 the container's writer gives exactly the bytes the reader table expects for that
      // version; from 37 it gives the bounded record.
      const std::string expected = k.version >= 37 ? bounded37 : binary ? k.binary : k.text;
      EXPECT_EQ(Written(binary, k.version, p), expected);
    }
  }
}

TEST_F(ContainerProperty, AColourTableIsWrittenBackAfterTheArray) {
  modelfile::Property sample = SampleProperty(4);
  sample.colorTableFlag = 1;
  sample.colorTable = {95, 3, {}};
  RescueDataContainer* container = Load(36, Form::Text, {sample});
  RescueProperty* p = container->Properties->At(0);
  ASSERT_NE(p->ColorTable, nullptr);
  // The flag 1 follows the array and is followed by the table's own text record: its header, id 95
  // and count 3.
  EXPECT_EQ(Written(false, 36, p), "7\n1\n4\n2\n43\n" + kText12 + "1\n; Color Table\n95\n3\n");
}

// Below version 20 the container's form is not written, and the list's count leaves it out.
TEST_F(ContainerProperty, AListCountsOnlyThePropertiesThatWriteARecord) {
  RescueDataContainer* container = Load(36, Form::Text, {SampleProperty(4), SampleProperty(4), SampleProperty(4)});
  RescuePointerList<RescueProperty>* properties = container->Properties;
  properties->At(1)->OwnerDataContainer = nullptr;  // no owner kind with a writer
  RescueContext* c = opened->context.get();
  const std::string one = "7\n1\n4\n43\n" + kText12 + "0\n";
  // At version 21 only two of the three properties write a record, so the count written first is
  // 2, not 3.
  EXPECT_EQ(recordtest::Written(c, false, 21, [&](FILE* f) { properties->WriteAll(c, f); }), "2\n" + one + one);
  // At version 19 no property writes a record, so only a count of 0 is written.
  EXPECT_EQ(recordtest::Written(c, false, 19, [&](FILE* f) { properties->WriteAll(c, f); }), "0\n");
  EXPECT_EQ(Written(false, 19, properties->At(0)), "");
}

TEST_F(ContainerProperty, LookUpsByIdFindTheFirstMatchAlsoAfterTheListChanged) {
  // Two properties share the id 5, so a look-up must return the first of them.
  modelfile::Property a = SampleProperty(4), b = SampleProperty(4), c = SampleProperty(4);
  a.id = 5;
  b.id = 6;
  c.id = 5;
  RescueDataContainer* container = Load(37, Form::Binary, {a, b, c});
  RescuePointerList<RescueProperty>* properties = container->Properties;
  EXPECT_EQ(container->FindProperty(5), properties->At(0));
  EXPECT_EQ(container->FindProperty(6), properties->At(1));
  EXPECT_EQ(container->FindProperty(7), nullptr);
  // A property appended later is found; once the first of an id is gone the next one answers.
  auto late = Read<RescueProperty>(opened->context.get(), kOwnedPropertyCases[7].binary, true, 20, opened->context.get());
  // Released so the unique_ptr does not delete the property while the list points to it.
  RescueProperty* added = late.release();
  properties->Append(added);
  EXPECT_EQ(container->FindProperty(7), added);
  RescueProperty* first = properties->At(0);
  // Remove does not delete the element, so it is deleted by hand after removal.
  properties->Remove(first);
  delete first;
  // The list is now b, c and the late property, so the first property with id 5 is c, at index 1.
  EXPECT_EQ(container->FindProperty(5), properties->At(1));
}

}  // namespace
