// Object bases, ids, the type dispatcher and histories with their links.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ObjectTestKit.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueObject.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "TestFiles.h"

namespace {

// One history record as the tests build it: its id, change text and parent history ids, with its
// input and output objects as (type code, id) pairs.
struct HistoryRecord {
  int64_t id;
  const char* change;
  std::vector<int64_t> parents;
  std::vector<std::pair<int64_t, int64_t>> inputs;
  std::vector<std::pair<int64_t, int64_t>> outputs;
};

// A history record as a file holds it; from version 37 with an unknown tagged item first.
void WriteHistoryRecord(RescueContext* c, FILE* f, const HistoryRecord& r) {
  // In text this is the "; RescueHistory" line. The binary bytes expected from a written history
  // further down start directly with the id.
  RescueWriteRecordComment(c, f, "RescueHistory");
  RescueWriteInt64(c, f, r.id);
  // Three strings follow: the change, the parsable description, and an empty time stamp, which
  // reads back with a null text.
  RescueString(r.change).Write(c, f);
  RescueString("parse me").Write(c, f);
  RescueString().Write(c, f);
  // A count followed by that many parent ids. Inputs and outputs below are each a count followed
  // by code, id pairs.
  RescueWriteInt64(c, f, static_cast<int64_t>(r.parents.size()));
  for (int64_t p : r.parents) RescueWriteInt64(c, f, p);
  for (const auto* list : {&r.inputs, &r.outputs}) {
    RescueWriteInt64(c, f, static_cast<int64_t>(list->size()));
    for (const auto& pair : *list) {
      RescueWriteInt64(c, f, pair.first);
      RescueWriteInt64(c, f, pair.second);
    }
  }
  // From version 37 an unknown "someday" item holding the integer 5 comes before the end of
  // record, so reading must skip items it does not know.
  if (c->FileVersion > 36) {
    RescueExtensionBlock block(c, 4);
    block.AppendInt(5);
    RescueWriteTaggedItem(c, f, "someday", block);
  }
  RescueWriteEndOfRecord(c, f);
}

// Ids of a set's members, in order. A missing set gives an empty list, so checks treat an absent
// set and an empty set alike.
std::vector<int64_t> MemberIds(RescueObjectSet* set) {
  std::vector<int64_t> ids;
  if (set == nullptr) return ids;
  for (int64_t i = 0; i < set->set->count; ++i) ids.push_back(set->At(i)->Id);
  return ids;
}

// The write and the read version are both set, so a record written with these helpers is read with
// the same layout.
void UseForm(RescueContext* c, int16_t binary, int32_t version) {
  c->BinaryFlag = binary;
  c->FileVersion = version;
  c->ReadFileVersion = version;
}

}  // namespace

// IsA answers by the class chain, not by the code given at construction. A plain object built as
// R_VERTEX answers only R_OBJECT, while its isA still holds R_VERTEX.
TEST(RescueObject, IsAChains) {
  RescueContext c;
  PlainObject object(&c, R_VERTEX);
  HistoryThing thing(&c, R_BLOCK);
  UseForm(&c, 0, 36);
  TempStream s;
  WriteHistoryRecord(&c, s.get(), {4, "made", {}, {}, {}});
  s.Rewind();
  RescueHistory history(&c, s.get());

  struct Case {
    const char* kind;
    const RescueObject* object;
    std::set<int32_t> answers;
  } cases[] = {
      {"RescueObject", &object, {R_OBJECT}},
      {"RescueHistoryObject", &thing, {R_OBJECT, R_HISTORY_OBJECT}},
      {"RescueHistory", &history, {R_OBJECT, R_HISTORY, R_HISTORY_OBJECT}},
  };
  for (const Case& k : cases) {
    // Codes from -1 to one past the last type include out-of-range ones, which every object
    // refuses.
    for (int32_t code = -1; code <= R_LAST_OBJECT_TYPE + 1; ++code)
      EXPECT_EQ(k.object->IsA(code), k.answers.count(code) ? 1 : 0) << k.kind << " code " << code;
    // The history's change text "made" is not a name, so no object matches it.
    EXPECT_EQ(k.object->NameMatches("made"), 0) << k.kind;
  }
  EXPECT_EQ(history.isA, R_HISTORY);
  EXPECT_EQ(object.isA, R_VERTEX);
}

TEST(RescueObject, TypeCodesKeepTheirValues) {
  // The codes are stored in files: a few anchors and the holes.
  EXPECT_EQ(R_TOMBSTONE, 0);
  EXPECT_EQ(R_SURFACE, 21);
  EXPECT_EQ(R_TRIM_VERTEX, 23);
  EXPECT_EQ(R_COLOR_TABLE, 53);
  EXPECT_EQ(R_GEOBODY, 55);
  EXPECT_EQ(R_IJ_SURFACE, 61);
  EXPECT_EQ(R_EVENT_DESCR, 63);
  EXPECT_EQ(R_POLY_LINE_STUB, 68);
  EXPECT_EQ(R_TRIM_VERTEX_STUB, 70);
  EXPECT_EQ(R_DOCUMENT_LIST, 84);
  // R_LAST_OBJECT_TYPE bounds the code loops of the dispatcher tests below.
  EXPECT_EQ(R_LAST_OBJECT_TYPE, 85);
}

// Each new object takes the counter's value and advances it: 41 and then 42, leaving 43.
TEST(RescueObject, ConstructionTakesIdsFromTheCounter) {
  RescueContext c;
  c.NextId = 41;
  PlainObject a(&c, R_VERTEX);
  HistoryThing b(&c, R_BLOCK);
  EXPECT_EQ(a.Id, 41);
  EXPECT_EQ(b.Id, 42);
  EXPECT_EQ(c.NextId, 43);
  // With the counter at INT64_MAX there is no next value to advance to, so construction throws.
  c.NextId = INT64_MAX;
  EXPECT_NE(ThrownText([&] { PlainObject late(&c, R_VERTEX); }), "");
}

TEST(RescueObject, ReadIdKeepsIdsUnique) {
  struct Case {
    int64_t stored;
    int64_t nextAfter;
  } cases[] = {
      // The object took the provisional id 10, so the counter stands at 11.
      {3, 11},    // below the counter: unchanged
      {10, 11},
      {11, 12},   // equal: the next object must not take it again
      {25, 26},   // above: past it
      {-4, 11},   // negative ids leave the counter alone
      {0, 11},
  };
  for (int16_t binary : {0, 1}) {
    for (const Case& k : cases) {
      RescueContext c;
      c.BinaryFlag = binary;
      TempStream s;
      RescueWriteInt64(&c, s.get(), k.stored);
      s.Rewind();
      c.NextId = 10;
      PlainObject o(&c, R_VERTEX);
      EXPECT_EQ(o.Id, 10);
      // Reading replaces the provisional id 10, and moves the counter past the stored id where the
      // table above requires it.
      o.ReadId(&c, s.get());
      EXPECT_EQ(o.Id, k.stored);
      EXPECT_EQ(c.NextId, k.nextAfter) << "stored " << k.stored << " binary " << binary;
      // The next object must get an id different from the one just read.
      PlainObject next(&c, R_VERTEX);
      EXPECT_NE(next.Id, o.Id);
    }
  }
  // The largest id leaves no id to hand out after it.
  RescueContext c;
  c.BinaryFlag = 1;
  TempStream s;
  // Reading INT64_MAX would need a counter one higher, which does not fit, so ReadId throws.
  RescueWriteInt64(&c, s.get(), INT64_MAX);
  s.Rewind();
  PlainObject o(&c, R_VERTEX);
  EXPECT_NE(ThrownText([&] { o.ReadId(&c, s.get()); }), "");
  // An empty stream has no id to read and must throw.
  TempStream empty;
  EXPECT_NE(ThrownText([&] { o.ReadId(&c, empty.get()); }), "");
}

// ---- the dispatcher -------------------------------------------------------------

namespace {

// Every load index of a context holds one object with id 7 whose kind code is the index's code.
struct IndexedContext {
  // The context whose eleven index pointers the constructor fills. The indexes and their objects
  // are owned by the vectors below, not by the context.
  RescueContext c;
  std::vector<std::unique_ptr<RescueIdIndex>> indexes;
  std::vector<std::unique_ptr<HistoryThing>> things;

  // Each slot pairs one load-index field of the context with the code its object gets, so a lookup
  // answered from the wrong index shows as a wrong isA.
  IndexedContext() {
    struct Slot {
      RescueIdIndex** field;
      int32_t code;
    } slots[] = {
        {&c.WellborePropertyIndex, R_WELLBORE_PROPERTY}, {&c.TimeStepGroupIndex, R_TIME_STEP_GROUP},
        {&c.PropertyIndex, R_PROPERTY},                  {&c.ModelPropertyGroupIndex, R_MODEL_PROPERTY_GROUP},
        {&c.MacroVolumeIndex, R_MACRO_VOLUME},           {&c.GridIndex, R_GRID},
        {&c.GeometryIndex, R_GEOMETRY},                  {&c.GeobodyVolumeIndex, R_GEOBODY_VOLUME},
        {&c.GeobodyPartIndex, R_GEOBODY_PART},           {&c.BlockUnitSideIndex, R_BLOCK_UNIT_SIDE},
        {&c.PropertyGroupIndex, R_PROPERTY_GROUP},
    };
    for (const Slot& s : slots) {
      indexes.push_back(std::make_unique<RescueIdIndex>());
      // The third argument is the id, 7 for every object, so only the index that was chosen tells
      // the objects apart.
      things.push_back(std::make_unique<HistoryThing>(&c, s.code, 7));
      indexes.back()->Insert(things.back().get());
      *s.field = indexes.back().get();
    }
  }
  // The context's index pointers are cleared before the vectors free the indexes, so the context
  // never holds them after they are gone.
  ~IndexedContext() {
    c.WellborePropertyIndex = c.TimeStepGroupIndex = c.PropertyIndex = c.ModelPropertyGroupIndex = nullptr;
    c.MacroVolumeIndex = c.GridIndex = c.GeometryIndex = c.GeobodyVolumeIndex = nullptr;
    c.GeobodyPartIndex = c.BlockUnitSideIndex = c.PropertyGroupIndex = nullptr;
  }
};

// Codes the dispatcher answers by asking the finder.
const std::set<int32_t> kModelCodes = {2, 3, 4, 5, 6, 7, 11, 12, 20, 21, 34, 35, 49, 55, 61, 63, 65, 73};
// Codes answered from the load indexes without asking the finder, one per slot of IndexedContext.
const std::set<int32_t> kIndexCodes = {8, 9, 10, 13, 14, 29, 44, 45, 46, 56, 58};

}  // namespace

// Every code in the type range and just outside it is tried. Model codes must come from the
// finder, with exactly one request for that code. Index codes must come from the index of that
// kind with no request. All other codes give null without asking.
TEST(RescueFindObject, EveryCodeGoesWhereItBelongs) {
  IndexedContext ix;
  FakeFinder finder;
  finder.context = &ix.c;
  std::vector<std::unique_ptr<HistoryThing>> modelThings;
  for (int32_t code : kModelCodes) {
    modelThings.push_back(std::make_unique<HistoryThing>(&ix.c, code, 7));
    // The finder holds one object per model code under id 7, so a miss at id 8 tests the id as
    // well as the code.
    finder.objects[{code, 7}] = modelThings.back().get();
  }
  for (int32_t code = -1; code <= R_LAST_OBJECT_TYPE + 1; ++code) {
    finder.askedCodes.clear();
    RescueHistoryObject* found = RescueFindObjectThrough(&finder, code, 7);
    if (kModelCodes.count(code)) {
      ASSERT_NE(found, nullptr) << code;
      EXPECT_EQ(found->isA, code);
      EXPECT_EQ(finder.askedCodes, std::vector<int32_t>{code});
      // Id 8 is in neither place, so the same code must miss.
      EXPECT_EQ(RescueFindObjectThrough(&finder, code, 8), nullptr) << code;
    } else if (kIndexCodes.count(code)) {
      ASSERT_NE(found, nullptr) << code;
      EXPECT_EQ(found->isA, code) << "answered from the wrong index";
      EXPECT_TRUE(finder.askedCodes.empty()) << code;
      EXPECT_EQ(RescueFindObjectThrough(&finder, code, 8), nullptr) << code;
    } else {
      EXPECT_EQ(found, nullptr) << code;
      EXPECT_TRUE(finder.askedCodes.empty()) << code;
    }
  }
  EXPECT_EQ(RescueFindObjectThrough(&finder, 1000, 7), nullptr);
  EXPECT_EQ(RescueFindObjectThrough(&finder, INT32_MIN, 7), nullptr);
}

// The finder returns whatever is stored under the key, here a plain vertex, a block and a
// coordinate system. Only an object that is a coordinate system gets through.
TEST(RescueFindObject, CoordinateSystemCodeAnswersOnlyCoordinateSystems) {
  RescueContext c;
  FakeFinder finder;
  finder.context = &c;
  PlainObject vertex(&c, R_VERTEX);
  HistoryThing otherKind(&c, R_BLOCK);
  HistoryThing system(&c, R_COORDINATE_SYSTEM);
  finder.objects[{R_COORDINATE_SYSTEM, vertex.Id}] = &vertex;
  finder.objects[{R_COORDINATE_SYSTEM, otherKind.Id}] = &otherKind;
  finder.objects[{R_COORDINATE_SYSTEM, system.Id}] = &system;
  EXPECT_EQ(RescueFindObjectThrough(&finder, R_COORDINATE_SYSTEM, vertex.Id), nullptr);
  EXPECT_EQ(RescueFindObjectThrough(&finder, R_COORDINATE_SYSTEM, otherKind.Id), nullptr);
  EXPECT_EQ(RescueFindObjectThrough(&finder, R_COORDINATE_SYSTEM, system.Id), &system);
}

// With no load indexes, with no context, and with no finder at all, every code gives null rather
// than failing.
TEST(RescueFindObject, NullWithoutModelContextOrIndexes) {
  RescueContext c;  // after the open: no load indexes
  FakeFinder finder;
  finder.context = &c;
  for (int32_t code : kIndexCodes) EXPECT_EQ(RescueFindObjectThrough(&finder, code, 7), nullptr) << code;
  finder.context = nullptr;
  for (int32_t code : kIndexCodes) EXPECT_EQ(RescueFindObjectThrough(&finder, code, 7), nullptr) << code;
  for (int32_t code = 0; code < R_LAST_OBJECT_TYPE; ++code) {
    EXPECT_EQ(RescueFindObjectThrough(nullptr, code, 7), nullptr);
    EXPECT_EQ(RescueFindObject(nullptr, code, 7), nullptr);
  }
}

// ---- histories ------------------------------------------------------------------

namespace {

// Histories read from one stream in list order, relinked in that order through a finder.
struct HistoryModel {
  // Records are written to one stream and read back in list order. The histories are held raw in
  // list and deleted in the destructor.
  RescueContext c;
  FakeFinder finder;
  std::vector<RescueHistory*> list;

  explicit HistoryModel(const std::vector<HistoryRecord>& records, int16_t binary = 0, int32_t version = 37) {
    UseForm(&c, binary, version);
    finder.context = &c;
    TempStream s;
    for (const HistoryRecord& r : records) WriteHistoryRecord(&c, s.get(), r);
    s.Rewind();
    for (size_t i = 0; i < records.size(); ++i) list.push_back(new RescueHistory(&c, s.get()));
    // The finder gets the same pointers, so relinking can resolve parent and input histories by
    // id.
    finder.histories = list;
  }
  void Relink() {
    for (RescueHistory* h : list) h->RelinkThrough(&finder);
  }
  // The slot is emptied before the delete, so the destructor's loop later deletes null, which does
  // nothing, rather than deleting this history a second time.
  void Delete(RescueHistory* h) {
    for (auto& slot : list)
      if (slot == h) slot = nullptr;
    delete h;
  }
  ~HistoryModel() {
    for (RescueHistory* h : list) delete h;
  }
};

}  // namespace

// Versions 20, 36 and 37, in both forms, read the same fields. The version 37 record also carries
// the unknown tagged item, which the read skips.
TEST(RescueHistory, ReadsTheRecordInBothForms) {
  for (int16_t binary : {0, 1}) {
    for (int32_t version : {20, 36, 37}) {
      HistoryModel m({{12, "smoothed", {3, 4}, {{9, 17}, {22, 1}}, {{3, 20}}}}, binary, version);
      RescueHistory* h = m.list[0];
      EXPECT_EQ(h->Id, 12);
      // Reading id 12 moves the counter to 13.
      EXPECT_EQ(m.c.NextId, 13);
      EXPECT_STREQ(h->ChangeDescription->text, "smoothed");
      EXPECT_STREQ(h->ParsableDescription->text, "parse me");
      EXPECT_EQ(h->TimeStamp->text, nullptr);
      EXPECT_EQ(h->ParentIds->count, 2);
      EXPECT_EQ(h->ParentIds->At(1), 4);
      EXPECT_EQ(h->InputTypeCodes->At(0), 9);
      EXPECT_EQ(h->InputIds->At(0), 17);
      EXPECT_EQ(h->InputTypeCodes->At(1), 22);
      EXPECT_EQ(h->OutputIds->count, 1);
      EXPECT_EQ(h->OutputIds->At(0), 20);
      // There is no model yet: the ids stay as read until a relink.
      EXPECT_EQ(h->Model, nullptr);
    }
  }
}

TEST(RescueHistory, ParentLaterInTheListLinksInEitherOrder) {
  // 10 names 11 as its parent; list orders [10, 11] and [11, 10].
  HistoryRecord child{10, "child", {11}, {}, {}};
  HistoryRecord parent{11, "parent", {}, {}, {}};
  for (bool childFirst : {true, false}) {
    // Relinking fills Parents and Children from the ids whichever of the two was read first, and
    // then drops ParentIds.
    HistoryModel m(childFirst ? std::vector<HistoryRecord>{child, parent} : std::vector<HistoryRecord>{parent, child});
    m.Relink();
    RescueHistory* c = m.finder.FindHistory(10);
    RescueHistory* p = m.finder.FindHistory(11);
    EXPECT_EQ(MemberIds(c->Parents), std::vector<int64_t>{11});
    EXPECT_EQ(MemberIds(p->Children), std::vector<int64_t>{10});
    EXPECT_TRUE(MemberIds(p->Parents).empty());
    EXPECT_TRUE(MemberIds(c->Children).empty());
    EXPECT_EQ(c->ParentIds, nullptr);
  }
}

TEST(RescueHistory, OwnParentIsItsOwnChildAndDeletesCleanly) {
  // History 5 names itself both as parent and, through code 49, as its own input history.
  HistoryModel m({{5, "loop", {5}, {{49, 5}}, {}}});
  m.Relink();
  RescueHistory* h = m.list[0];
  EXPECT_EQ(MemberIds(h->Parents), std::vector<int64_t>{5});
  EXPECT_EQ(MemberIds(h->Children), std::vector<int64_t>{5});
  EXPECT_EQ(MemberIds(h->Inputs), std::vector<int64_t>{5});
  EXPECT_EQ(MemberIds(h->InputHistories), std::vector<int64_t>{5});
  // Deleting it must unlink it from its own lists without touching freed memory.
  m.Delete(h);
}

// Input (3, 20) resolves through the finder to the block, and (9, 7) through the property index.
// (22, 1), (3, 404) and (16, 7) find nothing and are dropped, as is parent 99, which leaves Inputs
// as 20 then 7.
TEST(RescueHistory, RelinkResolvesThroughModelAndLoadIndex) {
  IndexedContext ix;  // its property index holds (9, 7)
  FakeFinder finder;
  finder.context = &ix.c;
  HistoryThing block(&ix.c, R_BLOCK, 20);
  finder.objects[{R_BLOCK, 20}] = &block;
  UseForm(&ix.c, 1, 37);
  TempStream s;
  WriteHistoryRecord(&ix.c, s.get(), {30, "x", {99}, {{3, 20}, {9, 7}, {22, 1}, {3, 404}, {16, 7}}, {{3, 20}}});
  s.Rewind();
  auto h = std::make_unique<RescueHistory>(&ix.c, s.get());
  finder.histories = {h.get()};
  h->RelinkThrough(&finder);
  RescueHistoryObject* property = ix.things[2].get();
  ASSERT_EQ(property->isA, R_PROPERTY);
  EXPECT_EQ(MemberIds(h->Inputs), (std::vector<int64_t>{20, 7}));
  EXPECT_EQ(h->Inputs->At(1), property);
  EXPECT_EQ(MemberIds(h->Outputs), std::vector<int64_t>{20});
  EXPECT_TRUE(MemberIds(h->Parents).empty());
  // Relinking also records the history on each object it names: on the block as input and output,
  // on the property as input only, with no output set made.
  EXPECT_EQ(MemberIds(block.InputHistories), std::vector<int64_t>{30});
  EXPECT_EQ(MemberIds(block.OutputHistories), std::vector<int64_t>{30});
  EXPECT_EQ(MemberIds(property->InputHistories), std::vector<int64_t>{30});
  EXPECT_EQ(property->OutputHistories, nullptr);
  EXPECT_EQ(h->InputIds, nullptr);
  // Destroying the history removes it from the objects' lists, which stay but are empty.
  h.reset();
  EXPECT_TRUE(MemberIds(block.InputHistories).empty());
  EXPECT_TRUE(MemberIds(property->InputHistories).empty());
}

TEST(RescueHistory, TeardownInEitherOrder) {
  // A named object and a history that uses it as input and output, with a
  // parent history and a history that uses this one as its input.
  for (bool objectFirst : {true, false}) {
    // History 2 has parent 1 and takes and gives block 50, and history 3 takes history 2 as its
    // input through code 49.
    HistoryModel m({{1, "parent", {}, {}, {}}, {2, "h", {1}, {{3, 50}}, {{3, 50}}}, {3, "user", {}, {{49, 2}}, {}}});
    auto block = std::make_unique<HistoryThing>(&m.c, R_BLOCK, 50);
    m.finder.objects[{R_BLOCK, 50}] = block.get();
    m.Relink();
    RescueHistory* parent = m.list[0];
    RescueHistory* h = m.list[1];
    RescueHistory* user = m.list[2];
    ASSERT_EQ(MemberIds(h->Inputs), std::vector<int64_t>{50});
    ASSERT_EQ(MemberIds(user->Inputs), std::vector<int64_t>{2});
    // Whichever of the block and history 2 goes first, the one left behind must no longer list it.
    if (objectFirst) {
      block.reset();
      EXPECT_TRUE(MemberIds(h->Inputs).empty());
      EXPECT_TRUE(MemberIds(h->Outputs).empty());
      m.Delete(h);
      EXPECT_TRUE(MemberIds(parent->Children).empty());
      EXPECT_TRUE(MemberIds(user->Inputs).empty());
    } else {
      m.Delete(h);
      EXPECT_TRUE(MemberIds(block->InputHistories).empty());
      EXPECT_TRUE(MemberIds(block->OutputHistories).empty());
      EXPECT_TRUE(MemberIds(parent->Children).empty());
      EXPECT_TRUE(MemberIds(user->Inputs).empty());
      block.reset();
    }
    // Parent and user go last, once the links to history 2 are already gone.
    m.Delete(parent);
    m.Delete(user);
  }
  // Parent and child, either one first.
  for (bool parentFirst : {true, false}) {
    // History 1 names 2 as its parent. Deleting either one first must clear the other's list.
    HistoryModel m({{1, "child", {2}, {}, {}}, {2, "parent", {}, {}, {}}});
    m.Relink();
    if (parentFirst) {
      m.Delete(m.list[1]);
      EXPECT_TRUE(MemberIds(m.list[0]->Parents).empty());
    } else {
      m.Delete(m.list[0]);
      EXPECT_TRUE(MemberIds(m.list[1]->Children).empty());
    }
  }
}

TEST(RescueHistory, WritesTheRecordByteForByte) {
  // The expected bytes of history 5 after relinking are: id 5, then "ab", then two empty
  // descriptions written as 0. Next comes one parent, 3, since 77 is not found, then one input (9,
  // 17), since (22, 4) is dropped, and no outputs. At version 37 an "EOD" end of record follows.
  // Neither the header comment nor the unknown tagged item that was read is written.
  struct Case {
    int16_t binary;
    int32_t version;
    std::string bytes;
  } cases[] = {
      {0, 37, "; RescueHistory\n5\n2\nab\n0\n0\n1\n3\n1\n9\n17\n0\nEOD\n"},
      {0, 36, "; RescueHistory\n5\n2\nab\n0\n0\n1\n3\n1\n9\n17\n0\n"},
      {1, 36,
       std::string("\0\0\0\0\0\0\0\x05"
                   "\0\0\0\0\0\0\0\x02"
                   "\0\x03" "ab\0"
                   "\0\0\0\0\0\0\0\0"
                   "\0\0\0\0\0\0\0\0"
                   "\0\0\0\0\0\0\0\x01" "\0\0\0\0\0\0\0\x03"
                   "\0\0\0\0\0\0\0\x01" "\0\0\0\0\0\0\0\x09" "\0\0\0\0\0\0\0\x11"
                   "\0\0\0\0\0\0\0\0",
                   8 + 8 + 5 + 8 + 8 + 16 + 24 + 8)},
      {1, 37,
       std::string("\0\0\0\0\0\0\0\x05"
                   "\0\0\0\0\0\0\0\x02"
                   "\0\x03" "ab\0"
                   "\0\0\0\0\0\0\0\0"
                   "\0\0\0\0\0\0\0\0"
                   "\0\0\0\0\0\0\0\x01" "\0\0\0\0\0\0\0\x03"
                   "\0\0\0\0\0\0\0\x01" "\0\0\0\0\0\0\0\x09" "\0\0\0\0\0\0\0\x11"
                   "\0\0\0\0\0\0\0\0"
                   "\0\x04" "EOD\0",
                   8 + 8 + 5 + 8 + 8 + 16 + 24 + 8 + 6)},
  };
  for (const Case& k : cases) {
    IndexedContext ix;  // property (9, 7) in the index; the parent history is the model's
    UseForm(&ix.c, k.binary, k.version);
    FakeFinder finder;
    finder.context = &ix.c;
    // A second property, with id 17, in the same index makes input (9, 17) resolve. The index's
    // own property has id 7.
    HistoryThing property(&ix.c, R_PROPERTY, 17);
    ix.c.PropertyIndex->Insert(&property);
    TempStream in;
    WriteHistoryRecord(&ix.c, in.get(), {3, "parent", {}, {}, {}});
    WriteHistoryRecord(&ix.c, in.get(), {5, "ab", {3, 77}, {{9, 17}, {22, 4}}, {}});
    in.Rewind();
    // The parent is read first so that history 5's parent id 3 resolves through the finder.
    RescueHistory parent(&ix.c, in.get());
    RescueHistory h(&ix.c, in.get());
    h.ParsableDescription->Assign("");  // absent and empty texts are both stored as 0
    finder.histories = {&parent, &h};
    h.RelinkThrough(&finder);
    TempStream out;
    h.Write(&ix.c, out.get());
    // The bytes are compared as hex so that a mismatch prints readably.
    EXPECT_EQ(HexString(out.Contents()), HexString(Bytes(k.bytes.begin(), k.bytes.end())))
        << "binary " << k.binary << " version " << k.version;
    // And it reads back.
    out.Rewind();
    // Reading the written bytes back gives only the resolved ids: one parent and one input.
    RescueHistory back(&ix.c, out.get());
    EXPECT_EQ(back.Id, 5);
    EXPECT_STREQ(back.ChangeDescription->text, "ab");
    EXPECT_EQ(back.ParentIds->At(0), 3);
    EXPECT_EQ(back.InputIds->At(0), 17);
    EXPECT_EQ(back.InputIds->count, 1);
  }
}

// Write needs the model that relinking provides. Before any relink it throws, and a relink with no
// model leaves it still throwing.
TEST(RescueHistory, WriteWithoutModelIsRefused) {
  HistoryModel m({{1, "x", {}, {}, {}}});
  TempStream out;
  EXPECT_NE(ThrownText([&] { m.list[0]->Write(out.get()); }), "");
  m.list[0]->Relink(nullptr);  // no model: nothing resolves, the lists go
  EXPECT_EQ(m.list[0]->ParentIds, nullptr);
  EXPECT_NE(ThrownText([&] { m.list[0]->Write(out.get()); }), "");
}

TEST(RescueHistory, DamagedRecordsThrow) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    UseForm(&c, binary, 37);
    TempStream s;
    WriteHistoryRecord(&c, s.get(), {12, "smoothed", {3}, {{9, 17}}, {{3, 20}}});
    Bytes whole = s.Contents();
    // Every cut of a valid record fails with a message (a text record may lose its last line end).
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      TempStream part(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
      std::string message = ThrownText([&] { RescueHistory h(&c, part.get()); });
      if (!binary && cut == whole.size() - 1) continue;
      EXPECT_NE(message, "") << "cut at " << cut << " binary " << binary;
    }
  }
  // Stored counts: 0 and -1 are empty lists; huge ones are refused before anything is allocated.
  struct Case {
    int64_t parents;
    int64_t inputs;
    bool throws;
  } cases[] = {
      {0, 0, false}, {-1, -1, false}, {INT_MAX, 0, true}, {0, INT_MAX, true}, {3, 0, true}, {0, 2, true},
  };
  for (int16_t binary : {0, 1}) {
    for (const Case& k : cases) {
      RescueContext c;
      UseForm(&c, binary, 36);
      TempStream s;
      // A version 36 record is built by hand: id 8, three empty strings stored as 0, the parents
      // count, the inputs count and an outputs count of 0. At 36 no tagged item or end record is
      // needed.
      RescueWriteInt64(&c, s.get(), 8);
      for (int i = 0; i < 3; ++i) RescueWriteInt64(&c, s.get(), 0);
      RescueWriteInt64(&c, s.get(), k.parents);
      if (k.parents > 0 && k.parents < 3) RescueWriteInt64(&c, s.get(), 1);
      RescueWriteInt64(&c, s.get(), k.inputs);
      RescueWriteInt64(&c, s.get(), 0);
      s.Rewind();
      // Counts larger than what follows throw. Three parents find only the two zeros after them,
      // two inputs find only the trailing 0, and INT_MAX fails either way.
      std::string message = ThrownText([&] { RescueHistory h(&c, s.get()); });
      EXPECT_EQ(message != "", k.throws) << k.parents << " " << k.inputs << " binary " << binary << ": " << message;
    }
  }
}

// A history owns twelve members; a record cut after they are made and filled
// (in the middle of the outputs of a text record, in the trailing items of
// either form) must leave nothing behind: the leak checker of the sanitizer
// build sees a member the cleanup missed, and a member freed twice crashes.
TEST(RescueHistory, ThrowInTheMiddleOfAFullRecordLeavesNothing) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    UseForm(&c, binary, 37);
    HistoryRecord r{12, "smoothed", {}, {}, {}};
    // With 300 entries in each list, half and three quarters of the record fall inside the lists,
    // and the cut 8 bytes from the end falls in the trailing items.
    for (int64_t i = 0; i < 300; ++i) {
      r.parents.push_back(100 + i);
      r.inputs.push_back({9, 1000 + i});
      r.outputs.push_back({3, 5000 + i});
    }
    TempStream s;
    WriteHistoryRecord(&c, s.get(), r);
    Bytes whole = s.Contents();
    for (size_t cut : {whole.size() / 2, whole.size() * 3 / 4, whole.size() - 8}) {
      TempStream part(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
      std::string message = ThrownText([&] { RescueHistory h(&c, part.get()); });
      EXPECT_NE(message, "") << "cut at " << cut << " binary " << binary;
    }
  }
}

TEST(RescueIdList, KeepsTenSlotsThenDoublesAndAnswersZeroOutside) {
  RescueIdList list;
  EXPECT_EQ(list.capacity, 10);
  // Ten appends fit the initial slots. The eleventh doubles the capacity to 20, and the
  // twenty-first to 40.
  for (int64_t i = 0; i < 10; ++i) list.Append(100 + i);
  EXPECT_EQ(list.capacity, 10);
  list.Append(110);
  EXPECT_EQ(list.capacity, 20);
  for (int64_t i = 11; i < 21; ++i) list.Append(100 + i);
  EXPECT_EQ(list.capacity, 40);
  EXPECT_EQ(list.At(0), 100);
  EXPECT_EQ(list.At(10), 110);
  // At outside [0, count) gives 0 rather than failing, both for -1 and for count.
  EXPECT_EQ(list.At(-1), 0);
  EXPECT_EQ(list.At(list.count), 0);

  for (int64_t i = 21; i < 100000; ++i) list.Append(100 + i);
  EXPECT_EQ(list.count, 100000);
  // 81920 is too small for 100000 entries, so the last doubling reaches 163840.
  EXPECT_EQ(list.capacity, 163840);  // 10 doubled 14 times
  bool inPlace = true;
  // All 100000 values survive the regrowths, in order.
  for (int64_t i = 0; i < list.count; ++i) inPlace = inPlace && list.At(i) == 100 + i;
  EXPECT_TRUE(inPlace);
}

TEST(RescueIdList, CountedReadAllocatesOnceAndRefusesDamage) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    TempStream s;
    const int64_t n = 100000;
    RescueWriteInt64(&c, s.get(), n);
    for (int64_t i = 0; i < n; ++i) RescueWriteInt64(&c, s.get(), i * 3);
    s.Rewind();
    RescueIdList list;
    list.ReadCounted(&c, s.get(), "id count");
    EXPECT_EQ(list.count, n);
    // A counted read sizes the list to the stored count, 100000 here, instead of growing it by
    // doubling.
    EXPECT_EQ(list.capacity, n);
    EXPECT_EQ(list.At(n - 1), (n - 1) * 3);

    for (int64_t stored : {int64_t(0), int64_t(-1), int64_t(INT_MAX), int64_t(2)}) {
      TempStream d;
      RescueWriteInt64(&c, d.get(), stored);
      RescueWriteInt64(&c, d.get(), 9);
      d.Rewind();
      RescueIdList l;
      std::string message = ThrownText([&] { l.ReadCounted(&c, d.get(), "id count"); });
      // A stored count of 0 or -1 reads as an empty list without throwing. INT_MAX and 2 throw
      // because only one id, 9, follows.
      EXPECT_EQ(message != "", stored > 1) << stored;
      if (stored <= 0) {
        EXPECT_EQ(l.count, 0);
      }
    }
  }
}
