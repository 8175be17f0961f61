// Value-array fragments merged into the property file; the record writer's save policy, reversal and flips.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ArrayTestKit.h"
#include "RescueArray.h"

using namespace arraytest;

namespace {

// ---- fragments -----------------------------------------------------------------------------

class FragmentTest : public ArrayTest {
 protected:
  // A cell-centred float array of 3 x 2 x 2 cells whose file holds 0..11.
  std::unique_ptr<RescueArrayFloat> Stored(int64_t id = 50) {
    auto a = ReadText<RescueArrayFloat>(Record(id, "-1", 1));
    a->Grid = MakeGrid({{10, 4}, {20, 3}, {30, 3}});
    a->RelinkWithHost(nullptr, &host);
    std::vector<float> v(12);
    for (int e = 0; e < 12; ++e) v[e] = static_cast<float>(e);
    SetValues(a.get(), v);
    EXPECT_EQ(a->WriteSideFile(), 1);
    a->Unload();
    return a;
  }
  std::vector<float> Reloaded(RescueArrayFloat* a) {
    EXPECT_EQ(a->LoadValues(), 1);
    return Held(a);
  }
};

TEST_F(FragmentTest, GetFragmentReadsItsBoxFromTheFile) {
  auto a = Stored();
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->GetFragment3D(11, 2, 21, 1, 31, 1));
  ASSERT_NE(box->Values, nullptr);
  EXPECT_EQ(box->ValueCount, 2);
  EXPECT_EQ(box->Values[0], 10);  // (1, 1, 1) = 1 + (1 + 1 * 2) * 3
  EXPECT_EQ(box->Values[1], 11);
  EXPECT_EQ(box->ValueAt(12, 21, 31, -7), 11);
  EXPECT_EQ(box->ValueAt(13, 21, 31, -7), -7);
  EXPECT_EQ(box->ValueAt(12, 21, 30, -7), -7);
}

TEST_F(FragmentTest, ModifiedFragmentsMergeIntoTheFileLastOneWinning) {
  auto a = Stored();
  auto* first = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(10, 2, 20, 2, 30, 1));
  for (int e = 0; e < 4; ++e) first->Values[e] = 100.0f + e;
  auto* second = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(11, 1, 21, 1, 30, 2));
  second->Values[0] = 200;
  second->Values[1] = 201;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_FALSE(a->HasFragments());
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{100, 101, 2, 102, 200, 5, 6, 7, 8, 9, 201, 11}));
  EXPECT_EQ(a->SaveCounter, 1);
}

TEST_F(FragmentTest, TwoDimensionalFragmentCoversEveryLayer) {
  auto a = Stored();
  auto* column = static_cast<RescueArrayFragmentFloat*>(a->NewFragment2D(12, 1, 20, 1));
  EXPECT_EQ(column->Dimensions, 3);
  EXPECT_EQ(column->K0, 30);
  EXPECT_EQ(column->NK, 3);  // every k of the grid, as the axis counts them
  for (int64_t e = 0; e < column->ValueCount; ++e) column->Values[e] = 50.0f + e;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{0, 1, 50, 3, 4, 5, 6, 7, 51, 9, 10, 11}));

  auto flat = ReadText<RescueArrayFloat>(Record(51, "0"));
  flat->Grid = MakeGrid({{0, 2}, {0, 2}});
  auto* f2 = flat->NewFragment2D(0, 1, 0, 1);
  EXPECT_EQ(f2->Dimensions, 2);
  EXPECT_EQ(f2->K0, -1);
  EXPECT_EQ(f2->NK, -1);
  EXPECT_EQ(static_cast<RescueArrayFragmentFloat*>(f2)->ValueAt(0, 0, 12345, 9), 0);  // any k
}

TEST_F(FragmentTest, AxisOfOneNodeKeepsItsCell) {
  // Cells 1 x 3 x 2: the walk must not take the single node away.
  auto a = ReadText<RescueArrayFloat>(Record(52, "-1", 1));
  a->Grid = MakeGrid({{5, 1}, {0, 4}, {0, 3}});
  a->RelinkWithHost(nullptr, &host);
  SetValues(a.get(), std::vector<float>{0, 1, 2, 3, 4, 5});
  ASSERT_EQ(a->WriteSideFile(), 1);
  a->Unload();
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->GetFragment3D64(5, 1, 2, 1, 1, 1));
  EXPECT_EQ(box->Values[0], 5);
  box->Values[0] = 42;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{0, 1, 2, 3, 4, 42}));
}

TEST_F(FragmentTest, VersionOneIntFileIsMergedIntoACodedFile) {
  auto a = ReadText<RescueArrayInt>(Record(53, "0"));
  a->Grid = MakeGrid({{0, 4}, {0, 1}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.53", Cat({HexBytes("01"), kTitle,
                             HexBytes("00 00 00 00 00 00 00 04  00 00 00 07 00 00 00 07 00 00 00 07 00 00 00 07"),
                             BinaryMarker()}));
  auto* box = static_cast<RescueArrayFragmentInt*>(a->NewFragment2D64(3, 1, 0, 1));
  box->Values[0] = 9;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  Bytes expected = Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00  00 00 00 00 00 00 00 04  03 00 00 00 07  01 00 00 00 09"),
                        BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(53))), HexString(expected));
}

// A merge into a run-free body longer than one literal group writes it as
// consecutive literal groups, whatever the old file's groups were.
TEST_F(FragmentTest, MergeIntoALongRunFreeBodyWritesBoundedGroups) {
  const int64_t limit = RescueRunLengthEncoder<int32_t>::kLiteralGroupLimit;
  const int64_t n = limit + 100;
  auto a = ReadText<RescueArrayInt>(Record(54, "0"));
  a->Grid = MakeGrid({{0, n}});
  a->RelinkWithHost(nullptr, &host);
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int64_t e = 0; e < n; ++e) v[e] = static_cast<int32_t>(3 * e);
  SetValues(a.get(), v);
  ASSERT_EQ(a->WriteSideFile(), 1);
  a->Unload();
  const size_t body = 1 + 20 + 4 + 8;  // version, title, save counter, count
  Bytes old = ReadFileBytes(SidePath(54));
  EXPECT_EQ(HexString(Bytes(old.begin() + body, old.begin() + body + 9)), "FE 00 00 00 00 00 01 00 64");

  auto* box = static_cast<RescueArrayFragmentInt*>(a->NewFragment2D64(n - 1, 1, 0, 1));
  box->Values[0] = -1;
  v.back() = -1;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  Bytes merged = ReadFileBytes(SidePath(54));
  EXPECT_EQ(HexString(Bytes(merged.begin() + body, merged.begin() + body + 9)), "FE 00 00 00 00 00 01 00 00");
  size_t second = body + 9 + static_cast<size_t>(limit) * 4;
  EXPECT_EQ(HexString(Bytes(merged.begin() + second, merged.begin() + second + 2)), "FD 64");
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), v);
}

TEST_F(FragmentTest, OldValuesComeFromTheBackupWhenTheFileIsGone) {
  auto a = Stored();
  rename(SidePath(50).c_str(), (SidePath(50) + ".bak").c_str());
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(10, 1, 20, 1, 30, 1));
  box->Values[0] = -3;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{-3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  unlink(SidePath(50).c_str());
  unlink((SidePath(50) + ".bak").c_str());
  a->Unload();
  box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(12, 1, 21, 1, 31, 1));
  box->Values[0] = 8;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);  // neither: nulls, with the grid's count
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8}));
}

TEST_F(FragmentTest, OldBodyOfNoValuesIsNotDecoded) {
  auto a = ReadText<RescueArrayFloat>(Record(54, "-1"));
  a->Grid = MakeGrid({{0, 3}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.54", Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 05 00 00 00 00 00 00 00 00"), BinaryMarker()}));
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment2D64(1, 1, 0, 1));
  box->Values[0] = 4;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{-1, 4, -1}));
  EXPECT_EQ(a->SaveCounter, 6);

  // No old file and a grid of no nodes: the body is the count 0 alone.
  auto empty = ReadText<RescueArrayFloat>(Record(55, "-1"));
  empty->Grid = MakeGrid({{0, 0}});
  empty->RelinkWithHost(nullptr, &host);
  empty->NewFragment2D64(0, 1, 0, 1);
  empty->Modified = 1;
  ASSERT_EQ(empty->FlushValues(), 1);
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(55))),
            HexString(Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00 00 00 00 00 00 00 00 00"), BinaryMarker()})));
}

TEST_F(FragmentTest, UnmodifiedFragmentsAreDiscardedAndLoadDropsThem) {
  auto a = Stored();
  a->NewFragment2D(10, 1, 20, 1);
  EXPECT_EQ(a->FlushValues(), 1);
  EXPECT_FALSE(a->HasFragments());
  a->NewFragment2D(10, 1, 20, 1);
  a->Modified = 1;
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_FALSE(a->HasFragments());
  EXPECT_EQ(Held(a.get())[0], 0);
}

// ---- the record writer and its side file -------------------------------------------------------

TEST_F(ArrayTest, WriteFollowsTheSavePolicy) {
  auto a = ReadText<RescueArrayFloat>(Record(60, "0"));
  a->Grid = MakeGrid({{0, 2}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.60", std::string("untouched"));
  SetValues(a.get(), std::vector<float>{1, 2});
  TempStream record;
  a->Write(record.get());  // delayed, unchanged, not load-all: the file stays
  EXPECT_EQ(FileText(SidePath(60)), "untouched");
  a->Modified = 1;
  a->Write(record.get());
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{1, 2}));
  EXPECT_EQ(FileText(SidePath(60) + ".bak"), "untouched");

  // Not in memory, load-all: copied from the source file set.
  auto b = ReadText<RescueArrayFloat>(Record(61, "0"));
  b->Grid = a->Grid;
  host.sourcePath = dir.File("src.bin");
  dir.Write("src.bin.61", std::string("Rescue Property File Version 2\n3\n2\n2\n6\nabracadabra jump jump\n"));
  b->RelinkWithHost(nullptr, &host);
  host.loadAllProperties = 1;
  c.BinaryFlag = 0;  // a text record, while the model's side files are binary
  c.ReadFileVersion = 25;
  b->Write(record.get());
  EXPECT_EQ(c.BinaryFlag, 0);  // the copy read the side file in its own form and gave the context back
  EXPECT_EQ(c.ReadFileVersion, 25);
  EXPECT_FALSE(b->IsLoaded());
  ASSERT_EQ(b->LoadValues(), 1);
  EXPECT_EQ(Held(b.get()), (std::vector<float>{6, 6}));
  EXPECT_EQ(b->SaveCounter, 4);
}

TEST_F(ArrayTest, WriteMergesModifiedFragmentsWithoutLoadAll) {
  auto a = ReadText<RescueArrayFloat>(Record(62, "0"));
  a->Grid = MakeGrid({{0, 3}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.62", std::string("Rescue Property File Version 2\n0\n3\n3\n1\nabracadabra jump jump\n"));
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment2D(2, 1, 0, 1));
  box->Values[0] = 5;
  a->Modified = 1;
  TempStream record;
  a->Write(record.get());
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{1, 1, 5}));
}

TEST_F(ArrayTest, RewriteReadsBackWithTheModelsWidths) {
  // Models whose trailer gave 4-byte integers, and run counts in a byte order
  // of their own, on a context that another file left with other settings.
  struct Case {
    const char* name;
    int16_t intSwap, runCountSwap;
    const char* bytes;  // the body count, then the long run's code and count
  } cases[] = {
      {"unswapped integers and run counts", 0, 0, "2C 01 00 00  FF 2C 01 00 00"},
      {"big-endian integers, little-endian run counts", 1, 0, "00 00 01 2C  FF 2C 01 00 00"},
  };
  auto otherSettings = [&] {
    c.IntWidth = c.RunCountWidth = 8;
    c.IntSwap = c.RunCountSwap = 1;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    host.intWidth = host.runCountWidth = 4;
    host.intSwap = k.intSwap;
    host.runCountSwap = k.runCountSwap;
    otherSettings();
    auto a = ReadText<RescueArrayFloat>(Record(63, "0"));
    a->Grid = MakeGrid({{0, 300}});
    a->RelinkWithHost(nullptr, &host);
    SetValues(a.get(), std::vector<float>(300, 2.5f));
    ASSERT_EQ(a->WriteSideFile(), 1);
    Bytes b = ReadFileBytes(SidePath(63));
    EXPECT_EQ(HexString(Bytes(b.begin() + 25, b.begin() + 34)), HexString(HexBytes(k.bytes)));
    otherSettings();
    ASSERT_EQ(a->LoadValues(), 1);
    EXPECT_EQ(Held(a.get()), std::vector<float>(300, 2.5f));
    // And one value at a time, as a fragment reads the body.
    otherSettings();
    auto* box = static_cast<RescueArrayFragmentFloat*>(a->GetFragment2D64(0, 300, 0, 1));
    ASSERT_NE(box->Values, nullptr);
    EXPECT_EQ(std::vector<float>(box->Values, box->Values + 300), std::vector<float>(300, 2.5f));
  }
}

TEST_F(ArrayTest, ReverseLoadsWritesAndFrees) {
  auto a = ReadText<RescueArrayShort>(Record(64, "0") + "0\n");
  a->Grid = MakeGrid({{0, 3}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.64", std::string("Rescue Property File Version 2\n0\n3\n1\n2\n3\nabracadabra jump jump\n"));
  ASSERT_EQ(a->ReverseValues(), 1);
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(a->DirtyMinMax, 1);
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<uint16_t>{3, 2, 1}));

  host.mainPath.clear();
  a->Unload();
  a->Modified = 0;
  EXPECT_EQ(a->ReverseValues(), 0);
  EXPECT_EQ(a->Modified, 1);
}

TEST_F(ArrayTest, FlipsUseTheBlockGivenAndRefuseOneThatDoesNotFit) {
  auto a = ReadText<RescueArray2dVector>(Record(65, "0\n0"));
  a->Grid = MakeGrid({{0, 3}, {0, 2}});
  a->RelinkWithHost(nullptr, &host);
  SetValues(a.get(), std::vector<RescueFloatPair>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  ASSERT_EQ(a->FlipValues2D(true, 3, true, 2), 1);
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<RescueFloatPair>{{6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}));
  EXPECT_EQ(a->FlipValues3D(true, 3, true, 2, true, 2), 0);
  EXPECT_EQ(Held(a.get())[0], (RescueFloatPair{6, 6}));
  EXPECT_NE(ErrorText().find("does not fit the 6 values"), std::string::npos) << ErrorText();

  auto b = ReadText<RescueArrayFloat>(Record(66, "0"));
  b->Grid = MakeGrid({{0, 2}, {0, 1}, {0, 2}});
  b->RelinkWithHost(nullptr, &host);
  SetValues(b.get(), std::vector<float>{1, 2, 3, 4});
  ASSERT_EQ(b->FlipValues3D(false, 2, false, 1, true, 2), 1);
  ASSERT_EQ(b->LoadValues(), 1);
  EXPECT_EQ(Held(b.get()), (std::vector<float>{3, 4, 1, 2}));
}

}  // namespace
