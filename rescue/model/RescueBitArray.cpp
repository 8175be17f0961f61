/*
 * Stores and reloads packed bit arrays in two forms: a stream record that omits the word count and
 * recomputes it, and an extension block that stores the word count and checks it against the bytes
 * left. Each constructor first delegates to the empty private one. Each then validates the shape
 * and calls Init, which sizes, zeroes and builds the mask before any words are filled. Get reads
 * values back without bounds faults.
 */
#include "RescueBitArray.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"

namespace {

// A width outside 1 to 32 would divide by zero or give no value a word; a
// negative count would size nothing. Both come from files.
void CheckShape(int64_t count, int32_t bitsPerValue) {
  if (bitsPerValue < 1 || bitsPerValue > 32)
    RescueThrowf("Damaged bit array: %d bits per value, where 1 to 32 are allowed.", bitsPerValue);
  if (count < 0) RescueThrowf("Damaged bit array: a value count of %" PRId64 ".", count);
}

// Ten 4-bit values pack 8 to a word, so 10 / 8 + 1 = 2 words. Sixteen values give 3 words, with
// the spare one, and zero values still give 1 word.
int64_t WordsFor(int64_t count, int32_t bitsPerValue) { return count / (32 / bitsPerValue) + 1; }

}  // namespace

RescueBitArray::RescueBitArray(RescueContext* context)
    : RescueObject(context, R_BIT_ARRAY), Words(nullptr), ValuesPerWord(0), BitsPerValue(0), Count(0),
      WordCount(0), Mask(0), Context(context) {}

RescueBitArray::RescueBitArray(RescueContext* context, int64_t count, int32_t bitsPerValue)
    : RescueBitArray(context) {
  Init(context, count, bitsPerValue);
}

RescueBitArray::RescueBitArray(RescueContext* context, FILE* stream) : RescueBitArray(context) {
  int64_t count = 0;
  int32_t bits = 0;
  RescueReadInt64(context, stream, &count);
  RescueReadInt(context, stream, &bits);
  CheckShape(count, bits);
  // The computed word count is checked against the stream before Init allocates for it.
  RescueCheckStoredCount(context, stream, WordsFor(count, bits), 4, "bit array word count");
  Init(context, count, bits);
  // The words are read as 32-bit ints straight into the unsigned storage.
  RescueReadInts(context, stream, reinterpret_cast<int32_t*>(Words), WordCount);
  RescueSkipRecordEnd(context, stream);
}

RescueBitArray::RescueBitArray(RescueContext* context, RescueExtensionBlock* block) : RescueBitArray(context) {
  const int64_t count = block->ReadInt64();
  const int32_t bits = block->ReadInt();
  CheckShape(count, bits);
  const int64_t stored = block->ReadInt64();
  // Every word of the block takes at least 4 bytes, or a line of text.
  const int64_t held = (block->length - block->cursor) / (context->BinaryFlag ? 4 : 1);
  if (stored < 0 || stored > held)
    RescueThrowf("Damaged bit array: %" PRId64 " words stored where the item holds %" PRId64 ".", stored, held);
  // This is the fewest words the values need, without the spare word. For example, 16 values of 4
  // bits need 2 words while WordCount is 3, so a block that omits the spare word is accepted and
  // that word stays zero.
  const int64_t valueWords = count == 0 ? 0 : (count - 1) / (32 / bits) + 1;
  if (valueWords > stored)
    RescueThrowf("Damaged bit array: %" PRId64 " values need more than the %" PRId64 " words stored.", count,
                 stored);
  Init(context, count, bits);
  // Words past WordCount have no place to go.
  const int64_t take = stored < WordCount ? stored : WordCount;
  // Stored words beyond `take` are not consumed, so the block's cursor stops before them.
  for (int64_t i = 0; i < take; ++i) Words[i] = block->ReadUInt();
}

RescueBitArray::~RescueBitArray() { free(Words); }

int16_t RescueBitArray::IsA(int32_t code) const { return code == R_BIT_ARRAY ? 1 : RescueObject::IsA(code); }

void RescueBitArray::Init(RescueContext* context, int64_t count, int32_t bitsPerValue) {
  CheckShape(count, bitsPerValue);
  // The new words are allocated before the old ones are freed and before any field changes.
  uint32_t* words = RescueAllocateValues<uint32_t>(WordsFor(count, bitsPerValue), "bit array words");
  free(Words);
  Words = words;
  Context = context;
  isA = R_BIT_ARRAY;
  Count = count;
  BitsPerValue = bitsPerValue;
  ValuesPerWord = 32 / bitsPerValue;
  WordCount = WordsFor(count, bitsPerValue);
  memset(Words, 0, static_cast<size_t>(WordCount) * sizeof *Words);
  Mask = 1;
  // The bits are set one at a time, so a width of 32 gives all ones without shifting by 32; a
  // width of 3 gives 7.
  for (int32_t i = 1; i < bitsPerValue; ++i) Mask |= uint32_t{1} << i;
}

void RescueBitArray::Write(FILE* stream) {
  RescueWriteRecordComment(Context, stream, "RescueBitArray");
  RescueWriteInt64(Context, stream, Count);
  RescueWriteInt(Context, stream, BitsPerValue);
  // The record stores no word count; the stream constructor derives it again from Count and
  // BitsPerValue.
  RescueWriteUInts(Context, stream, Words, WordCount);
  RescueWriteEndOfRecord(Context, stream);
}

void RescueBitArray::WriteToBlock(RescueExtensionBlock* block) const {
  block->AppendInt64(Count);
  block->AppendInt(BitsPerValue);
  block->AppendInt64(WordCount);
  for (int64_t i = 0; i < WordCount; ++i) block->AppendUInt(Words[i]);
  // The block constructor leaves this marker unread.
  block->AppendString("EOD");
}

int32_t RescueBitArray::Get(int64_t index) const {
  if (index < 0 || index >= Count) return 0;
  const uint32_t word = Words[index / ValuesPerWord];
  const int32_t shift = static_cast<int32_t>(index % ValuesPerWord) * BitsPerValue;
  // For example, with 4 bits, index 10 reads word 1 at shift (10 mod 8) × 4 = 8, masked to 4 bits.
  return static_cast<int32_t>((word >> shift) & Mask);
}
