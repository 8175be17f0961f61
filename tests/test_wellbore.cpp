// Wellbores, samplings, wellbore properties, wellbore surfaces and wellbore
// cells: records in both forms against bytes written out from the layout,
// time stamps against a fixed clock, the property's own type-code table, the
// link writers and their back-references, relinking through a model, and
// damaged records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueGrid.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "SurfaceTestKit.h"

using namespace recordtest;
using modelfile::Form;

namespace {

// Returns the literal "(null)" when either the string or its text is missing, so EXPECT_STREQ
// compares two readable texts and a missing stamp shows up plainly in a failure message.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// Pins the library's clock to a given second count for one scope. The destructor hands -1 back to
// the same setter when the object goes out of scope.
class FixedClock {
 public:
  explicit FixedClock(int64_t seconds) { RescueSetClockForTesting(seconds); }
  ~FixedClock() { RescueSetClockForTesting(-1); }
};

// Used with FixedClock where a record stores no stamp of its own, so the stamp text the reader
// makes from the clock can be compared exactly.
constexpr int64_t k2001 = 981173106;  // 2001-02-03T04:05:06 Z

// A grid of one axis of three nodes, as the version stores it.
std::string GridBytes(bool binary, int version) {
  // The text form is a "; Grid" line, the id 73, then the axis after its own "; Grid Axis" line,
  // holding the 3 nodes. Each version adds or drops fields around that core. For example, version
  // 36 writes no extra fields and no EOD, while version 20 adds a 0 after the id and another after
  // the axis.
  if (!binary) {
    std::string g = "; Grid\n73\n";
    // Before version 32 one more field follows the grid id.
    if (version < 32) g += "0\n";
    g += "0\n1\n; Grid Axis\n0\n0\n3\n0\n0\n" + std::string(version >= 37 ? "EOD\n" : "");
    // Versions 5 to 31 add one field after the axis, so a version-15 grid differs from a
    // version-36 one in two places.
    if (version >= 5 && version < 32) g += "0\n";
    return g + (version >= 37 ? "EOD\n" : "");
  }
  // The binary form mirrors the text field for field, except that the "; Grid Axis" label has no
  // binary counterpart. The pre-32 field is a float here, and the EOD lines become kEod from
  // version 37.
  std::string g = I64(73);
  if (version < 32) g += F32(0);
  g += I64(0) + I64(1) + I64(0) + I64(0) + I64(3) + F32(0) + F32(0) + (version >= 37 ? kEod : "");
  if (version >= 5 && version < 32) g += I64(0);
  return g + (version >= 37 ? kEod : "");
}

// ---- samplings ------------------------------------------------------------------------------

struct SamplingCase {
  // In each case, binary and version choose the reader's layout and bytes hold the whole sampling.
  // stamp is the time-stamp text expected back, and an empty values list expects a null Values
  // pointer rather than an empty array.
  const char* name;
  bool binary;
  int version;
  std::string bytes;
  const char* stamp;
  std::vector<float> values;
};

// Lays a sampling out in its read order: the item block (empty before version 37), the grid, the
// count and values, and a trailing property count of 0.
std::string TextSampling(int version, const std::string& items, const std::string& values) {
  return items + GridBytes(false, version) + values + "0\n";
}

// Binary counterpart of TextSampling: the same order, with the closing property count written as a
// 64-bit zero.
std::string BinarySampling(int version, const std::string& items, const std::string& values) {
  return items + GridBytes(true, version) + values + I64(0);
}

// Two named items closed by EOD. timeStamp carries the stamp text, and "other" is an unrelated
// item the reader has to step over before it reaches the grid.
const std::string kTextStamp = "timeStamp\n1\n22\n2001-02-03T04:05:06 Z\nother\n1\n2\n7\nEOD\n";
// The same two items in binary form, each name a Rec followed by its fields, with the block closed
// by kEod.
const std::string kBinaryStamp =
    Rec("timeStamp") + I64(25) + I32(21) + "2001-02-03T04:05:06 Z" + Rec("other") + I64(4) + I32(7) + kEod;
// 1.5, 1.5, 2: a run of two, then a single value; or the three floats one by one.
const std::string kTextCoded = "3\n2\n1.5\n1\n2\n";
// The plain layout of versions up to 15: the count 3, then each of the three values on its own
// line.
const std::string kTextPlain = "3\n1.5\n1.5\n2\n";
// In the coded body each group byte is followed by one float, so the repeated value is stored
// once.
const std::string kBinaryCoded = I64(3) + "\x02" + F32(0x3fc00000) + "\x01" + F32(0x40000000);
// The plain binary body: the count, then three floats back to back with no group bytes.
const std::string kBinaryPlain = I64(3) + F32(0x3fc00000) + F32(0x3fc00000) + F32(0x40000000);

class SamplingRecord : public testing::TestWithParam<SamplingCase> {};

// The clock is pinned so that cases without a stored stamp expect a known text. Every case expects
// grid id 73 from GridBytes and no properties, because each body ends with a property count of 0.
TEST_P(SamplingRecord, ItemsComeFirstAndValuesFollowTheVersionsCoding) {
  const SamplingCase& k = GetParam();
  FixedClock clock(1262304000);  // 2010-01-01T00:00:00 Z
  RescueContext c;
  auto sampling = Read<RescueWellboreSampling>(&c, k.bytes, k.binary, k.version, &c);
  EXPECT_EQ(sampling->isA, R_WELLBORE_SAMPLING);
  EXPECT_STREQ(Text(sampling->TimeStamp), k.stamp);
  EXPECT_EQ(sampling->Grid->Id, 73);
  ASSERT_EQ(sampling->ValueCount, static_cast<int64_t>(k.values.size()));
  // A count of 0 must leave Values null; the reader allocates nothing for an empty body.
  if (k.values.empty()) {
    EXPECT_EQ(sampling->Values, nullptr);
  } else {
    // Copying into a vector compares every value at once and prints both sequences when they
    // differ.
    EXPECT_EQ(std::vector<float>(sampling->Values, sampling->Values + sampling->ValueCount), k.values);
  }
  EXPECT_EQ(sampling->Properties->CountAsInt(), 0);
}

// Version 37 reads an item block; "EOD" alone is an empty block, whose stamp then comes from the
// clock. Versions 15 and 16 have no item block. The coding switches between them: 16 reads grouped
// values and 15 reads plain ones, yet both give the same three floats.
INSTANTIATE_TEST_SUITE_P(
    Records, SamplingRecord,
    testing::Values(
        SamplingCase{"Text37Stamp", false, 37, TextSampling(37, kTextStamp, kTextCoded), "2001-02-03T04:05:06 Z",
                     {1.5f, 1.5f, 2}},
        SamplingCase{"Binary37Stamp", true, 37, BinarySampling(37, kBinaryStamp, kBinaryCoded),
                     "2001-02-03T04:05:06 Z", {1.5f, 1.5f, 2}},
        SamplingCase{"Text37NoStamp", false, 37, TextSampling(37, "EOD\n", "0\n"), "2010-01-01T00:00:00 Z", {}},
        SamplingCase{"Binary37NoStamp", true, 37, BinarySampling(37, kEod, I64(0)), "2010-01-01T00:00:00 Z", {}},
        SamplingCase{"Text16Coded", false, 16, TextSampling(16, "", kTextCoded), "2010-01-01T00:00:00 Z",
                     {1.5f, 1.5f, 2}},
        SamplingCase{"Binary16Coded", true, 16, BinarySampling(16, "", kBinaryCoded), "2010-01-01T00:00:00 Z",
                     {1.5f, 1.5f, 2}},
        SamplingCase{"Text15Plain", false, 15, TextSampling(15, "", kTextPlain), "2010-01-01T00:00:00 Z",
                     {1.5f, 1.5f, 2}},
        SamplingCase{"Binary15Plain", true, 15, BinarySampling(15, "", kBinaryPlain), "2010-01-01T00:00:00 Z",
                     {1.5f, 1.5f, 2}}),
    [](const testing::TestParamInfo<SamplingCase>& info) { return std::string(info.param.name); });

// Version 36 has no item block, so the stamp can only come from the clock. k2001 pins that clock,
// and the expected text is the same second count written out.
TEST(Sampling, WithoutAStoredTimeStampItCarriesTheTimeOfReading) {
  FixedClock clock(k2001);
  RescueContext c;
  auto sampling = Read<RescueWellboreSampling>(&c, TextSampling(36, "", "0\n"), false, 36, &c);
  EXPECT_STREQ(Text(sampling->TimeStamp), "2001-02-03T04:05:06 Z");
}

// A case either expects a read sampling (count >= 0) whose first and last values are 1, or expects
// a throw (count -1) whose text contains message.
struct CountCase {
  const char* name;
  int version;
  bool binary;
  std::string rest;    // after the grid: the count, the values, the properties
  int64_t limit;       // of the values an array may hold; 0 none
  int64_t count;       // read, or -1 when refused
  const char* message;
};

class SamplingCounts : public testing::TestWithParam<CountCase> {};

// A coded body holds as many values as its groups give, whatever its grid has:
// it is refused only when they are not there, before anything is allocated.
TEST_P(SamplingCounts, ACodedBodyHoldsWhatItsGroupsGiveAndAShortOneAllocatesNothing) {
  const CountCase& k = GetParam();
  // At binary version 36 the grid takes 56 bytes and the count 8, so the body starts at byte 64,
  // the offset the short-body message names. At version 15 the two pre-32 fields add 12 bytes,
  // which moves the body's start to byte 76.
  const std::string bytes = GridBytes(k.binary, k.version) + k.rest;
  // Sets the library-wide value limit for this case only; 0 leaves no limit set.
  ValueLimit limit(k.limit);
  RescueContext c;
  if (k.count >= 0) {
    auto sampling = Read<RescueWellboreSampling>(&c, bytes, k.binary, k.version, &c);
    ASSERT_EQ(sampling->ValueCount, k.count);
    EXPECT_EQ(sampling->Values[0], 1);
    EXPECT_EQ(sampling->Values[k.count - 1], 1);
    return;
  }
  // A refused read goes through the constructor directly, under the case's form and version, so
  // ThrownText can capture the exception's text.
  ReadAs as(&c, k.binary, k.version);
  TempStream s(bytes);
  const std::string thrown = ThrownText([&] { delete new RescueWellboreSampling(&c, s.get()); });
  // Only a substring is matched, because some messages are given as fragments of the full text.
  EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
}

// 100,000 times 1, and no properties after it.
const std::string kLongRun = "\xff" + I64(100000) + F32(0x3f800000) + I64(0);
// The text twin of kLongRun: 255 stands where the binary has its 0xff group byte, followed by the
// run length, the value and a property count of 0.
const std::string kTextLongRun = "255\n100000\n1\n0\n";

// ShortBodyOfAHugeCount claims 10^9 values but holds one run. The groups are read before anything
// is allocated, so the limit of 1000 never trips. The read fails instead at byte 85, the file's
// end: 64 bytes of grid and count plus 21 of body. BodyPastTheLimit is the same body made whole,
// so only the limit refuses it. PlainPastTheBytes needs 4000 bytes but only the trailing 8 remain.
INSTANTIATE_TEST_SUITE_P(
    Bodies, SamplingCounts,
    testing::Values(
        // More values than the grid's 3 nodes and than the bytes left could hold plainly.
        CountCase{"RunsPastTheGrid", 36, true,
                  I64(255) + "\xfa" + F32(0x3f800000) + "\x05" + F32(0x3f800000) + I64(0), 0, 255, ""},
        CountCase{"LiteralsAndARunPastTheGrid", 36, true,
                  I64(260) + "\xfd\x0a" + F32(0x3f800000) + std::string(36, '\x40') + "\xfa" + F32(0x3f800000) + I64(0),
                  0, 260, ""},
        CountCase{"LongRunPastTheGrid", 36, true, I64(100000) + kLongRun, 0, 100000, ""},
        CountCase{"TextLongRunPastTheGrid", 36, false, "100000\n" + kTextLongRun, 0, 100000, ""},
        // The groups are read through before the values are given room, so a
        // body that does not hold what it claims never reaches the limit.
        CountCase{"ShortBodyOfAHugeCount", 36, true, I64(1000000000) + kLongRun, 1000, -1,
                  "Damaged wellbore sampling at byte 64: its 1000000000 values are not all in the file: "
                  "Unexpected end of file at byte 85 while reading a float."},
        CountCase{"TextShortBodyOfAHugeCount", 36, false, "1000000000\n" + kTextLongRun, 1000, -1,
                  "its 1000000000 values are not all in the file"},
        CountCase{"BodyPastTheLimit", 36, true, I64(100000) + kLongRun, 1000, -1,
                  "Out of memory for 100000 sampling values."},
        CountCase{"RunPastTheCount", 36, true, I64(1000) + kLongRun, 0, -1,
                  "a group of 100000 values passes the 1000 values still to be filled"},
        CountCase{"RunCutShort", 36, true, I64(100000) + "\xff" + I64(100000), 0, -1, "not all in the file"},
        CountCase{"GroupsThatEndEarly", 16, true, I64(1000) + I64(0), 0, -1, "not all in the file"},
        // Plain values are bounded by the bytes.
        CountCase{"PlainPastTheBytes", 15, true, I64(1000) + I64(0), 0, -1,
                  "Damaged wellbore sampling at byte 76: 1000 values are more than the 8 bytes left can hold."},
        CountCase{"Negative", 16, true, I64(-1) + I64(0), 0, -1,
                  "Damaged wellbore sampling at byte 76: the value count is negative (-1)."}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// ---- wellbore properties -------------------------------------------------------------------------

struct PropertyCase {
  // arrayCode is the class code expected on the ValueArray, and storesId says whether the record
  // carries its own id 74.
  const char* name;
  bool binary;
  int version;
  std::string bytes;
  int32_t arrayCode;  // the array's class
  bool storesId;
};

// Three name lines. The test expects the array's PropertyName to be the first of them.
const std::string kNames = "facies\nFACIES\nnone\n";
const std::string kBinaryNames = Rec("facies") + Rec("FACIES") + Rec("none");

class PropertyRecord : public testing::TestWithParam<PropertyCase> {};

// Each case stores a type code in the record and expects the class of array that code selects.
TEST_P(PropertyRecord, TheStoredCodePicksTheArrayClass) {
  const PropertyCase& k = GetParam();
  RescueContext c;
  auto property = Read<RescueWellboreProperty>(&c, k.bytes, k.binary, k.version, &c);
  EXPECT_EQ(property->isA, R_WELLBORE_PROPERTY);
  // Only records that store an id (the version-20 and version-37 cases here) have 74 as their Id.
  EXPECT_EQ(property->Id == 74, k.storesId);
  ASSERT_NE(property->ValueArray, nullptr);
  EXPECT_EQ(property->ValueArray->isA, k.arrayCode);
  EXPECT_STREQ(Text(property->ValueArray->PropertyName), "facies");
  // IsA answers for the property's own class and for the history-object base class together.
  EXPECT_EQ(property->IsA(R_WELLBORE_PROPERTY) && property->IsA(R_HISTORY_OBJECT), 1);
}

// The cases map stored codes to array classes: 40 gives bytes, 41 shorts and 75 ints. Version 4
// stores no code and gets floats, as do 51, 52 and 99. From version 20 the id 74 comes first, and
// 75 follows the code.
INSTANTIATE_TEST_SUITE_P(
    Versions, PropertyRecord,
    testing::Values(
        PropertyCase{"Text4", false, 4, kNames + "-999\n0\n", R_ARRAY_FLOAT, false},
        PropertyCase{"Binary4", true, 4, kBinaryNames + BigEndian(0xc08f380000000000, 8) + I64(0), R_ARRAY_FLOAT,
                     false},
        PropertyCase{"Text11Byte", false, 11, "40\n" + kNames + "0\n255\n91\n0\n", R_ARRAY_BYTE, false},
        PropertyCase{"Text19Short", false, 19, "41\n" + kNames + "0\n75\n9\n91\n", R_ARRAY_SHORT, false},
        PropertyCase{"Text20Int", false, 20, "74\n75\n" + kNames + "0\n75\n-1\n", R_ARRAY_INT, true},
        PropertyCase{"Binary20Byte", true, 20, I64(74) + I64(40) + kBinaryNames + I16(0) + I64(75) + "\xff" + I64(91),
                     R_ARRAY_BYTE, true},
        PropertyCase{"Text37Vector2", false, 37, "74\n51\n" + kNames + "0\n75\nEOD\n-999\nEOD\n", R_ARRAY_FLOAT, true},
        PropertyCase{"Text37Vector3", false, 37, "74\n52\n" + kNames + "0\n75\nEOD\n-999\nEOD\n", R_ARRAY_FLOAT, true},
        PropertyCase{"Binary37Other", true, 37,
                     I64(74) + I64(99) + kBinaryNames + I16(0) + I64(75) + kEod + F32(0xc479c000) + kEod,
                     R_ARRAY_FLOAT, true}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });

// ---- wellbore surfaces ---------------------------------------------------------------------------

class WellboreLinks : public testing::Test {
 protected:
  // Each test starts from a sample version-37 text model. opened owns it, and the raw pointers
  // below stay valid only while opened lives.
  void SetUp() override {
    opened = WriteAndOpen(dir, SampleModel(37, Form::Text));
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    model = opened->model.get();
    c = opened->context.get();
    // The cell tests expect this first wellbore to be the one whose id is 71.
    well = model->Wellbores->At(0);
  }
  TempDir dir;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;
  RescueContext* c = nullptr;
  RescueWellbore* well = nullptr;
};

// The text record holds the surface id 9999, three values and EOD. No IJ surface in the model has
// that id.
TEST_F(WellboreLinks, ASurfaceLinkWritesTheIdItResolvedToOrTheStoredOne) {
  auto link = Read<RescueWellboreSurface>(c, "9999\n1\n2.5\n3\nEOD\n", false, 37, c);
  // The isA field holds the base code, while IsA still answers for the wellbore-surface class.
  EXPECT_EQ(link->isA, R_OBJECT);
  EXPECT_EQ(link->IsA(R_WELLBORE_SURFACE) && link->IsA(R_OBJECT) && !link->IsA(R_HISTORY_OBJECT), 1);
  EXPECT_EQ(link->StoredSurfaceId, 9999);
  link->Relink(well);
  EXPECT_EQ(link->Wellbore, well);
  EXPECT_EQ(link->IJSurface, nullptr);  // no IJ surface has that id
  EXPECT_EQ(Written(c, false, 37, [&](FILE* f) { link->Write(f); }), "9999\n1\n2.5\n3\nEOD\n");
  // Binary version 36 writes the id and three floats, with no end marker.
  EXPECT_EQ(Written(c, true, 36, [&](FILE* f) { link->Write(f); }),
            I64(9999) + F32(0x3f800000) + F32(0x40200000) + F32(0x40400000));

  // Resolved: the IJ surface's own id, or before version 23 that of the surface holding it.
  TestSurface surface(c);
  surface.Id = 600;
  TestIJSurface* ij = new TestIJSurface(c);
  ij->Id = 601;
  ij->Surface = &surface;
  link->IJSurface = ij;
  ij->WellboreSurfaces->Add(link.get());
  EXPECT_EQ(Written(c, false, 37, [&](FILE* f) { link->Write(f); }), "601\n1\n2.5\n3\nEOD\n");
  // Version 22 drops the EOD and writes 600, the id of the surface holding the IJ surface, in
  // place of 601.
  EXPECT_EQ(Written(c, false, 22, [&](FILE* f) { link->Write(f); }), "600\n1\n2.5\n3\n");
  // An IJ surface that goes first leaves no link pointing at it, and the other way round.
  delete ij;
  EXPECT_EQ(link->IJSurface, nullptr);
  ij = new TestIJSurface(c);
  link->IJSurface = ij;
  ij->WellboreSurfaces->Add(link.get());
  // Destroying the link takes it out of the IJ surface's set, leaving the count at 0.
  link.reset();
  EXPECT_EQ(ij->WellboreSurfaces->set->count, 0);
  delete ij;
}

struct CellCase {
  bool binary;
  int version;
  std::string bytes;
};

// Each layout must write back byte for byte what it read. Version 37 adds the end marker in both
// forms.
TEST_F(WellboreLinks, CellsWriteTwoValuesAndFromVersion37TheirEnd) {
  const CellCase cases[] = {
      {false, 36, "71\n12\n"},
      {false, 37, "71\n12\nEOD\n"},
      {true, 36, I64(71) + I64(12)},
      {true, 37, I64(71) + I64(12) + kEod},
  };
  for (const CellCase& k : cases) {
    auto cell = Read<RescueWellboreCell>(c, k.bytes, k.binary, k.version, c);
    EXPECT_EQ(cell->StoredWellboreId, 71);
    EXPECT_EQ(cell->CellIndex, 12);
    EXPECT_EQ(cell->IsA(R_WELLBORE_CELL) && cell->IsA(R_OBJECT), 1);
    EXPECT_EQ(Written(c, k.binary, k.version, [&](FILE* f) { cell->Write(c, f); }), k.bytes);
  }
}

TEST_F(WellboreLinks, ACellJoinsItsWellboresSetAndLeavesItWhenItGoes) {
  auto cell = Read<RescueWellboreCell>(c, "71\n12\nEOD\n", false, 37, c);
  auto stray = Read<RescueWellboreCell>(c, "5\n13\nEOD\n", false, 37, c);
  cell->Relink(nullptr, model);
  stray->Relink(nullptr, model);
  EXPECT_EQ(cell->Wellbore, well);
  // The id 5 names no wellbore in the model, so the stray cell stays unresolved.
  EXPECT_EQ(stray->Wellbore, nullptr);
  ASSERT_EQ(well->WellboreCells->set->count, 1);
  EXPECT_EQ(well->WellboreCells->At(0), cell.get());
  // A second relink of the same cell must not add it to the set twice.
  cell->Relink(nullptr, model);  // again: still one member
  EXPECT_EQ(well->WellboreCells->set->count, 1);
  // The unresolved cell writes its stored id and touches no set when it goes.
  EXPECT_EQ(Written(c, false, 37, [&](FILE* f) { stray->Write(c, f); }), "5\n13\nEOD\n");
  // The unresolved cell belongs to no set, so its destruction leaves the count at 1.
  stray.reset();
  EXPECT_EQ(well->WellboreCells->set->count, 1);
  // Destroying the resolved cell removes it from its wellbore's set.
  cell.reset();
  EXPECT_EQ(well->WellboreCells->set->count, 0);

  // A wellbore that goes first leaves its cells without a wellbore.
  auto orphan = Read<RescueWellboreCell>(c, "71\n14\nEOD\n", false, 37, c);
  orphan->Relink(nullptr, model);
  // The wellbore is taken out of the model's list before it is deleted. Its deletion then clears
  // the orphan's pointer, yet the orphan still writes its stored id 71.
  model->Wellbores->Remove(well);
  delete well;
  EXPECT_EQ(orphan->Wellbore, nullptr);
  EXPECT_EQ(Written(c, false, 37, [&](FILE* f) { orphan->Write(c, f); }), "71\n14\nEOD\n");
}

// ---- the wellbore ----------------------------------------------------------------------------------

std::string WellboreText() {
  // Read order: the grid, the id 71, the trajectory record with id 72, the name, the sampling
  // count 1 and one sampling, then the surface count 1 and one surface link, closed by EOD.
  return GridBytes(false, 37) + "71\n; Triplet Array\n-999\n72\nEOD\nWell A\n" + "1\n" +
         TextSampling(37, kTextStamp, kTextCoded) + "1\n9999\n1\n2\n3\nEOD\n" + "EOD\n";
}

std::string WellboreBinary() {
  // The binary mirror of WellboreText, field for field, with each EOD written as kEod.
  return GridBytes(true, 37) + I64(71) + F32(0xc479c000) + I64(72) + kEod + Rec("Well A") + I64(1) +
         BinarySampling(37, kBinaryStamp, kBinaryCoded) + I64(1) + I64(9999) + F32(0x3f800000) + F32(0x40000000) +
         F32(0x40400000) + kEod + kEod;
}

TEST(WellboreRecord, ReadsGridTrajectoryNameSamplingsAndSurfacesAndReportsTheName) {
  for (bool binary : {true, false}) {
    RescueContext c;
    // The recording reporter shows that reading a wellbore reports its name as progress text.
    RecordingReporter reporter;
    c.SetProgressReporter(&reporter);
    auto well = Read<RescueWellbore>(&c, binary ? WellboreBinary() : WellboreText(), binary, 37, &c);
    EXPECT_EQ(well->isA, R_WELLBORE);
    EXPECT_EQ(well->Id, 71);
    EXPECT_STREQ(Text(well->Name), "Well A");
    EXPECT_EQ(well->Grid->Id, 73);
    EXPECT_EQ(well->Trajectory->Id, 72);
    EXPECT_EQ(well->Trajectory->isA, R_QUADRUPLET_ARRAY);
    ASSERT_EQ(well->Samplings->CountAsInt(), 1);
    EXPECT_EQ(well->Samplings->At(0)->ValueCount, 3);
    ASSERT_EQ(well->WellboreSurfaces->CountAsInt(), 1);
    EXPECT_EQ(well->WellboreSurfaces->At(0)->Values[1], 2);
    EXPECT_EQ(reporter.texts, std::vector<std::string>{"Well A"});
    EXPECT_EQ(well->IsA(R_WELLBORE) && well->IsA(R_HISTORY_OBJECT), 1);
    EXPECT_EQ(well->NameMatches("Well A"), 0);
    // The reporter is detached before it goes out of scope at the end of the loop body.
    c.SetProgressReporter(nullptr);
  }
}

// Every strict prefix of a whole record must throw, never read partly. Counts far larger than the
// bytes behind them are refused with a message naming which count.
TEST(WellboreRecord, EveryPrefixThrowsAndHostileCountsAreRefused) {
  for (bool binary : {true, false}) {
    const std::string whole = binary ? WellboreBinary() : WellboreText();
    for (size_t n = 0; n < whole.size(); ++n) {
      RescueContext c;
      ReadAs as(&c, binary, 37);
      TempStream s(whole.substr(0, n));
      EXPECT_NE(ThrownText([&] { delete new RescueWellbore(&c, s.get()); }), "") << n;
    }
  }
  // A valid start up to the name "W". Each case then appends counts the file does not hold.
  const std::string head = GridBytes(true, 37) + I64(71) + F32(0) + I64(72) + kEod + Rec("W");
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {head + I64(1000000) + I64(0) + kEod, "wellbore sampling count"},
      {head + I64(0) + I64(1000000) + kEod, "wellbore surface count"},
      {head + I64(1) + kEod + GridBytes(true, 37) + I64(0) + I64(1000000) + I64(0) + kEod, "wellbore property count"},
  };
  for (const auto& k : cases) {
    RescueContext c;
    ReadAs as(&c, true, 37);
    TempStream s(k.bytes);
    const std::string thrown = ThrownText([&] { delete new RescueWellbore(&c, s.get()); });
    EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
  }
}

// While the model is read, histories find wellbore properties through the load index.
TEST(WellboreModel, AHistoryNamesAWellborePropertyByItsCode) {
  modelfile::Model m = SampleModel(37, Form::Binary);
  // This appends an input naming the wellbore property with id 74. It ends up third among the
  // history's inputs.
  m.histories[0].inputs.push_back({13, 74});
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescueWellboreProperty* property = opened->model->Wellbores->At(0)->Samplings->At(0)->Properties->At(0);
  RescueHistory* history = opened->model->Histories->At(0);
  ASSERT_EQ(history->Inputs->set->count, 3);
  EXPECT_EQ(history->Inputs->At(2), property);
  // The link runs both ways: the property also lists the history among its input histories.
  EXPECT_EQ(property->InputHistories->At(0), history);
}

}  // namespace
