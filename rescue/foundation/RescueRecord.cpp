#include "RescueRecord.h"

#include "RescueExtensionBlock.h"
#include "RescuePlatform.h"
#include "RescueString.h"

void RescueSkipRecordEnd(RescueContext* context, FILE* stream) {
  // Most records end at once, with "EOD" in the bytes read ahead.
  if (!RescueRecordHasTaggedItems(context) || RescueTakeLineInView(context, stream, "EOD")) return;
  RescueReadRecordEnd(context, stream, [](const char*, const RescueExtensionBlock&) {});
}

RescueString* RescueReadName(RescueContext* context, FILE* stream, RescueNameLimit limit) {
  char buffer[256];
  RescueReadLineOrThrow(context, stream, buffer, static_cast<int64_t>(limit) + 1);
  return new RescueString(buffer);
}

void RescueWriteName(RescueContext* context, FILE* stream, const RescueString* name) {
  RescueWriteDataString(context, stream, name != nullptr && name->text != nullptr ? name->text : "");
}

void RescueWriteStreamString(RescueContext* context, FILE* stream, const RescueString* text) {
  if (text != nullptr) text->Write(context, stream);
  else RescueWriteInt64(context, stream, 0);
}
