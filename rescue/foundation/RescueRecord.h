// The record protocol (RescueExtensionBlock.h) and what many records share on
// top of it: trailing tagged items that a record keeps none of, a name stored
// as one string record and an optional string in its stream form.
#ifndef RESCUE_RECORD_H
#define RESCUE_RECORD_H

#include <cstdint>
#include <cstdio>

#include "RescueExtensionBlock.h"
#include "RescueStream.h"

class RescueContext;
class RescueObjectSet;
class RescueString;

namespace rescue_record_detail {
// The tagged items before "EOD", read through the general readers.
void SkipTaggedItems(RescueContext* context, FILE* stream);
}  // namespace rescue_record_detail

// The tagged items that end a record of version 37 or later, up to "EOD", all
// dropped. Most records end at once, with "EOD" in the bytes read ahead.
inline void RescueSkipRecordEnd(RescueContext* context, FILE* stream) {
  if (RescueRecordHasTaggedItems(context) && !rescue_stream_detail::TakeEndOfRecordAhead(context, stream))
    rescue_record_detail::SkipTaggedItems(context, stream);
}

// A 64-bit presence value: exactly 1 announces the record that follows.
inline bool RescueReadPresence(RescueContext* context, FILE* stream) {
  int64_t flag = 0;
  RescueReadInt64(context, stream, &flag);
  return flag == 1;
}

// How many characters a stored name keeps, as its record states it: one read
// through a 255-byte line buffer keeps 254 and the zero; one of at most 255
// characters keeps 255. A longer name is cut and the rest of its line or
// record skipped.
enum class RescueNameLimit { Bytes255 = 254, Characters255 = 255 };

// A name stored as one string record.
RescueString* RescueReadName(RescueContext* context, FILE* stream, RescueNameLimit limit);
// Writes the name as one string record; no name or no text writes "".
void RescueWriteName(RescueContext* context, FILE* stream, const RescueString* name);

// The string's stream form (a length, then the text); no string writes the length 0.
void RescueWriteStreamString(RescueContext* context, FILE* stream, const RescueString* text);

// The objects of a set a record names: their count, then each one's id.
void RescueWriteSetIds(RescueContext* context, FILE* stream, RescueObjectSet* set);

#endif
