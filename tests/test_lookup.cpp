// Lookups and their items: records in both forms against bytes written out
// from the layout and the writer's bytes for them, empty and unknown entries,
// damaged records, and the byte and 16-bit arrays that name a lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueLookup.h"
#include "RescueWellbore.h"

using namespace recordtest;
using modelfile::Form;

namespace {

// Null-safe view of a RescueString for EXPECT_STREQ, giving (null) when the string or its text is
// missing.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// A lookup of four entries: a text, a table of two rows, an empty entry and one of code 99.
std::string LookupText(int version, const char* lastCode) {
  // Layout: id 91, the name, an item count of 4, then each entry as its code followed by its
  // record for 37 (string) and 38 (table). The table of 2 rows holds four floats, and code 0 and
  // lastCode carry no record. From version 37, each item record and then the lookup itself close
  // with EOD.
  const std::string eod = version >= 37 ? "EOD\n" : "";
  return "; Lookup\n91\nFacies\n4\n"
         "37\n; Lookup String\n92\nSand\n" + eod +
         "38\n; Lookup Table\n93\n2\n0\n1\n2.5\n3\n" + eod +
         "0\n" + lastCode + "\n" + eod;
}

std::string LookupBinary(int version, int64_t lastCode) {
  // The same record in binary form: 64-bit integers, no comment lines, and floats given as bit
  // patterns, here those of 1, 2.5 and 3.
  const std::string eod = version >= 37 ? kEod : "";
  return I64(91) + Rec("Facies") + I64(4) +
         I64(37) + I64(92) + Rec("Sand") + eod +
         I64(38) + I64(93) + I64(2) + F32(0) + F32(0x3f800000) + F32(0x40200000) + F32(0x40400000) + eod +
         I64(0) + I64(lastCode) + eod;
}

struct LookupCase {
  bool binary;
  int version;
  std::string stored;   // as a file holds it
  std::string written;  // as the writer gives it back: the unknown entry becomes empty
};

class LookupRecord : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupRecord, ReadsTheEntriesAndWritesTheLayoutBack) {
  const LookupCase& k = GetParam();
  TempDir dir;
  auto opened = WriteAndOpen(dir, SampleModel(37, Form::Binary));
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescueContext* c = opened->context.get();
  auto lookup = Read<RescueLookup>(c, k.stored, k.binary, k.version, c);
  EXPECT_EQ(lookup->Id, 91);
  EXPECT_STREQ(Text(lookup->LookupName), "Facies");
  ASSERT_EQ(lookup->ItemCount, 4);
  auto* sand = dynamic_cast<RescueLookupString*>(lookup->GetLookupItem(0));
  ASSERT_NE(sand, nullptr);
  EXPECT_EQ(sand->Id, 92);
  EXPECT_STREQ(Text(sand->Translation), "Sand");
  auto* table = dynamic_cast<RescueLookupTable*>(lookup->GetLookupItem(1));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Id, 93);
  EXPECT_EQ(table->Rows, 2);
  EXPECT_EQ(std::vector<float>(table->Translation, table->Translation + 4), (std::vector<float>{0, 1, 2.5f, 3}));
  // Entries of code 0 and of the unknown code 99 keep no item, and positions outside 0 to 3 also
  // answer null.
  EXPECT_EQ(lookup->GetLookupItem(2), nullptr);
  EXPECT_EQ(lookup->GetLookupItem(3), nullptr);
  EXPECT_EQ(lookup->GetLookupItem(4), nullptr);
  EXPECT_EQ(lookup->GetLookupItem(-1), nullptr);

  // Write takes no context, so the lookup is relinked to a model first. The written record turns
  // code 99 into 0, as each case's written form expects.
  lookup->Relink(opened->model.get());
  EXPECT_EQ(lookup->Model, opened->model.get());
  EXPECT_EQ(Written(c, k.binary, k.version, [&](FILE* f) { lookup->Write(f); }), k.written);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LookupRecord,
    testing::Values(LookupCase{false, 37, LookupText(37, "99"), LookupText(37, "0")},
                    LookupCase{false, 36, LookupText(36, "99"), LookupText(36, "0")},
                    LookupCase{true, 37, LookupBinary(37, 99), LookupBinary(37, 0)},
                    LookupCase{true, 20, LookupBinary(20, 99), LookupBinary(20, 0)}),
    [](const testing::TestParamInfo<LookupCase>& info) {
      // Names each instance, such as Text37 or Binary20, from its form and version.
      return std::string(info.param.binary ? "Binary" : "Text") + std::to_string(info.param.version);
    });

TEST(LookupItems, KindsAndTheirQuestions) {
  RescueContext c;
  auto text = Read<RescueLookupString>(&c, "7\nShale\n", false, 36, &c);
  // A binary table record of id 8 and zero rows, closed by EOD.
  auto table = Read<RescueLookupTable>(&c, I64(8) + I64(0) + kEod, true, 37, &c);
  EXPECT_EQ(text->isA, R_LOOKUP_STRING);
  EXPECT_EQ(table->isA, R_LOOKUP_TABLE);
  for (int32_t code : {R_LOOKUP_ITEM, R_OBJECT}) {
    EXPECT_EQ(text->IsA(code), 1);
    EXPECT_EQ(table->IsA(code), 1);
  }
  EXPECT_EQ(text->IsA(R_LOOKUP_TABLE), 0);
  EXPECT_EQ(table->IsA(R_LOOKUP_STRING), 0);
  EXPECT_EQ(text->IsA(R_HISTORY_OBJECT), 0);
  // A string item does not match by name, not even against its own translation.
  EXPECT_EQ(text->NameMatches("Shale"), 0);
  // A table of no rows keeps no translation and writes no floats.
  EXPECT_EQ(table->Translation, nullptr);
  EXPECT_EQ(Written(&c, true, 37, [&](FILE* f) { table->Write(&c, f); }), I64(8) + I64(0) + kEod);
  EXPECT_EQ(Written(&c, false, 37, [&](FILE* f) { table->Write(&c, f); }), "; Lookup Table\n8\n0\nEOD\n");
}

TEST(LookupNames, MatchByteForByteAndNeverWithoutAName) {
  RescueContext c;
  // A text record at version 36: id 91, name Facies, and no items.
  auto lookup = Read<RescueLookup>(&c, "91\nFacies\n0\n", false, 36, &c);
  EXPECT_EQ(lookup->NameMatches("Facies"), 1);
  EXPECT_EQ(lookup->NameMatches("facies"), 0);
  EXPECT_EQ(lookup->NameMatches(nullptr), 0);
  // With its name deleted and nulled, the lookup matches no name at all.
  delete lookup->LookupName;
  lookup->LookupName = nullptr;
  EXPECT_EQ(lookup->NameMatches("Facies"), 0);
  EXPECT_EQ(lookup->IsA(R_LOOKUP) && lookup->IsA(R_HISTORY_OBJECT) && lookup->IsA(R_OBJECT), 1);
  EXPECT_EQ(lookup->IsA(R_LOOKUP_ITEM), 0);
  // A lookup that was never relinked has no context to write with.
  TempStream out;
  EXPECT_NE(ThrownText([&] { lookup->Write(out.get()); }), "");
}

TEST(LookupDamage, HostileCountsAndEveryPrefixAreRefused) {
  // Each case holds a count the reader must refuse, with text its thrown message must contain:
  // item counts of a million or negative, and table row counts of INT64_MAX or negative.
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {I64(91) + Rec("F") + I64(1000000) + kEod, "lookup item count"},
      {I64(91) + Rec("F") + I64(-1) + kEod, "lookup item count"},
      {I64(91) + Rec("F") + I64(1) + I64(38) + I64(93) + I64(INT64_MAX) + kEod, "lookup table row count"},
      {I64(91) + Rec("F") + I64(1) + I64(38) + I64(93) + I64(-2) + kEod, "lookup table row count"},
  };
  for (const Case& k : cases) {
    RescueContext c;
    // ReadAs puts the context in binary form at version 37 for this read.
    ReadAs as(&c, true, 37);
    TempStream s(k.bytes);
    const std::string thrown = ThrownText([&] { delete new RescueLookup(&c, s.get()); });
    EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
  }
  // Cut anywhere, a record throws; the sanitizers see that nothing leaks.
  for (bool binary : {true, false}) {
    const std::string whole = binary ? LookupBinary(37, 99) : LookupText(37, "99");
    // Every length from 0 up to one short of the whole record, in both forms, must throw with a
    // nonempty message.
    for (size_t n = 0; n < whole.size(); ++n) {
      RescueContext c;
      ReadAs as(&c, binary, 37);
      TempStream s(whole.substr(0, n));
      EXPECT_NE(ThrownText([&] { delete new RescueLookup(&c, s.get()); }), "") << n;
    }
  }
}

// Byte and 16-bit arrays of a wellbore property name their lookup by id.
TEST(LookupOfArrays, AnIdOfALookupOfTheModelResolvesAndAnUnknownIdLeavesItNull) {
  modelfile::Model m = SampleModel(37, Form::Text);
  modelfile::WellboreSampling& sampling = m.wellbores[0].samplings[0];
  modelfile::WellboreProperty shorts = sampling.properties[0];
  shorts.id = 76;
  // A copy of the sample's first property becomes a second one whose type code 41 is read back as
  // a 16-bit array that names a lookup id.
  shorts.storedTypeCode = shorts.array.typeCode = 41;
  shorts.array.id = 77;
  shorts.array.lookupId = 12345;  // no lookup has it
  sampling.properties.push_back(shorts);
  TempDir dir;
  auto opened = WriteAndOpen(dir, m);
  ASSERT_NE(opened->model, nullptr) << opened->thrown;
  RescuePointerList<RescueWellboreProperty>* properties = opened->model->Wellbores->At(0)->Samplings->At(0)->Properties;
  auto* bytes = dynamic_cast<RescueArrayByte*>(properties->At(0)->ValueArray);
  auto* sixteen = dynamic_cast<RescueArrayShort*>(properties->At(1)->ValueArray);
  ASSERT_NE(bytes, nullptr);
  ASSERT_NE(sixteen, nullptr);
  // The sample's byte array names lookup 91, which resolves to the model's first lookup. The
  // unknown id is kept as read, while its Lookup stays null.
  EXPECT_EQ(bytes->LookupId, 91);
  EXPECT_EQ(bytes->Lookup, opened->model->Lookups->At(0));
  EXPECT_EQ(sixteen->LookupId, 12345);
  EXPECT_EQ(sixteen->Lookup, nullptr);
}

}  // namespace
