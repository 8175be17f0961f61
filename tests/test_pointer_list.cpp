// Pointer lists: growth, access, removal, ownership, relink and the counted
// read and write of records; the string list.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ObjectTestKit.h"
#include "RescuePointerList.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "TestFiles.h"

namespace {

// Counts Item destructions across the whole binary, so each test that checks it sets it to zero
// before the deletions it counts.
int gDeleted = 0;
// Holds the Ids in the order Relink was called, so RelinkAll's visiting order can be compared with
// the order of appends.
std::vector<int64_t> gRelinked;

// A record of an id and one value, written with the context and the stream.
class Item : public RescueHistoryObject {
 public:
  int64_t value = 0;
  // Builds an element with a chosen Id, for tests that fill a list by Append rather than by
  // reading.
  Item(RescueContext* c, int64_t id) : RescueHistoryObject(c, R_BLOCK) { Id = id; }
  // Reads the Id and then one 64-bit value, the same order Write emits and WriteItems lays down,
  // so a written list reads back field for field.
  Item(RescueContext* c, FILE* f) : RescueHistoryObject(c, R_BLOCK) {
    ReadId(c, f);
    RescueReadInt64(c, f, &value);
  }
  // Counting here lets a test tell which operations delete their elements (DeleteAll, the
  // destructor, Read) and which only forget them.
  ~Item() override { ++gDeleted; }
  void Relink(RescueModel*) override { gRelinked.push_back(Id); }
  // The context-and-stream writer form, the one WriteAll uses for Item lists.
  void Write(RescueContext* c, FILE* f) {
    RescueWriteInt64(c, f, Id);
    RescueWriteInt64(c, f, value);
  }
};

// A record written with the stream alone, through the context it keeps.
class StreamItem : public RescueHistoryObject {
 public:
  RescueContext* context;
  // Reads only an Id and keeps the context, because its writer receives the stream alone.
  StreamItem(RescueContext* c, FILE* f) : RescueHistoryObject(c, R_UNIT), context(c) { ReadId(c, f); }
  // Writes ten times the Id, so ids 4 and 6 come out as 40 and 60, which shows this form of writer
  // was the one called.
  virtual void Write(FILE* f) { RescueWriteInt64(context, f, Id * 10); }
};

// Writes a stored count and then only `present` records, with id 100+i and value i*i; a count that
// differs from `present` makes a stream that claims more or fewer records than it has (record 11
// is id 111, value 121).
void WriteItems(RescueContext* c, FILE* f, int64_t count, int64_t present) {
  RescueWriteInt64(c, f, count);
  for (int64_t i = 0; i < present; ++i) {
    RescueWriteInt64(c, f, 100 + i);
    RescueWriteInt64(c, f, i * i);
  }
}

}  // namespace

// Growth starts at ten slots and doubles when an append finds them full: the 11th append gives 20
// and the 21st gives 40.
TEST(RescuePointerList, KeepsTenSlotsThenDoublesAndAnswersNullOutside) {
  RescueContext c;
  RescuePointerList<Item> list;
  EXPECT_EQ(list.capacity, 10);
  EXPECT_EQ(list.At(0), nullptr);
  for (int64_t i = 0; i < 21; ++i) {
    list.Append(new Item(&c, i));
    if (i == 9) {
      EXPECT_EQ(list.capacity, 10);
    }
    if (i == 10) {
      EXPECT_EQ(list.capacity, 20);
    }
  }
  EXPECT_EQ(list.capacity, 40);
  EXPECT_EQ(list.CountAsInt(), 21);
  // Indexes outside 0..count-1 return null rather than reading past the slots.
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.At(21), nullptr);
  EXPECT_EQ(list.At(20)->Id, 20);

  // Many appends later every element is still in its slot, in slots the list owns.
  for (int64_t i = 21; i < 100000; ++i) list.Append(new Item(&c, i));
  EXPECT_EQ(list.count, 100000);
  EXPECT_EQ(list.capacity, 163840);  // 10 doubled 14 times
  bool inPlace = true;
  for (int64_t i = 0; i < list.count; ++i) inPlace = inPlace && list.At(i)->Id == i;
  EXPECT_TRUE(inPlace);
}

TEST(RescuePointerList, RemoveTakesTheFirstOccurrenceAndFindByIdTheFirstMatch) {
  RescueContext c;
  // These elements live on the stack, so this list only borrows them and must never delete them.
  Item a(&c, 1), b(&c, 2), twin(&c, 2);
  RescuePointerList<Item> list;
  // `a` appears twice and `twin` shares b's Id, so the first-occurrence and first-match rules can
  // each be observed.
  for (Item* p : {&a, &b, &a, &twin}) list.Append(p);
  EXPECT_EQ(list.FindById(2), &b);
  EXPECT_EQ(list.FindById(3), nullptr);
  // Only the first `a` goes, and the later elements move down one slot each, keeping their order.
  list.Remove(&a);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.At(0), &b);
  EXPECT_EQ(list.At(1), &a);
  EXPECT_EQ(list.At(2), &twin);
  list.Remove(&a);
  list.Remove(&a);  // absent now: nothing happens
  EXPECT_EQ(list.count, 2);
  list.Clear();  // borrowed elements: forgotten, not deleted
  EXPECT_EQ(list.count, 0);
}

TEST(RescuePointerList, OwnsItsElements) {
  RescueContext c;
  gDeleted = 0;
  {
    RescuePointerList<Item> list;
    for (int64_t i = 0; i < 15; ++i) list.Append(new Item(&c, i));
    // The slot array's address is kept to show that DeleteAll empties the list without freeing or
    // replacing the array.
    Item** slots = list.items;
    list.DeleteAll();
    EXPECT_EQ(gDeleted, 15);
    EXPECT_EQ(list.count, 0);
    // Fifteen appends grew the capacity from 10 to 20; DeleteAll keeps it.
    EXPECT_EQ(list.capacity, 20);
    list.Append(new Item(&c, 99));
    EXPECT_EQ(list.items, slots);  // the slot array is reused
  }
  // The list's destructor deleted the one element appended after DeleteAll: 15 + 1.
  EXPECT_EQ(gDeleted, 16);
}

TEST(RescuePointerList, RelinkAllGoesInListOrder) {
  RescueContext c;
  RescuePointerList<Item> list;
  for (int64_t id : {5, 3, 8}) list.Append(new Item(&c, id));
  gRelinked.clear();
  // Item::Relink ignores its model, so a null model is enough here.
  list.RelinkAll(static_cast<RescueModel*>(nullptr));
  EXPECT_EQ(gRelinked, (std::vector<int64_t>{5, 3, 8}));
}

TEST(RescuePointerList, CountedListsRoundTripInBothForms) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    // The flag selects the binary or the text form for every read and write through this context.
    c.BinaryFlag = binary;
    TempStream s;
    WriteItems(&c, s.get(), 12, 12);
    Bytes original = s.Contents();
    s.Rewind();
    RescuePointerList<Item> list;
    // The element already in the list shows that Read replaces the contents: the count ends at 12,
    // not 13.
    list.Append(new Item(&c, 1));
    list.Read(&c, s.get());
    ASSERT_EQ(list.count, 12);
    // Read sizes the slots to the stored count exactly, not to the next doubling.
    EXPECT_EQ(list.capacity, 12);
    EXPECT_EQ(list.At(11)->Id, 111);
    EXPECT_EQ(list.At(11)->value, 121);
    TempStream out;
    list.WriteAll(&c, out.get());
    EXPECT_EQ(out.Contents(), original);

    // The stream-only writer form.
    TempStream ids;
    // A count of 2, then the Ids 4 and 6 of two StreamItem records.
    RescueWriteInt64(&c, ids.get(), 2);
    RescueWriteInt64(&c, ids.get(), 4);
    RescueWriteInt64(&c, ids.get(), 6);
    ids.Rewind();
    RescuePointerList<StreamItem> streamed;
    streamed.Read(&c, ids.get());
    TempStream written;
    streamed.WriteAll(&c, written.get());
    TempStream expected;
    for (int64_t v : {2, 40, 60}) RescueWriteInt64(&c, expected.get(), v);
    EXPECT_EQ(written.Contents(), expected.Contents());
  }
}

TEST(RescuePointerList, BinaryListLayout) {
  RescueContext c;
  c.BinaryFlag = 1;
  RescuePointerList<Item> list;
  list.Append(new Item(&c, 258));
  list.At(0)->value = -1;
  TempStream out;
  list.WriteAll(&c, out.get());
  // Three 64-bit fields in a row: the count, the Id and the value.
  EXPECT_EQ(HexString(out.Contents()),
            HexString(HexBytes("00 00 00 00 00 00 00 01  00 00 00 00 00 00 01 02  ff ff ff ff ff ff ff ff")));
}

TEST(RescuePointerList, StoredCountsAndCutsAreHandled) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    // count is what the stream claims, present is how many records it really holds, itemBytes is
    // the least size per record Read uses to bound the count against the bytes left, and left is
    // the element count after Read returns or throws.
    struct Case {
      int64_t count;
      int64_t present;
      int64_t itemBytes;
      bool throws;
      int64_t left;
    } cases[] = {
        {0, 0, 16, false, 0},
        {-3, 0, 16, false, 0},
        {-1, 1, 16, false, 0},
        {INT_MAX, 2, 16, true, 0},
        {50, 3, 16, true, 0},  // more than the bytes left can hold
        {4, 3, 1, true, 3},    // passes the bound, ends after three records: those stay
    };
    for (const Case& k : cases) {
      TempStream s;
      WriteItems(&c, s.get(), k.count, k.present);
      s.Rewind();
      gDeleted = 0;
      RescuePointerList<Item> list;
      list.Append(new Item(&c, 1));
      // ThrownText gives the exception's text, or an empty string when the call returned normally.
      std::string message = ThrownText([&] { list.Read(&c, s.get(), "item count", k.itemBytes); });
      EXPECT_EQ(message != "", k.throws) << k.count << ": " << message;
      EXPECT_EQ(gDeleted, 1) << "what the list held is deleted first";
      // Only the INT_MAX case goes past this threshold; it is refused before any slots are
      // allocated, so the ten initial slots remain.
      if (k.count > 10000) {
        EXPECT_EQ(list.capacity, 10) << "nothing allocated for a refused count";
      }
      EXPECT_EQ(list.count, k.left) << k.count;
    }
    // Every cut of a valid list.
    TempStream s;
    WriteItems(&c, s.get(), 4, 4);
    Bytes whole = s.Contents();
    // Every strictly shorter prefix of a valid four-record list must throw; in the text form the
    // prefix lacking only the final byte is not tested.
    for (size_t cut = 0; cut + (binary ? 0 : 1) < whole.size(); ++cut) {
      TempStream part(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
      RescuePointerList<Item> list;
      EXPECT_NE(ThrownText([&] { list.Read(&c, part.get(), "item count", 16); }), "") << cut;
    }
  }
}

TEST(RescuePointerList, AMillionRecordsReadInOneAllocation) {
  RescueContext c;
  c.BinaryFlag = 1;
  const int64_t n = 1000000;
  TempStream s;
  // One count followed by n pairs of (id, value), with ids 1..n and every value left at zero.
  std::vector<int64_t> values(static_cast<size_t>(2 * n + 1));
  values[0] = n;
  for (int64_t i = 0; i < n; ++i) values[static_cast<size_t>(1 + 2 * i)] = i + 1;
  RescueWriteInt64s(&c, s.get(), values.data(), 2 * n + 1);
  s.Rewind();
  RescuePointerList<Item> list;
  list.Read(&c, s.get(), "item count", 16);
  EXPECT_EQ(list.count, n);
  // Capacity equal to n shows that the whole list came from one allocation sized by the stored
  // count, with no doubling.
  EXPECT_EQ(list.capacity, n);
  EXPECT_EQ(list.At(n - 1)->Id, n);
  // After the read, the context's NextId is one past the largest Id read.
  EXPECT_EQ(c.NextId, n + 1);
}

// AddUnique ignores a text already held and ignores null, so four calls leave two strings.
TEST(RescueStringList, AddUniqueAndDeleteAll) {
  RescueStringList list;
  list.AddUnique("a");
  list.AddUnique("b");
  list.AddUnique("a");
  list.AddUnique(nullptr);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.At(1)->text, "b");
  // Twenty more distinct strings make 22, which grows the slots from 10 to 20 and then to 40.
  for (int i = 0; i < 20; ++i) list.AddUnique(std::to_string(i).c_str());
  EXPECT_EQ(list.capacity, 40);
  RescueString** slots = list.items;
  list.DeleteAll();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 40);
  list.AddUnique("a");
  EXPECT_EQ(list.items, slots);
  EXPECT_EQ(list.count, 1);
}

TEST(RescueStringList, RoundTripsInBothForms) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    RescueStringList list;
    // A text with a space and a slash must come back whole in the text form too.
    for (const char* t : {"one", "a b/c", "x"}) list.AddUnique(t);
    TempStream s;
    list.WriteAll(&c, s.get());
    s.Rewind();
    RescueStringList back;
    back.Read(&c, s.get());
    ASSERT_EQ(back.count, 3);
    EXPECT_STREQ(back.At(1)->text, "a b/c");
  }
}
