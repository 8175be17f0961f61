// Seeds for fuzz_streams: the records its reader expects, written by the library in every mode.
#include "FuzzSeeds.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

// The mode bits match the objects seeds, except that bit 1 picks version 37 or 5.
int WriteStreamSeeds(const std::string& dir) {
  int written = 0;
  for (int mode = 0; mode < 16; ++mode) {
    RescueContext c;
    c.BinaryFlag = mode & 1;
    c.FileVersion = (mode & 2) ? 37 : 5;
    c.IntWidth = c.RunCountWidth = (mode & 4) ? 4 : 8;
    c.IntSwap = c.RunCountSwap = (mode & 8) ? 0 : 1;
    std::vector<unsigned char> bytes = RescueCaptureBytes([&](FILE* f) {
      float floats[] = {1, 1, 1, 2, 3, 3, 4};
      int64_t ints[] = {1, -2, 3, 4, 5, 6, 7};
      // One count of 7 precedes both run-length arrays. The floats hold runs of 1 and 3 among
      // literals.
      RescueWriteInt64(&c, f, 7);
      RescueWriteRunLengthFloats(&c, f, floats, 7, 1);
      RescueWriteRunLengthInt64s(&c, f, ints, 7, 0);
      RescueString("a name").Write(&c, f);
      RescueWriteString(&c, f, "line");
      // The tagged minMax item, with a string, an int64 and a float, is written only for version
      // 37.
      if (c.FileVersion > 36) {
        RescueExtensionBlock block(&c, 16);
        block.AppendString("item");
        block.AppendInt64(5);
        block.AppendFloat(2.5f);
        RescueWriteTaggedItem(&c, f, "minMax", block);
      }
      RescueWriteEndOfRecord(&c, f);
      // A lone double follows the end-of-record mark.
      RescueWriteDouble(&c, f, 0.25);
    });
    bytes.insert(bytes.begin(), static_cast<unsigned char>(mode));
    written += RescueWriteSeedFile(dir, "values-" + std::to_string(mode), bytes);
  }
  // Main-file heads and trailers for the probe.
  std::string text = "Rescue Model File Version 37\nbody\nwritten by code version 37.1";
  std::vector<unsigned char> head(text.begin(), text.end());
  head.insert(head.begin(), 0);  // the mode byte
  written += RescueWriteSeedFile(dir, "text-head", head);
  // The binary head starts with mode byte 0 and a 37 byte before the magic. Forty zero bytes then
  // sit between the magic and the trailer text.
  std::vector<unsigned char> binary = {0, 37};
  std::string magic = "Rescue Model File";
  binary.insert(binary.end(), magic.begin(), magic.end());
  binary.resize(binary.size() + 40, 0);
  std::string trailer = "written by code version 37.0";
  binary.insert(binary.end(), trailer.begin(), trailer.end());
  written += RescueWriteSeedFile(dir, "binary-head", binary);
  return written;
}

RescueSeedRegistration registration("fuzz_streams", WriteStreamSeeds);

}  // namespace
