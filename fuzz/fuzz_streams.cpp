// Arbitrary bytes through the main-file probe, the code-version trailer and
// the stream readers of both forms. The first byte picks the form and widths.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = std::string(RescueFuzzScratchDir()) + "/model.bin";
  return path;
}

void ReadValues(RescueContext* c, FILE* f) {
  int64_t count = 0;
  RescueReadInt64(c, f, &count);
  RescueCheckStoredCount(c, f, count, 4, "value count");
  if (count > 4096) count = 4096;
  std::vector<float> floats(static_cast<size_t>(count));
  RescueReadRunLengthFloats(c, f, floats.data(), count, 1);
  std::vector<int64_t> ints(static_cast<size_t>(count));
  RescueReadRunLengthInt64s(c, f, ints.data(), count, 0);
  RescueString name(c, f);
  char line[64];
  RescueReadLine(c, f, line, sizeof line);
  RescueReadRecordEnd(c, f, [](const char*, RescueExtensionBlock& block) {
    RescueString* s = block.ReadString();
    delete s;
    block.ReadInt64();
    block.ReadFloat();
  });
  double d;
  RescueReadDouble(c, f, &d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  const uint8_t* body = data + 1;
  size_t length = size - 1;

  RescueFuzzWriteFile(ScratchFile(), body, length);
  RescueContext probe;
  probe.ProbeModelFile(ScratchFile().c_str());
  int major, minor;
  probe.ReadCodeVersion(ScratchFile().c_str(), &major, &minor);
  FILE* f = fopen(ScratchFile().c_str(), "rb");
  if (!f) return 0;
  // The width rule leaves the stream at its start, for the stream readers.
  probe.ReadStoredWidths(f);

  RescueContext c;
  c.BinaryFlag = mode & 1;
  c.ReadFileVersion = (mode & 2) ? 37 : 5;
  c.IntWidth = c.RunCountWidth = (mode & 4) ? 4 : 8;
  c.IntSwap = c.RunCountSwap = (mode & 8) ? 0 : 1;
  RescueFuzzRun([&] { ReadValues(&c, f); });
  fclose(f);
  return 0;
}
