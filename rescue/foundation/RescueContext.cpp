/*
 * Holds the state of one open or save and the helpers that locate and identify a model's main
 * file. A path is first normalized: suffixes are stripped, the last name is repeated as a file
 * inside the model directory, and .bin or .txt is chosen. The file's header is then probed for
 * format and version, and its tail is searched for the code-version trailer. Bytes near that
 * trailer also set the integer widths used to read binary data. Errors gather as newline-joined
 * text in the context, and progress goes to an optional reporter that the caller owns.
 */
#include "RescueContext.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "RescuePlatform.h"
#include "RescueString.h"

namespace {

// The marker searched for near the end of a main file; its length leaves out the closing NUL.
const char kCodeVersionText[] = "written by code version ";
const size_t kCodeVersionTextLength = sizeof kCodeVersionText - 1;

// Parses "<major>[.<minor>]" from the bytes after the trailer text, never past the window.
bool ParseCodeVersion(const unsigned char* p, const unsigned char* end, int* major, int* minor) {
  // Each run stops at 9 digits, so the value stays below 10^9 and fits an int. The pointer p is
  // shared, so the minor run starts where the major run stopped. Example: "37.6" gives 37 and 6,
  // while "37" or "37." leaves *minor untouched and still succeeds.
  auto digits = [&](int* out) {
    long value = 0;
    int count = 0;
    while (p < end && *p >= '0' && *p <= '9' && count < 9) {
      value = value * 10 + (*p - '0');
      ++p;
      ++count;
    }
    if (count == 0) return false;
    *out = static_cast<int>(value);
    return true;
  };
  if (!digits(major)) return false;
  if (p < end && *p == '.') {
    ++p;
    int value = 0;
    if (digits(&value)) *minor = value;
  }
  return true;
}

// Reads up to `want` bytes from the end of the file into `window`; answers the count read.
size_t ReadTail(FILE* file, unsigned char* window, size_t want) {
  // The seek to the end gives the size. A file shorter than want is read whole, e.g. 40 bytes with
  // want 60 reads all 40. Any seek or tell failure answers 0, which the callers take as no
  // trailer.
  if (RescueSeek(file, 0, SEEK_END) != 0) return 0;
  int64_t size = RescueTell(file);
  if (size < 0) return 0;
  size_t take = size < static_cast<int64_t>(want) ? static_cast<size_t>(size) : want;
  if (RescueSeek(file, size - static_cast<int64_t>(take), SEEK_SET) != 0) return 0;
  return fread(window, 1, take, file);
}

}  // namespace

// Major -1 marks the code version as unknown, the same value ReadCodeVersion reports. Both integer
// widths start at 8 bytes until a trailer is read.
RescueContext::RescueContext()
    : NextId(1),
      FileVersion(0),
      ReadFileVersion(0),
      CodeVersionMajor(-1),
      CodeVersionMinor(0),
      ProgressReporter(nullptr),
      WellborePropertyIndex(nullptr),
      TimeStepGroupIndex(nullptr),
      PropertyIndex(nullptr),
      ModelPropertyGroupIndex(nullptr),
      MacroVolumeIndex(nullptr),
      GridIndex(nullptr),
      GeometryIndex(nullptr),
      GeobodyVolumeIndex(nullptr),
      GeobodyPartIndex(nullptr),
      BlockUnitSideIndex(nullptr),
      PropertyGroupIndex(nullptr),
      DelayPropertyLoad(1),
      DelayGeometryLoad(1),
      NormalizeNames(1),
      KeepBackups(1),
      Model(nullptr),
      ErrorText(nullptr),
      BinaryFlag(0),
      RunCountWidth(8),
      RunCountSwap(1),
      IntWidth(8),
      IntSwap(1),
      File(nullptr),
      SwapBinaryValues(1),
      Limit32Bit(1) {}

RescueContext::~RescueContext() { delete ErrorText; }

// The first message creates the text, and each later one is joined after a newline.
void RescueContext::AddError(const char* message) {
  if (ErrorText == nullptr) {
    ErrorText = new RescueString(message ? message : "");
  } else {
    ErrorText->Concat("\n");
    ErrorText->Concat(message);
  }
}

void RescueContext::Report(const char* text) {
  if (ProgressReporter) ProgressReporter->Report(text);
}

// Answers the previous reporter so the caller can restore it; the context deletes neither.
RescueProgressReporter* RescueContext::SetProgressReporter(RescueProgressReporter* reporter) {
  RescueProgressReporter* before = ProgressReporter;
  ProgressReporter = reporter;
  return before;
}

// Nothing happens when NormalizeNames is 0. Example on reading: "dir/m.wireframe" loses its suffix
// and becomes "dir/m/m". It then takes ".bin" when that file exists, and ".txt" otherwise. Any
// other suffix, such as ".bin", ends the call with only the trailing separators removed.
void RescueContext::NormalizeModelPath(RescueString* path, int16_t forWrite, int16_t binary) {
  if (!NormalizeNames || path == nullptr) return;
  path->CStr();
  // A trailing separator on a model directory is not part of its name.
  size_t length = strlen(path->text);
  while (length > 1 && RescueIsPathSeparator(path->text[length - 1])) path->text[--length] = '\0';

  RescueFileStatus status = RescueStatPath(path->text);
  bool existingFile = status.exists && !status.isDirectory;
  // Suffixes are stripped from the last name, one after another: ".wireframe", ".lock", a bare "."
  // or digits only. For example, "m.2.lock" becomes "m". A path that names a directory keeps all
  // of its suffixes.
  if (!status.isDirectory) {
    for (;;) {
      char* text = path->text;
      char* dot = strrchr(text, '.');
      char* separator = nullptr;
      for (char* p = text; *p; ++p)
        if (RescueIsPathSeparator(*p)) separator = p;
      if (dot == nullptr || (separator != nullptr && separator > dot)) break;
      const char* extension = dot;
      bool strippable = strcmp(extension, ".wireframe") == 0 || strcmp(extension, ".lock") == 0 ||
                        extension[1] == '\0';
      if (!strippable) {
        strippable = true;
        for (const char* p = extension + 1; *p; ++p)
          if (*p < '0' || *p > '9') strippable = false;
      }
      if (!strippable) return;  // .bin, .txt or any other extension: the path stands as it is
      *dot = '\0';
    }
  }

  const char* text = path->text;
  const char* last = text;
  for (const char* p = text; *p; ++p)
    if (RescueIsPathSeparator(*p)) last = p + 1;
  RescueString component(last);
  path->AppendChar(RESCUE_PATH_SEPARATOR);
  path->Concat(component.CStr());

  if (forWrite) {
    path->Concat(binary ? ".bin" : ".txt");
    return;
  }
  // A path that named an existing file before stripping gets no extension.
  if (existingFile) return;
  path->Concat(".bin");
  if (RescueStatPath(path->text).exists) return;
  // Cuts off the ".bin" just added so that ".txt" takes its place.
  path->text[strlen(path->text) - 4] = '\0';
  path->Concat(".txt");
}

int RescueContext::ProbeModelFile(const char* path) {
  RescueString normalized(path);
  NormalizeModelPath(&normalized, 0, 0);
  FILE* file = RescueOpenForReading(normalized.CStr(), true);
  if (file == nullptr) return -1;
  int version = ProbeModelStream(file);
  fclose(file);
  return version;
}

// Text headers are "File Version N" with N from 4 to 10, or "Rescue Model File Version N" with N
// of 12 or more. A binary file stores the version as its first byte, followed by "Rescue Model
// File" from 12 on. BinaryFlag is set from the first byte even when no version is recognised. An
// unknown or empty file answers -1.
int RescueContext::ProbeModelStream(FILE* file) {
  // Reads a decimal run of at most two digits; a longer run is not a version.
  auto readVersion = [file]() {
    int value = 0, count = 0, c;
    // The first non-digit is consumed. Example: "10\n" gives 10, and "123" gives -1.
    while ((c = getc(file)) != EOF && c >= '0' && c <= '9') {
      if (++count > 2) return -1;
      value = value * 10 + (c - '0');
    }
    return count == 0 ? -1 : value;
  };
  auto expect = [file](const char* text) {
    size_t n = strlen(text);
    char buffer[32];
    return fread(buffer, 1, n, file) == n && memcmp(buffer, text, n) == 0;
  };

  int version = -1;
  int c = getc(file);
  if (c == 'F') {
    BinaryFlag = 0;
    if (expect("ile Version ")) {
      int v = readVersion();
      if (v >= 4 && v <= 10) version = v;
    }
  } else if (c == 'R') {
    BinaryFlag = 0;
    if (expect("escue Model File Version ")) {
      int v = readVersion();
      if (v >= 12) version = v;
    }
  } else if (c != EOF) {
    BinaryFlag = 1;
    if (c >= 4 && c <= 11) {
      version = c;
    } else if (c >= 12 && expect("Rescue Model File")) {
      version = c;
    }
  }
  return version;
}

long RescueFindCodeVersionText(const unsigned char* window, size_t length) {
  if (length < kCodeVersionTextLength) return -1;
  for (size_t i = 0; i + kCodeVersionTextLength <= length; ++i)
    if (memcmp(window + i, kCodeVersionText, kCodeVersionTextLength) == 0) return static_cast<long>(i);
  return -1;
}

void RescueContext::ReadCodeVersion(const char* path, int* major, int* minor) {
  *major = -1;
  *minor = 0;
  RescueString normalized(path);
  NormalizeModelPath(&normalized, 0, 0);
  FILE* file = RescueOpenForReading(normalized.CStr(), true);
  if (file == nullptr) return;
  ReadStreamCodeVersion(file, major, minor);
  fclose(file);
}

// The outputs are reset first, so a missing trailer or an unparsable version leaves major at -1.
// Only the last 60 bytes are searched.
void RescueContext::ReadStreamCodeVersion(FILE* file, int* major, int* minor) {
  *major = -1;
  *minor = 0;
  unsigned char window[60];
  size_t length = ReadTail(file, window, sizeof window);
  long t = RescueFindCodeVersionText(window, length);
  if (t < 0) return;
  int parsedMajor = -1, parsedMinor = 0;
  if (ParseCodeVersion(window + t + kCodeVersionTextLength, window + length, &parsedMajor, &parsedMinor)) {
    *major = parsedMajor;
    *minor = parsedMinor;
  }
}

// A trailer from a code version below 37 sets both widths to 4 bytes. From 37 on, the byte 22
// before the marker sets the run-count width and the byte 12 before it sets the integer width. For
// example, a 4 at t - 22 with 0 at t - 18 gives 8-byte run counts in the byte order opposite to
// SwapBinaryValues. Any other byte value leaves the setting as it was.
void RescueContext::ApplyStoredWidthRule(const unsigned char* window, size_t length) {
  long t = RescueFindCodeVersionText(window, length);
  if (t < 0) return;
  int major = -1, minor = 0;
  if (!ParseCodeVersion(window + t + kCodeVersionTextLength, window + length, &major, &minor)) return;
  if (major < 37) {
    RunCountWidth = IntWidth = 4;
    RunCountSwap = IntSwap = 1;
    return;
  }
  // Marks that would lie before the bytes read are taken as unknown: the settings stay.
  auto mark = [&](long back) { return t >= back ? static_cast<int>(window[t - back]) : -1; };
  switch (mark(22)) {
    case 1: RunCountWidth = 4; RunCountSwap = SwapBinaryValues; break;
    case 4: RunCountWidth = mark(18) > 0 ? 4 : 8; RunCountSwap = !SwapBinaryValues; break;
    case 0: RunCountWidth = 8; RunCountSwap = SwapBinaryValues; break;
    default: break;
  }
  switch (mark(12)) {
    case 1: IntWidth = 4; IntSwap = SwapBinaryValues; break;
    case 4: IntWidth = mark(8) > 0 ? 4 : 8; IntSwap = !SwapBinaryValues; break;
    case 0: IntWidth = 8; IntSwap = SwapBinaryValues; break;
    // 255 makes integers copy the run-count setting chosen just above, so this switch must come
    // second.
    case 255: IntWidth = RunCountWidth; IntSwap = RunCountSwap; break;
    default: break;
  }
}

void RescueContext::ReadStoredWidths(FILE* file) {
  unsigned char window[90];
  size_t length = ReadTail(file, window, sizeof window);
  ApplyStoredWidthRule(window, length);
  RescueSeek(file, 0, SEEK_SET);
}

int LibraryVersion() { return 37; }

int LibrarySubVersion() { return 6; }

// With limit32 set, values outside ±2147483647 throw. Otherwise only the low 32 bits are kept,
// e.g. 4294967301 (2^32 + 5) gives 5.
int RescueNarrowToInt(int64_t value, int16_t limit32) {
  if (limit32 && (value < -2147483647LL || value > 2147483647LL))
    RescueThrow("Model is too large to be read in 32 bit mode.");
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

void RescueFormatUtcTimestamp(RescueString* out) {
  // The placeholder only sizes the buffer. snprintf then writes the 21-character
  // "YYYY-MM-DDTHH:MM:SS Z" form within that capacity.
  out->Assign("YYYY-MM-DD HH:MM:SS Z   ");
  struct tm now;
  RescueUtcNow(&now);
  snprintf(out->text, out->capacity, "%4.4d-%2.2d-%2.2dT%2.2d:%2.2d:%2.2d Z", now.tm_year + 1900,
           now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
}
