// Bit arrays: the packing of each width, the record in both forms against
// bytes written out from the layout, the extension-block form of a tagged
// item, and the widths, counts and word counts a damaged file may hold.
#include <gtest/gtest.h>

#include <string>

#include "RecordTestKit.h"
#include "RescueBitArray.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueString.h"

using namespace recordtest;

namespace {

// The width and count, with the values the constructor should derive from them: values per word,
// word count and value mask.
struct ShapeCase {
  int64_t count;
  int32_t bits;
  int32_t valuesPerWord;
  int64_t wordCount;
  uint32_t mask;
};

class BitArrayShape : public testing::TestWithParam<ShapeCase> {};

// Values per word is 32 / bits, rounded down, so 3 bits give 10. The word count is count / values
// per word + 1, so 16 two-bit values take 2 words and 10 take 1. The mask is the low `bits` bits,
// all ones at 32. Every word starts at zero.
TEST_P(BitArrayShape, AWordHoldsThirtyTwoOverTheWidthAndOneWordIsSpare) {
  const ShapeCase& k = GetParam();
  RescueContext c;
  RescueBitArray bits(&c, k.count, k.bits);
  EXPECT_EQ(bits.isA, R_BIT_ARRAY);
  EXPECT_EQ(bits.ValuesPerWord, k.valuesPerWord);
  EXPECT_EQ(bits.WordCount, k.wordCount);
  EXPECT_EQ(bits.Mask, k.mask);
  for (int64_t i = 0; i < bits.WordCount; ++i) EXPECT_EQ(bits.Words[i], 0u);
}

INSTANTIATE_TEST_SUITE_P(Widths, BitArrayShape,
                         testing::Values(ShapeCase{10, 2, 16, 1, 3}, ShapeCase{16, 2, 16, 2, 3},
                                         ShapeCase{10, 3, 10, 2, 7}, ShapeCase{0, 1, 32, 1, 1},
                                         ShapeCase{3, 32, 1, 4, 0xFFFFFFFFu}));

// Sixteen 2-bit values whose first word has only its two top bits set.
const std::string kText = "16\n2\n3221225472\n0\n";
// Both forms hold only the count, the width and the words, not a word count: the reader derives 2
// words from 16 / 16 + 1. Version 37 adds an end marker to each form.
const std::string kBinary = I64(16) + I32(2) + BigEndian(0xC0000000u, 4) + I32(0);

struct RecordCase {
  const char* name;
  bool binary;
  int version;
  std::string bytes;
};

class BitArrayRecord : public testing::TestWithParam<RecordCase> {};

// Value n sits at bit n * width from the low end, so value 15 is the two top bits of word 0 and
// reads 3. Indexes outside 0 to Count - 1 read 0. The text form is written with a leading comment
// line.
TEST_P(BitArrayRecord, ReadsTheWordsAsStoredAndWritesTheLayoutBack) {
  const RecordCase& k = GetParam();
  RescueContext c;
  auto bits = Read<RescueBitArray>(&c, k.bytes, k.binary, k.version, &c);
  EXPECT_EQ(bits->Count, 16);
  EXPECT_EQ(bits->WordCount, 2);
  EXPECT_EQ(bits->Words[0], 0xC0000000u);
  EXPECT_EQ(bits->Get(15), 3);
  EXPECT_EQ(bits->Get(14), 0);
  EXPECT_EQ(bits->Get(-1), 0);
  EXPECT_EQ(bits->Get(16), 0);
  const std::string comment = k.binary ? "" : "; RescueBitArray\n";
  EXPECT_EQ(Written(&c, k.binary, k.version, [&](FILE* f) { bits->Write(f); }), comment + k.bytes);
}

INSTANTIATE_TEST_SUITE_P(Forms, BitArrayRecord,
                         testing::Values(RecordCase{"Text36", false, 36, kText},
                                         RecordCase{"Text37", false, 37, kText + "EOD\n"},
                                         RecordCase{"Binary36", true, 36, kBinary},
                                         RecordCase{"Binary37", true, 37, kBinary + kEod}),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// Value 9 of width 3 starts at bit 9 * 3 = 27. Get returns a signed value, so a 32-bit pattern of
// all ones reads back as -1.
TEST(BitArray, ThreeBitValuesLieTenToAWordAndThirtyTwoBitValuesKeepTheirPattern) {
  RescueContext c;
  RescueBitArray three(&c, 10, 3);
  three.Words[0] = 5u << 27;  // value 9 at bits 27 to 29
  EXPECT_EQ(three.Get(9), 5);
  EXPECT_EQ(three.Get(8), 0);
  RescueBitArray whole(&c, 2, 32);
  whole.Words[0] = 0xFFFFFFFFu;
  whole.Words[1] = 7;
  EXPECT_EQ(whole.Get(0), -1);
  EXPECT_EQ(whole.Get(1), 7);
}

// The item's block as a version-37 record stores it: its length, then the bytes.
TEST(BitArray, TheBlockFormReadsItsWordsAndLeavesTheTrailingEodUnread) {
  RescueContext c;
  // The block form adds a 64-bit word count after the width. The trailing 32-bit length and "EOD"
  // take 7 bytes, which the read leaves in place.
  const std::string block = I64(16) + I32(2) + I64(2) + BigEndian(0xC0000000u, 4) + I32(0) + I32(3) + "EOD";
  TempStream s(I64(static_cast<int64_t>(block.size())) + block);
  ReadAs as(&c, true, 37);
  RescueExtensionBlock stored(&c, s.get());
  RescueBitArray bits(&c, &stored);
  EXPECT_EQ(bits.Get(15), 3);
  EXPECT_EQ(bits.WordCount, 2);
  EXPECT_EQ(stored.cursor, stored.length - 7);
}

TEST(BitArray, WrittenToABlockItReadsBackInBothForms) {
  for (bool binary : {true, false}) {
    RescueContext c;
    ReadAs as(&c, binary, 37);
    // Forty 5-bit values lie 6 to a word, so they take 40 / 6 + 1 = 7 words, and word 6 is the
    // last. The end marker written after the words must still be readable.
    RescueBitArray bits(&c, 40, 5);
    bits.Words[0] = 0x3FFFFFFFu;
    bits.Words[6] = 0x80000001u;
    RescueExtensionBlock block(&c, 10);
    bits.WriteToBlock(&block);
    RescueBitArray back(&c, &block);
    EXPECT_EQ(back.Count, 40);
    EXPECT_EQ(back.BitsPerValue, 5);
    ASSERT_EQ(back.WordCount, 7);
    EXPECT_EQ(back.Words[0], 0x3FFFFFFFu);
    EXPECT_EQ(back.Words[6], 0x80000001u);
    RescueString* eod = block.ReadString();
    EXPECT_STREQ(eod->text, "EOD") << (binary ? "binary" : "text");
    delete eod;
  }
}

// A block may store more words than its count needs: they have no place and are not taken.
TEST(BitArray, TheBlockFormTakesNoMoreWordsThanItsCountGives) {
  // Ten 2-bit values need 10 / 16 + 1 = 1 word. The read takes only the first of the 3 stored, and
  // the block's next word is 7.
  RescueContext c;
  ReadAs as(&c, true, 37);
  RescueExtensionBlock block(&c, 10);
  block.AppendInt64(10);
  block.AppendInt(2);
  block.AppendInt64(3);
  for (uint32_t word : {5u, 7u, 9u}) block.AppendUInt(word);
  RescueBitArray bits(&c, &block);
  ASSERT_EQ(bits.WordCount, 1);
  EXPECT_EQ(bits.Words[0], 5u);
  EXPECT_EQ(block.ReadUInt(), 7u);
}

struct DamageCase {
  const char* name;
  std::string bytes;
  const char* message;
};

class BitArrayDamage : public testing::TestWithParam<DamageCase> {};

// A binary version-36 record whose width, count or implied word count is out of range must throw a
// message naming the fault. If it does not throw, the test fails.
TEST_P(BitArrayDamage, IsRefusedBeforeItAllocates) {
  const DamageCase& k = GetParam();
  RescueContext c;
  TempStream s(k.bytes);
  ReadAs as(&c, true, 36);
  try {
    RescueBitArray bits(&c, s.get());
    ADD_FAILURE() << "read";
  } catch (const char* message) {
    EXPECT_NE(std::string(message).find(k.message), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, BitArrayDamage,
    testing::Values(DamageCase{"NoBits", I64(4) + I32(0) + I32(0), "0 bits per value, where 1 to 32 are allowed"},
                    DamageCase{"ThirtyThreeBits", I64(4) + I32(33) + I32(0),
                               "33 bits per value, where 1 to 32 are allowed"},
                    DamageCase{"NegativeBits", I64(4) + I32(-2) + I32(0), "-2 bits per value"},
                    DamageCase{"NegativeCount", I64(-1) + I32(2) + I32(0), "a value count of -1"},
                    DamageCase{"CountBeyondTheBytes", I64(1000000000) + I32(1) + I32(0), "bit array word count"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(BitArray, BlocksWhoseWordsAreNotThereAreRefused) {
  // Each case gives a value count, the word count the block claims, and the words actually
  // appended. For example, 17 two-bit values need 17 / 16 + 1 = 2 words, but only 1 is stored.
  struct Case {
    int64_t count, stored, words;
    const char* message;
  } cases[] = {
      {16, 1000000, 2, "1000000 words stored where the item holds 2"},
      {16, -1, 2, "-1 words stored"},
      {1000000000, 2, 2, "1000000000 values need more than the 2 words stored"},
      {17, 1, 1, "17 values need more than the 1 words stored"},
  };
  for (const Case& k : cases) {
    RescueContext c;
    ReadAs as(&c, true, 37);
    RescueExtensionBlock block(&c, 10);
    block.AppendInt64(k.count);
    block.AppendInt(2);
    block.AppendInt64(k.stored);
    for (int64_t i = 0; i < k.words; ++i) block.AppendUInt(1);
    try {
      RescueBitArray bits(&c, &block);
      ADD_FAILURE() << k.message;
    } catch (const char* message) {
      EXPECT_NE(std::string(message).find(k.message), std::string::npos) << message;
    }
  }
}

TEST(BitArray, ANewArrayRefusesWidthsOutsideOneToThirtyTwoAndNegativeCounts) {
  RescueContext c;
  // The constructor itself throws for widths 0 and 33 and for a negative count.
  EXPECT_THROW(RescueBitArray(&c, 4, 0), const char*);
  EXPECT_THROW(RescueBitArray(&c, 4, 33), const char*);
  EXPECT_THROW(RescueBitArray(&c, -1, 2), const char*);
}

}  // namespace
