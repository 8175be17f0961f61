// Packed small unsigned values, 32 / BitsPerValue to a 32-bit word: a
// geometry's cell status and the "faceStatus" items of IJ and triangulated
// surfaces. Value n lies in word n / ValuesPerWord, at bit
// (n mod ValuesPerWord) x BitsPerValue from the least significant bit.
#ifndef RESCUE_BIT_ARRAY_H
#define RESCUE_BIT_ARRAY_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueExtensionBlock;

class RescueBitArray : public RescueObject {
 public:
  uint32_t* Words;  // WordCount words, owned
  int32_t ValuesPerWord;
  int32_t BitsPerValue;
  int64_t Count;
  int64_t WordCount;  // Count / ValuesPerWord + 1: one spare word when the division is exact
  uint32_t Mask;      // BitsPerValue low bits set
  RescueContext* Context;  // the writer's

  // Count values of the width, all 0.
  RescueBitArray(RescueContext* context, int64_t count, int32_t bitsPerValue);
  // The record; it stores no id.
  RescueBitArray(RescueContext* context, FILE* stream);
  // The extension-block form of a tagged item; its trailing "EOD" is left unread.
  RescueBitArray(RescueContext* context, RescueExtensionBlock* block);
  ~RescueBitArray() override;

  int16_t IsA(int32_t code) const override;  // 47, then the base

  // Refuses widths outside 1 to 32 and negative counts before it allocates.
  void Init(RescueContext* context, int64_t count, int32_t bitsPerValue);
  // The record, with the context the array keeps.
  void Write(FILE* stream);
  void WriteToBlock(RescueExtensionBlock* block) const;
  // 0 for an index outside 0 to Count - 1; a 32-bit value keeps its bit pattern.
  int32_t Get(int64_t index) const;

 private:
  explicit RescueBitArray(RescueContext* context);  // empty, for the other constructors
};

#endif
