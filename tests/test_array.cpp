// Value arrays and their property files: layouts, loading, records at every version, min/max, the run-length coder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ArrayTestKit.h"
#include "RescueArray.h"
#include "RescuePlatform.h"
#include "RescueRunLengthCoder.h"
#include "RescueStream.h"

using namespace arraytest;

namespace {

// ---- layouts from the file description ---------------------------------------------

TEST_F(ArrayTest, FirstTextWriteOfFourNodes) {
  // Record 7 with null -999 is read from its text form; the grid axis {0, 4} gives four nodes, one
  // for each value set below.
  auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
  a->Grid = MakeGrid({{0, 4}});
  a->RelinkWithHost(nullptr, &host);
  SetValues(a.get(), std::vector<float>{1, 1, 1, 2});
  // In the text form the title is followed by the counter, the node count 4, the three equal 1s as
  // the group "3 1" and the lone 2 as "1 2", then the closing line.
  host.binary = 0;
  ASSERT_EQ(a->WriteSideFile(), 1);
  EXPECT_EQ(FileText(SidePath(7)), "Rescue Property File Version 2\n0\n4\n3\n1\n1\n2\nabracadabra jump jump\n");
  // A first write stores counter 0, and the array keeps that value so the next write goes on from
  // it.
  EXPECT_EQ(a->SaveCounter, 0);
}

// One expected binary side file per stored integer width, named so a failure tells which width
// broke.
struct LayoutCase {
  const char* name;
  int width;  // stored width of 64-bit integers and run counts
  Bytes expected;
};

// The four values of the text case on a 2 by 2 grid. The two expected files differ only in the
// node count field, 8 bytes against 4, while the counter before it keeps 4 bytes in both.
TEST_F(ArrayTest, BinaryFloatFileInBothWidths) {
  const LayoutCase cases[] = {
      {"8-byte counts", 8,
       Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00  00 00 00 00 00 00 00 04  03 3F 80 00 00  01 40 00 00 00"),
            BinaryMarker()})},
      {"4-byte counts", 4,
       Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00  00 00 00 04  03 3F 80 00 00  01 40 00 00 00"),
            BinaryMarker()})},
  };
  for (const LayoutCase& k : cases) {
    // Integer and run-count widths move together here, so the case's width governs every count in
    // the body.
    host.intWidth = host.runCountWidth = k.width;
    auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
    a->Grid = MakeGrid({{0, 2}, {0, 2}});
    a->RelinkWithHost(nullptr, &host);
    SetValues(a.get(), std::vector<float>{1, 1, 1, 2});
    ASSERT_EQ(a->WriteSideFile(), 1) << k.name;
    EXPECT_EQ(HexString(ReadFileBytes(SidePath(7))), HexString(k.expected)) << k.name;
    // The side file and any .bak beside it are both removed, so the next case starts without
    // either.
    unlink(SidePath(7).c_str());
    unlink((SidePath(7) + ".bak").c_str());
  }
}

TEST_F(ArrayTest, IntLongRunUsesTheRunCountWidth) {
  // The node count, a 64-bit integer, takes 8 bytes; the run of 300 fives is written with a header
  // and its count in the 4-byte run-count width; the final 7 follows as a one-value group.
  host.intWidth = 8;
  host.runCountWidth = 4;
  auto a = ReadText<RescueArrayInt>(Record(3, "0"));
  // The axis {1, 301} gives 301 nodes: 300 fives and one 7.
  a->Grid = MakeGrid({{1, 301}});
  a->RelinkWithHost(nullptr, &host);
  std::vector<int32_t> v(300, 5);
  v.push_back(7);
  SetValues(a.get(), v);
  ASSERT_EQ(a->WriteSideFile(), 1);
  Bytes expected = Cat({HexBytes("02"), kTitle,
                        HexBytes("00 00 00 00  00 00 00 00 00 00 01 2D  FF 00 00 01 2C 00 00 00 05  01 00 00 00 07"),
                        BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(3))), HexString(expected));
}

// Byte, 2d-vector and short kinds skip the run-length groups: repeated values are written once per
// node.
TEST_F(ArrayTest, PlainKindsWriteTheirValuesPlainly) {
  // The byte kind's record text carries one more line after its null value, as the short kind's
  // does below.
  auto bytes = ReadText<RescueArrayByte>(Record(4, "0") + "0\n");
  bytes->Grid = MakeGrid({{0, 3}});
  bytes->RelinkWithHost(nullptr, &host);
  SetValues(bytes.get(), std::vector<uint8_t>{200, 200, 10});
  host.binary = 0;
  ASSERT_EQ(bytes->WriteSideFile(), 1);
  EXPECT_EQ(FileText(SidePath(4)), "Rescue Property File Version 2\n0\n3\n200\n200\n10\nabracadabra jump jump\n");

  auto pairs = ReadText<RescueArray2dVector>(Record(5, "0\n0"));
  pairs->Grid = MakeGrid({{0, 2}});
  pairs->RelinkWithHost(nullptr, &host);
  // Two equal pairs still give four floats in full, with no group header between the count and the
  // values.
  SetValues(pairs.get(), std::vector<RescueFloatPair>{{1, 2}, {1, 2}});
  host.binary = 1;
  ASSERT_EQ(pairs->WriteSideFile(), 1);
  Bytes expected = Cat({HexBytes("02"), kTitle,
                        HexBytes("00 00 00 00  00 00 00 00 00 00 00 02  3F 80 00 00 40 00 00 00 3F 80 00 00 40 00 00 00"),
                        BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(5))), HexString(expected));

  // The short array is written in the binary form set for the pairs above.
  auto shorts = ReadText<RescueArrayShort>(Record(6, "9") + "0\n");
  shorts->Grid = MakeGrid({{0, 2}});
  shorts->RelinkWithHost(nullptr, &host);
  // 513 is 0x0201, so each node shows as the bytes 02 01, in that order.
  SetValues(shorts.get(), std::vector<uint16_t>{513, 513});
  ASSERT_EQ(shorts->WriteSideFile(), 1);
  expected = Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00  00 00 00 00 00 00 00 02  02 01 02 01"), BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(6))), HexString(expected));
}

// ---- reading ------------------------------------------------------------------------

TEST_F(ArrayTest, RoundTripsEveryKindInBothForms) {
  // Each form writes beside its own main path, so the side files of the text pass and the binary
  // pass lie apart.
  for (int16_t binary : {0, 1}) {
    host.binary = binary;
    host.mainPath = dir.File(binary ? "b.bin" : "t.bin");
    auto f = ReadText<RescueArrayFloat>(Record(10, "-1"));
    auto i = ReadText<RescueArrayInt>(Record(11, "-1"));
    auto t = ReadText<RescueArray3dVector>(Record(12, "0\n0\n0"));
    // One grid is shared by all three arrays: 3 by 2 gives six nodes for six values each.
    RescueGrid* grid = MakeGrid({{0, 3}, {0, 2}});
    for (RescueArray* a : {static_cast<RescueArray*>(f.get()), static_cast<RescueArray*>(i.get()),
                           static_cast<RescueArray*>(t.get())}) {
      a->Grid = grid;
      a->RelinkWithHost(nullptr, &host);
    }
    // Minus zero, a repeated large value and a tiny one check what the coder and both forms keep
    // exactly.
    std::vector<float> fv{0.5f, -0.0f, 3e20f, 3e20f, 1e-7f, 2};
    // The run of -7 goes through the run coder; the int32 extremes check that no width cuts them
    // short.
    std::vector<int32_t> iv{-7, -7, -7, 2147483647, -2147483647 - 1, 0};
    std::vector<RescueFloatTriple> tv{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {0, 0, 0}, {-1, -2, -3}};
    SetValues(f.get(), fv);
    SetValues(i.get(), iv);
    SetValues(t.get(), tv);
    for (RescueArray* a : {static_cast<RescueArray*>(f.get()), static_cast<RescueArray*>(i.get()),
                           static_cast<RescueArray*>(t.get())}) {
      ASSERT_EQ(a->WriteSideFile(), 1);
      // Unload drops the values, so LoadValues must fetch them from the file just written.
      a->Unload();
      c.BinaryFlag = 1 - binary;  // reading takes the form from the file
      ASSERT_EQ(a->LoadValues(), 1);
      EXPECT_EQ(c.BinaryFlag, binary);
      // A first write stores counter 0, and the load reads that same value back.
      EXPECT_EQ(a->SaveCounter, 0);
    }
    EXPECT_EQ(Held(f.get()), fv);
    EXPECT_EQ(Held(i.get()), iv);
    EXPECT_EQ(Held(t.get()), tv);
    // Minus zero compares equal to zero, so the vector check cannot see its sign; signbit shows
    // the sign survived the write and the read.
    EXPECT_TRUE(std::signbit(f->Values[1]));
  }
}

// A binary file led by 01 rather than 02: after the title the 8-byte node count 3 comes first and
// three plain floats follow, with no counter and no group headers.
TEST_F(ArrayTest, OlderFilesHaveNoCounterAndPlainValues) {
  auto a = ReadText<RescueArrayFloat>(Record(8, "0"));
  a->Grid = MakeGrid({{0, 3}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.8", Cat({HexBytes("01"), kTitle, HexBytes("00 00 00 00 00 00 00 03 3F 80 00 00 3F 80 00 00 40 00 00 00"),
                            BinaryMarker()}));
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{1, 1, 2}));
  // With no counter in the file, SaveCounter stays at -1.
  EXPECT_EQ(a->SaveCounter, -1);
  // The same id's file is replaced by a text one whose title version is a word; it holds count 2
  // and the plain values 5 and 6.
  dir.Write("m.bin.8", std::string("Rescue Property File Version two\n2\n5\n6\nabracadabra jump jump\n"));
  ASSERT_EQ(a->LoadValues(), 1);  // version 0: no counter, plain values
  EXPECT_EQ(Held(a.get()), (std::vector<float>{5, 6}));
}

// At first no file exists for id 9; then a file with another title is written. Both loads fail.
TEST_F(ArrayTest, MissingAndForeignFilesLeaveTheArrayUnloaded) {
  auto a = ReadText<RescueArrayFloat>(Record(9, "0"));
  a->RelinkWithHost(nullptr, &host);
  a->Modified = 1;
  EXPECT_EQ(a->LoadValues(), 0);
  dir.Write("m.bin.9", std::string("Rescue Triplet File Version 3\n"));
  EXPECT_EQ(a->LoadValues(), 0);
  // Failed loads leave no values behind and do not touch the Modified flag.
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(a->Modified, 1);
  // Each failure adds its own line to the error text, in the order the loads ran.
  std::string expected = "Unable to open " + SidePath(9) + "\nNot a Rescue Property File: " + SidePath(9);
  EXPECT_EQ(ErrorText(), expected);
  host.mainPath.clear();
  EXPECT_EQ(a->LoadValues(), 0);  // no main path: no message
  EXPECT_EQ(ErrorText(), expected);
}

// The file holds counter 4, node count 2 and a run of two 8s.
TEST_F(ArrayTest, RelinkLoadsWhenTheModelLoadsAllProperties) {
  auto a = ReadText<RescueArrayFloat>(Record(2, "0"));
  a->Grid = MakeGrid({{0, 2}});
  dir.Write("m.bin.2", std::string("Rescue Property File Version 2\n4\n2\n2\n8\nabracadabra jump jump\n"));
  // A relink alone does not load while loadAllProperties is unset.
  a->RelinkWithHost(nullptr, &host);
  EXPECT_FALSE(a->IsLoaded());
  host.loadAllProperties = 1;
  // Once the host asks for every property, relinking loads both the values and the counter 4 from
  // the file.
  a->RelinkWithHost(nullptr, &host);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{8, 8}));
  EXPECT_EQ(a->SaveCounter, 4);
}

// A counter read at the top of its 32 bits goes on from the smallest value,
// as the stored field wraps, and reads back as written.
TEST_F(ArrayTest, TheCounterGoesOnFromTheSmallestValueAfterTheLargest) {
  constexpr int32_t kTop = std::numeric_limits<int32_t>::max();
  const std::pair<int32_t, int32_t> cases[] = {{kTop - 1, kTop}, {kTop, std::numeric_limits<int32_t>::min()}};
  // Each case pairs the counter in the file with the value the next write must store: one below
  // the top goes to the top, and the top goes to the smallest int32.
  for (const auto& [stored, next] : cases) {
    // The file text for a given counter, with four nodes held as a run of three 1s and a lone 2.
    const auto file = [](int32_t counter) {
      return "Rescue Property File Version 2\n" + std::to_string(counter) + "\n4\n3\n1\n1\n2\nabracadabra jump jump\n";
    };
    dir.Write("m.bin.7", file(stored));
    auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
    a->Grid = MakeGrid({{0, 4}});
    a->RelinkWithHost(nullptr, &host);
    ASSERT_EQ(a->LoadValues(), 1);
    // The stored counter is read as it stands, before any write.
    ASSERT_EQ(a->SaveCounter, stored);
    host.binary = 0;
    ASSERT_EQ(a->WriteSideFile(), 1);
    // The write moves the counter one step on, and the second case shows it wrapping at the top.
    EXPECT_EQ(a->SaveCounter, next);
    EXPECT_EQ(FileText(SidePath(7)), file(next));
    // Unloading and loading again shows that the wrapped value is what the file now holds.
    a->Unload();
    ASSERT_EQ(a->LoadValues(), 1);
    EXPECT_EQ(a->SaveCounter, next);
  }
}

// ---- records --------------------------------------------------------------------------

template <typename A>
struct Kind {
  using Array = A;
};

// Each version writes what its reader reads: names, the flag from 5, inline
// values before 12, the id and the property file from 12, items from 37.
TEST_F(ArrayTest, RecordsReadBackAtTheVersionTheyWereWritten) {
  // Binary files up to version 5 hold every float as an 8-byte double.
  const Bytes floatVersion5 = Cat({HexBytes("00 09"), Text("pressure"), HexBytes("00 00 09"), Text("PRESSURE"),
                                   HexBytes("00 00 04"), Text("bar"),
                                   HexBytes("00  00 01  C0 14 00 00 00 00 00 00"         // cell-centred, null -5
                                            "  00 00 00 00 00 00 00 02"                   // inline count
                                            "  40 10 00 00 00 00 00 00  C0 14 00 00 00 00 00 00")});
  // check writes a record of one kind at one version and form, then reads it back through a fresh
  // array and compares every field that version carries.
  auto check = [&](auto kind, const char* name, int32_t version, int16_t binary) {
    SCOPED_TRACE(name);
    using A = typename decltype(kind)::Array;
    using T = std::remove_pointer_t<decltype(A::Values)>;
    auto a = ReadText<A>(Record(21, "-5", 1));
    a->Grid = MakeGrid({{0, 3}, {0, 2}});  // 2 x 1 cells
    a->RelinkWithHost(nullptr, &host);
    host.binary = binary;
    c.DelayPropertyLoad = 0;
    // The second cell holds the null value -5, which must come back as itself.
    SetValues(a.get(), std::vector<T>{4, -5});
    // Min and max are set by hand along with the dirty flag so the version-37 items have something
    // to carry; older versions drop them, and both read back as 0.
    a->MinValue = 4;
    a->MaxValue = 4;
    a->DirtyMinMax = 1;
    c.FileVersion = version;
    c.BinaryFlag = binary;
    TempStream s;
    a->Write(s.get());
    EXPECT_EQ(c.BinaryFlag, binary);  // the property file's form does not leak into the record
    // Exact bytes are checked only for the float kind in the binary version-5 case, where floats
    // are 8-byte doubles.
    if (std::is_same_v<A, RescueArrayFloat> && version == 5 && binary) {
      EXPECT_EQ(HexString(s.Contents()), HexString(floatVersion5));
    }
    s.Rewind();
    // The reader takes the writer's version, so the version-gated fields line up.
    c.ReadFileVersion = version;
    A back(&c, s.get());
    EXPECT_EQ(back.PropertyName->CStr(), std::string("pressure"));
    EXPECT_EQ(back.UnitOfMeasure->CStr(), std::string("bar"));
    EXPECT_EQ(back.NullValue, -5);
    EXPECT_EQ(back.CellCentered, version >= 5 ? 1 : 0);
    // One more getc must meet end of file: the reader took exactly the bytes this version wrote.
    int next = getc(s.get());
    EXPECT_EQ(next, EOF) << "record not read to its end";
    back.Grid = a->Grid;
    back.RelinkWithHost(nullptr, &host);
    // Before version 12 the values come back with the record itself. From 12 on the record keeps
    // the id, and the values come from the side file Write put down for id 21.
    if (version < 12) {
      EXPECT_EQ(Held(&back), (std::vector<T>{4, -5}));
    } else {
      EXPECT_EQ(back.Id, 21);
      ASSERT_EQ(back.LoadValues(), 1);
      EXPECT_EQ(Held(&back), (std::vector<T>{4, -5}));
    }
    EXPECT_EQ(back.DirtyMinMax, version >= 37 ? 1 : 0);
    EXPECT_EQ(back.MaxValue, version >= 37 ? 4 : 0);
    // Both versions go back to 37 after each check, so no case leaves an old version in the shared
    // context.
    c.FileVersion = c.ReadFileVersion = 37;
  };
  // The versions sit at each boundary: 4 and 5 around the flag, 9 to 12 around the inline values,
  // 36 and 37 around the items.
  for (int32_t version : {4, 5, 9, 10, 11, 12, 36, 37}) {
    for (int16_t binary : {0, 1}) {
      SCOPED_TRACE("version " + std::to_string(version) + (binary ? " binary" : " text"));
      check(Kind<RescueArrayInt>(), "ints", version, binary);
      check(Kind<RescueArrayFloat>(), "floats", version, binary);
    }
  }
}

TEST_F(ArrayTest, RecordBytesAtVersion37InBothForms) {
  auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
  a->RelinkWithHost(nullptr, &host);
  a->DirtyMinMax = 1;
  a->MinValue = 1;
  a->MaxValue = 2;
  // With 4-byte integers the id 7 takes four bytes.
  c.IntWidth = 4;
  c.BinaryFlag = 1;
  TempStream binary;
  a->Write(binary.get());
  // The version-37 record holds the names, the cell-centred flag and the id, then tagged items for
  // the dirty flag and min/max, and last an EOD item followed by the null value.
  Bytes expected = Cat({HexBytes("00 09"), Text("pressure"), HexBytes("00 00 09"), Text("PRESSURE"), HexBytes("00 00 04"),
                        Text("bar"), HexBytes("00  00 00  00 00 00 07"),              // cell-centred flag, id
                        HexBytes("00 0C"), Text("dirtyMinMax"), HexBytes("00  00 00 00 02  00 01"),
                        HexBytes("00 07"), Text("minMax"), HexBytes("00  00 00 00 08  3F 80 00 00  40 00 00 00"),
                        HexBytes("00 04"), Text("EOD"), HexBytes("00  C4 79 C0 00")});  // the null value
  EXPECT_EQ(HexString(binary.Contents()), HexString(expected));
  c.BinaryFlag = 0;
  TempStream text;
  a->Write(text.get());
  // The text form holds the same items line by line, ending in EOD and the null value.
  EXPECT_EQ(text.Text(), "pressure\nPRESSURE\nbar\n0\n7\ndirtyMinMax\n1\n2\n1\nminMax\n2\n4\n1\n2\nEOD\n-999\n");
  EXPECT_FALSE(RescueStatPath(SidePath(7).c_str()).exists);  // nothing in memory, nothing to copy
}

// At version 9 the byte kind keeps its values inline in the record.
TEST_F(ArrayTest, ByteRecordAtVersionNineHoldsItsValuesInline) {
  auto a = ReadText<RescueArrayByte>(Record(30, "255") + "88\n");
  a->Grid = MakeGrid({{0, 3}});
  // No values are in memory; the side file for id 30 beside the source path supplies the three
  // values that the version-9 record copies inline.
  host.sourcePath = dir.File("src.bin");
  dir.Write("src.bin.30", std::string("Rescue Property File Version 2\n0\n3\n1\n2\n3\nabracadabra jump jump\n"));
  a->RelinkWithHost(nullptr, &host);
  c.FileVersion = 9;
  TempStream s;
  a->Write(s.get());
  EXPECT_EQ(s.Text(), "pressure\nPRESSURE\nbar\n0\n255\n88\n3\n1\n2\n3\n");
  EXPECT_FALSE(a->IsLoaded());  // read only for the copy
}

// Known type codes map to their own kind; any other code, here 39, 16, 0 and 99, falls back to
// kind 43.
TEST_F(ArrayTest, StoredTypeCodesPickTheKind) {
  const std::pair<int32_t, int32_t> cases[] = {{43, 43}, {75, 75}, {40, 40}, {41, 41}, {51, 51},
                                               {52, 52}, {39, 43}, {16, 43}, {0, 43}, {99, 43}};
  for (const auto& k : cases) {
    // Kinds 40 and 41 need one more record line; kinds 51 and 52 need a null of two and of three
    // components.
    std::string lookup = k.second == 40 || k.second == 41 ? "0\n" : "";
    std::string null = k.second == 51 ? "0\n0" : k.second == 52 ? "0\n0\n0" : "0";
    TempStream s(Record(1, null) + lookup);
    c.BinaryFlag = 0;
    std::unique_ptr<RescueArray> a(RescueReadArray(&c, s.get(), k.first));
    EXPECT_EQ(a->isA, k.second) << k.first;
    // Each kind answers to its own code and to R_OBJECT, but not to R_ARRAY.
    EXPECT_TRUE(a->IsA(k.second) && a->IsA(R_OBJECT) && !a->IsA(R_ARRAY)) << k.first;
  }
}

TEST_F(ArrayTest, TaggedItemsRestoreEveryComponent) {
  auto a = ReadText<RescueArray3dVector>(Record(40, "0\n0\n0"));
  a->RelinkWithHost(nullptr, &host);
  a->MinValue = {1, 2, 3};
  a->MaxValue = {4, 5, 6};
  a->DirtyMinMax = 1;
  // Written and read back in text and in binary, every component of both bounds and the dirty flag
  // survive.
  for (int16_t binary : {0, 1}) {
    c.BinaryFlag = binary;
    TempStream s;
    a->Write(s.get());
    s.Rewind();
    RescueArray3dVector back(&c, s.get());
    EXPECT_EQ(back.MinValue, (RescueFloatTriple{1, 2, 3}));
    EXPECT_EQ(back.MaxValue, (RescueFloatTriple{4, 5, 6}));
    EXPECT_EQ(back.DirtyMinMax, 1);
  }
  // ResetMinMax zeros every component of both bounds.
  a->ResetMinMax();
  EXPECT_EQ(a->MinValue, (RescueFloatTriple{0, 0, 0}));
  EXPECT_EQ(a->MaxValue, (RescueFloatTriple{0, 0, 0}));
  // An item of another tag is skipped.
  auto b = ReadText<RescueArrayFloat>("n\nt\nu\n0\n41\nlater\n1\n5\nx\nminMax\n2\n10\n-1\n2\nEOD\n7\n");
  EXPECT_EQ(b->MinValue, -1);
  EXPECT_EQ(b->MaxValue, 2);
  EXPECT_EQ(b->NullValue, 7);
}

// ---- minimum and maximum ----------------------------------------------------------------

TEST_F(ArrayTest, MinMaxOfValuesInMemory) {
  // Three nodes, shared by the float, int and byte arrays below.
  RescueGrid* grid = MakeGrid({{0, 3}});
  auto f = ReadText<RescueArrayFloat>(Record(1, "0"));
  f->Grid = grid;
  SetValues(f.get(), std::vector<float>{0, 5, 3});
  f->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(f->MinValue, 0);  // the float array counts its null values
  EXPECT_EQ(f->MaxValue, 5);
  f->NullValue = -1;
  // Two values on three nodes.
  SetValues(f.get(), std::vector<float>{5, 3});
  f->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(f->MinValue, -1);  // and the null value of the nodes past the values held
  f->NullValue = 0;
  auto i = ReadText<RescueArrayInt>(Record(2, "0"));
  i->Grid = grid;
  SetValues(i.get(), std::vector<int32_t>{0, 5, 3});
  // The int array passes over its null 0, so 3 is the minimum.
  i->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(i->MinValue, 3);
  EXPECT_EQ(i->MaxValue, 5);
  SetValues(i.get(), std::vector<int32_t>{0, 0, 0});
  i->ComputeMinMax(nullptr, 2);  // all null: the bounds stay
  EXPECT_EQ(i->MinValue, 3);
  // -1 is not the null value, so it becomes the minimum.
  SetValues(i.get(), std::vector<int32_t>{-1, 1, 0});
  i->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(i->MinValue, -1);
  auto b = ReadText<RescueArrayByte>(Record(3, "0") + "0\n");
  b->Grid = grid;
  SetValues(b.get(), std::vector<uint8_t>{200, 10, 0});
  // The byte array skips its null 0 as well.
  b->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(b->MinValue, 10);
  EXPECT_EQ(b->MaxValue, 200);
  auto p = ReadText<RescueArray2dVector>(Record(4, "-1\n-1"));
  p->Grid = grid;
  // The pair null is (-1, -1); only a pair equal to it in both components is left out.
  SetValues(p.get(), std::vector<RescueFloatPair>{{-1, 7}, {-1, -1}, {2, 3}});
  p->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(p->MinValue, (RescueFloatPair{-1, 3}));  // (null x, 7) is not null
  EXPECT_EQ(p->MaxValue, (RescueFloatPair{2, 7}));
  f->Unload();
  f->MinValue = 9;
  f->ComputeMinMax(nullptr, 2);  // neither values nor fragments: both 0
  EXPECT_EQ(f->MinValue, 0);
  EXPECT_EQ(f->MaxValue, 0);
}

TEST_F(ArrayTest, StreamedMinMaxCoversWhatTheMergeWrites) {
  RescueGrid* grid = MakeGrid({{0, 2}, {0, 2}});
  auto t = ReadText<RescueArray3dVector>(Record(5, "0\n0\n0"));
  t->Grid = grid;
  t->RelinkWithHost(nullptr, &host);
  // The side file holds four triples: (1, 2, 3), (0, 0, 0), (-4, 9, 1) and (5, 5, 5).
  dir.Write("m.bin.5", std::string("Rescue Property File Version 2\n0\n4\n1\n2\n3\n0\n0\n0\n-4\n9\n1\n5\n5\n5\n"
                                   "abracadabra jump jump\n"));
  // A one-node fragment holds (6, -8, 0).
  RescueArrayFragment* frag = t->NewFragment2D64(1, 1, 1, 1);
  static_cast<RescueArrayFragment3dVector*>(frag)->Values[0] = {6, -8, 0};
  // The old file is read in text form past its title and counter, so ComputeMinMax picks up the
  // stream at the node count.
  TempStream old(FileText(SidePath(5)));
  c.BinaryFlag = 0;
  char line[255];
  RescueReadLine(&c, old.get(), line, sizeof line);
  int32_t counter;
  RescueReadInt(&c, old.get(), &counter);
  t->ComputeMinMax(old.get(), 2);
  // Bounds are taken per component: -4, 9 and 3 come from the file, -8 and 6 from the fragment.
  EXPECT_EQ(t->MinValue, (RescueFloatTriple{-4, -8, 0}));
  EXPECT_EQ(t->MaxValue, (RescueFloatTriple{6, 9, 3}));

  auto i = ReadText<RescueArrayInt>(Record(6, "0"));
  i->Grid = grid;
  i->RelinkWithHost(nullptr, &host);
  i->NewFragment2D64(0, 1, 0, 1);  // a fragment of nulls only
  i->ComputeMinMax(nullptr, 2);
  // Nothing but nulls leaves both bounds at 0.
  EXPECT_EQ(i->MinValue, 0);
  EXPECT_EQ(i->MaxValue, 0);
}

// ---- the streaming coder --------------------------------------------------------------------------

struct Pattern {
  const char* name;
  std::vector<float> values;
};

std::vector<Pattern> Patterns() {
  // 250 equal values are named the longest short run; 300 equal values go past it.
  std::vector<float> distinct(300), equal(300, 4.5f), longestShortRun(250, 4.5f), mixed;
  for (int e = 0; e < 300; ++e) distinct[e] = static_cast<float>(e);
  // Multiples of 7 break up the triples of equal values: e from 0 to 8 gives 0, 0, 0, 3, 3, 3, 6,
  // 7, 6.
  for (int e = 0; e < 600; ++e) mixed.push_back(static_cast<float>(e % 7 == 0 ? e : (e / 3) * 3));
  return {
      {"empty", {}},
      {"one value", {7}},
      {"runs and literals", {1, 2, 3, 3, 3, 4}},
      {"literal list losing its last value", {5, 6, 6, 7}},
      {"NaN never repeats", {NAN, NAN, NAN, 1, 1}},
      {"zero and minus zero are one run", {0.0f, -0.0f, 0.0f, 2}},
      {"250 equal values", longestShortRun},
      {"300 equal values", equal},
      {"300 distinct values", distinct},
      {"mixed", mixed},
      {"ends in a literal list", {1, 1, 2, 3}},
  };
}

struct CoderForm {
  const char* name;
  int16_t binary;
  int width;  // of 64-bit integers
  int16_t swap;
  int runCountWidth;
  int16_t runCountSwap;
};

// The last form mixes widths and byte order: swapped 8-byte integers with 4-byte little-endian run
// counts.
const CoderForm kForms[] = {{"text", 0, 8, 1, 8, 1},
                            {"binary, 8 bytes", 1, 8, 1, 8, 1},
                            {"binary, 4 bytes unswapped", 1, 4, 0, 4, 0},
                            {"binary, 8-byte integers, 4-byte little-endian run counts", 1, 8, 1, 4, 0}};

TEST(RunLengthCoder, StreamingEncoderCutsTheSameGroupsAsTheOneShotCode) {
  for (const CoderForm& form : kForms) {
    for (const Pattern& p : Patterns()) {
      RescueContext c;
      c.FileVersion = c.ReadFileVersion = 37;
      c.BinaryFlag = form.binary;
      c.IntWidth = form.width;
      c.IntSwap = form.swap;
      c.RunCountWidth = form.runCountWidth;
      c.RunCountSwap = form.runCountSwap;
      int64_t n = static_cast<int64_t>(p.values.size());
      TempStream oneShot, streamed, ints, streamedInts;
      // The one-shot writer codes the whole buffer at once; the encoder below gets the same values
      // one by one.
      RescueWriteRunLengthFloats(&c, oneShot.get(), p.values.data(), n, 1);
      RescueRunLengthEncoder<float> encoder;
      for (float v : p.values) encoder.Put(&c, streamed.get(), 1, v);
      // Flush writes out the group still open when the values end.
      encoder.Flush(&c, streamed.get());
      EXPECT_EQ(HexString(streamed.Contents()), HexString(oneShot.Contents())) << form.name << ": " << p.name;

      std::vector<int32_t> iv;
      // Ints have no NaN, so each NaN becomes its index times 1000: distinct values, just as the
      // NaNs never repeat.
      for (float v : p.values) iv.push_back(std::isnan(v) ? static_cast<int32_t>(iv.size()) * 1000 : static_cast<int32_t>(v));
      RescueWriteRunLengthInts(&c, ints.get(), iv.data(), n, 1);
      RescueRunLengthEncoder<int32_t> intEncoder;
      for (int32_t v : iv) intEncoder.Put(&c, streamedInts.get(), 1, v);
      intEncoder.Flush(&c, streamedInts.get());
      EXPECT_EQ(HexString(streamedInts.Contents()), HexString(ints.Contents())) << form.name << ": " << p.name;

      // And the decoder hands the values back one by one.
      streamed.Rewind();
      RescueRunLengthDecoder<float> decoder;
      // Reset tells the decoder how many values it may hand out in all.
      decoder.Reset(n);
      for (int64_t e = 0; e < n; ++e) {
        float v = decoder.Next(&c, streamed.get(), 1);
        if (std::isnan(p.values[e])) {
          EXPECT_TRUE(form.binary ? std::isnan(v) : v == 0);  // the text form writes a NaN as 0
        } else {
          EXPECT_EQ(v, p.values[e]) << p.name << " at " << e;
        }
      }
    }
  }
}

TEST(RunLengthCoder, GroupsOfTheWrittenExamples) {
  RescueContext c;
  c.FileVersion = 37;
  c.BinaryFlag = 1;
  auto stream = [&](const std::vector<float>& values) {
    TempStream s;
    RescueRunLengthEncoder<float> encoder;
    for (float v : values) encoder.Put(&c, s.get(), 1, v);
    encoder.Flush(&c, s.get());
    return HexString(s.Contents());
  };
  // The first two values open with the literal-list code FD and the count 2; the three 3s form a
  // run, and the 4 is a one-value group.
  EXPECT_EQ(stream({1, 2, 3, 3, 3, 4}), "FD 02 3F 80 00 00 40 00 00 00 03 40 40 00 00 01 40 80 00 00");
  // The 6s form a run, so 5 and 7 each stand alone as one-value groups.
  EXPECT_EQ(stream({5, 6, 6, 7}), "01 40 A0 00 00 02 40 C0 00 00 01 40 E0 00 00");
  // 300 equal values get the code FF and an 8-byte count, 0x12C = 300, before the one value.
  EXPECT_EQ(stream(std::vector<float>(300, 1)), "FF 00 00 00 00 00 00 01 2C 3F 80 00 00");
}

// A run-free stretch longer than one literal group is cut into consecutive
// groups; up to the limit the streaming encoder still writes what the one-shot
// code writes. Both decoders read the result back.
TEST(RunLengthCoder, LongRunFreeStretchesAreCutIntoBoundedLiteralGroups) {
  const int64_t limit = RescueRunLengthEncoder<float>::kLiteralGroupLimit;
  auto distinct = [](int64_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int64_t e = 0; e < n; ++e) v[e] = static_cast<float>(e);
    return v;
  };
  // withTail appends the given values to n distinct ones.
  auto withTail = [&](int64_t n, std::vector<float> tail) {
    std::vector<float> v = distinct(n);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  struct Group {
    int code;
    int64_t count;
  };
  // A case lists the expected group headers in order and whether the one-shot code writes the same
  // bytes; 254 opens a full literal group, 253 a shorter literal list, and a smaller code is a run
  // count.
  struct Case {
    const char* name;
    std::vector<float> values;
    std::vector<Group> groups;
    bool sameAsOneShot;
  } cases[] = {
      {"exactly one group", distinct(limit), {{254, limit}}, true},
      {"one value more", distinct(limit + 1), {{254, limit}, {1, 1}}, false},
      {"a pair at the limit", withTail(limit, {static_cast<float>(limit - 1)}), {{254, limit - 1}, {2, 2}}, true},
      {"a pair right after the limit", withTail(limit + 1, {static_cast<float>(limit)}), {{254, limit}, {2, 2}}, true},
      {"a pair one value after the limit", withTail(limit + 2, {static_cast<float>(limit + 1)}),
       {{254, limit}, {1, 1}, {2, 2}}, false},
      {"two groups and a short list", distinct(2 * limit + 5), {{254, limit}, {254, limit}, {253, 5}}, false},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.FileVersion = c.ReadFileVersion = 37;
    c.BinaryFlag = 1;
    int64_t n = static_cast<int64_t>(k.values.size());
    TempStream streamed, oneShot;
    RescueRunLengthEncoder<float> encoder;
    for (float v : k.values) encoder.Put(&c, streamed.get(), 1, v);
    encoder.Flush(&c, streamed.get());
    // The encoder's buffer for a literal stretch stays within the limit plus 250.
    EXPECT_LE(encoder.LiteralCapacity, limit + 250) << k.name;
    RescueWriteRunLengthFloats(&c, oneShot.get(), k.values.data(), n, 1);
    Bytes bytes = streamed.Contents();
    // Past the limit the two coders part ways in some cases, as sameAsOneShot records.
    EXPECT_EQ(bytes == oneShot.Contents(), k.sameAsOneShot) << k.name;

    // The group headers, in order.
    size_t at = 0;
    for (const Group& g : k.groups) {
      ASSERT_LT(at, bytes.size()) << k.name;
      EXPECT_EQ(bytes[at], g.code) << k.name << " at " << at;
      // A 254 header carries an 8-byte count, a 253 header a one-byte count, and any smaller code
      // is itself the run count.
      int64_t count = g.code == 254 ? 0 : g.code == 253 ? bytes[at + 1] : g.code;
      if (g.code == 254)
        for (int b = 1; b <= 8; ++b) count = count << 8 | bytes[at + b];
      EXPECT_EQ(count, g.count) << k.name << " at " << at;
      size_t head = g.code == 254 ? 9 : g.code == 253 ? 2 : 1;
      // Literal groups carry count values of 4 bytes each; a run carries a single value.
      at += head + 4 * (g.code >= 253 ? count : 1);
    }
    // Every byte must belong to one of the listed groups.
    EXPECT_EQ(at, bytes.size()) << k.name;

    streamed.Rewind();
    std::vector<float> back(static_cast<size_t>(n));
    // Both the one-shot reader and the streaming decoder must give the values back.
    RescueReadRunLengthFloats(&c, streamed.get(), back.data(), n, 1);
    EXPECT_EQ(back, k.values) << k.name;
    streamed.Rewind();
    RescueRunLengthDecoder<float> decoder;
    decoder.Reset(n);
    bool same = true;
    for (int64_t e = 0; e < n; ++e) same = same && decoder.Next(&c, streamed.get(), 1) == k.values[e];
    EXPECT_TRUE(same) << k.name;
  }
}

TEST(RunLengthCoder, DecoderNeverExpandsPastTheValuesLeft) {
  RescueContext c;
  c.FileVersion = c.ReadFileVersion = 37;
  c.BinaryFlag = 1;
  // A run of two 1s, then a run of five 2s, for a decoder told to hand out four values.
  TempStream s(HexBytes("02 3F 80 00 00 05 40 00 00 00"));
  RescueRunLengthDecoder<float> decoder;
  decoder.Reset(4);
  EXPECT_EQ(decoder.Next(&c, s.get(), 1), 1);
  EXPECT_EQ(decoder.Next(&c, s.get(), 1), 1);
  EXPECT_THROW(decoder.Next(&c, s.get(), 1), const char*);  // a run of 5 with 2 left
  // A run of zero 1s, then a literal list of one 2.
  TempStream zero(HexBytes("00 3F 80 00 00 FD 00 01 40 00 00 00"));
  decoder.Reset(1);
  EXPECT_EQ(decoder.Next(&c, zero.get(), 1), 2);  // empty groups hand nothing out
  // The single value allowed is spent, so any further read throws.
  EXPECT_THROW(decoder.Next(&c, zero.get(), 1), const char*);
}

// ---- padding to the grid -----------------------------------------------------------------

// Held values and a node count past them: the rest of the grid takes the null value.
struct PaddingCase {
  const char* name;
  std::vector<float> held;
  float null;
  int64_t nodes;
};

// With one value held, 251 and 252 nodes leave 250 and 251 nulls, one on each side of the longest
// short run; NaN nulls never form a run.
std::vector<PaddingCase> PaddingCases() {
  const int64_t limit = RescueRunLengthEncoder<float>::kLiteralGroupLimit;
  std::vector<float> fullGroup(static_cast<size_t>(limit));
  for (int64_t e = 0; e < limit; ++e) fullGroup[e] = static_cast<float>(e + 1);
  return {
      {"nothing held", {}, -1, 7},
      {"every node held", {1, 2}, -1, 2},
      {"a lone value and one null", {5}, -1, 2},
      {"a lone value and two nulls", {5}, -1, 3},
      {"a literal list and many nulls", {1, 2, 3}, -999, 100000},
      {"held values ending in the null value", {1, 2, -1}, -1, 10},
      {"held values ending in a run", {4, 4}, -1, 5},
      {"a literal list and one null", {1, 2, 3}, -1, 4},
      {"a run of 250 nulls", {3}, 0, 251},
      {"a run of 251 nulls", {3}, 0, 252},
      {"NaN nulls never repeat", {1}, NAN, 300},
      {"NaN nulls past one literal group", {1, 2}, NAN, limit + 10},
      {"a full literal group, then nulls", fullGroup, -1, limit + 3},
  };
}

// The first place two byte strings differ, for a readable failure.
std::string Difference(const Bytes& got, const Bytes& want) {
  // Counts the shared prefix; the message names that length and both sizes.
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return "differ at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " against " +
         std::to_string(want.size());
}

// A body written value by value: the count, then every held value and the null
// value for the rest, through the streaming encoder (coded kinds) or plainly.
template <typename E>
Bytes ValueByValueBody(RescueContext* c, const std::vector<typename E::Value>& held, typename E::Value null,
                       int64_t nodes) {
  TempStream s;
  // The node count comes first, then one value per node.
  RescueWriteInt64(c, s.get(), nodes);
  RescueRunLengthEncoder<typename E::Coded> encoder;
  for (int64_t e = 0; e < nodes; ++e) {
    typename E::Value v = e < static_cast<int64_t>(held.size()) ? held[e] : null;
    // Coded kinds go through the streaming encoder; plain kinds write each value with E::WriteOne.
    if constexpr (E::IsCoded) encoder.Put(c, s.get(), 1, v);
    else E::WriteOne(c, s.get(), v);
  }
  encoder.Flush(c, s.get());
  return s.Contents();
}

const CoderForm kPaddingForms[] = {{"text", 0, 8, 1, 8, 1},
                                   {"binary, 8 bytes", 1, 8, 1, 8, 1},
                                   {"binary, 4-byte little-endian run counts", 1, 8, 1, 4, 0}};

void UseForm(RescueContext* c, const CoderForm& form) {
  c->BinaryFlag = form.binary;
  c->IntWidth = form.width;
  c->IntSwap = form.swap;
  c->RunCountWidth = form.runCountWidth;
  c->RunCountSwap = form.runCountSwap;
}

template <typename A, typename E>
struct ArrayKind {
  using Array = A;
  using Element = E;
};

// An array holding fewer values than its grid has nodes writes the rest as its
// null value: the same bytes as feeding them to the coder one by one.
TEST_F(ArrayTest, PaddingToTheGridWritesWhatTheValueByValueCoderWrites) {
  // check builds an array of one kind from its record text, pads it to the grid, and compares
  // WriteData's body with ValueByValueBody.
  auto check = [&](auto kind, const std::string& null, const PaddingCase& k, const CoderForm& form, auto convert) {
    using A = typename decltype(kind)::Array;
    using E = typename decltype(kind)::Element;
    using T = typename E::Value;
    // The record text is read in text form; the form under test is applied only afterwards.
    c.BinaryFlag = 0;
    auto a = ReadText<A>(Record(1, null));
    // The case's null replaces the one from the record text.
    a->NullValue = convert(k.null);
    a->Grid = MakeGrid({{0, k.nodes}});
    a->RelinkWithHost(nullptr, &host);
    std::vector<T> held;
    for (float v : k.held) held.push_back(convert(v));
    SetValues(a.get(), held);
    UseForm(&c, form);
    TempStream out;
    a->WriteData(out.get(), nullptr, 2);
    Bytes got = out.Contents(), want = ValueByValueBody<E>(&c, held, a->NullValue, k.nodes);
    EXPECT_TRUE(got == want) << form.name << ": " << k.name << " (type code " << E::Code << "): "
                             << Difference(got, want);
  };
  for (const CoderForm& form : kPaddingForms) {
    for (const PaddingCase& k : PaddingCases()) {
      check(ArrayKind<RescueArrayFloat, RescueFloatElement>{}, "0", k, form, [](float v) { return v; });
      // A NaN null is tried only on the float kind.
      if (std::isnan(k.null)) continue;
      check(ArrayKind<RescueArrayInt, RescueIntElement>{}, "0", k, form,
            [](float v) { return static_cast<int32_t>(v); });
      // Byte and triple kinds skip the large node counts.
      if (k.nodes > 1000) continue;
      check(ArrayKind<RescueArrayByte, RescueByteElement>{}, "0\n0", k, form,
            [](float v) { return static_cast<uint8_t>(v); });
      check(ArrayKind<RescueArray3dVector, RescueTripleElement>{}, "0\n0\n0", k, form,
            [](float v) { return RescueFloatTriple{v, -v, 2 * v}; });
    }
  }
}

// The one-shot coder given held values and a padding writes what it writes over
// the padded buffer.
TEST(RunLengthCoder, PaddedOneShotCodeWritesWhatThePaddedBufferWrites) {
  for (const CoderForm& form : kPaddingForms) {
    for (const PaddingCase& k : PaddingCases()) {
      // Each case runs both with and without run-length coding.
      for (int16_t runLength : {0, 1}) {
        RescueContext c;
        c.FileVersion = c.ReadFileVersion = 37;
        UseForm(&c, form);
        std::vector<float> padded = k.held;
        // resize pads the held values with the null up to the node count.
        padded.resize(static_cast<size_t>(k.nodes), k.null);
        TempStream whole, parts;
        RescueWriteRunLengthFloats(&c, whole.get(), padded.data(), k.nodes, runLength);
        // The padded writer gets only the held values and the null, and must match the
        // whole-buffer writer byte for byte.
        RescueWritePaddedRunLengthFloats(&c, parts.get(), k.held.data(), static_cast<int64_t>(k.held.size()), k.null,
                                         k.nodes, runLength);
        Bytes got = parts.Contents(), want = whole.Contents();
        EXPECT_TRUE(got == want) << form.name << ": " << k.name << ", run length " << runLength << ": "
                                 << Difference(got, want);
      }
    }
  }
}

}  // namespace
