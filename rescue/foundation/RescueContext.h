// The state of one open or save, the main-file probe, the code-version trailer
// and the library's version and narrowing helpers.
#ifndef RESCUE_CONTEXT_H
#define RESCUE_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

class RescueIdIndex;
class RescueModel;
class RescueString;

class RescueProgressReporter {
 public:
  virtual ~RescueProgressReporter() = default;
  virtual void Report(const char* text) = 0;
};

class RescueContext {
 public:
  int64_t NextId;
  int32_t FileVersion;
  int32_t ReadFileVersion;
  int32_t CodeVersionMajor;
  int32_t CodeVersionMinor;
  RescueProgressReporter* ProgressReporter;
  // The load indexes exist only while a model is opened.
  RescueIdIndex* WellborePropertyIndex;
  RescueIdIndex* TimeStepGroupIndex;
  RescueIdIndex* PropertyIndex;
  RescueIdIndex* ModelPropertyGroupIndex;
  RescueIdIndex* MacroVolumeIndex;
  RescueIdIndex* GridIndex;
  RescueIdIndex* GeometryIndex;
  RescueIdIndex* GeobodyVolumeIndex;
  RescueIdIndex* GeobodyPartIndex;
  RescueIdIndex* BlockUnitSideIndex;
  RescueIdIndex* PropertyGroupIndex;
  int16_t DelayPropertyLoad;
  int16_t DelayGeometryLoad;
  int16_t NormalizeNames;
  int16_t KeepBackups;
  RescueModel* Model;
  RescueString* ErrorText;
  int16_t BinaryFlag;
  int32_t RunCountWidth;
  int16_t RunCountSwap;
  int32_t IntWidth;
  int16_t IntSwap;
  FILE* File;
  int16_t SwapBinaryValues;
  int16_t Limit32Bit;

  RescueContext();
  ~RescueContext();
  RescueContext(const RescueContext&) = delete;
  RescueContext& operator=(const RescueContext&) = delete;

  void AddError(const char* message);
  void Report(const char* text);
  RescueProgressReporter* SetProgressReporter(RescueProgressReporter* reporter);

  void NormalizeModelPath(RescueString* path, int16_t forWrite, int16_t binary);
  int ProbeModelFile(const char* path);
  void ReadCodeVersion(const char* path, int* major, int* minor);
  // The same two over an open main file: the probe reads the header from the
  // stream's start, the trailer is read from its end; the stream is left anywhere.
  int ProbeModelStream(FILE* file);
  void ReadStreamCodeVersion(FILE* file, int* major, int* minor);

  // The stored-width rule over the last bytes of a binary main file.
  void ApplyStoredWidthRule(const unsigned char* window, size_t length);
  // Reads the last 90 bytes of an open binary main file, applies the rule and seeks back to the start.
  void ReadStoredWidths(FILE* file);

  // 1 when the side file does not open or lacks its end marker (defined with the side-file scheme).
  int16_t IsSideFileIncomplete(const char* path);
};

int LibraryVersion();
int LibrarySubVersion();
int RescueNarrowToInt(int64_t value, int16_t limit32);
void RescueFormatUtcTimestamp(RescueString* out);

// Position of the first "written by code version " in a window, or -1.
long RescueFindCodeVersionText(const unsigned char* window, size_t length);

#endif
