// The context: initial state, errors and progress, path normalisation, the
// header probe, the code-version trailer and the stored-width rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueString.h"
#include "TestFiles.h"

namespace {

// Wraps the path in a RescueString, lets the context normalise it in place for reading or writing
// in the given form, and returns the result.
std::string Normalized(RescueContext& c, const std::string& path, int16_t forWrite = 0, int16_t binary = 0) {
  RescueString s(path.c_str());
  c.NormalizeModelPath(&s, forWrite, binary);
  return s.CStr();
}

struct Recorder : RescueProgressReporter {
  // Keeps every reported text in order of arrival.
  std::vector<std::string> texts;
  void Report(const char* text) override { texts.push_back(text); }
};

}  // namespace

// A fresh context starts ids at 1, delays property and geometry loads, normalises names, keeps
// backups, and takes binary widths of 8 with swapping on and the 32-bit limit set.
TEST(Context, StartsWithTheDocumentedValues) {
  RescueContext c;
  EXPECT_EQ(c.NextId, 1);
  EXPECT_EQ(c.FileVersion, 0);
  EXPECT_EQ(c.ReadFileVersion, 0);
  EXPECT_EQ(c.ProgressReporter, nullptr);
  EXPECT_EQ(c.PropertyIndex, nullptr);
  EXPECT_EQ(c.DelayPropertyLoad, 1);
  EXPECT_EQ(c.DelayGeometryLoad, 1);
  EXPECT_EQ(c.NormalizeNames, 1);
  EXPECT_EQ(c.KeepBackups, 1);
  EXPECT_EQ(c.Model, nullptr);
  EXPECT_EQ(c.ErrorText, nullptr);
  EXPECT_EQ(c.RunCountWidth, 8);
  EXPECT_EQ(c.RunCountSwap, 1);
  EXPECT_EQ(c.IntWidth, 8);
  EXPECT_EQ(c.IntSwap, 1);
  EXPECT_EQ(c.File, nullptr);
  EXPECT_EQ(c.SwapBinaryValues, 1);
  EXPECT_EQ(c.Limit32Bit, 1);
  EXPECT_EQ(LibraryVersion(), 37);
  EXPECT_EQ(LibrarySubVersion(), 6);
}

TEST(Context, ErrorsAccumulateOneALine) {
  RescueContext c;
  c.AddError("Model version number is out of range.");
  c.AddError("Failed to open main model file.");
  // Messages are joined with a newline, with no newline after the last.
  EXPECT_STREQ(c.ErrorText->CStr(), "Model version number is out of range.\nFailed to open main model file.");
}

TEST(Context, ReportGoesToTheInstalledReporter) {
  RescueContext c;
  // Without a reporter the text is dropped.
  c.Report("nobody listens");
  Recorder first, second;
  // Setting a reporter returns the one it replaces, so a caller can put it back.
  EXPECT_EQ(c.SetProgressReporter(&first), nullptr);
  c.Report("Units");
  EXPECT_EQ(c.SetProgressReporter(&second), &first);
  EXPECT_EQ(c.SetProgressReporter(nullptr), &second);
  // After the reporter is cleared, reports go nowhere, so the first recorder holds only the text
  // sent while it was installed.
  c.Report("dropped");
  EXPECT_EQ(first.texts, std::vector<std::string>{"Units"});
  EXPECT_TRUE(second.texts.empty());
}

// A directory stands for the model named like it inside: the binary main file is preferred when
// both exist, and the text one is used otherwise, also when nothing exists yet.
TEST(NormalizeModelPath, FindsTheMainFile) {
  TempDir dir;
  dir.MakeDir("both");
  dir.Write("both/both.bin", "x");
  dir.Write("both/both.txt", "x");
  dir.MakeDir("text");
  dir.Write("text/text.txt", "x");
  dir.MakeDir("plain");
  dir.Write("plain/plain", "x");
  const std::string d = dir.path();
  struct Case {
    std::string in, out;
  } cases[] = {
      {d + "/both", d + "/both/both.bin"},
      {d + "/both/", d + "/both/both.bin"},
      {d + "/text", d + "/text/text.txt"},
      {d + "/both/both.bin", d + "/both/both.bin"},
      {d + "/both/both.txt", d + "/both/both.txt"},
      {d + "/missing", d + "/missing/missing.txt"},
      {d + "/both/both.bin.123", d + "/both/both.bin"},
      {d + "/both/both.bin.wireframe", d + "/both/both.bin"},
      {d + "/both/both.bin.lock", d + "/both/both.bin"},
      {d + "/both/both.bin.7.lock", d + "/both/both.bin"},
      {d + "/text/text.", d + "/text/text/text.txt"},  // a bare point goes, then the name is appended
      {d + "/both/both.dat", d + "/both/both.dat"},
      {d + "/plain/plain", d + "/plain/plain/plain"},  // an existing file is taken as it is named
      {"D\\m\\m.bin.123", "D\\m\\m.bin"},
      {"./rel", "./rel/rel.txt"},
  };
  // Side-file suffixes such as a number, wireframe or lock, alone or combined, are stripped back
  // to the main file; an unknown extension is kept, and backslash and relative paths follow the
  // same rules.
  for (const Case& k : cases) {
    RescueContext c;
    // A fresh context per case keeps options from earlier cases out.
    EXPECT_EQ(Normalized(c, k.in), k.out) << k.in;
  }
}

TEST(NormalizeModelPath, WritingAppendsTheFormsExtension) {
  RescueContext c;
  // Writing to a path that does not exist takes the extension from the form flag, while an
  // existing .bin name is kept even for the text form.
  EXPECT_EQ(Normalized(c, "/no/such/model", 1, 1), "/no/such/model/model.bin");
  EXPECT_EQ(Normalized(c, "/no/such/model", 1, 0), "/no/such/model/model.txt");
  EXPECT_EQ(Normalized(c, "/no/such/model/model.bin", 1, 0), "/no/such/model/model.bin");
}

TEST(NormalizeModelPath, SwitchedOffLeavesPathsAlone) {
  RescueContext c;
  c.NormalizeNames = 0;
  // With NormalizeNames off even a side-file suffix stays.
  EXPECT_EQ(Normalized(c, "/no/such/model.123"), "/no/such/model.123");
}

// Text headers must read "File Version" exactly with the number ended by a line end; CRLF is
// accepted, and 11 is refused in this wording. In these cases a binary lead byte is the version
// itself: 4 and 11 pass, 3 is refused, and 12 needs the title after it.
TEST(ProbeModelFile, RecognisesHeadersOfBothForms) {
  struct Case {
    const char* name;
    Bytes bytes;
    int version;
    int16_t binary;
  } cases[] = {
      {"text 4", Bytes{'F','i','l','e',' ','V','e','r','s','i','o','n',' ','4','\n'}, 4, 0},
      {"text 10 crlf", Bytes{'F','i','l','e',' ','V','e','r','s','i','o','n',' ','1','0','\r','\n'}, 10, 0},
      {"text 11 old form", Bytes{'F','i','l','e',' ','V','e','r','s','i','o','n',' ','1','1','\n'}, -1, 0},
      {"no digits", Bytes{'F','i','l','e',' ','V','e','r','s','i','o','n',' ','\n'}, -1, 0},
      {"runaway digits", Bytes{'F','i','l','e',' ','V','e','r','s','i','o','n',' ','0','0','0','0','0','4'}, -1, 0},
      {"wrong words", Bytes{'F','i','l','e',' ','v','e','r','s','i','o','n',' ','4','\n'}, -1, 0},
      {"binary 4", Bytes{4, 0, 0}, 4, 1},
      {"binary 11", Bytes{11}, 11, 1},
      {"binary 3", Bytes{3, 0}, -1, 1},
      {"binary 12 without magic", Bytes{12, 'R', 'e', 's'}, -1, 1},
  };
  for (const Case& k : cases) {
    TempDir dir;
    dir.Write("m.bin", k.bytes);
    RescueContext c;
    // 7 is no valid form, so the check below shows the probe sets the form from the header even
    // when it refuses the version.
    c.BinaryFlag = 7;
    EXPECT_EQ(c.ProbeModelFile(dir.File("m.bin").c_str()), k.version) << k.name;
    EXPECT_EQ(c.BinaryFlag, k.binary) << k.name;
  }
  // The longer title is accepted for 12 and 37 and refused for 3 and 11.
  struct Named {
    std::string header;
    int version;
    int16_t binary;
  } named[] = {
      {"Rescue Model File Version 37\n", 37, 0},
      {"Rescue Model File Version 12\n", 12, 0},
      {"Rescue Model File Version 3\n", -1, 0},
      {"Rescue Model File Version 11\n", -1, 0},
      {std::string(1, '\x25') + "Rescue Model File", 37, 1},
      {std::string(1, '\x26') + "Rescue Model File", 38, 1},  // the open refuses it, the probe reads it
  };
  for (const Named& k : named) {
    TempDir dir;
    dir.Write("m.bin", k.header);
    RescueContext c;
    EXPECT_EQ(c.ProbeModelFile(dir.File("m.bin").c_str()), k.version) << k.header;
    EXPECT_EQ(c.BinaryFlag, k.binary) << k.header;
  }
}

TEST(ProbeModelFile, MissingFileLeavesTheFormAlone) {
  RescueContext c;
  c.BinaryFlag = 1;
  // A missing file answers -1, and the form flag keeps its value.
  EXPECT_EQ(c.ProbeModelFile("/no/such/dir/m.bin"), -1);
  EXPECT_EQ(c.BinaryFlag, 1);
  TempDir dir;
  dir.Write("empty.bin", "");
  // An empty file also answers -1.
  EXPECT_EQ(c.ProbeModelFile(dir.File("empty.bin").c_str()), -1);
}

TEST(ReadCodeVersion, ParsesTheTrailer) {
  // The trailer can follow other text; a major number alone gives minor 0, and without a readable
  // trailer the result is -1 and 0.
  struct Case {
    std::string contents;
    int major, minor;
  } cases[] = {
      {std::string(80, 'x') + "written by code version 37.2", 37, 2},
      {"written by code version 36.9\n", 36, 9},
      {"written by code version 37.125\n", 37, 125},
      {std::string(40, 'x') + "written by code version 37", 37, 0},
      {"short", -1, 0},
      {"", -1, 0},
      {std::string(100, 'x'), -1, 0},
      {"written by code version x", -1, 0},
  };
  for (const Case& k : cases) {
    TempDir dir;
    dir.Write("m.bin", k.contents);
    RescueContext c;
    // Starting both at 5 shows the outputs are set even on failure.
    int major = 5, minor = 5;
    c.ReadCodeVersion(dir.File("m.bin").c_str(), &major, &minor);
    EXPECT_EQ(major, k.major) << k.contents;
    EXPECT_EQ(minor, k.minor) << k.contents;
  }
  RescueContext c;
  int major = 5, minor = 5;
  c.ReadCodeVersion("/no/such/file.bin", &major, &minor);
  EXPECT_EQ(major, -1);
  // A missing file gives the same -1 and 0 as a file without the trailer.
  EXPECT_EQ(minor, 0);
}

namespace {

// A 90-byte window ending in the trailer, with the mark bytes placed relative to it.
Bytes Window(const std::string& version, int w1, int w1b, int w2, int w2b, size_t before = 40) {
  // The window holds `before` filler bytes, then the trailer text; t is where the text starts.
  std::string text = "written by code version " + version;
  Bytes window(before, 0xEE);
  size_t t = window.size();
  window.insert(window.end(), text.begin(), text.end());
  // Marks sit 22, 18, 12 and 8 bytes before the text's start; a negative argument leaves that byte
  // as filler.
  if (w1 >= 0) window[t - 22] = static_cast<unsigned char>(w1);
  if (w1b >= 0) window[t - 18] = static_cast<unsigned char>(w1b);
  if (w2 >= 0) window[t - 12] = static_cast<unsigned char>(w2);
  if (w2b >= 0) window[t - 8] = static_cast<unsigned char>(w2b);
  return window;
}

}  // namespace

// The first pair of marks decides the run-count width and swap, the second the integer ones, as
// the major-alone case shows with 4 and 8. Below code version 37 both widths are 4 whatever the
// marks. A mark of 9 keeps the defaults, a mark of 4 turns swapping off with its companion
// choosing 4 or 8, and SwapBinaryValues off turns swapping off for the marks 0 and 255.
TEST(StoredWidthRule, DerivesWidthsFromTheMarks) {
  struct Case {
    const char* name;
    Bytes window;
    int16_t swapValues;
    int runWidth, runSwap, intWidth, intSwap;
  } cases[] = {
      {"below 37 ignores marks", Window("36.9", 0, 0, 0, 0), 1, 4, 1, 4, 1},
      {"below 37, swap off", Window("36.9", 0, 0, 0, 0), 0, 4, 1, 4, 1},
      {"37 with 0 and 255", Window("37.0", 0, 0, 255, 0), 1, 8, 1, 8, 1},
      {"37 with 0 and 255, swap off", Window("37.0", 0, 0, 255, 0), 0, 8, 0, 8, 0},
      {"marks 1", Window("37.0", 1, 0, 1, 0), 1, 4, 1, 4, 1},
      {"marks 4 with companions set", Window("37.1", 4, 1, 4, 1), 1, 4, 0, 4, 0},
      {"marks 4 with companions clear", Window("37.1", 4, 0, 4, 0), 1, 8, 0, 8, 0},
      {"unknown marks keep settings", Window("37.0", 9, 0, 9, 0), 1, 8, 1, 8, 1},
      {"major alone", Window("38", 1, 0, 0, 0), 1, 4, 1, 8, 1},
      {"marks before the window", Window("37.0", -1, -1, -1, -1, 10), 1, 8, 1, 8, 1},
      {"no trailer", Bytes(90, 0), 1, 8, 1, 8, 1},
      {"window shorter than the text", Bytes(10, 'w'), 1, 8, 1, 8, 1},
  };
  // Without a trailer, or with a window shorter than its text, the defaults stay.
  for (const Case& k : cases) {
    RescueContext c;
    c.SwapBinaryValues = k.swapValues;
    c.ApplyStoredWidthRule(k.window.data(), k.window.size());
    EXPECT_EQ(c.RunCountWidth, k.runWidth) << k.name;
    EXPECT_EQ(c.RunCountSwap, k.runSwap) << k.name;
    EXPECT_EQ(c.IntWidth, k.intWidth) << k.name;
    EXPECT_EQ(c.IntSwap, k.intSwap) << k.name;
  }
}

TEST(StoredWidthRule, MarksCountFromWhereTheTextStarts) {
  // The text starts at offset 65 of the 90-byte window, past the first 60 offsets.
  Bytes window = Window("37.0", 1, 0, 1, 0, 65);
  ASSERT_EQ(window.size(), 65u + 28u);
  TempDir dir;
  dir.Write("m.bin", window);
  FILE* f = fopen(dir.File("m.bin").c_str(), "rb");
  RescueContext c;
  // Reads the window from the file, applies the rule, and seeks back to the start for the reader
  // that follows.
  c.ReadStoredWidths(f);
  EXPECT_EQ(c.IntWidth, 4);
  EXPECT_EQ(c.RunCountWidth, 4);
  EXPECT_EQ(ftell(f), 0) << "seeks back to the start";
  fclose(f);
}

// With the limit on, only values within plus or minus 2147483647 pass, so INT32_MIN is refused
// too; with it off, the value keeps its low 32 bits, as 4294967303 gives 7.
TEST(NarrowToInt, RefusesWhatThirtyTwoBitsCannotHold) {
  struct Case {
    int64_t value;
    int16_t limit;
    bool throws;
    int result;
  } cases[] = {
      {2147483647, 1, false, 2147483647},
      {-2147483647, 1, false, -2147483647},
      {-2147483648LL, 1, true, 0},
      {2147483648LL, 1, true, 0},
      {-2147483648LL, 0, false, INT32_MIN},
      {4294967303LL, 0, false, 7},
  };
  for (const Case& k : cases) {
    if (k.throws) {
      try {
        RescueNarrowToInt(k.value, k.limit);
        ADD_FAILURE() << k.value;
      } catch (const char* message) {
        // The refusal is thrown as a C string, not as an exception object.
        EXPECT_STREQ(message, "Model is too large to be read in 32 bit mode.");
      }
    } else {
      EXPECT_EQ(RescueNarrowToInt(k.value, k.limit), k.result) << k.value;
    }
  }
}

TEST(UtcTimestamp, FormatsTheFixedClock) {
  // A fixed clock makes the text predictable: date, T, time and a Z after a space.
  RescueSetClockForTesting(0);
  RescueString s;
  RescueFormatUtcTimestamp(&s);
  EXPECT_STREQ(s.CStr(), "1970-01-01T00:00:00 Z");
  RescueSetClockForTesting(1797417045);
  RescueFormatUtcTimestamp(&s);
  EXPECT_STREQ(s.CStr(), "2026-12-16T10:30:45 Z");
  // For a clock of -1 only the length is checked: the text keeps its 21 characters.
  RescueSetClockForTesting(-1);
  RescueFormatUtcTimestamp(&s);
  EXPECT_EQ(strlen(s.CStr()), 21u);
}
