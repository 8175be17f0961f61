// Name/value bags: the stream form in both encodings, look-ups by halving over
// keys in their stored order, and damaged input.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ObjectTestKit.h"
#include "RescueNameValueBag.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "TestFiles.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Writes the stream form the bag constructor reads: the pair count, then the key and then the
// value of each pair, each as a length record followed by a string record. The length is the
// text's size without its terminator, so "a;b" goes out as 3, while in binary the string record
// after it carries its own two-byte length of 4.
void WriteBag(RescueContext* c, FILE* f, const Pairs& pairs) {
  RescueWriteInt64(c, f, static_cast<int64_t>(pairs.size()));
  for (const auto& p : pairs) {
    for (const std::string* t : {&p.first, &p.second}) {
      RescueWriteInt64(c, f, static_cast<int64_t>(t->size()));
      RescueWriteStringRecord(c, f, t->c_str());
    }
  }
}

// Writing leaves the stream at its end, so the rewind is needed before the constructor can read
// the pairs back from the start.
std::unique_ptr<RescueNameValueBag> ReadBag(RescueContext* c, const Pairs& pairs) {
  TempStream s;
  WriteBag(c, s.get(), pairs);
  s.Rewind();
  return std::make_unique<RescueNameValueBag>(c, s.get());
}

}  // namespace

TEST(RescueNameValueBag, CapacityFollowsTheStoredCount) {
  RescueContext c;
  // A bag made without a stream starts with room for 10 and answers nothing.
  RescueNameValueBag empty;
  EXPECT_EQ(empty.capacity, 10);
  EXPECT_EQ(empty.Lookup("x"), nullptr);
  EXPECT_EQ(empty.LowerBound("x"), 0);
  Pairs pairs;
  // Two-digit suffixes (k10 to k20) keep the keys in ascending byte order, so the stored order is
  // one that lookups can halve over.
  for (int i = 0; i < 11; ++i) pairs.push_back({"k" + std::to_string(10 + i), "v"});
  // Three stored pairs keep the default capacity of 10. Only a count above 10 raises it, and then
  // to exactly the count, 11 here.
  EXPECT_EQ(ReadBag(&c, Pairs(pairs.begin(), pairs.begin() + 3))->capacity, 10);
  auto eleven = ReadBag(&c, pairs);
  EXPECT_EQ(eleven->capacity, 11);
  EXPECT_EQ(eleven->count, 11);
}

TEST(RescueNameValueBag, LookupsOverSortedKeys) {
  // Both encodings must give the same bag and the same answers.
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    // Ascending byte order, bytes compared unsigned: 0xE9 sorts after 'z'.
    auto bag = ReadBag(&c, {{"", "empty key"},
                            {"Preferred User Orientation", "IJK"},
                            {"a b", "with space"},
                            {"beta", ""},
                            {"zeta", "z"},
                            {"\xe9t\xe9", "accented"}});
    EXPECT_STREQ(bag->Lookup("Preferred User Orientation"), "IJK");
    EXPECT_STREQ(bag->Lookup("a b"), "with space");
    // An empty value comes back as "", not null, so null from Lookup only means the key is absent.
    EXPECT_STREQ(bag->Lookup("beta"), "");
    EXPECT_STREQ(bag->Lookup(""), "empty key");
    EXPECT_STREQ(bag->Lookup("\xe9t\xe9"), "accented");
    // A prefix of a stored key is not a match.
    EXPECT_EQ(bag->Lookup("Preferred"), nullptr);
    EXPECT_EQ(bag->Lookup("alpha"), nullptr);
    EXPECT_EQ(bag->Lookup("\xff"), nullptr);  // larger than every key
    EXPECT_EQ(bag->Lookup("A"), nullptr);     // between the empty key and the rest
    // LowerBound gives the index of the first key not below the probe. "beta" sits at 3, after "",
    // "Preferred User Orientation" and "a b". "c" falls between "beta" and "zeta", at 4. "\xff"
    // passes all six keys and gets the count, 6.
    EXPECT_EQ(bag->LowerBound("beta"), 3);
    EXPECT_EQ(bag->LowerBound("c"), 4);
    EXPECT_EQ(bag->LowerBound("\xff"), 6);
  }
}

TEST(RescueNameValueBag, UnsortedKeysAreNotSortedAndCanBeMissed) {
  RescueContext c;
  // "a" is stored last although it sorts before "b" and "c".
  auto bag = ReadBag(&c, {{"b", "1"}, {"c", "2"}, {"a", "3"}});
  EXPECT_STREQ(bag->keys[2]->text, "a");  // kept where it was stored
  EXPECT_STREQ(bag->Lookup("b"), "1");
  EXPECT_STREQ(bag->Lookup("c"), "2");
  EXPECT_EQ(bag->Lookup("a"), nullptr);  // present, but the halving never reaches it
}

TEST(RescueNameValueBag, StreamFormByteForByte) {
  // Each case holds the exact bytes of a two-pair bag, ("a;b", "x y") and ("k", ""). In binary a
  // number takes eight bytes, most significant first. A string record is a two-byte length that
  // counts the closing zero, then the bytes and the zero. So an entry takes 8 + 2 + 4 = 14 bytes
  // for "a;b", 12 for "k" and 11 for the empty value. The length is passed explicitly because the
  // literal holds zero bytes.
  struct Case {
    int16_t binary;
    std::string bytes;
  } cases[] = {
      {0, "2\n3\na;b\n3\nx y\n1\nk\n0\n\n"},
      {1, std::string("\0\0\0\0\0\0\0\x02"
                      "\0\0\0\0\0\0\0\x03" "\0\x04" "a;b\0"
                      "\0\0\0\0\0\0\0\x03" "\0\x04" "x y\0"
                      "\0\0\0\0\0\0\0\x01" "\0\x02" "k\0"
                      "\0\0\0\0\0\0\0\0" "\0\x01\0",
                      8 + 14 + 14 + 12 + 11)},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = k.binary;
    TempStream in(k.bytes);
    RescueNameValueBag bag(&c, in.get());
    ASSERT_EQ(bag.count, 2);
    EXPECT_STREQ(bag.Lookup("k"), "");
    EXPECT_STREQ(bag.Lookup("a;b"), "x y");  // no escaping either way
    TempStream out;
    // Writing the bag that was read must give back the same bytes, so neither form reorders,
    // escapes or pads anything.
    bag.Write(&c, out.get());
    EXPECT_EQ(out.Text(), k.bytes) << "binary " << k.binary;
  }
}

// In the text form a string is a line of its own, and a line starting with ';' is a comment, like
// the "; RescueHistory" header in the object tests. Such keys are therefore carried in binary but
// refused on a text write.
TEST(RescueNameValueBag, TextsATextLineCannotCarryAreRefused) {
  for (const char* key : {";comment", "two\nlines"}) {
    RescueContext c;
    c.BinaryFlag = 1;
    auto bag = ReadBag(&c, {{key, "v"}});
    ASSERT_STREQ(bag->Lookup(key), "v");
    TempStream binaryOut;
    bag->Write(&c, binaryOut.get());  // the binary form carries any bytes
    binaryOut.Rewind();
    RescueNameValueBag back(&c, binaryOut.get());
    EXPECT_STREQ(back.Lookup(key), "v");
    // Only the encoding changes: the same bag goes out as text and must throw.
    c.BinaryFlag = 0;
    TempStream textOut;
    EXPECT_NE(ThrownText([&] { bag->Write(&c, textOut.get()); }), "") << key;
  }
}

TEST(RescueNameValueBag, DamagedInputThrowsOrReadsEmpty) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    // Stored counts.
    for (int64_t count : {int64_t(0), int64_t(-1), int64_t(INT_MAX), int64_t(5)}) {
      // The stream holds one key "k" and no value after the count. A count of zero or below reads
      // as an empty bag with the default capacity, and any positive count here throws, small or
      // huge.
      TempStream s;
      RescueWriteInt64(&c, s.get(), count);
      RescueWriteInt64(&c, s.get(), 1);
      RescueWriteStringRecord(&c, s.get(), "k");
      s.Rewind();
      std::unique_ptr<RescueNameValueBag> bag;
      std::string message = ThrownText([&] { bag = std::make_unique<RescueNameValueBag>(&c, s.get()); });
      if (count <= 0) {
        ASSERT_EQ(message, "");
        EXPECT_EQ(bag->count, 0);
        EXPECT_EQ(bag->capacity, 10);
      } else {
        EXPECT_NE(message, "") << count;
      }
    }
    // Stored lengths: negative ones are refused, never written through.
    for (int64_t length : {int64_t(-1), int64_t(-2), int64_t(INT_MIN), int64_t(INT_MAX), int64_t(1000)}) {
      TempStream s;
      RescueWriteInt64(&c, s.get(), 1);
      // None of these lengths matches the one-character key that follows, and each must throw.
      RescueWriteInt64(&c, s.get(), length);
      RescueWriteStringRecord(&c, s.get(), "k");
      RescueWriteInt64(&c, s.get(), 1);
      RescueWriteStringRecord(&c, s.get(), "v");
      s.Rewind();
      EXPECT_NE(ThrownText([&] { RescueNameValueBag bag(&c, s.get()); }), "") << length;
    }
    // Every cut of a valid bag.
    TempStream s;
    WriteBag(&c, s.get(), {{"alpha", "1"}, {"beta", "two"}});
    Bytes whole = s.Contents();
    // Every strict prefix must throw. The text form stops one byte earlier because a text stream
    // may lose its last line end and still read.
    for (size_t cut = 0; cut + (binary ? 0 : 1) < whole.size(); ++cut) {
      TempStream part(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
      EXPECT_NE(ThrownText([&] { RescueNameValueBag bag(&c, part.get()); }), "") << cut << " binary " << binary;
    }
  }
}
