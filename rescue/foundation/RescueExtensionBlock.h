// One tagged item of a record's trailer, and the record protocol around it:
// the opening comment line and, from file version 37, items up to "EOD".
#ifndef RESCUE_EXTENSION_BLOCK_H
#define RESCUE_EXTENSION_BLOCK_H

#include <cstdint>
#include <cstdio>

#include "RescueContext.h"

class RescueString;

class RescueExtensionBlock {
 public:
  int64_t capacity;
  int64_t length;
  int64_t itemCount;
  char* data;
  int64_t cursor;
  RescueContext* context;

  RescueExtensionBlock(RescueContext* context, int64_t initialCapacity);
  RescueExtensionBlock(RescueContext* context, FILE* stream);
  ~RescueExtensionBlock();
  RescueExtensionBlock(const RescueExtensionBlock&) = delete;
  RescueExtensionBlock& operator=(const RescueExtensionBlock&) = delete;

  void Reserve(int64_t n);

  // In the text form a string is a line of its own: one that starts with ';'
  // or holds a line end is refused, as it would not read back as written.
  void AppendString(const char* text);
  void AppendInt(int32_t value);
  void AppendUInt(uint32_t value);
  void AppendInt64(int64_t value);
  void AppendByte(uint8_t value);
  void AppendUShort(uint16_t value);
  void AppendShort(int16_t value);
  void AppendFloat(float value);

  // Reads past the last item answer 0 (or an empty string) and leave the cursor at the end.
  RescueString* ReadString();  // a new string, owned by the caller
  int32_t ReadInt();
  uint32_t ReadUInt();
  int64_t ReadInt64();
  uint8_t ReadByte();
  uint16_t ReadUShort();
  int16_t ReadShort();
  float ReadFloat();

  void Write(FILE* stream) const;

 private:
  explicit RescueExtensionBlock(RescueContext* context);  // empty, for the reading constructor
  void AppendBytes(const void* bytes, int64_t n);
  void AppendLine(const char* text);
  template <typename T> void AppendBinary(T value);
  template <typename T, typename TextT> void AppendValue(T value, TextT textValue);
  void TakeNumberLine(char* line, int64_t size);
  template <typename T> T ReadBinary(bool swap);
  int64_t TakeLine(const char** start);
  int64_t ReadTextInteger();
};

// The comment line that opens a record ("; <name>"): text files only.
void RescueWriteRecordComment(RescueContext* context, FILE* stream, const char* name);

// Writes one tagged item: the tag, then the block's stream form.
void RescueWriteTaggedItem(RescueContext* context, FILE* stream, const char* tag, const RescueExtensionBlock& block);

// Ends a record that is written at version 37 or later with "EOD".
void RescueWriteEndOfRecord(RescueContext* context, FILE* stream);

// Reads the tagged items that end a record of version 37 or later, up to "EOD".
// onItem(tag, block) is called for each; a handler that does not know the tag
// simply ignores it. Does nothing for earlier versions.
template <typename Handler>
void RescueReadRecordEnd(RescueContext* context, FILE* stream, Handler&& onItem);

// Non-template worker: reads the next tag into buffer (255 bytes); false at "EOD".
bool RescueReadNextTag(RescueContext* context, FILE* stream, char* tag);
inline bool RescueRecordHasTaggedItems(const RescueContext* context) { return context->ReadFileVersion > 36; }
// The bytes of a binary record end ("EOD" as a string record) in the least size of a record.
inline int64_t RescueRecordEndBytes(const RescueContext* context) { return RescueRecordHasTaggedItems(context) ? 6 : 0; }

template <typename Handler>
void RescueReadRecordEnd(RescueContext* context, FILE* stream, Handler&& onItem) {
  if (!RescueRecordHasTaggedItems(context)) return;
  char tag[255];
  while (RescueReadNextTag(context, stream, tag)) {
    RescueExtensionBlock block(context, stream);
    onItem(static_cast<const char*>(tag), block);
  }
}

#endif
