// Colours, colour tables with their "Rescue Color Table File", and the
// model's colour-table list: records and side files in both forms against
// bytes written out from the layout, the save policy, the context a side-file
// read leaves behind, write errors, and damaged input.
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <string>
#include <utility>

#include "ArrayTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescueColorTable.h"

using namespace recordtest;

namespace {

// Returns the text, or "(null)" when the string or its text is missing, so EXPECT_STREQ never gets
// a null pointer and an absent name reads differently from an empty one.
const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// ---- colours ------------------------------------------------------------------------------

struct ColorCase {
  // Selects the binary form; false means the text form.
  bool binary;
  // File version under which the record is both read and written back.
  int version;
  // The stored record, used as the input and as the exact output expected after writing.
  std::string bytes;
  const char* name;
  // Expected second component, the one the test checks of the three read.
  float green;
};

class ColorRecord : public testing::TestWithParam<ColorCase> {};

// Each case reads a record and writes it back under the same form and version, so the cases pin
// down the layout in both directions as well as the parsed values.
TEST_P(ColorRecord, HoldsNameAndComponentsFromVersion15AndItemsFrom37) {
  const ColorCase& k = GetParam();
  RescueContext c;
  auto color = Read<RescueColor>(&c, k.bytes, k.binary, k.version, &c);
  EXPECT_EQ(color->isA, R_COLOR);
  EXPECT_STREQ(Text(color->Name), k.name);
  EXPECT_EQ(color->Components[1], k.green);
  // The colour keeps the context it was read with.
  EXPECT_EQ(color->Context, &c);
  EXPECT_EQ(Written(&c, k.binary, k.version, [&](FILE* f) { color->Write(&c, f); }), k.bytes);
}

// Version 14 stores nothing, so empty input gives an empty name, zero components and empty output.
// Version 15 adds the name and three components, and 37 adds the end marker. The binary records
// carry the same components as the text ones, as the shared expected green of 0.5 shows.
INSTANTIATE_TEST_SUITE_P(
    Versions, ColorRecord,
    testing::Values(ColorCase{false, 14, "", "", 0}, ColorCase{true, 14, "", "", 0},
                    ColorCase{false, 15, "Red\n1\n0.5\n0\n", "Red", 0.5f},
                    ColorCase{true, 15, Rec("Red") + F32(0x3f800000) + F32(0x3f000000) + F32(0), "Red", 0.5f},
                    ColorCase{false, 37, "Red\n1\n0.5\n0\nEOD\n", "Red", 0.5f},
                    ColorCase{true, 37, Rec("Red") + F32(0x3f800000) + F32(0x3f000000) + F32(0) + kEod, "Red", 0.5f}),
    [](const testing::TestParamInfo<ColorCase>& info) {
      // Names each case by form and version, such as Text15 or Binary37.
      return std::string(info.param.binary ? "Binary" : "Text") + std::to_string(info.param.version);
    });

TEST(Color, CopyTakesANewIdAndKeepsNameComponentsAndContext) {
  RescueContext c;
  auto color = Read<RescueColor>(&c, "Red\n1\n0.5\n0\n", false, 15, &c);
  RescueColor copy(*color);
  // A copy is given a new id rather than the source's, and the context hands out growing ids, so
  // the copy's id is larger.
  EXPECT_GT(copy.Id, color->Id);
  EXPECT_EQ(copy.Context, &c);
  EXPECT_STREQ(Text(copy.Name), "Red");
  // The copy holds its own name string, not the source's pointer, so deleting either leaves the
  // other intact.
  EXPECT_NE(copy.Name, color->Name);
  EXPECT_EQ(copy.Components[0], 1);
  EXPECT_EQ(copy.Components[1], 0.5f);
  EXPECT_EQ(copy.IsA(R_COLOR) && copy.IsA(R_OBJECT) && !copy.IsA(R_COLOR_TABLE), 1);
  // A source whose name has no text gives an empty name.
  delete color->Name;
  // The old name is deleted first because the colour is given a fresh string in its place.
  color->Name = new RescueString;
  RescueColor unnamed(*color);
  EXPECT_STREQ(Text(unnamed.Name), "");
}

// ---- colour-table side files ------------------------------------------------------------------

// Three entries: a first colour, a second colour announced by the flag 2 (read
// like 1, written as 1), and no colours.
std::string ColorFile(bool binary, int version, int32_t counter, int64_t secondFlag) {
  // Colours carry a name and components from version 15 and an end marker from 37, matching the
  // colour record cases above; the table's own end marker also starts at 37.
  const bool named = version >= 15, eod = version >= 37;
  if (!binary) {
    const std::string e = eod ? "EOD\n" : "";
    // Below version 15 a colour contributes only its end marker, if it has one.
    auto color = [&](const char* lines) { return (named ? std::string(lines) : std::string()) + e; };
    // Header line, save counter and entry count come first. Each entry then holds the first-colour
    // flag and colour, the second-colour flag and colour, then first flag, first value, second
    // flag and second value. The last entry has no colours and all zeros, and a trailing line
    // follows the table.
    return "Rescue Color Table File Version 1\n" + std::to_string(counter) + "\n3\n" +
           "1\n" + color("Red\n1\n0\n0\n") + "0\n1\n0.5\n0\n2\n" +
           "0\n" + std::to_string(secondFlag) + "\n" + color("Blue\n0\n0\n1\n") + "0\n1\n1\n3\n" +
           "0\n0\n0\n0\n0\n0\n" + e + "abracadabra jump jump\n";
  }
  // Binary form of the same layout: 64-bit entry count and colour flags, 16-bit entry flags,
  // 32-bit float values, and the marker in place of the trailing text line.
  const std::string e = eod ? kEod : "";
  auto color = [&](const std::string& bytes) { return (named ? bytes : std::string()) + e; };
  // A lead byte and the title open the file, followed by the 32-bit save counter.
  return "\x01" "Rescue Color Table File" + I32(counter) + I64(3) +
         I64(1) + color(Rec("Red") + F32(0x3f800000) + F32(0) + F32(0)) + I64(0) + I16(1) + F32(0x3f000000) +
         I16(0) + F32(0x40000000) +
         I64(0) + I64(secondFlag) + color(Rec("Blue") + F32(0) + F32(0) + F32(0x3f800000)) + I16(0) +
         F32(0x3f800000) + I16(1) + F32(0x40400000) +
         I64(0) + I64(0) + I16(0) + F32(0) + I16(0) + F32(0) + e + kMarker;
}

class ColorTableTest : public SideFileFixture {
 protected:
  void SetUp() override {
    SideFileFixture::SetUp();
    c.KeepBackups = 0;
  }

  // The record of table 95 with the stored value 4, relinked with the stand-in model.
  std::unique_ptr<RescueColorTable> Table(int version = 37) {
    // Both fields are 64-bit in binary; versions below 37 end without the end marker.
    const std::string record = version >= 37 ? I64(95) + I64(4) + kEod : I64(95) + I64(4);
    auto table = Read<RescueColorTable>(&c, record, true, version, &c);
    // Relinking gives the table the host whose paths, form and options its side-file reads and
    // writes use, so Form and the host fields set in each test act through it.
    table->RelinkWithHost(nullptr, &host);
    return table;
  }

  // Sets the host's form and read version and both context versions together, so the record, the
  // side file and the model agree on one form and version.
  void Form(bool binary, int version = 37) {
    host.binary = binary ? 1 : 0;
    host.readFileVersion = version;
    c.FileVersion = c.ReadFileVersion = version;
  }

  // The side file sits beside the main file with the table id appended, which is why the tests
  // write m.bin.95.
  std::string Side() { return SidePath(95); }
};

TEST_F(ColorTableTest, TheRecordKeepsItsIdAndSixtyFourBitValue) {
  auto table = Read<RescueColorTable>(&c, I64(95) + I64(0x10000000005) + kEod, true, 37, &c);
  EXPECT_EQ(table->isA, R_COLOR_TABLE);
  EXPECT_EQ(table->IsA(R_OBJECT), 1);
  EXPECT_EQ(table->IsA(R_COLOR_TABLE), 0);
  EXPECT_EQ(table->Id, 95);
  // The stored value has bits above 32 and survives the binary read unchanged.
  EXPECT_EQ(table->RecordCount, 0x10000000005);
  // No side file has been read yet, so the save counter still holds -1.
  EXPECT_EQ(table->SaveCounter, -1);
  EXPECT_EQ(table->IsLoaded(), 0);
  table->RelinkWithHost(nullptr, &host);
  // Nothing in memory and nothing to copy: the record alone, every bit of the value kept.
  EXPECT_EQ(Written(&c, true, 37, [&](FILE* f) { table->Write(f); }), I64(95) + I64(0x10000000005) + kEod);
  // The text form holds 32 bits only: such a value is refused rather than changed.
  EXPECT_NE(ThrownText([&] { Written(&c, false, 36, [&](FILE* f) { table->Write(f); }); }), "");
  table->RecordCount = 5;
  // Once the value fits, the text record is a comment line, the id and the value, with no end
  // marker before version 37.
  EXPECT_EQ(Written(&c, false, 36, [&](FILE* f) { table->Write(f); }), "; Color Table\n95\n5\n");
}

TEST_F(ColorTableTest, SideFileReadsEveryColourFlagAndWritesBackTheLayout) {
  for (bool binary : {true, false}) {
    for (int version : {37, 36}) {
      SCOPED_TRACE(std::string(binary ? "binary " : "text ") + std::to_string(version));
      Form(binary, version);
      // The second colour is announced by flag 2 here, so the rewritten file can be told apart by
      // its flag of 1.
      dir.Write("m.bin.95", ColorFile(binary, version, 7, 2));
      auto table = Table(version);
      // Setting the opposite of the side file's form checks that the read hands the caller's flag
      // back afterwards.
      c.BinaryFlag = binary ? 0 : 1;  // what another file left behind
      // Mode 0 reads the whole file; mode 1, further down, reads only the header.
      ASSERT_EQ(table->ReadSideFile(host.mainPath.c_str(), 0), 1) << ErrorText();
      EXPECT_EQ(c.BinaryFlag, binary ? 0 : 1);
      EXPECT_EQ(table->SaveCounter, 7);
      ASSERT_EQ(table->IsLoaded(), 1);
      ASSERT_EQ(table->EntryCount, 3);
      // Capacity matches the count exactly: the read allocates for the stored count and no more.
      EXPECT_EQ(table->EntryCapacity, 3);
      EXPECT_STREQ(Text(table->FirstColors[0]->Name), "Red");
      // A colour flag of 0 leaves that slot null; entry 0 has only a first colour and entry 1 only
      // a second.
      EXPECT_EQ(table->SecondColors[0], nullptr);
      EXPECT_EQ(table->FirstColors[1], nullptr);
      ASSERT_NE(table->SecondColors[1], nullptr);
      EXPECT_EQ(table->SecondColors[1]->Components[2], 1);
      EXPECT_EQ(table->FirstFlags[0], 1);
      EXPECT_EQ(table->FirstValues[0], 0.5f);
      EXPECT_EQ(table->SecondFlags[1], 1);
      EXPECT_EQ(table->SecondValues[1], 3);
      EXPECT_EQ(table->FirstColors[2], nullptr);

      ASSERT_EQ(table->WriteSideFile(), 1) << ErrorText();
      // Writing raises the counter from 7 to 8 and writes the second colour's flag as 1, so the
      // file equals ColorFile with 8 and 1.
      EXPECT_EQ(table->SaveCounter, 8);
      EXPECT_EQ(arraytest::FileText(Side()), ColorFile(binary, version, 8, 1));
      // Unloading frees the entries and nulls the arrays while the counter stays, which the
      // header-only read then confirms.
      table->Unload();
      EXPECT_EQ(table->IsLoaded(), 0);
      EXPECT_EQ(table->EntryCount, 0);
      EXPECT_EQ(table->FirstColors, nullptr);
      // A header-only read takes the counter and loads nothing.
      ASSERT_EQ(table->ReadSideFile(host.mainPath.c_str(), 1), 1);
      EXPECT_EQ(table->SaveCounter, 8);
      EXPECT_EQ(table->IsLoaded(), 0);
    }
  }
}

// A counter read at the top of its 32 bits goes on from the smallest value,
// as the stored field wraps, in both forms, and reads back as written.
TEST_F(ColorTableTest, TheCounterGoesOnFromTheSmallestValueAfterTheLargest) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  // Each pair is the stored counter and the one expected after a write: one below the top simply
  // increments, while the top itself wraps to INT32_MIN.
  const std::pair<int32_t, int32_t> cases[] = {{kTop - 1, kTop}, {kTop, std::numeric_limits<int32_t>::min()}};
  for (bool binary : {true, false}) {
    for (const auto& [stored, next] : cases) {
      SCOPED_TRACE(std::string(binary ? "binary " : "text ") + std::to_string(stored));
      Form(binary);
      dir.Write("m.bin.95", ColorFile(binary, 37, stored, 2));
      auto table = Table();
      ASSERT_EQ(table->ReadSideFile(host.mainPath.c_str(), 0), 1) << ErrorText();
      ASSERT_EQ(table->WriteSideFile(), 1) << ErrorText();
      EXPECT_EQ(table->SaveCounter, next);
      // The file holds the wrapped value in both forms, and the header-only read takes it back
      // unchanged.
      EXPECT_EQ(arraytest::FileText(Side()), ColorFile(binary, 37, next, 1));
      ASSERT_EQ(table->ReadSideFile(host.mainPath.c_str(), 1), 1);
      EXPECT_EQ(table->SaveCounter, next);
    }
  }
}

TEST_F(ColorTableTest, AReadLeavesTheContextsFormVersionsAndWidthsAsItFoundThem) {
  Form(true);
  auto table = Table();
  // Each case gives the bytes to store, the expected answer and the expected error text; empty
  // bytes mean no file at all.
  struct Case {
    const char* name;
    std::string bytes;
    int16_t answer;
    std::string error;
  } cases[] = {
      {"read", ColorFile(true, 37, 7, 1), 1, ""},
      {"another title", "\x01Rescue Colour Table File", 0, "Not a Rescue Color Table File:" + Side()},
      {"text of another title", "Rescue Colour Table File Version 1\n", 0, "Not a Rescue Color Table File:" + Side()},
      {"missing", "", 0, ""},
  };
  // The two refused titles differ from the expected one only in the spelling of one word, in
  // binary and in text, and both give the same message naming the side file.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Removing the file makes the missing case, which answers 0 with no message.
    if (k.bytes.empty()) remove(Side().c_str());
    else dir.Write("m.bin.95", k.bytes);
    // Clearing the error text lets each case's message be checked on its own.
    delete c.ErrorText;
    c.ErrorText = nullptr;
    // Distinctive values for form, version, code version and integer widths; every outcome,
    // success or refusal, must hand them back untouched.
    c.BinaryFlag = 0;
    c.ReadFileVersion = 12;
    c.CodeVersionMajor = 5;
    c.IntWidth = c.RunCountWidth = 4;
    c.IntSwap = 0;
    EXPECT_EQ(table->ReadSideFile(host.mainPath.c_str(), 0), k.answer);
    EXPECT_EQ(ErrorText(), k.error);
    EXPECT_EQ(c.BinaryFlag, 0);
    EXPECT_EQ(c.ReadFileVersion, 12);
    EXPECT_EQ(c.CodeVersionMajor, 5);
    EXPECT_EQ(c.IntWidth, 4);
    EXPECT_EQ(c.RunCountWidth, 4);
    EXPECT_EQ(c.IntSwap, 0);
  }
}

TEST_F(ColorTableTest, TheBodyIsReadUnderTheModelsVersionWhateverWasReadLast) {
  for (int version : {37, 36}) {
    Form(true, version);
    dir.Write("m.bin.95", ColorFile(true, version, 1, 1));
    auto table = Table(version);
    // The context's read version is set to the other version, as an earlier read would leave it;
    // the body still reads correctly because it follows the host's version set by Form.
    c.ReadFileVersion = version == 37 ? 36 : 37;  // the version of the file read before
    ASSERT_EQ(table->ReadSideFile(host.mainPath.c_str(), 0), 1) << version;
    EXPECT_EQ(table->EntryCount, 3);
    EXPECT_EQ(table->SecondColors[1]->Components[2], 1);
  }
}

TEST_F(ColorTableTest, AFailedWriteAnswersFalseWithItsMessageAndKeepsTheOldFile) {
  Form(true);
  dir.Write("m.bin.95", ColorFile(true, 37, 7, 2));
  auto table = Table();
  ASSERT_EQ(table->ReadSideFile(host.mainPath.c_str(), 0), 1);
  // The hook makes the final replacement fail with EACCES; it is removed right after, so later
  // writes replace files normally.
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EACCES; });
  const int16_t written = table->WriteSideFile();
  RescueSetSideFileReplaceHookForTesting(nullptr);
  EXPECT_EQ(written, 0);
  // The message starts with the side path and, in parentheses, the code the hook returned;
  // anything after that is not checked.
  EXPECT_EQ(ErrorText().rfind("Error writing color table:" + Side() + " (13)", 0), 0u) << ErrorText();
  // A failed write keeps the counter at 7, the old file intact and no temporary file beside it.
  EXPECT_EQ(table->SaveCounter, 7);
  EXPECT_EQ(arraytest::FileText(Side()), ColorFile(true, 37, 7, 2));
  EXPECT_FALSE(RescueStatPath((Side() + ".tmp").c_str()).exists);
}

// What the record writer does with the side file, by the property options.
TEST_F(ColorTableTest, TheSavePolicyWritesCopiesOrKeepsTheSideFile) {
  // In memory, entries are written unless loading is delayed while the table is unmodified and
  // load-all is off. Not in memory, they are copied only under load-all and kept otherwise. The
  // version 9 case keeps the file even with entries in memory and no delay.
  struct Case {
    const char* name;
    bool load;       // the entries are in memory
    int16_t delay;   // the context's delay-property-load option
    int16_t modified;
    int16_t loadAll;
    bool source;     // a source path holds the file, the main path not
    int version;
    const char* expect;  // "written", "copied", "kept" or "none"
  } cases[] = {
      {"in memory, no delay", true, 0, 0, 0, false, 37, "written"},
      {"in memory, delayed", true, 1, 0, 0, false, 37, "kept"},
      {"in memory, modified", true, 1, 1, 0, false, 37, "written"},
      {"in memory, load all", true, 1, 0, 1, false, 37, "written"},
      {"not in memory, load all", false, 1, 0, 1, false, 37, "copied"},
      {"not in memory, load all, from the source", false, 1, 0, 1, true, 37, "copied"},
      {"not in memory", false, 0, 0, 0, false, 37, "kept"},
      {"before version 10", true, 0, 0, 0, false, 9, "kept"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Form(true, k.version);
    TempDir source;
    host.sourcePath = k.source ? source.File("s.bin") : "";
    // The file is placed at the source path when one is set, else beside the main file.
    const std::string from = k.source ? source.File("s.bin.95") : Side();
    // The main side file is removed first, so keeping a file from the source leaves no side file
    // beside the main file.
    remove(Side().c_str());
    FILE* f = fopen(from.c_str(), "wb");
    const std::string stored = ColorFile(true, k.version, 7, 2);
    fwrite(stored.data(), 1, stored.size(), f);
    fclose(f);
    auto table = Table(k.version);
    if (k.load) {
      ASSERT_EQ(table->ReadSideFile(k.source ? host.sourcePath.c_str() : host.mainPath.c_str(), 0), 1);
    }
    table->Modified = k.modified;
    c.DelayPropertyLoad = k.delay;
    host.loadAllProperties = k.loadAll;
    // The record is text while the side file is binary: the record keeps its form.
    const std::string record = Written(&c, false, k.version, [&](FILE* out) { table->Write(out); });
    EXPECT_EQ(record, std::string("; Color Table\n95\n4\n") + (k.version >= 37 ? "EOD\n" : ""));
    const std::string expect = k.expect;
    if (expect == "kept") {
      EXPECT_EQ(arraytest::FileText(from), stored);
      if (k.source) {
        EXPECT_FALSE(RescueStatPath(Side().c_str()).exists);
      }
    } else {
      // Writing and copying give the same result: the file rewritten beside the main file with
      // counter 8 and flag 1.
      EXPECT_EQ(arraytest::FileText(Side()), ColorFile(true, k.version, 8, 1));
    }
    // A copy loads the entries only for the write and unloads them again, so the loaded state is
    // what it was before.
    EXPECT_EQ(table->IsLoaded(), k.load ? 1 : 0);  // a copy is unloaded again
  }
}

TEST_F(ColorTableTest, WithoutAnyPathTheRecordTouchesNoFile) {
  Form(true);
  // With both paths cleared there is no side file to read or write.
  host.mainPath.clear();
  host.sourcePath.clear();
  host.loadAllProperties = 1;
  auto table = Table();
  EXPECT_EQ(Written(&c, true, 37, [&](FILE* f) { table->Write(f); }), I64(95) + I64(4) + kEod);
  // WriteSideFile answers 0 without adding any error text.
  EXPECT_EQ(table->WriteSideFile(), 0);
  EXPECT_EQ(ErrorText(), "");
  // A refused copy source leaves the record in its own form.
  host.mainPath = dir.File("m.bin");
  // The stored title is refused, so the copy that load-all asks for fails.
  dir.Write("m.bin.95", "Rescue Colour Table File Version 1\n");
  EXPECT_EQ(Written(&c, false, 37, [&](FILE* f) { table->Write(f); }), "; Color Table\n95\n4\nEOD\n");
  // The refusal is reported with the side path, yet the record text above is complete.
  EXPECT_EQ(ErrorText(), "Not a Rescue Color Table File:" + Side());
}

TEST_F(ColorTableTest, EveryPrefixOfASideFileLoadsWhollyOrNotAtAll) {
  for (bool binary : {true, false}) {
    Form(binary);
    const std::string whole = ColorFile(binary, 37, 7, 2);
    auto table = Table();
    for (size_t n = 0; n <= whole.size(); ++n) {
      SCOPED_TRACE(n);
      dir.Write("m.bin.95", whole.substr(0, n));
      // An unusual form flag that every outcome, a thrown error included, must leave in place.
      c.BinaryFlag = 7;
      // Stays -1 when the read throws instead of answering.
      int16_t answer = -1;
      const std::string thrown = ThrownText([&] { answer = table->ReadSideFile(host.mainPath.c_str(), 0); });
      EXPECT_EQ(c.BinaryFlag, 7);
      // A full answer means all three entries; any other outcome, thrown or false, leaves nothing
      // loaded.
      if (answer == 1) {
        EXPECT_EQ(table->EntryCount, 3);
      } else {
        EXPECT_EQ(table->IsLoaded(), 0);
        EXPECT_EQ(table->FirstColors, nullptr);
      }
    }
  }
}

TEST_F(ColorTableTest, HostileEntryCountsAreRefusedBeforeTheyAllocate) {
  // A too-large count, a negative one and the largest 64-bit count.
  for (int64_t count : {int64_t{1000000}, int64_t{-1}, INT64_MAX}) {
    Form(true);
    // After the count the body holds only an end marker, so any accepted count would run out of
    // data; the message check shows the count itself was refused.
    dir.Write("m.bin.95", "\x01" "Rescue Color Table File" + I32(1) + I64(count) + kEod + kMarker);
    auto table = Table();
    const std::string thrown = ThrownText([&] { table->ReadSideFile(host.mainPath.c_str(), 0); });
    EXPECT_NE(thrown.find("colour-table entry count"), std::string::npos) << thrown;
    EXPECT_EQ(table->IsLoaded(), 0);
  }
}

// ---- the model's list ---------------------------------------------------------------------------

std::string ListText(const std::string& firstLength, const std::string& firstName) {
  // Three entries, each a stored name length, the name and a table record. The first entry's
  // length and name are parameters so tests can make them disagree, the third has an empty name,
  // and an end marker closes the list.
  return "3\n" + firstLength + "\n" + firstName + "\n; Color Table\n95\n4\nEOD\n" +
         "4\nBlue\n; Color Table\n96\n0\nEOD\n" +
         "0\n\n; Color Table\n97\n1\nEOD\n" +
         "EOD\n";
}

std::string ListBinary(int64_t firstLength, const std::string& firstName) {
  // Binary form of the same list, with 64-bit lengths and counts.
  return I64(3) + I64(firstLength) + Rec(firstName) + I64(95) + I64(4) + kEod +
         I64(4) + Rec("Blue") + I64(96) + I64(0) + kEod +
         I64(0) + Rec("") + I64(97) + I64(1) + kEod + kEod;
}

TEST_F(ColorTableTest, ListOfThreeReservesTenAndWritesItsLayoutBack) {
  for (bool binary : {true, false}) {
    Form(binary);
    const std::string stored = binary ? ListBinary(3, "Red") : ListText("3", "Red");
    auto list = Read<RescueColorTableList>(&c, stored, binary, 37, &c);
    EXPECT_EQ(list->Count, 3);
    // Reading three tables leaves room for ten.
    EXPECT_EQ(list->Capacity, 10);
    EXPECT_STREQ(list->NameAt(0), "Red");
    EXPECT_STREQ(list->NameAt(1), "Blue");
    EXPECT_STREQ(list->NameAt(2), "");
    // An index past the count gives a null name rather than failing.
    EXPECT_EQ(list->NameAt(3), nullptr);
    EXPECT_EQ(list->TableAt(1)->Id, 96);
    EXPECT_EQ(list->TableAt(2)->RecordCount, 1);
    EXPECT_EQ(list->IsA(R_OBJECT), 1);
    // Each table needs a host before the list can write it.
    for (int64_t i = 0; i < list->Count; ++i) list->TableAt(i)->RelinkWithHost(nullptr, &host);
    // The written list matches the stored bytes in both forms.
    EXPECT_EQ(Written(&c, binary, 37, [&](FILE* f) { list->Write(&c, f); }), stored);
  }
}

TEST_F(ColorTableTest, ANameLongerThanItsStoredLengthIsCutAndTheListStaysInStep) {
  for (bool binary : {true, false}) {
    const std::string stored = binary ? ListBinary(3, "Rainbow") : ListText("3", "Rainbow");
    auto list = Read<RescueColorTableList>(&c, stored, binary, 37, &c);
    // The name is cut to its stored length of 3, yet the table after it still reads as 95, so the
    // reader consumes the whole stored name and stays in step.
    EXPECT_STREQ(list->NameAt(0), "Rai");
    EXPECT_EQ(list->TableAt(0)->Id, 95);
    EXPECT_STREQ(list->NameAt(1), "Blue");
  }
}

TEST_F(ColorTableTest, HostileNameLengthsAndCountsAreRefused) {
  struct Case {
    bool binary;
    std::string bytes;
    const char* message;
  } cases[] = {
      {true, ListBinary(-1, "Red"), "colour-table name length is negative"},
      {false, ListText("-1", "Red"), "colour-table name length is negative"},
      {true, ListBinary(1000000, "Red"), "colour-table name length of 1000000"},
      {false, ListText("1000000", "Red"), "colour-table name length of 1000000"},
      {true, I64(INT64_MAX) + kEod, "colour-table count"},
      {true, I64(-5) + kEod, "colour-table count"},
  };
  for (const Case& k : cases) {
    TempStream s(k.bytes);
    ReadAs as(&c, k.binary, 37);
    // The list is built and deleted at once; only the thrown text matters.
    const std::string thrown = ThrownText([&] { delete new RescueColorTableList(&c, s.get()); });
    EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
  }
}

}  // namespace
