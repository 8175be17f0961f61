// Property groups, time steps and model property groups: records in both
// forms against bytes written out from the layout (which the test-side
// writer must give too), groups of old files with their "Default Group",
// relinking by owner, resolution of pending ids on first use, the "lgrBag"
// item, the data-container rule of AddProperty, and model property groups
// written at the versions that change them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectTestKit.h"
#include "PropertyTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueCoordinateSystem.h"
#include "RescueDataContainer.h"
#include "RescueFramework.h"
#include "RescueIdList.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"

using namespace recordtest;
using modelfile::Form;
using modelfile::ItemValue;

namespace {

// Gives "(null)" when the string or its text is missing, so EXPECT_STREQ compares a printable
// value instead of dereferencing null.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// Copies the list's items into a vector. A null list and an empty list both give an empty vector,
// so tests that care about nullness check the pointer separately.
std::vector<int64_t> Ids(const RescueIdList* list) {
  return list != nullptr ? std::vector<int64_t>(list->items, list->items + list->count) : std::vector<int64_t>{};
}

// ---- time steps ------------------------------------------------------------------------------

const modelfile::TaggedItem kLgrBag = {
    "lgrBag", {ItemValue::Int64(2), ItemValue::Int64(130), ItemValue::Int64(0), ItemValue::Int64(131), ItemValue::Int64(5)}};

// One version's time-step record in both forms, with what the reader should store from it and what
// the step writes back.
struct TimeStepCase {
  const char* name;
  int version;
  // Whether the sample carries the lgrBag item, and so whether PendingLGRIds should be non-null
  // after reading.
  bool bag;
  std::string binary, text;
  // As a step that was never relinked writes itself back.
  std::string writtenBinary, writtenText;
  // The StoredFlag expected after reading. Version 20 writes no flag, so the sample's flag of 1
  // reads back as 0 there.
  int16_t stored;
  // Flattened pairs expected in PendingLGRIds. The bag's first value is the pair count and is not
  // kept: {2,130,0,131,5} gives {130,0,131,5}.
  std::vector<int64_t> lgrIds;
};

// The head every step record shares: id 301, then the name "2001".
const std::string kStep = I64(301) + Rec("2001");
const std::string kStepText = "; RescueTimeStepGroup\n301\n2001\n";
// The property-id list: a count of 2, then the ids 7 and 8.
const std::string kIds = I64(2) + I64(7) + I64(8);
// In binary the item's name is followed by its block length in bytes: 40 is the five 8-byte values
// that follow.
const std::string kBagBinary = Rec("lgrBag") + I64(40) + I64(2) + I64(130) + I64(0) + I64(131) + I64(5);
const std::string kBagText = "lgrBag\n5\n14\n2\n130\n0\n131\n5\n";

// Version 21 adds the 16-bit stored flag after the name. Version 37 adds the item and the EOD
// marker.
const TimeStepCase kTimeStepCases[] = {
    {"Version20", 20, false, kStep + kIds, kStepText + "2\n7\n8\n", kStep + kIds, kStepText + "2\n7\n8\n", 0, {}},
    {"Version21", 21, false, kStep + I16(1) + kIds, kStepText + "1\n2\n7\n8\n", kStep + I16(1) + kIds,
     kStepText + "1\n2\n7\n8\n", 1, {}},
    // Before version 37 the record ends after the ids.
    {"Version36", 36, false, kStep + I16(1) + kIds, kStepText + "1\n2\n7\n8\n", kStep + I16(1) + kIds,
     kStepText + "1\n2\n7\n8\n", 1, {}},
    // Without the item no refinements wait; the writer still gives the item, empty.
    {"Version37", 37, false, kStep + I16(1) + kIds + kEod, kStepText + "1\n2\n7\n8\nEOD\n",
     kStep + I16(1) + kIds + Rec("lgrBag") + I64(8) + I64(0) + kEod, kStepText + "1\n2\n7\n8\nlgrBag\n1\n2\n0\nEOD\n", 1,
     {}},
    {"Version37LgrBag", 37, true, kStep + I16(1) + kIds + kBagBinary + kEod, kStepText + "1\n2\n7\n8\n" + kBagText + "EOD\n",
     kStep + I16(1) + kIds + kBagBinary + kEod, kStepText + "1\n2\n7\n8\n" + kBagText + "EOD\n", 1, {130, 0, 131, 5}},
};

class TimeStepRecord : public testing::TestWithParam<TimeStepCase> {};

// A step written before any relink keeps every id it read.
TEST_P(TimeStepRecord, KeepsItsPendingIdsUntilResolvedAndWritesThemBackUnchanged) {
  const TimeStepCase& k = GetParam();
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // Fields: id, name, stored flag 1, property ids, no forced count (std::nullopt), and no items.
    modelfile::TimeStep sample{301, "2001", 1, {7, 8}, std::nullopt, {}};
    if (k.bag) sample.items = {kLgrBag};
    // Checks the test-side writer against the table first, so a mismatch in reading is not hidden
    // by the writer.
    EXPECT_EQ(modelfile::WriteTimeStepRecord(sample, binary ? Form::Binary : Form::Text, k.version),
              binary ? k.binary : k.text);
    RescueContext c;
    auto step = Read<RescueTimeStepGroup>(&c, binary ? k.binary : k.text, binary, k.version, &c);
    EXPECT_EQ(step->isA, R_TIME_STEP_GROUP);
    EXPECT_TRUE(step->IsA(R_TIME_STEP_GROUP) && step->IsA(R_HISTORY_OBJECT) && step->IsA(R_OBJECT));
    EXPECT_EQ(step->Id, 301);
    EXPECT_STREQ(Text(step->TimeStepName), "2001");
    EXPECT_EQ(step->StoredFlag, k.stored);
    EXPECT_EQ(Ids(step->PendingPropertyIds), (std::vector<int64_t>{7, 8}));
    EXPECT_EQ(Ids(step->PendingLGRIds), k.lgrIds);
    // Ids cannot tell a missing list from an empty one, so the pointer itself is checked against
    // whether the bag was present.
    EXPECT_EQ(step->PendingLGRIds != nullptr, k.bag);
    // Never relinked: nothing is resolved, and nothing of the stored ids is lost.
    EXPECT_EQ(step->PropertyCount(), 0);
    EXPECT_EQ(step->GetProperty(0), nullptr);
    EXPECT_EQ(Ids(step->PendingPropertyIds), (std::vector<int64_t>{7, 8}));
    // For the version 37 case without a bag, the write-back differs from the input by the empty
    // lgrBag item the writer always adds.
    EXPECT_EQ(Written(&c, binary, k.version, [&](FILE* f) { step->Write(f); }),
              binary ? k.writtenBinary : k.writtenText);
  }
}

// Names each instance after the case's name field, e.g.
// Versions/TimeStepRecord.KeepsItsPendingIds.../Version37LgrBag.
INSTANTIATE_TEST_SUITE_P(Versions, TimeStepRecord, testing::ValuesIn(kTimeStepCases),
                         [](const testing::TestParamInfo<TimeStepCase>& info) { return std::string(info.param.name); });

TEST(TimeStep, AStoredCountOfZeroLeavesNoPendingList) {
  RescueContext c;
  // Binary version 37 record: flag 0, a property count of 0 and EOD. The reader leaves the pending
  // list null rather than allocating an empty one.
  auto step = Read<RescueTimeStepGroup>(&c, kStep + I16(0) + I64(0) + kEod, true, 37, &c);
  EXPECT_EQ(step->PendingPropertyIds, nullptr);
  EXPECT_EQ(step->PropertyCount(), 0);
}

// However large its count, the item is read only as far as its block goes; a
// pair cut short counts its missing id as 0.
TEST(TimeStep, AnLgrBagIsNeverReadPastItsBlock) {
  // The item's values as written, and the pairs the reader should keep from them.
  struct Case {
    std::vector<ItemValue> values;
    std::vector<int64_t> pairs;
  } cases[] = {
      {{ItemValue::Int64(1000000000), ItemValue::Int64(130), ItemValue::Int64(1)}, {130, 1}},
      {{ItemValue::Int64(2000000000), ItemValue::Int64(130), ItemValue::Int64(1), ItemValue::Int64(131)},
       {130, 1, 131, 0}},
      {{ItemValue::Int64(-5), ItemValue::Int64(130), ItemValue::Int64(1)}, {}},
      {{}, {}},
  };
  for (bool binary : {true, false}) {
    for (const Case& k : cases) {
      // No property ids and stored flag 0; only the lgrBag item varies between cases.
      modelfile::TimeStep sample{301, "2001", 0, {}, std::nullopt, {{"lgrBag", k.values}}};
      RescueContext c;
      auto step = Read<RescueTimeStepGroup>(
          &c, modelfile::WriteTimeStepRecord(sample, binary ? Form::Binary : Form::Text, 37), binary, 37, &c);
      EXPECT_EQ(Ids(step->PendingLGRIds), k.pairs);
    }
  }
}

TEST(TimeStep, HostilePropertyCountsAreRefusedNamingTheList) {
  for (int64_t count : {int64_t{1000000}, int64_t{2000000000}}) {
    for (bool binary : {true, false}) {
      // The fifth field forces the written count, so the record claims 1e6 or 2e9 ids while only
      // the id 7 follows.
      modelfile::TimeStep sample{301, "2001", 0, {7}, count, {}};
      RescueContext c;
      TempStream s(modelfile::WriteTimeStepRecord(sample, binary ? Form::Binary : Form::Text, 37));
      ReadAs as(&c, binary, 37);
      // The constructor is called directly on the stream so its exception is caught. If it did not
      // throw, the object is freed at once. ThrownText returns the message, which must name the
      // list being read.
      const std::string thrown = ThrownText([&] { delete new RescueTimeStepGroup(&c, s.get()); });
      EXPECT_NE(thrown.find("time-step property count"), std::string::npos) << thrown;
    }
  }
}

// ---- property groups -------------------------------------------------------------------------------

struct GroupCase {
  // The version the record is written and read at.
  int version;
  std::string binary, text;
  // Expected StoredFlag; before version 21 no flag is written, so 0 is read.
  int16_t stored;
};

// A version 10 property record embedded in its group. The float bits are -1.0f, which the text
// form gives as "-1".
const std::string kLegacyProperty = I64(43) + Rec("poro") + Rec("POROSITY") + Rec("frac") + I16(1) + F32(0xbf800000) + I64(0);
const std::string kLegacyPropertyText = "; Property\n43\nporo\nPOROSITY\nfrac\n1\n-1\n0\n";
const std::string kSecondStep = I64(302) + Rec("2002");
const std::string kSecondStepText = "; RescueTimeStepGroup\n302\n2002\n";
// What the version 37 writer gives for a step without refinements: the name, an 8-byte block, and
// a single 0.
const std::string kEmptyBagBinary = Rec("lgrBag") + I64(8) + I64(0);

// The 40 after the name is the owner id. Version 10 follows it with a property count and the
// properties themselves. Version 11 and later follow it with a step count and step records. The
// second step has zero property ids. Version 37 ends each step and the group with EOD.
const GroupCase kGroupCases[] = {
    {10, I64(300) + Rec("Runs") + I64(40) + I64(1) + kLegacyProperty,
     "; Block Unit Property Group\n300\nRuns\n40\n1\n" + kLegacyPropertyText, 0},
    {11, I64(300) + Rec("Runs") + I64(40) + I64(2) + kStep + kIds + kSecondStep + I64(0),
     "; Block Unit Property Group\n300\nRuns\n40\n2\n" + kStepText + "2\n7\n8\n" + kSecondStepText + "0\n", 0},
    {21, I64(300) + Rec("Runs") + I16(1) + I64(40) + I64(2) + kStep + I16(1) + kIds + kSecondStep + I16(1) + I64(0),
     "; Block Unit Property Group\n300\nRuns\n1\n40\n2\n" + kStepText + "1\n2\n7\n8\n" + kSecondStepText + "1\n0\n", 1},
    {37,
     I64(300) + Rec("Runs") + I16(1) + I64(40) + I64(2) + kStep + I16(1) + kIds + kEmptyBagBinary + kEod + kSecondStep +
         I16(1) + I64(0) + kEmptyBagBinary + kEod + kEod,
     "; Block Unit Property Group\n300\nRuns\n1\n40\n2\n" + kStepText + "1\n2\n7\n8\nlgrBag\n1\n2\n0\nEOD\n" +
         kSecondStepText + "1\n0\nlgrBag\n1\n2\n0\nEOD\nEOD\n",
     1},
};

class GroupRecord : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupRecord, HoldsItsStepsOrBeforeVersion11ItsOwnPropertiesAndADefaultGroup) {
  const GroupCase& k = GetParam();
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string& bytes = binary ? k.binary : k.text;
    // SampleGroup builds the group the table's bytes describe for that version, so writer and
    // table are checked together.
    EXPECT_EQ(modelfile::WritePropertyGroupRecord(SampleGroup(k.version), binary ? Form::Binary : Form::Text, k.version),
              bytes);
    RescueContext c;
    auto group = Read<RescuePropertyGroup>(&c, bytes, binary, k.version, &c);
    EXPECT_EQ(group->isA, R_PROPERTY_GROUP);
    EXPECT_TRUE(group->IsA(R_PROPERTY_GROUP) && group->IsA(R_HISTORY_OBJECT) && !group->IsA(R_TIME_STEP_GROUP));
    EXPECT_EQ(group->Id, 300);
    EXPECT_STREQ(Text(group->GroupName), "Runs");
    // A property group answers 0 even to its exact name.
    EXPECT_EQ(group->NameMatches("Runs"), 0);  // only model property groups match by name
    EXPECT_EQ(group->StoredFlag, k.stored);
    EXPECT_EQ(group->OwnerId, 40);
    EXPECT_EQ(group->Context, &c);
    // Before version 11 the reader wraps the group's own properties in one synthesized step named
    // "Default Group". That step points back at the group and has no pending ids, since its
    // properties are held in LegacyProperties.
    if (k.version < 11) {
      ASSERT_EQ(group->TimeStepGroups->count, 1);
      RescueTimeStepGroup* step = group->TimeStepGroups->At(0);
      EXPECT_STREQ(Text(step->TimeStepName), "Default Group");
      EXPECT_EQ(step->Group, group.get());
      EXPECT_EQ(step->PendingPropertyIds, nullptr);
      ASSERT_NE(group->LegacyProperties, nullptr);
      ASSERT_EQ(group->LegacyProperties->count, 1);
      EXPECT_EQ(group->LegacyProperties->At(0)->NameMatches("poro"), 1);
      // The write-back check below runs only for version 11 and later.
      continue;
    }
    EXPECT_EQ(group->LegacyProperties, nullptr);
    ASSERT_EQ(group->TimeStepGroups->count, 2);
    EXPECT_EQ(Ids(group->TimeStepGroups->At(0)->PendingPropertyIds), (std::vector<int64_t>{7, 8}));
    EXPECT_STREQ(Text(group->TimeStepGroups->At(1)->TimeStepName), "2002");
    // Its owner id found nothing (it was never looked up): it goes back as read, not as 0.
    EXPECT_EQ(Written(&c, binary, k.version, [&](FILE* f) { group->Write(f); }), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, GroupRecord, testing::ValuesIn(kGroupCases),
                         [](const testing::TestParamInfo<GroupCase>& info) {
                           // Instance names are built from the version, e.g. Version37.
                           return "Version" + std::to_string(info.param.version);
                         });

TEST(PropertyGroup, HostileListCountsAreRefusedNamingTheList) {
  struct Case {
    int version;
    const char* what;
  } cases[] = {{37, "time-step group count"}, {10, "property group property count"}};
  for (const Case& k : cases) {
    for (bool binary : {true, false}) {
      modelfile::PropertyGroup sample = SampleGroup(k.version);
      // Overrides the count written for that list, so far fewer entries follow than it claims.
      sample.listCount = 1000000;
      RescueContext c;
      TempStream s(modelfile::WritePropertyGroupRecord(sample, binary ? Form::Binary : Form::Text, k.version));
      ReadAs as(&c, binary, k.version);
      const std::string thrown = ThrownText([&] { delete new RescuePropertyGroup(&c, s.get()); });
      EXPECT_NE(thrown.find(k.what), std::string::npos) << thrown;
    }
  }
}

// ---- model property groups ----------------------------------------------------------------------------

TEST(ModelPropertyGroupRecord, HoldsItsNameAndMemberIdsAndAnnouncesItsName) {
  struct Case {
    int version;
    std::string binary, text;
    int16_t stored;
  } cases[] = {
      {20, I64(400) + Rec("All") + I64(2) + I64(302) + I64(300), "; RescueModelPropertyGroup\n400\nAll\n2\n302\n300\n", 0},
      {21, I64(400) + Rec("All") + I16(1) + I64(2) + I64(302) + I64(300),
       "; RescueModelPropertyGroup\n400\nAll\n1\n2\n302\n300\n", 1},
      {37, I64(400) + Rec("All") + I16(1) + I64(2) + I64(302) + I64(300) + kEod,
       "; RescueModelPropertyGroup\n400\nAll\n1\n2\n302\n300\nEOD\n", 1},
  };
  for (const Case& k : cases) {
    for (bool binary : {true, false}) {
      SCOPED_TRACE(std::to_string(k.version) + (binary ? " binary" : " text"));
      const std::string& bytes = binary ? k.binary : k.text;
      // Stored flag 1 and member ids 302 then 300, in that order. At version 20 the flag is not
      // written, so it reads back as 0.
      modelfile::ModelPropertyGroup sample{400, "All", 1, {302, 300}, {}};
      EXPECT_EQ(modelfile::WriteModelPropertyGroupRecord(sample, binary ? Form::Binary : Form::Text, k.version), bytes);
      RescueContext c;
      // Collects each progress text the context reports. Reading one group must report exactly its
      // name, once.
      RecordingReporter reporter;
      c.SetProgressReporter(&reporter);
      auto group = Read<RescueModelPropertyGroup>(&c, bytes, binary, k.version, &c);
      EXPECT_EQ(group->isA, R_MODEL_PROPERTY_GROUP);
      EXPECT_EQ(group->Id, 400);
      EXPECT_EQ(group->NameMatches("All"), 1);
      // Name matching is case sensitive: "all" does not match "All".
      EXPECT_EQ(group->NameMatches("all"), 0);
      EXPECT_EQ(group->StoredFlag, k.stored);
      EXPECT_EQ(Ids(group->PendingMemberIds), (std::vector<int64_t>{302, 300}));
      EXPECT_EQ(reporter.texts, (std::vector<std::string>{"All"}));
      // The reporter is destroyed before c at the end of this scope, so c is detached from it
      // first.
      c.SetProgressReporter(nullptr);
    }
  }
}

TEST(ModelPropertyGroupRecord, AHostileMemberCountIsRefusedNamingTheList) {
  for (bool binary : {true, false}) {
    // Binary claims 1e6 members and text claims 2e9, each followed by a single id 302.
    const std::string bytes = binary ? I64(400) + Rec("All") + I16(0) + I64(1000000) + I64(302) + kEod
                                     : "400\nAll\n0\n2000000000\n302\nEOD\n";
    RescueContext c;
    TempStream s(bytes);
    ReadAs as(&c, binary, 37);
    const std::string thrown = ThrownText([&] { delete new RescueModelPropertyGroup(&c, s.get()); });
    EXPECT_NE(thrown.find("model property group member count"), std::string::npos) << thrown;
  }
}

// ---- groups in a model ---------------------------------------------------------------------------------

class GroupsInAModel : public testing::Test {
 protected:
  // Builds the sample model at the given version and form, writes it into dir and opens it. m and
  // opened are kept so tests can reach the written model's description, its context and its
  // reporter. Each call replaces opened, freeing the model from any earlier call.
  RescueModel* Open(int version, Form form = Form::Binary) {
    m = SampleGroupModel(version, form);
    opened = WriteAndOpen(dir, m);
    EXPECT_NE(opened->model, nullptr) << opened->thrown;
    return opened->model.get();
  }
  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;
};

TEST_F(GroupsInAModel, EachOwnerBindsItsGroupsAndTheirSteps) {
  for (Form form : {Form::Binary, Form::Text}) {
    RescueModel* model = Open(37, form);
    ASSERT_NE(model, nullptr);
    // The first unit owns one group whose second step is used in the relink checks.
    RescueUnit* upper = model->Units->At(0);
    ASSERT_EQ(upper->PropertyGroups->count, 1);
    RescuePropertyGroup* runs = upper->PropertyGroups->At(0);
    EXPECT_EQ(runs->ParentUnit, upper);
    // The sample has no block units, so only the unit link is set.
    EXPECT_EQ(runs->ParentBlockUnit, nullptr);  // no block unit is in the model
    EXPECT_EQ(runs->OwnerModel, nullptr);
    EXPECT_EQ(runs->TimeStepGroups->At(1)->Group, runs);
    ASSERT_EQ(model->GlobalGeometryPropertyGroups->count, 1);
    RescuePropertyGroup* global = model->GlobalGeometryPropertyGroups->At(0);
    EXPECT_EQ(global->OwnerModel, model);
    EXPECT_EQ(global->ParentUnit, nullptr);
    EXPECT_EQ(global->TimeStepGroups->At(0)->Group, global);
    // Any other owner leaves a group as it is.
    global->OwnerModel = nullptr;
    global->Relink(static_cast<RescueObject*>(upper));
    EXPECT_EQ(global->ParentUnit, upper);
    global->ParentUnit = nullptr;
    global->Relink(static_cast<RescueObject*>(model->CoordinateSystem));
    EXPECT_EQ(global->ParentUnit, nullptr);
    EXPECT_EQ(global->OwnerModel, nullptr);
  }
}

TEST_F(GroupsInAModel, AModelGroupsMembersComeFromTheLoadIndexInStoredOrder) {
  RescueModel* model = Open(37);
  ASSERT_NE(model, nullptr);
  // Index 0 is "All" and index 1 is "Empty". Members are resolved at load, so no pending ids
  // remain.
  ASSERT_EQ(model->ModelPropertyGroups->count, 2);
  RescueModelPropertyGroup* all = model->ModelPropertyGroups->At(0);
  EXPECT_EQ(all->Model, model);
  EXPECT_EQ(all->PendingMemberIds, nullptr);
  // The unit's id and the missing one name no property group.
  ASSERT_EQ(all->Members->set->count, 3);
  EXPECT_EQ(all->Members->At(0), model->Units->At(1)->PropertyGroups->At(0));
  EXPECT_EQ(all->Members->At(1), model->Units->At(0)->PropertyGroups->At(0));
  EXPECT_EQ(all->Members->At(2), model->GlobalGeometryPropertyGroups->At(0));
  EXPECT_EQ(model->ModelPropertyGroups->At(1)->Members->set->count, 0);
  // The load index of property groups by id is freed once loading ends.
  EXPECT_EQ(opened->context->PropertyGroupIndex, nullptr);
  // The section's progress text, then each group's name.
  const std::vector<std::string>& texts = opened->reporter.texts;
  auto section = std::find(texts.begin(), texts.end(), "Property Model Groups");
  ASSERT_NE(section, texts.end());
  // The section text must be followed by at least two more entries: the names of both groups.
  ASSERT_GE(texts.end() - section, 3);
  EXPECT_EQ(section[1], "All");
  EXPECT_EQ(section[2], "Empty");
}

// Version 19 writes only the members that belong to a block unit: none in a
// model without blocks, and the count says so.
TEST_F(GroupsInAModel, AModelGroupWrittenAtVersion19NamesOnlyBlockUnitGroups) {
  struct Case {
    int version;
    std::string binary, text;
  } cases[] = {
      {19, I64(400) + Rec("All") + I64(0), "; RescueModelPropertyGroup\n400\nAll\n0\n"},
      // No global groups before version 29.
      {20, I64(400) + Rec("All") + I64(2) + I64(310) + I64(300), "; RescueModelPropertyGroup\n400\nAll\n2\n310\n300\n"},
      {37, I64(400) + Rec("All") + I16(0) + I64(3) + I64(310) + I64(300) + I64(320) + kEod,
       "; RescueModelPropertyGroup\n400\nAll\n0\n3\n310\n300\n320\nEOD\n"},
  };
  for (const Case& k : cases) {
    for (Form form : {Form::Binary, Form::Text}) {
      const bool binary = form == Form::Binary;
      SCOPED_TRACE(std::to_string(k.version) + (binary ? " binary" : " text"));
      RescueModel* model = Open(k.version, form);
      ASSERT_NE(model, nullptr);
      RescueModelPropertyGroup* all = model->ModelPropertyGroups->At(0);
      // Clears what the open reported, so only the announcement made by the write is checked.
      opened->reporter.texts.clear();
      EXPECT_EQ(Written(model->Context, binary, k.version, [&](FILE* f) { all->Write(f); }),
                binary ? k.binary : k.text);
      EXPECT_EQ(opened->reporter.texts, (std::vector<std::string>{"All"}));
    }
  }
}

TEST_F(GroupsInAModel, StepsResolveOnceOnFirstUseAndSkipRefinementsWhoseRootIsMissing) {
  RescueModel* model = Open(37);
  ASSERT_NE(model, nullptr);
  RescueTimeStepGroup* unitStep = model->Units->At(0)->PropertyGroups->At(0)->TimeStepGroups->At(0);
  RescueTimeStepGroup* globalStep = model->GlobalGeometryPropertyGroups->At(0)->TimeStepGroups->At(0);
  // Relinking sets Model; resolution clears it. A non-null Model therefore marks a step still
  // waiting to resolve its ids.
  EXPECT_EQ(unitStep->Model, model);
  // Pairs (999,5) and (998,0) name refinements whose roots are not in the model.
  EXPECT_EQ(Ids(globalStep->PendingLGRIds), (std::vector<int64_t>{999, 5, 998, 0}));
  // The owners' lists hold no properties yet and the model no geometries: the ids name nothing.
  EXPECT_EQ(unitStep->PropertyCount(), 0);
  EXPECT_EQ(unitStep->Model, nullptr);
  EXPECT_EQ(unitStep->PendingPropertyIds, nullptr);
  EXPECT_EQ(globalStep->PropertyCount(), 0);
  EXPECT_EQ(globalStep->PendingLGRIds, nullptr);
  EXPECT_EQ(globalStep->LGRs->set->count, 0);
}

TEST_F(GroupsInAModel, AVersion10UnitGroupKeepsItsPropertiesInItsDefaultGroup) {
  for (Form form : {Form::Binary, Form::Text}) {
    modelfile::Model old = SampleGroupModel(10, form);
    // A second property with inline values {1,2,3} is added to the first unit's version 10 group.
    modelfile::Property zone = SampleProperty(1);
    zone.storedTypeCode = 75;
    zone.array.typeCode = 75;
    zone.array.propertyName = "zone";
    zone.array.inlineValues = {1, 2, 3};
    old.units[0].propertyGroups[0].properties.push_back(zone);
    opened = WriteAndOpen(dir, old);
    RescueModel* model = opened->model.get();
    ASSERT_NE(model, nullptr) << opened->thrown;
    RescuePropertyGroup* group = model->Units->At(0)->PropertyGroups->At(0);
    ASSERT_NE(group->LegacyProperties, nullptr);
    ASSERT_EQ(group->LegacyProperties->count, 2);
    ASSERT_EQ(group->TimeStepGroups->count, 1);
    RescueTimeStepGroup* step = group->TimeStepGroups->At(0);
    EXPECT_STREQ(Text(step->TimeStepName), "Default Group");
    ASSERT_EQ(step->PropertyCount(), 2);
    // The default step's properties are the very objects in LegacyProperties, not copies.
    EXPECT_EQ(step->GetProperty(0), group->LegacyProperties->At(0));
    RescueProperty* second = step->GetProperty(1);
    EXPECT_EQ(second->NameMatches("zone"), 1);
    // The inline array is bound to the opened model and read as an integer array of length 3.
    EXPECT_EQ(second->ValueArray->Model, model);
    EXPECT_EQ(second->ValueArray->isA, R_ARRAY_INT);
    EXPECT_EQ(static_cast<RescueArrayInt*>(second->ValueArray)->ValueLength, 3);
  }
}

// Every prefix of a model with groups of every owner either opens, once the
// whole body is there, or fails and leaves nothing behind.
TEST(GroupsInADamagedModel, EveryPrefixOpensWhollyOrFailsCleanly) {
  for (int version : {37, 10}) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(std::to_string(version) + (form == Form::Binary ? " binary" : " text"));
      const modelfile::Model m = SampleGroupModel(version, form);
      const std::string whole = modelfile::WriteModelFile(m);
      TempDir dir;
      const std::string name = ModelFileName(m);
      size_t opened = 0;
      // Every length from 0 to the whole file is tried, including the empty file and the complete
      // one.
      for (size_t n = 0; n <= whole.size(); ++n) {
        dir.Write(name, whole.substr(0, n));
        auto open = OpenPath(dir.File(name), 0, 0);
        if (open->model != nullptr) {
          ++opened;
          continue;
        }
        // A failed open must leave neither a model nor the property-group index in the context,
        // and must throw or report an error.
        EXPECT_EQ(open->context->Model, nullptr) << n;
        EXPECT_EQ(open->context->PropertyGroupIndex, nullptr) << n;
        EXPECT_TRUE(open->threw || !open->ErrorText().empty()) << n;
      }
      // Only files cut inside the code-version trailer may open.
      const size_t trailer = (form == Form::Binary ? 22 : 0) + std::string("written by code version ").size() +
                             m.trailer.codeVersion.size();
      EXPECT_GE(opened, 1u);
      EXPECT_LE(opened, trailer + 1);
    }
  }
}

// ---- time steps of data containers ------------------------------------------------------------------

class ContainerSteps : public GroupsInAModel {
 protected:
  // Two containers of the opened model, each holding the properties 7 and 8
  // and a group with one step that names 7 and 9.
  void LoadContainers() {
    // Containers are written against this version 37 model, which stays open in opened.
    ASSERT_NE(Open(37), nullptr);
    modelfile::DataContainerFile file;
    modelfile::DataContainer container = SampleContainer();
    // seven keeps the sample's id, 7. eight is a copy given id 8.
    modelfile::Property seven = SampleProperty(4), eight = SampleProperty(4);
    eight.id = 8;
    container.properties = {seven, eight};
    modelfile::PropertyGroup group;
    group.id = 330;
    group.name = "Cases";
    // Step 331 names 7 and the absent 9. Step 332 names 8, 7, 8 to test duplicates.
    group.timeSteps = {{331, "P10", 0, {7, 9}, std::nullopt, {}}, {332, "Twice", 0, {8, 7, 8}, std::nullopt, {}}};
    container.groups = {group};
    // Both containers hold properties with the same ids, so a step that resolves against the wrong
    // container's list would be seen.
    file.containers = {container, container};
    ASSERT_TRUE(WriteContainerFile(opened->model.get(), m, file, 900));
    list.reset(new RescueDataContainerList(opened->model.get(), 900));
    ASSERT_EQ(list->Containers->count, 2);
    first = list->Containers->At(0);
    second = list->Containers->At(1);
    step = first->PropertyGroups->At(0)->TimeStepGroups->At(0);
  }
  std::unique_ptr<RescueDataContainerList> list;
  RescueDataContainer* first = nullptr;
  RescueDataContainer* second = nullptr;
  RescueTimeStepGroup* step = nullptr;
};

TEST_F(ContainerSteps, ResolutionRunsOnceAgainstTheContainersOwnList) {
  LoadContainers();
  EXPECT_EQ(first->PropertyGroups->At(0)->OwnerDataContainer, first);
  // Of 7 and 9, only 7 is in the first container, so one property is found.
  ASSERT_EQ(step->PropertyCount(), 1);
  EXPECT_EQ(step->GetProperty(0), first->Properties->At(0));
  EXPECT_EQ(step->GetProperty(1), nullptr);
  // Indexes outside 0..count-1, including negatives, give null.
  EXPECT_EQ(step->GetProperty(-1), nullptr);
  // A property of the missing id that comes later is not looked for again.
  first->Properties->At(1)->Id = 9;
  EXPECT_EQ(step->PropertyCount(), 1);
  EXPECT_EQ(step->Model, nullptr);
}

TEST_F(ContainerSteps, AnIdNamedTwiceGivesItsPropertyOnce) {
  LoadContainers();
  RescueTimeStepGroup* twice = first->PropertyGroups->At(0)->TimeStepGroups->At(1);
  // 8, 7, 8 gives two properties in first-seen order: 8 (Properties index 1), then 7 (index 0).
  ASSERT_EQ(twice->PropertyCount(), 2);
  EXPECT_EQ(twice->GetProperty(0), first->Properties->At(1));
  EXPECT_EQ(twice->GetProperty(1), first->Properties->At(0));
  // The set still answers for its members once they are in.
  twice->AddProperty(first->Properties->At(0));
  EXPECT_EQ(twice->PropertyCount(), 2);
}

TEST_F(ContainerSteps, APropertyAddedBeforeTheRelinkIsNotTakenAgainByResolution) {
  LoadContainers();
  step->Model = nullptr;  // as read, before its group relinks it
  // With Model null, adding 7 does not trigger resolution. After Relink, resolution finds 7
  // already present and 9 missing, so the count stays 1.
  step->AddProperty(first->Properties->At(0));
  step->Relink(first->PropertyGroups->At(0));
  ASSERT_EQ(step->PropertyCount(), 1);
  EXPECT_EQ(step->GetProperty(0), first->Properties->At(0));
}

TEST_F(ContainerSteps, AddPropertyTakesOnlyPropertiesOfTheGroupsContainer) {
  LoadContainers();
  // The container's own property 8 is accepted, raising the count from 1 to 2.
  step->AddProperty(first->Properties->At(1));
  EXPECT_EQ(step->PropertyCount(), 2);
  EXPECT_EQ(ThrownText([&] { step->AddProperty(second->Properties->At(0)); }),
            "Property owner is mismatched to container");
  RescueProperty* loose = second->Properties->At(1);
  // A property with no container is refused by a container's step, just as one from the other
  // container is.
  loose->OwnerDataContainer = nullptr;
  EXPECT_EQ(ThrownText([&] { step->AddProperty(loose); }), "Property owner is mismatched to container");
  EXPECT_EQ(step->PropertyCount(), 2);
  // A unit's step takes properties of no container and refuses those of one.
  RescueTimeStepGroup* unitStep = opened->model->Units->At(0)->PropertyGroups->At(0)->TimeStepGroups->At(1);
  unitStep->AddProperty(loose);
  EXPECT_EQ(unitStep->PropertyCount(), 1);
  EXPECT_EQ(ThrownText([&] { unitStep->AddProperty(first->Properties->At(0)); }),
            "Property owner is mismatched to container");
}

// Once resolved a step writes the ids of the properties it found.
TEST_F(ContainerSteps, AResolvedStepWritesTheIdsOfItsProperties) {
  LoadContainers();
  // The resolved step writes flag 0 and count 1 with id 7 only; the unresolved 9 is dropped. It
  // then writes the empty lgrBag and EOD.
  EXPECT_EQ(Written(opened->context.get(), false, 37, [&](FILE* f) { step->Write(f); }),
            "; RescueTimeStepGroup\n331\nP10\n0\n1\n7\nlgrBag\n1\n2\n0\nEOD\n");
}

}  // namespace
