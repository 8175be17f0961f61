/*
 * Reads and writes the pieces that many records share: skipping the tagged items that end a
 * record, a name stored as one string record, an optional string in its stream form, and the ids
 * of a set's members.
 */
#include "RescueRecord.h"

#include <cstring>

#include "RescueExtensionBlock.h"
#include "RescueObject.h"
#include "RescuePlatform.h"
#include "RescueReferenceSet.h"
#include "RescueString.h"

void rescue_record_detail::SkipTaggedItems(RescueContext* context, FILE* stream) {
  // The callback ignores each item, so every tagged item up to the record's end is read and
  // dropped.
  RescueReadRecordEnd(context, stream, [](const char*, const RescueExtensionBlock&) {});
}

RescueString* RescueReadName(RescueContext* context, FILE* stream, RescueNameLimit limit) {
  // One byte more than the limit leaves room for the terminating zero: Bytes255 gives 255 and
  // Characters255 gives 256.
  const int64_t size = static_cast<int64_t>(limit) + 1;
  const char* text = nullptr;
  const int64_t length = RescueTakeLineText(context, stream, size, &text);
  if (length >= 0) {
    // Straight from the bytes read ahead into the string's own block.
    RescueString* name = new RescueString(static_cast<int>(length + 1));
    memcpy(name->text, text, static_cast<size_t>(length));
    name->text[length] = '\0';
    return name;
  }
  // 256 bytes hold the largest size, 256 for Characters255, when a negative length sends the name
  // through the line reader instead.
  char buffer[256];
  RescueReadLineOrThrow(context, stream, buffer, size);
  return new RescueString(buffer);
}

void RescueWriteName(RescueContext* context, FILE* stream, const RescueString* name) {
  RescueWriteDataString(context, stream, name != nullptr && name->text != nullptr ? name->text : "");
}

void RescueWriteStreamString(RescueContext* context, FILE* stream, const RescueString* text) {
  if (text != nullptr) text->Write(context, stream);
  else RescueWriteInt64(context, stream, 0);
}

void RescueWriteSetIds(RescueContext* context, FILE* stream, RescueObjectSet* set) {
  // Ids follow insertion order; each At(i) after At(i - 1) only steps the set's cursor.
  const int64_t n = set->set->count;
  RescueWriteInt64(context, stream, n);
  for (int64_t i = 0; i < n; ++i) RescueWriteInt64(context, stream, set->At(i)->Id);
}
