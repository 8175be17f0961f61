// Seeds for fuzz_objects: histories linked to each other, a bag and a string
// list, written by the library in every mode.
#include <cstring>

#include "FuzzSeeds.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

// Writes one history record in this order: a record comment, the id, a change text, an empty
// string and a timestamp. Then come count-prefixed numbers: count 1 with the parent id, count 2
// with the pairs (49, input) and (9, 17), and count 1 with the pair (49, id). The record ends with
// an end-of-record mark.
void WriteHistory(RescueContext* c, FILE* f, int64_t id, int64_t parent, int64_t input) {
  RescueWriteRecordComment(c, f, "RescueHistory");
  RescueWriteInt64(c, f, id);
  RescueString("change").Write(c, f);
  RescueString().Write(c, f);
  RescueString("2024-01-01").Write(c, f);
  RescueWriteInt64(c, f, 1);
  RescueWriteInt64(c, f, parent);
  RescueWriteInt64(c, f, 2);
  RescueWriteInt64(c, f, 49);
  RescueWriteInt64(c, f, input);
  RescueWriteInt64(c, f, 9);
  RescueWriteInt64(c, f, 17);
  RescueWriteInt64(c, f, 1);
  RescueWriteInt64(c, f, 49);
  RescueWriteInt64(c, f, id);
  // Only version-37 contexts get the tagged "later" item. Mode bit 2 picks 36 or 37, so half of
  // the seeds carry it.
  if (c->FileVersion > 36) {
    RescueExtensionBlock block(c, 8);
    block.AppendInt(1);
    RescueWriteTaggedItem(c, f, "later", block);
  }
  RescueWriteEndOfRecord(c, f);
}

int WriteObjectSeeds(const std::string& dir) {
  int written = 0;
  // The four mode bits are binary, version 37, 4-byte ints and run counts, and unswapped. For
  // example, mode 6 is text, version 37, 4-byte and swapped.
  for (int mode = 0; mode < 16; ++mode) {
    RescueContext c;
    c.BinaryFlag = mode & 1;
    c.FileVersion = (mode & 2) ? 37 : 36;
    c.IntWidth = c.RunCountWidth = (mode & 4) ? 4 : 8;
    c.IntSwap = c.RunCountSwap = (mode & 8) ? 0 : 1;
    std::vector<unsigned char> bytes = RescueCaptureBytes([&](FILE* f) {
      // This is the history count that precedes the three records.
      RescueWriteInt64(&c, f, 3);
      WriteHistory(&c, f, 1, 3, 2);  // the parent stands later in the list
      WriteHistory(&c, f, 2, 2, 1);  // its own parent
      WriteHistory(&c, f, 3, 1, 3);
      // Two name-value pairs follow. Each of the four strings is written as its length and then
      // its text, so the last one has length 0.
      RescueWriteInt64(&c, f, 2);
      for (const char* t : {"Preferred User Orientation", "IJK", "b", ""}) {
        RescueWriteInt64(&c, f, static_cast<int64_t>(strlen(t)));
        RescueWriteStringRecord(&c, f, t);
      }
      // A two-entry string list, where the second entry holds a space.
      RescueWriteInt64(&c, f, 2);
      RescueString("one").Write(&c, f);
      RescueString("two words").Write(&c, f);
    });
    // The mode is put in front as the seed's first byte, ahead of the captured record bytes.
    bytes.insert(bytes.begin(), static_cast<unsigned char>(mode));
    written += RescueWriteSeedFile(dir, "objects-" + std::to_string(mode), bytes);
  }
  return written;
}

RescueSeedRegistration registration("fuzz_objects", WriteObjectSeeds);

}  // namespace
