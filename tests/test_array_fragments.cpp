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
    // The third argument makes it cell-centred; with "-1" here, cells that no file covers read
    // back as -1, as the backup test shows.
    auto a = ReadText<RescueArrayFloat>(Record(id, "-1", 1));
    // Nodes 4 x 3 x 3 give cells 3 x 2 x 2 = 12 values, with i starting at 10, j at 20 and k at
    // 30.
    a->Grid = MakeGrid({{10, 4}, {20, 3}, {30, 3}});
    a->RelinkWithHost(nullptr, &host);
    std::vector<float> v(12);
    for (int e = 0; e < 12; ++e) v[e] = static_cast<float>(e);
    SetValues(a.get(), v);
    EXPECT_EQ(a->WriteSideFile(), 1);
    // Unloading makes every later read come from the file.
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
  // The box covers i 11 and 12 at j 21 and k 31, which is file cells (1, 1, 1) and (2, 1, 1).
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->GetFragment3D(11, 2, 21, 1, 31, 1));
  ASSERT_NE(box->Values, nullptr);
  EXPECT_EQ(box->ValueCount, 2);
  EXPECT_EQ(box->Values[0], 10);  // (1, 1, 1) = 1 + (1 + 1 * 2) * 3
  EXPECT_EQ(box->Values[1], 11);
  EXPECT_EQ(box->ValueAt(12, 21, 31, -7), 11);
  // ValueAt returns the given default outside the box: i 13 is past it and k 30 is before it.
  EXPECT_EQ(box->ValueAt(13, 21, 31, -7), -7);
  EXPECT_EQ(box->ValueAt(12, 21, 30, -7), -7);
}

TEST_F(FragmentTest, ModifiedFragmentsMergeIntoTheFileLastOneWinning) {
  auto a = Stored();
  // The first box fills cells 0, 1, 3 and 4 with 100 to 103; the second sets cells 4 and 10, so
  // cell 4 ends as 200, not 103.
  auto* first = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(10, 2, 20, 2, 30, 1));
  for (int e = 0; e < 4; ++e) first->Values[e] = 100.0f + e;
  auto* second = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(11, 1, 21, 1, 30, 2));
  second->Values[0] = 200;
  second->Values[1] = 201;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  // A successful flush consumes the fragments.
  EXPECT_FALSE(a->HasFragments());
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{100, 101, 2, 102, 200, 5, 6, 7, 8, 9, 201, 11}));
  EXPECT_EQ(a->SaveCounter, 1);
}

TEST_F(FragmentTest, TwoDimensionalFragmentCoversEveryLayer) {
  auto a = Stored();
  // A 2-D fragment on a 3-D grid takes every k, so cell i 12, j 20 covers indices 2 and 2 + 1 * 6
  // = 8, which become 50 and 51.
  auto* column = static_cast<RescueArrayFragmentFloat*>(a->NewFragment2D(12, 1, 20, 1));
  EXPECT_EQ(column->Dimensions, 3);
  EXPECT_EQ(column->K0, 30);
  EXPECT_EQ(column->NK, 3);  // every k of the grid, as the axis counts them
  for (int64_t e = 0; e < column->ValueCount; ++e) column->Values[e] = 50.0f + e;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{0, 1, 50, 3, 4, 5, 6, 7, 51, 9, 10, 11}));

  // On a grid of two axes, a fragment has no k range (K0 and NK are -1), so ValueAt ignores
  // whatever k it is given.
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
  // A version-1 file with no save counter; after the merge it must come back as a version-2 file
  // with a counter and a coded body.
  dir.Write("m.bin.53", Cat({HexBytes("01"), kTitle,
                             HexBytes("00 00 00 00 00 00 00 04  00 00 00 07 00 00 00 07 00 00 00 07 00 00 00 07"),
                             BinaryMarker()}));
  // The box at i 3 replaces only the last of the four values.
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
  // One hundred values past the literal-group limit force the body into two groups.
  const int64_t limit = RescueRunLengthEncoder<int32_t>::kLiteralGroupLimit;
  const int64_t n = limit + 100;
  auto a = ReadText<RescueArrayInt>(Record(54, "0"));
  a->Grid = MakeGrid({{0, n}});
  a->RelinkWithHost(nullptr, &host);
  std::vector<int32_t> v(static_cast<size_t>(n));
  // Multiples of 3 have no equal neighbours, so the whole body is literals.
  for (int64_t e = 0; e < n; ++e) v[e] = static_cast<int32_t>(3 * e);
  SetValues(a.get(), v);
  ASSERT_EQ(a->WriteSideFile(), 1);
  a->Unload();
  // 33 is where the body starts, with an 8-byte count.
  const size_t body = 1 + 20 + 4 + 8;  // version, title, save counter, count
  Bytes old = ReadFileBytes(SidePath(54));
  EXPECT_EQ(HexString(Bytes(old.begin() + body, old.begin() + body + 9)), "FE 00 00 00 00 00 01 00 64");

  auto* box = static_cast<RescueArrayFragmentInt*>(a->NewFragment2D64(n - 1, 1, 0, 1));
  box->Values[0] = -1;
  // The expected vector gets the same change as the box.
  v.back() = -1;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  Bytes merged = ReadFileBytes(SidePath(54));
  // The merged file's first group header differs from the freshly written one, which shows the
  // merge regroups the body instead of copying the old groups.
  EXPECT_EQ(HexString(Bytes(merged.begin() + body, merged.begin() + body + 9)), "FE 00 00 00 00 00 01 00 00");
  // The second group starts after the first group's 9-byte header and its limit of 4-byte values.
  size_t second = body + 9 + static_cast<size_t>(limit) * 4;
  EXPECT_EQ(HexString(Bytes(merged.begin() + second, merged.begin() + second + 2)), "FD 64");
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), v);
}

TEST_F(FragmentTest, OldValuesComeFromTheBackupWhenTheFileIsGone) {
  auto a = Stored();
  // With only the ".bak" present, the merge takes its old values from the backup.
  rename(SidePath(50).c_str(), (SidePath(50) + ".bak").c_str());
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment3D64(10, 1, 20, 1, 30, 1));
  box->Values[0] = -3;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{-3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // With neither file present, the merge starts from null values, one per grid cell: the box at
  // (12, 21, 31) is cell 2 + (1 + 1 * 2) * 3 = 11.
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
  // The old body's count is 0, so the grid's three nodes are used, and the old file's save counter
  // 5 goes up to 6.
  dir.Write("m.bin.54", Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 05 00 00 00 00 00 00 00 00"), BinaryMarker()}));
  auto* box = static_cast<RescueArrayFragmentFloat*>(a->NewFragment2D64(1, 1, 0, 1));
  box->Values[0] = 4;
  a->Modified = 1;
  ASSERT_EQ(a->FlushValues(), 1);
  EXPECT_EQ(Reloaded(a.get()), (std::vector<float>{-1, 4, -1}));
  EXPECT_EQ(a->SaveCounter, 6);

  // No old file and a grid of no nodes: the body is the count 0 alone.
  auto empty = ReadText<RescueArrayFloat>(Record(55, "-1"));
  // A grid with no nodes: the fragment reaches no cell, and the file gets a zero counter and a
  // zero count.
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
  // An unmodified fragment is simply dropped, and the flush still reports success.
  a->NewFragment2D(10, 1, 20, 1);
  EXPECT_EQ(a->FlushValues(), 1);
  EXPECT_FALSE(a->HasFragments());
  // LoadValues discards pending fragments even when Modified is set, so value 0 comes from the
  // file.
  a->NewFragment2D(10, 1, 20, 1);
  a->Modified = 1;
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_FALSE(a->HasFragments());
  EXPECT_EQ(Held(a.get())[0], 0);
}

// ---- merges in spans ------------------------------------------------------------------------

// A box of new values (first, first + 1, ...) or, with twoD, a 2-D box.
struct Box {
  // The box's low corner and its extent on each axis; k0 and nk are ignored when twoD is set.
  int64_t i0, ni, j0, nj, k0, nk;
  bool twoD;
  float first;
};

struct MergeCase {
  const char* name;
  std::vector<std::pair<int64_t, int64_t>> axes;  // (low bound, nodes)
  int16_t cellCentered;
  int version;             // of the old file; 0: there is none
  std::vector<float> old;  // its body
  std::vector<Box> boxes;
};

// Expands (count, value) pairs, so Runs({{2, 5}, {1, 7}}) gives 5, 5, 7.
std::vector<float> Runs(std::initializer_list<std::pair<int64_t, float>> runs) {
  std::vector<float> v;
  for (const auto& r : runs) v.insert(v.end(), static_cast<size_t>(r.first), r.second);
  return v;
}

// Values without equal neighbours, so that a body longer than its grid still fits its bytes.
std::vector<float> Distinct(int64_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t e = 0; e < n; ++e) v[e] = static_cast<float>(e);
  return v;
}

// A merge passes the cells no fragment reaches a run at a time. Whatever the
// boxes' shapes, it writes what a walk cell by cell writes: each cell's old
// value (or the null value) with every fragment laid over in list order, fed
// to the coder value by value; and a box read back from the merged file holds
// the values at its cells.
TEST_F(FragmentTest, MergeWritesWhatTheCellByCellWalkWrites) {
  // Among the cases, the long-run case splits a million equal values with a 3 x 2 cell box, and a
  // k0 of -1 takes the first layer on a 2-D grid.
  const MergeCase cases[] = {
      {"no old file, a box inside", {{10, 5}, {20, 4}, {30, 3}}, 0, 0, {}, {{11, 2, 21, 2, 31, 1, false, 100}}},
      {"old runs and literals, two boxes overlapping",
       {{10, 5}, {20, 4}, {30, 3}},
       0,
       2,
       Runs({{7, 1}, {1, 2}, {1, 3}, {20, 4}, {31, 5}}),
       {{10, 3, 20, 3, 30, 2, false, 100}, {12, 3, 21, 3, 31, 2, false, 200}}},
      {"boxes past every edge and before the first cell",
       {{10, 4}, {20, 3}, {30, 3}},
       0,
       2,
       Runs({{36, 9}}),
       {{8, 4, 18, 3, 28, 3, false, 100}, {12, 9, 21, 9, 31, 9, false, 300}, {50, 2, 20, 1, 30, 1, false, 400}}},
      {"a 2-D box on a body longer than the grid", {{0, 3}, {0, 2}}, 0, 2, Distinct(15),
       {{1, 1, 1, 1, 0, 0, true, 50}}},
      {"a 3-D box on two axes takes the first layer", {{0, 3}, {0, 2}}, 0, 2, Distinct(12),
       {{0, 2, 0, 1, -1, 1, false, 70}}},
      {"empty boxes change nothing", {{0, 4}, {0, 4}}, 0, 2, Runs({{16, 2}}),
       {{0, 0, 0, 4, 0, 1, false, 1}, {0, 4, 0, 0, 0, 1, false, 2}, {0, 4, 0, 4, 0, 0, false, 3}}},
      {"cell-centred, a plain old body", {{0, 5}, {0, 4}, {0, 3}}, 1, 1, Runs({{8, 1}, {8, 2}, {8, 3}}),
       {{1, 2, 1, 2, 1, 1, false, 90}}},
      {"a long run cut by a box in its middle", {{0, 1000}, {0, 1000}}, 0, 2, Runs({{1000000, 8}}),
       {{500, 3, 499, 2, 0, 0, true, 10}}},
      {"a large grid without an old file", {{0, 1000}, {0, 1000}, {0, 4}}, 0, 0, {},
       {{999, 1, 999, 1, 3, 1, false, 5}, {0, 1, 0, 1, 0, 1, false, 6}}},
  };
  // Each case gets its own id, so its side file is separate.
  int64_t id = 300;
  for (const MergeCase& k : cases) {
    SCOPED_TRACE(k.name);
    ++id;
    auto a = ReadText<RescueArrayFloat>(Record(id, "-1", k.cellCentered));
    a->Grid = MakeGrid(k.axes);
    a->RelinkWithHost(nullptr, &host);
    // The helpers below code the old and the expected bodies in binary with 8-byte counts;
    // comparing bytes assumes the merge writes with these same widths.
    c.BinaryFlag = 1;
    c.IntWidth = c.RunCountWidth = 8;
    const int64_t oldCount = static_cast<int64_t>(k.old.size());
    // Version 2 gets a save counter, and the old body is coded according to its version; version 1
    // has no counter.
    if (k.version > 0) {
      TempStream body;
      RescueWriteInt64(&c, body.get(), oldCount);
      RescueWriteRunLengthFloats(&c, body.get(), k.old.data(), oldCount, k.version >= 2 ? 1 : 0);
      Bytes counter = k.version >= 2 ? HexBytes("00 00 00 00") : Bytes();
      dir.Write("m.bin." + std::to_string(id),
                Cat({HexBytes(k.version >= 2 ? "02" : "01"), kTitle, counter, body.Contents(), BinaryMarker()}));
    }
    std::vector<RescueArrayFragmentFloat*> boxes;
    for (const Box& b : k.boxes) {
      RescueArrayFragment* f = b.twoD ? a->NewFragment2D64(b.i0, b.ni, b.j0, b.nj)
                                      : a->NewFragment3D64(b.i0, b.ni, b.j0, b.nj, b.k0, b.nk);
      boxes.push_back(static_cast<RescueArrayFragmentFloat*>(f));
      for (int64_t e = 0; e < f->ValueCount; ++e) boxes.back()->Values[e] = b.first + static_cast<float>(e);
    }
    // The cell-by-cell walk.
    const int64_t n = oldCount > 0 ? oldCount : a->GridValueCount();
    std::vector<float> expected(static_cast<size_t>(n));
    RescueCellWalk walk(a->Grid, a->CellCentered);
    // Every fragment is laid over each cell in list order, so a later box overwrites an earlier
    // one.
    for (int64_t e = 0; e < n; ++e, walk.Next()) {
      float v = oldCount > 0 ? k.old[e] : a->NullValue;
      for (RescueArrayFragmentFloat* f : boxes) v = f->ValueAt(walk.AbsI(), walk.AbsJ(), walk.AbsK(), v);
      expected[e] = v;
    }
    a->Modified = 1;
    ASSERT_EQ(a->FlushValues(), 1);

    Bytes file = ReadFileBytes(SidePath(id));
    // Version byte, 20-byte title and 4-byte save counter.
    const size_t header = 1 + 20 + 4;
    ASSERT_GT(file.size(), header + BinaryMarker().size());
    Bytes body(file.begin() + header, file.end() - static_cast<long>(BinaryMarker().size()));
    TempStream want;
    RescueWriteInt64(&c, want.get(), n);
    RescueRunLengthEncoder<float> encoder;
    // Putting values one at a time gives the coding that the merge's run-at-a-time pass must match
    // byte for byte.
    for (float v : expected) encoder.Put(&c, want.get(), 1, v);
    encoder.Flush(&c, want.get());
    EXPECT_TRUE(body == want.Contents()) << "the merged body differs from the value-by-value one";
    EXPECT_TRUE(Reloaded(a.get()) == expected);
    a->Unload();

    // Each box, and the box one cell before it, across the edge of a run.
    std::vector<Box> reads = k.boxes;
    // Shifting each box one cell lower in i makes its read start across the edge of a run.
    for (Box b : k.boxes) {
      --b.i0;
      reads.push_back(b);
    }
    for (const Box& b : reads) {
      auto* f = static_cast<RescueArrayFragmentFloat*>(b.twoD ? a->GetFragment2D64(b.i0, b.ni, b.j0, b.nj)
                                                              : a->GetFragment3D64(b.i0, b.ni, b.j0, b.nj, b.k0, b.nk));
      // Cells past the walked n stay null, as happens for a box before the first cell or beyond
      // the body.
      std::vector<float> inBox(static_cast<size_t>(f->ValueCount), a->NullValue);
      RescueCellWalk cells(a->Grid, a->CellCentered);
      for (int64_t e = 0; e < n; ++e, cells.Next()) {
        int64_t index = f->IndexOf(cells.AbsI(), cells.AbsJ(), cells.AbsK());
        if (index >= 0) inBox[index] = expected[e];
      }
      EXPECT_TRUE(std::vector<float>(f->Values, f->Values + f->ValueCount) == inBox)
          << "box at " << b.i0 << ", " << b.j0 << ", " << b.k0;
    }
    a->DeleteFragments();
  }
}

// ---- the record writer and its side file -------------------------------------------------------

TEST_F(ArrayTest, WriteFollowsTheSavePolicy) {
  auto a = ReadText<RescueArrayFloat>(Record(60, "0"));
  a->Grid = MakeGrid({{0, 2}});
  a->RelinkWithHost(nullptr, &host);
  // Content that is not a valid property file shows whether Write touched the file.
  dir.Write("m.bin.60", std::string("untouched"));
  SetValues(a.get(), std::vector<float>{1, 2});
  TempStream record;
  a->Write(record.get());  // delayed, unchanged, not load-all: the file stays
  EXPECT_EQ(FileText(SidePath(60)), "untouched");
  a->Modified = 1;
  // Once Modified is set, Write saves the values, and the old file's bytes move to ".bak".
  a->Write(record.get());
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{1, 2}));
  EXPECT_EQ(FileText(SidePath(60) + ".bak"), "untouched");

  // Not in memory, load-all: copied from the source file set.
  auto b = ReadText<RescueArrayFloat>(Record(61, "0"));
  b->Grid = a->Grid;
  // b holds no values, so with loadAllProperties set, Write copies its side file from the source
  // set.
  host.sourcePath = dir.File("src.bin");
  dir.Write("src.bin.61", std::string("Rescue Property File Version 2\n3\n2\n2\n6\nabracadabra jump jump\n"));
  b->RelinkWithHost(nullptr, &host);
  host.loadAllProperties = 1;
  // The record context is set to text and to another read version to check that the copy restores
  // both.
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
  // A text side file: Write merges the fragment into it without loading the whole array.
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
  // Resets the context to other widths and byte orders before each step, so every write and read
  // must take the host's settings instead.
  auto otherSettings = [&] {
    c.IntWidth = c.RunCountWidth = 8;
    c.IntSwap = c.RunCountSwap = 1;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The host gives 4-byte integers and run counts, in each case's byte order.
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
    // 300 equal values form one long run, so these bytes hold the count, the run code and its run
    // count in the host's orders.
    EXPECT_EQ(HexString(Bytes(b.begin() + 25, b.begin() + 34)), HexString(HexBytes(k.bytes)));
    otherSettings();
    ASSERT_EQ(a->LoadValues(), 1);
    EXPECT_EQ(Held(a.get()), std::vector<float>(300, 2.5f));
    // And one value at a time, as a fragment reads the body.
    otherSettings();
    // The fragment reads the same body value by value, taking a separate path from LoadValues.
    auto* box = static_cast<RescueArrayFragmentFloat*>(a->GetFragment2D64(0, 300, 0, 1));
    ASSERT_NE(box->Values, nullptr);
    EXPECT_EQ(std::vector<float>(box->Values, box->Values + 300), std::vector<float>(300, 2.5f));
  }
}

TEST_F(ArrayTest, ReverseLoadsWritesAndFrees) {
  // ReverseValues loads, reverses, writes and then frees the values, and marks the min and max as
  // stale.
  auto a = ReadText<RescueArrayShort>(Record(64, "0") + "0\n");
  a->Grid = MakeGrid({{0, 3}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.64", std::string("Rescue Property File Version 2\n0\n3\n1\n2\n3\nabracadabra jump jump\n"));
  ASSERT_EQ(a->ReverseValues(), 1);
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(a->DirtyMinMax, 1);
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<uint16_t>{3, 2, 1}));

  // With no main path, the reversal returns 0, yet Modified is set to 1.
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
  // Flipping both axes of the 3 x 2 block maps index i + 3j to 5 minus it, which reverses all six
  // values.
  ASSERT_EQ(a->FlipValues2D(true, 3, true, 2), 1);
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<RescueFloatPair>{{6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}));
  // A 3 x 2 x 2 block needs 12 values, so it is refused and the values stay as they were.
  EXPECT_EQ(a->FlipValues3D(true, 3, true, 2, true, 2), 0);
  EXPECT_EQ(Held(a.get())[0], (RescueFloatPair{6, 6}));
  EXPECT_NE(ErrorText().find("does not fit the 6 values"), std::string::npos) << ErrorText();

  auto b = ReadText<RescueArrayFloat>(Record(66, "0"));
  b->Grid = MakeGrid({{0, 2}, {0, 1}, {0, 2}});
  b->RelinkWithHost(nullptr, &host);
  SetValues(b.get(), std::vector<float>{1, 2, 3, 4});
  // Only k is flipped on two layers of 2 x 1, so the layers {1, 2} and {3, 4} trade places.
  ASSERT_EQ(b->FlipValues3D(false, 2, false, 1, true, 2), 1);
  ASSERT_EQ(b->LoadValues(), 1);
  EXPECT_EQ(Held(b.get()), (std::vector<float>{3, 4, 1, 2}));
}

}  // namespace
