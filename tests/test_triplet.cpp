// Triplet and quadruplet arrays: the "Rescue Triplet File" in both forms and
// every body version, records at every version, load on first use, values
// computed from regular axes, reversal and flips, failed rewrites, damage.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ArrayTestKit.h"
#include "RescueCoordinateSystem.h"
#include "RescueTripletArray.h"

namespace {

// Copies n floats from v into a vector so arrays can be compared with EXPECT_EQ. A null pointer
// gives an empty vector, which is how an absent coordinate is expected.
std::vector<float> Floats(const float* v, int64_t n) { return v ? std::vector<float>(v, v + n) : std::vector<float>(); }

// Replaces a buffer and its length with a copy of values. The arrays hold their values in malloc'd
// buffers released with free, so the buffer passed in must be null or come from malloc.
void Set(float** buffer, int64_t* length, const std::vector<float>& values) {
  // Releases the old buffer first, so a second Set on the same field neither leaks nor leaves the
  // old pointer in place.
  free(*buffer);
  *buffer = static_cast<float*>(malloc(values.size() * sizeof(float)));
  memcpy(*buffer, values.data(), values.size() * sizeof(float));
  *length = static_cast<int64_t>(values.size());
}

// In the binary header these title bytes follow the byte 03, which matches the "Version 3" that
// the text form writes after the same title.
const Bytes kTitle = Text("Rescue Triplet File");

// Gives each test a way to build arrays linked to the fixture's host, which supplies the side-file
// paths, number widths and versions. Coordinate systems made here are owned by the fixture and
// outlive every array that refers to them.
class TripletTest : public SideFileFixture {
 protected:
  // A triplet array of the given class read from its version-37 record, on a grid, relinked.
  template <typename T = RescueTripletArray>
  std::unique_ptr<T> Make(int64_t id, RescueGrid* grid) {
    // The record holds the missing value -999, the array's id, and EOD. The id picks the side
    // file, so Make(17, …) reads and writes m.bin.17.
    auto a = ReadText<T>("-999\n" + std::to_string(id) + "\nEOD\n");
    a->Grid = grid;
    // Grid is set before relinking because computed values, flips and padding all take the grid's
    // node counts.
    a->RelinkWithHost(nullptr, &host);
    return a;
  }
  // Reads a coordinate-system record whose axes have ids 100, 101, 102.
  RescueCoordinateSystem* System() {
    // Axes with ids 100, 101 and 102 stand for X, Y and Z. A grid axis whose
    // CoordinateSystemAxisId matches one of these ids supplies that coordinate.
    TempStream s(std::string("1\nCS\n0\n100\nX\nm\nEOD\n101\nY\nm\nEOD\n102\nZ\nm\nEOD\n0\n0\n0\n0\n0\n"
                             "0\n0\n0\n0\n0\n0\n0\n0\nEOD\n"));
    // The record is text, so the context must read it as text.
    c.BinaryFlag = 0;
    systems.emplace_back(new RescueCoordinateSystem(&c, s.get()));
    return systems.back().get();
  }
  std::vector<std::unique_ptr<RescueCoordinateSystem>> systems;
};

// X 1, 1, 1, 2 and Y 5, 5, 5, 5 in memory, Z absent.
void FillXY(RescueTripletArray* a) {
  // Loaded = 1 marks the values as already in memory, so a write uses them instead of loading the
  // side file first.
  Set(&a->XValue, &a->XValueLength, {1, 1, 1, 2});
  Set(&a->YValue, &a->YValueLength, {5, 5, 5, 5});
  a->Loaded = 1;
}

// In the expected binary file, the counter 00 00 00 01 is the first save. Each coordinate is an
// 8-byte count followed by runs of a length byte and a float. For X, 03 3F 80 00 00 means three
// times 1.0 and 01 40 00 00 00 means one 2.0. For Y, 04 40 A0 00 00 means four times 5.0.
TEST_F(TripletTest, SideFileLayoutInBothForms) {
  auto a = Make(17, MakeGrid({{0, 2}, {0, 2}}));
  FillXY(a.get());
  ASSERT_TRUE(a->WriteSideFile());
  Bytes expected = Cat({HexBytes("03"), kTitle, HexBytes("00 00 00 01"),
                        HexBytes("00 00 00 00 00 00 00 04  03 3F 80 00 00  01 40 00 00 00"),
                        HexBytes("00 00 00 00 00 00 00 04  04 40 A0 00 00"),
                        HexBytes("00 00 00 00 00 00 00 00"),   // no Z
                        HexBytes("00 00 00 00 00 00 00 00"),   // no cell table
                        HexBytes("00 04 45 4F 44 00"),         // "EOD"
                        BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(17))), HexString(expected));
  EXPECT_EQ(a->SaveCounter, 1);

  // The text form of the second save has counter 2, then X as count 4 with runs 3×1 and 1×2, then
  // Y as count 4 with run 4×5, then zero counts for Z and the cell table.
  host.binary = 0;
  ASSERT_TRUE(a->WriteSideFile());
  Bytes text = ReadFileBytes(SidePath(17));
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "Rescue Triplet File Version 3\n2\n4\n3\n1\n1\n2\n4\n4\n5\n0\n0\nEOD\nabracadabra jump jump\n");
}

// The host asks for 4-byte ints that are not swapped. The count 2 therefore sits at bytes 24–27 as
// 02 00 00 00 (1 version byte, 19 title bytes and a 4-byte counter come before it). The context's
// 8-byte swapped settings must not disturb the read that follows.
TEST_F(TripletTest, RewriteUsesTheWidthsItsReaderRestores) {
  host.intWidth = host.runCountWidth = 4;
  host.intSwap = host.runCountSwap = 0;  // the model's; the context holds 8 and swapped
  auto a = Make(16, MakeGrid({{0, 2}}));
  Set(&a->XValue, &a->XValueLength, {1, 2});
  a->Loaded = 1;
  ASSERT_TRUE(a->WriteSideFile());
  Bytes b = ReadFileBytes(SidePath(16));
  EXPECT_EQ(HexString(Bytes(b.begin() + 24, b.begin() + 28)), "02 00 00 00");
  c.IntWidth = c.RunCountWidth = 8;
  c.IntSwap = c.RunCountSwap = 1;
  ASSERT_TRUE(a->Load());
  EXPECT_EQ(Floats(a->XValue, a->XValueLength), (std::vector<float>{1, 2}));
}

// At version 37 the file ends with a measured-depth section after the first EOD (count 2, one run
// of two 7s, EOD). At version 29 that section is left out, and the counter rises from 1 to 2
// between the two saves.
TEST_F(TripletTest, QuadrupletAddsMeasuredDepthFromVersionThirty) {
  auto q = Make<RescueQuadrupletArray>(18, MakeGrid({{0, 2}}));
  Set(&q->XValue, &q->XValueLength, {1, 2});
  Set(&q->MDValue, &q->MDValueLength, {7, 7});
  q->Loaded = 1;
  host.binary = 0;
  c.FileVersion = 37;
  ASSERT_TRUE(q->WriteSideFile());
  Bytes b = ReadFileBytes(SidePath(18));
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "Rescue Triplet File Version 3\n1\n2\n253\n2\n1\n2\n0\n0\n0\nEOD\n2\n2\n7\nEOD\nabracadabra jump jump\n");
  c.FileVersion = 29;
  ASSERT_TRUE(q->WriteSideFile());
  b = ReadFileBytes(SidePath(18));
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "Rescue Triplet File Version 3\n2\n2\n253\n2\n1\n2\n0\n0\n0\nabracadabra jump jump\n");

  for (int version : {29, 37}) {
    c.FileVersion = version;
    ASSERT_TRUE(q->WriteSideFile());
    host.readFileVersion = version;
    ASSERT_TRUE(q->Load());
    EXPECT_EQ(Floats(q->XValue, q->XValueLength), (std::vector<float>{1, 2}));
    // Measured depth reads back only from files written at version 30 or later. A version-29 file
    // leaves it empty.
    std::vector<float> md = version >= 30 ? std::vector<float>{7, 7} : std::vector<float>();
    EXPECT_EQ(Floats(q->MDValue, q->MDValueLength), md);
    // The values are put back because a version-29 load clears them, and the version-37 pass must
    // have them to write.
    Set(&q->MDValue, &q->MDValueLength, {7, 7});
  }
}

// A counter read at the top of its 32 bits goes on from the smallest value,
// as the stored field wraps, and reads back as written.
TEST_F(TripletTest, TheCounterGoesOnFromTheSmallestValueAfterTheLargest) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  // Each pair is a stored counter and the value expected after one save. kTop−1 becomes kTop, and
  // kTop wraps to the int32 minimum.
  const std::pair<int32_t, int32_t> cases[] = {{kTop - 1, kTop}, {kTop, std::numeric_limits<int32_t>::min()}};
  host.binary = 0;
  auto a = Make(17, MakeGrid({{0, 2}, {0, 2}}));
  for (const auto& [stored, next] : cases) {
    SCOPED_TRACE(stored);
    const auto file = [](int32_t counter) {
      return "Rescue Triplet File Version 3\n" + std::to_string(counter) +
             "\n4\n3\n1\n1\n2\n4\n4\n5\n0\n0\nEOD\nabracadabra jump jump\n";
    };
    // The side file is written by hand with the stored counter, so Load takes it and the save that
    // follows increments it.
    dir.Write("m.bin.17", file(stored));
    ASSERT_TRUE(a->Load());
    ASSERT_EQ(a->SaveCounter, stored);
    ASSERT_TRUE(a->WriteSideFile());
    EXPECT_EQ(a->SaveCounter, next);
    Bytes text = ReadFileBytes(SidePath(17));
    EXPECT_EQ(std::string(text.begin(), text.end()), file(next));
    ASSERT_TRUE(a->Load());
    EXPECT_EQ(a->SaveCounter, next);
  }
}

// All three bodies carry counter 5 and an empty Y and Z. Version 1 holds plain values, so
// "2\n1\n2" gives {1, 2}. Version 2 uses runs, so "2\n2\n3" is count 2 with two 3s. Version 3 adds
// a cell table of 1 row and 2 columns, where block 0 is flagged absent and block 1 holds a run of
// twelve 9s.
TEST_F(TripletTest, EveryBodyVersionReads) {
  // Files of a version-20 model: the body versions differ, no tagged items anywhere.
  host.readFileVersion = c.FileVersion = 20;
  auto a = Make(19, MakeGrid({{0, 2}}));
  struct Case {
    const char* body;
    std::vector<float> x;
    int64_t rows;
  } cases[] = {
      {"Rescue Triplet File Version 1\n5\n2\n1\n2\n0\n0\nabracadabra jump jump\n", {1, 2}, 0},
      {"Rescue Triplet File Version 2\n5\n2\n2\n3\n0\n0\nabracadabra jump jump\n", {3, 3}, 0},
      {"Rescue Triplet File Version 3\n5\n2\n2\n3\n0\n0\n1\n2\n0\n1\n12\n9\nabracadabra jump jump\n", {3, 3}, 1},
  };
  for (const Case& k : cases) {
    dir.Write("m.bin.19", std::string(k.body));
    ASSERT_TRUE(a->Load()) << k.body;
    EXPECT_EQ(a->SaveCounter, 5);
    EXPECT_EQ(Floats(a->XValue, a->XValueLength), k.x);
    EXPECT_EQ(a->CellRows, k.rows);
  }
  ASSERT_EQ(a->CellColumns, 2);
  EXPECT_EQ(a->CellBlocks[0], nullptr);
  ASSERT_NE(a->CellBlocks[1], nullptr);
  EXPECT_EQ(a->CellBlocks[1]->Values[11], 9);
  // The cell table is written back as it was read.
  host.binary = 1;
  ASSERT_TRUE(a->WriteSideFile());
  ASSERT_TRUE(a->Load());
  ASSERT_NE(a->CellBlocks[1], nullptr);
  EXPECT_EQ(a->CellBlocks[1]->Values[0], 9);
  EXPECT_EQ(a->CellBlocks[0], nullptr);
}

// No value is read until a getter asks for one. RescueGetYValue triggers Load, and Y's "2\n2\n4"
// is count 2 with a run of two 4s.
TEST_F(TripletTest, ValuesLoadOnFirstUse) {
  auto a = Make(20, MakeGrid({{0, 2}}));
  EXPECT_EQ(a->Loaded, 0);
  dir.Write("m.bin.20", std::string("Rescue Triplet File Version 3\n0\n2\n253\n2\n1\n2\n2\n2\n4\n0\n0\nEOD\n"
                                    "abracadabra jump jump\n"));
  EXPECT_EQ(Floats(a->RescueGetYValue(), a->RescueGetYValueLength()), (std::vector<float>{4, 4}));
  EXPECT_EQ(a->Loaded, 1);
  EXPECT_EQ(a->RescueGetXValueLength(), 2);
  EXPECT_EQ(a->RescueGetZValueLength(), 0);
  EXPECT_EQ(a->RescueGetZValue(), nullptr);  // neither stored nor computable
  // Unload frees the buffers, which is why XValue is then null.
  a->Unload();
  EXPECT_EQ(a->XValue, nullptr);
  dir.Write("m.bin.20", std::string("Rescue Property File Version 2\n"));
  EXPECT_FALSE(a->Load());
  EXPECT_EQ(ErrorText(), "Not a Rescue Triplet File:" + SidePath(20));
  // With loadAllGeometry set, relinking tries to load at once. A side file that does not exist
  // adds no error, so the earlier error text stays.
  host.loadAllGeometry = 1;
  unlink(SidePath(20).c_str());
  a->RelinkWithHost(nullptr, &host);  // a missing file is no error
  EXPECT_EQ(ErrorText(), "Not a Rescue Triplet File:" + SidePath(20));
}

// A regular axis tied to X gives X without any stored values: 4 nodes from origin 100 in steps of
// 25 make 100, 125, 150, 175. The stored length stays 0, and Y has no tied axis, so it is null.
TEST_F(TripletTest, MissingCoordinatesComeFromRegularAxes) {
  RescueCoordinateSystem* system = System();
  RescueGrid* line = MakeGrid({{0, 4}, {0, 1}});
  line->Axis(0)->Origin = 100;
  line->Axis(0)->Step = 25;
  line->Axis(0)->CoordinateSystemAxisId = 100;
  line->RelinkAxes(system);
  auto a = Make(21, line);
  EXPECT_EQ(Floats(a->RescueGetXValue(), 4), (std::vector<float>{100, 125, 150, 175}));
  EXPECT_EQ(a->RescueGetXValueLength(), 0);
  EXPECT_EQ(a->RescueGetYValue(), nullptr);

  RescueGrid* cube = MakeGrid({{0, 2}, {0, 2}, {0, 3}});
  cube->Axis(2)->Origin = -10;
  cube->Axis(2)->Step = 2;
  cube->Axis(2)->CoordinateSystemAxisId = 102;
  cube->Axis(0)->CoordinateSystemAxisId = 102;  // tied to Z too, but not regular
  cube->RelinkAxes(system);
  // In this 2×2×3 cube, Z follows the third axis from −10 in steps of 2. Each of the three layers
  // of 4 nodes shares one value: −10, −8, −6.
  auto b = Make(22, cube);
  EXPECT_EQ(Floats(b->RescueGetZValue(), 12), (std::vector<float>{-10, -10, -10, -10, -8, -8, -8, -8, -6, -6, -6, -6}));
  // A write stores the computed values with the grid's node count.
  b->Loaded = 1;
  host.binary = 0;
  ASSERT_TRUE(b->WriteSideFile());
  ASSERT_TRUE(b->Load());
  EXPECT_EQ(Floats(b->ZValue, b->ZValueLength), (std::vector<float>{-10, -10, -10, -10, -8, -8, -8, -8, -6, -6, -6, -6}));

  // A cube of 2 x 3 x 2 nodes, every axis regular and tied to its own
  // coordinate; the J axis steps backwards.
  RescueGrid* box = MakeGrid({{0, 2}, {0, 3}, {0, 2}});
  const float origins[] = {10, 5, 100}, steps[] = {1, -2, 10};
  for (int axis = 0; axis < 3; ++axis) {
    box->Axis(axis)->Origin = origins[axis];
    box->Axis(axis)->Step = steps[axis];
    box->Axis(axis)->CoordinateSystemAxisId = 100 + axis;
  }
  box->RelinkAxes(system);
  // The first index runs fastest. X alternates 10, 11; Y goes 5, 3, 1 because the step is −2; Z is
  // 100 for the first 6 nodes and 110 for the last 6.
  auto d = Make(31, box);
  const std::vector<float> x{10, 11, 10, 11, 10, 11, 10, 11, 10, 11, 10, 11};
  const std::vector<float> y{5, 5, 3, 3, 1, 1, 5, 5, 3, 3, 1, 1};  // every k layer alike
  const std::vector<float> z{100, 100, 100, 100, 100, 100, 110, 110, 110, 110, 110, 110};
  EXPECT_EQ(Floats(d->RescueGetXValue(), 12), x);
  EXPECT_EQ(Floats(d->RescueGetYValue(), 12), y);
  EXPECT_EQ(Floats(d->RescueGetZValue(), 12), z);
  // Reversal runs over the stored counts: computed values, stored count 0, stay as they are.
  d->ReverseValues();
  EXPECT_EQ(Floats(d->XValue, 12), x);
  EXPECT_EQ(Floats(d->YValue, 12), y);
  EXPECT_EQ(Floats(d->ZValue, 12), z);
}

// Before version 14 the values travel inside the record, so the array is loaded as soon as it is
// read. From version 14 on they stay in the side file until first use. In the version-5 binary
// record, C0 8F 38 00 00 00 00 00 is −999 as a double.
TEST_F(TripletTest, RecordsReadBackAtTheVersionTheyWereWritten) {
  // Binary files up to version 5 hold every float as an 8-byte double.
  const char* const version5 =
      "C0 8F 38 00 00 00 00 00  "  // missing value -999
      "00 00 00 00 00 00 00 04  "  // X: 1, 1, 1, 2
      "3F F0 00 00 00 00 00 00  3F F0 00 00 00 00 00 00  3F F0 00 00 00 00 00 00  40 00 00 00 00 00 00 00  "
      "00 00 00 00 00 00 00 04  "  // Y: 5, 5, 5, 5
      "40 14 00 00 00 00 00 00  40 14 00 00 00 00 00 00  40 14 00 00 00 00 00 00  40 14 00 00 00 00 00 00  "
      "00 00 00 00 00 00 00 00";   // no Z
  for (int version : {4, 5, 9, 10, 13, 14, 36, 37}) {
    for (int16_t binary : {0, 1}) {
      SCOPED_TRACE("version " + std::to_string(version) + (binary ? " binary" : " text"));
      auto a = Make(23, MakeGrid({{0, 2}, {0, 2}}));
      FillXY(a.get());
      host.binary = binary;
      c.BinaryFlag = binary;
      c.FileVersion = version;
      c.DelayGeometryLoad = 0;
      TempStream s;
      a->Write(s.get());
      EXPECT_EQ(c.BinaryFlag, binary);
      if (version == 5 && binary) {
        EXPECT_EQ(HexString(s.Contents()), HexString(HexBytes(version5)));
      }
      s.Rewind();
      c.ReadFileVersion = version;
      RescueTripletArray back(&c, s.get());
      // The reader must consume exactly the bytes the writer produced, or the next record would
      // start in the wrong place.
      EXPECT_EQ(getc(s.get()), EOF) << "record not read to its end";
      EXPECT_EQ(back.MissingValue, -999);
      back.Grid = a->Grid;
      back.RelinkWithHost(nullptr, &host);
      host.readFileVersion = version;
      EXPECT_EQ(back.Loaded, version < 14 ? 1 : 0);
      EXPECT_EQ(Floats(back.RescueGetXValue(), back.RescueGetXValueLength()), (std::vector<float>{1, 1, 1, 2}));
      EXPECT_EQ(Floats(back.RescueGetYValue(), back.RescueGetYValueLength()), (std::vector<float>{5, 5, 5, 5}));
      // The versions are put back to 37 because Make reads a version-37 record on the next pass.
      host.readFileVersion = c.FileVersion = c.ReadFileVersion = 37;
    }
  }
}

// Writing the record of an unmodified, loaded array leaves the side file untouched. After
// ReverseValues marks the array modified, the next write saves the file and keeps the previous one
// as .bak.
TEST_F(TripletTest, WriteFollowsTheGeometrySavePolicy) {
  auto a = Make(24, MakeGrid({{0, 2}}));
  Set(&a->XValue, &a->XValueLength, {1, 2});
  a->Loaded = 1;
  dir.Write("m.bin.24", std::string("untouched"));
  TempStream record;
  a->Write(record.get());
  EXPECT_EQ(ReadFileBytes(SidePath(24)), Text("untouched"));
  a->ReverseValues();  // changes mark the array modified, so the next write saves them
  EXPECT_EQ(a->Modified, 1);
  a->Write(record.get());
  ASSERT_TRUE(a->Load());
  EXPECT_EQ(Floats(a->XValue, a->XValueLength), (std::vector<float>{2, 1}));
  EXPECT_EQ(ReadFileBytes(SidePath(24) + ".bak"), Text("untouched"));

  auto b = Make(25, a->Grid);
  dir.Write("m.bin.25", std::string("Rescue Triplet File Version 3\n8\n2\n2\n6\n0\n0\n0\nEOD\nabracadabra jump jump\n"));
  // Array b was never loaded. Its write copies the file, which raises the counter from 8 to 9, and
  // the array stays unloaded.
  host.loadAllGeometry = 1;  // not in memory: copied (here from MainPath, no source being set) and unloaded
  b->Write(record.get());
  EXPECT_EQ(b->Loaded, 0);
  EXPECT_EQ(b->SaveCounter, 9);
}

// On this 3×2 grid, flipping the first axis reverses each row of 3, giving {3,2,1,6,5,4}. Flipping
// the second axis then swaps the rows, giving {6,5,4,3,2,1}.
TEST_F(TripletTest, FlipUsesTheGridsNodesAndMarksModified) {
  auto a = Make(26, MakeGrid({{0, 3}, {0, 2}}));
  Set(&a->XValue, &a->XValueLength, {1, 2, 3, 4, 5, 6});
  Set(&a->YValue, &a->YValueLength, {1, 2});  // fewer than the grid's nodes: left as it is
  a->Loaded = 1;
  a->FlipValues2D(true, false);
  EXPECT_EQ(Floats(a->XValue, 6), (std::vector<float>{3, 2, 1, 6, 5, 4}));
  a->FlipValues2D(false, true);
  EXPECT_EQ(Floats(a->XValue, 6), (std::vector<float>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(Floats(a->YValue, 2), (std::vector<float>{1, 2}));
  EXPECT_NE(ErrorText().find("holds 2 values for 6 grid nodes"), std::string::npos) << ErrorText();
  EXPECT_EQ(a->Modified, 1);
  // A write pads the short buffer with the missing value instead of reading past it.
  ASSERT_TRUE(a->WriteSideFile());
  ASSERT_TRUE(a->Load());
  EXPECT_EQ(Floats(a->YValue, a->YValueLength), (std::vector<float>{1, 2, -999, -999, -999, -999}));

  // ReverseValues reverses measured depth together with X, but FlipValues2D leaves measured depth
  // alone.
  auto q = Make<RescueQuadrupletArray>(27, MakeGrid({{0, 3}}));
  Set(&q->XValue, &q->XValueLength, {1, 2, 3});
  Set(&q->MDValue, &q->MDValueLength, {4, 5, 6});
  q->Loaded = 1;
  q->ReverseValues();
  EXPECT_EQ(Floats(q->XValue, 3), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(Floats(q->MDValue, 3), (std::vector<float>{6, 5, 4}));
  q->FlipValues2D(true, false);
  EXPECT_EQ(Floats(q->MDValue, 3), (std::vector<float>{6, 5, 4}));  // measured depth is not flipped
}

TEST_F(TripletTest, FailedRewriteKeepsTheOldFileAndTheValues) {
  auto a = Make(28, MakeGrid({{0, 2}}));
  Set(&a->XValue, &a->XValueLength, {1, 2});
  a->Loaded = 1;
  ASSERT_TRUE(a->WriteSideFile());
  Bytes old = ReadFileBytes(SidePath(28));
  Set(&a->XValue, &a->XValueLength, {8, 9});
  // The hook makes replacing the old file fail with EIO. The old file, the counter and the new
  // values must all survive, and the error text must begin with the prefix checked by rfind at
  // position 0.
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EIO; });
  EXPECT_FALSE(a->WriteSideFile());
  RescueSetSideFileReplaceHookForTesting(nullptr);
  EXPECT_EQ(ReadFileBytes(SidePath(28)), old);
  EXPECT_EQ(a->SaveCounter, 1);
  EXPECT_EQ(Floats(a->XValue, 2), (std::vector<float>{8, 9}));
  EXPECT_EQ(ErrorText().rfind("Error writing to Rescue Triplet File:" + SidePath(28) + " (" + std::to_string(EIO) +
                                  ") cannot replace",
                              0),
            0u)
      << ErrorText();
  // With the temporary path linked to /dev/full, writing it fails with ENOSPC before any replace
  // is attempted.
  ASSERT_EQ(symlink("/dev/full", (SidePath(28) + ".tmp").c_str()), 0);
  EXPECT_FALSE(a->WriteSideFile());
  EXPECT_EQ(ReadFileBytes(SidePath(28)), old);
  EXPECT_NE(ErrorText().find(strerror(ENOSPC)), std::string::npos);
}

// Turns a thrown message into false, after checking the message is not null, so the prefix test
// can compare one bool per cut.
bool LoadDamaged(RescueTripletArray* a) {
  try {
    return a->Load();
  } catch (const char* message) {
    EXPECT_NE(message, nullptr);
    return false;
  }
}

TEST_F(TripletTest, EveryPrefixOfATripletFileFailsCleanly) {
  auto q = Make<RescueQuadrupletArray>(29, MakeGrid({{0, 3}}));
  Set(&q->XValue, &q->XValueLength, {1, 1, 2});
  Set(&q->ZValue, &q->ZValueLength, {3, 4, 5});
  Set(&q->MDValue, &q->MDValueLength, {0, 0, 0});
  q->CellRows = 1;
  q->CellColumns = 2;
  // calloc zeroes both pointers, so block 0 stays absent and only block 1 is written.
  q->CellBlocks = static_cast<RescueTripletCellBlock**>(calloc(2, sizeof(void*)));
  q->CellBlocks[1] = new RescueTripletCellBlock();
  q->Loaded = 1;
  for (int16_t binary : {1, 0}) {
    host.binary = binary;
    ASSERT_TRUE(q->WriteSideFile());
    Bytes whole = ReadFileBytes(SidePath(29));
    // The marker is never read, so only a cut inside it still loads.
    size_t marker = binary ? 24 : 22;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      dir.Write("m.bin.29", Bytes(whole.begin(), whole.begin() + cut));
      EXPECT_EQ(LoadDamaged(q.get()), cut >= whole.size() - marker) << "cut at " << cut;
    }
    dir.Write("m.bin.29", whole);
    ASSERT_TRUE(q->Load());
  }
}

TEST_F(TripletTest, HostileCountsAreRefused) {
  auto a = Make(30, MakeGrid({{0, 4}}));
  const char* bodies[] = {
      "FF FF FF FF FF FF FF FF",                                     // negative count
      "00 00 00 10 00 00 00 00  01 3F 80 00 00",                     // far more than the file or the grid
      "00 00 00 00 00 00 00 04  09 3F 80 00 00",                     // a run past the count
      "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  "
      "7F 00 00 00 00 00 00 00  7F 00 00 00 00 00 00 00",            // a cell table past the file
      "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  "
      "00 00 00 00 00 00 00 01  FF FF FF FF FF FF FF FE",            // negative columns
  };
  for (const char* body : bodies) {
    // Each body follows a valid header (version byte, title, counter 0). The bodies hold a count
    // of −1, a count far beyond the bytes, a run of 9 for a count of 4, a cell table of enormous
    // rows and columns, and a table with −2 columns. Every one must make the load fail.
    dir.Write("m.bin.30", Cat({HexBytes("03"), kTitle, HexBytes("00 00 00 00"), HexBytes(body)}));
    EXPECT_FALSE(LoadDamaged(a.get())) << body;
  }
  // This record announces five values but ends after only one, and reading it must throw.
  EXPECT_THROW(ReadText<RescueTripletArray>("0\n5\n1\n", 13), const char*);  // inline counts are plain
}

}  // namespace
