// Value arrays and their property files: layouts in both forms, loading,
// records at every version, minimum/maximum, fragments and merges, the save
// policy, reversal and flips, safe rewrites and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ArrayTestKit.h"
#include "RescueArray.h"
#include "RescueExtensionBlock.h"
#include "RescuePlatform.h"
#include "RescueStream.h"
#include "ScratchMount.h"

// Found by argument lookup, so they stand beside the types.
static bool operator==(const RescueFloatPair& a, const RescueFloatPair& b) { return a.x == b.x && a.y == b.y; }
static bool operator==(const RescueFloatTriple& a, const RescueFloatTriple& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
static std::ostream& operator<<(std::ostream& o, const RescueFloatPair& v) { return o << "(" << v.x << ", " << v.y << ")"; }
static std::ostream& operator<<(std::ostream& o, const RescueFloatTriple& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

std::string Record(int64_t id, const std::string& null, int cellCentered = 0) {
  return "pressure\nPRESSURE\nbar\n" + std::to_string(cellCentered) + "\n" + std::to_string(id) + "\nEOD\n" + null + "\n";
}

template <typename A, typename T>
void SetValues(A* array, const std::vector<T>& values) {
  free(array->Values);
  array->Values = static_cast<T*>(malloc(values.size() * sizeof(T) + 1));
  if (!values.empty()) memcpy(array->Values, values.data(), values.size() * sizeof(T));
  array->ValueLength = static_cast<int64_t>(values.size());
}

template <typename A>
auto Held(const A* array) {
  using T = std::remove_pointer_t<decltype(array->Values)>;
  return std::vector<T>(array->Values, array->Values + (array->Values ? array->ValueLength : 0));
}


std::string FileText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

const Bytes kTitle = Text("Rescue Property File");

class ArrayTest : public SideFileFixture {};

// ---- layouts from the file description ---------------------------------------------

TEST_F(ArrayTest, FirstTextWriteOfFourNodes) {
  auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
  a->Grid = MakeGrid({{0, 4}});
  a->RelinkWithHost(nullptr, &host);
  SetValues(a.get(), std::vector<float>{1, 1, 1, 2});
  host.binary = 0;
  ASSERT_EQ(a->WriteSideFile(), 1);
  EXPECT_EQ(FileText(SidePath(7)), "Rescue Property File Version 2\n0\n4\n3\n1\n1\n2\nabracadabra jump jump\n");
  EXPECT_EQ(a->SaveCounter, 0);
}

struct LayoutCase {
  const char* name;
  int width;  // stored width of 64-bit integers and run counts
  Bytes expected;
};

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
    host.intWidth = host.runCountWidth = k.width;
    auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
    a->Grid = MakeGrid({{0, 2}, {0, 2}});
    a->RelinkWithHost(nullptr, &host);
    SetValues(a.get(), std::vector<float>{1, 1, 1, 2});
    ASSERT_EQ(a->WriteSideFile(), 1) << k.name;
    EXPECT_EQ(HexString(ReadFileBytes(SidePath(7))), HexString(k.expected)) << k.name;
    unlink(SidePath(7).c_str());
    unlink((SidePath(7) + ".bak").c_str());
  }
}

TEST_F(ArrayTest, IntLongRunUsesTheRunCountWidth) {
  host.intWidth = 8;
  host.runCountWidth = 4;
  auto a = ReadText<RescueArrayInt>(Record(3, "0"));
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

TEST_F(ArrayTest, PlainKindsWriteTheirValuesPlainly) {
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
  SetValues(pairs.get(), std::vector<RescueFloatPair>{{1, 2}, {1, 2}});
  host.binary = 1;
  ASSERT_EQ(pairs->WriteSideFile(), 1);
  Bytes expected = Cat({HexBytes("02"), kTitle,
                        HexBytes("00 00 00 00  00 00 00 00 00 00 00 02  3F 80 00 00 40 00 00 00 3F 80 00 00 40 00 00 00"),
                        BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(5))), HexString(expected));

  auto shorts = ReadText<RescueArrayShort>(Record(6, "9") + "0\n");
  shorts->Grid = MakeGrid({{0, 2}});
  shorts->RelinkWithHost(nullptr, &host);
  SetValues(shorts.get(), std::vector<uint16_t>{513, 513});
  ASSERT_EQ(shorts->WriteSideFile(), 1);
  expected = Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00  00 00 00 00 00 00 00 02  02 01 02 01"), BinaryMarker()});
  EXPECT_EQ(HexString(ReadFileBytes(SidePath(6))), HexString(expected));
}

// ---- reading ------------------------------------------------------------------------

TEST_F(ArrayTest, RoundTripsEveryKindInBothForms) {
  for (int16_t binary : {0, 1}) {
    host.binary = binary;
    host.mainPath = dir.File(binary ? "b.bin" : "t.bin");
    auto f = ReadText<RescueArrayFloat>(Record(10, "-1"));
    auto i = ReadText<RescueArrayInt>(Record(11, "-1"));
    auto t = ReadText<RescueArray3dVector>(Record(12, "0\n0\n0"));
    RescueGrid* grid = MakeGrid({{0, 3}, {0, 2}});
    for (RescueArray* a : {static_cast<RescueArray*>(f.get()), static_cast<RescueArray*>(i.get()),
                           static_cast<RescueArray*>(t.get())}) {
      a->Grid = grid;
      a->RelinkWithHost(nullptr, &host);
    }
    std::vector<float> fv{0.5f, -0.0f, 3e20f, 3e20f, 1e-7f, 2};
    std::vector<int32_t> iv{-7, -7, -7, 2147483647, -2147483647 - 1, 0};
    std::vector<RescueFloatTriple> tv{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {0, 0, 0}, {-1, -2, -3}};
    SetValues(f.get(), fv);
    SetValues(i.get(), iv);
    SetValues(t.get(), tv);
    for (RescueArray* a : {static_cast<RescueArray*>(f.get()), static_cast<RescueArray*>(i.get()),
                           static_cast<RescueArray*>(t.get())}) {
      ASSERT_EQ(a->WriteSideFile(), 1);
      a->Unload();
      c.BinaryFlag = 1 - binary;  // reading takes the form from the file
      ASSERT_EQ(a->LoadValues(), 1);
      EXPECT_EQ(c.BinaryFlag, binary);
      EXPECT_EQ(a->SaveCounter, 0);
    }
    EXPECT_EQ(Held(f.get()), fv);
    EXPECT_EQ(Held(i.get()), iv);
    EXPECT_EQ(Held(t.get()), tv);
    EXPECT_TRUE(std::signbit(f->Values[1]));
  }
}

TEST_F(ArrayTest, OlderFilesHaveNoCounterAndPlainValues) {
  auto a = ReadText<RescueArrayFloat>(Record(8, "0"));
  a->Grid = MakeGrid({{0, 3}});
  a->RelinkWithHost(nullptr, &host);
  dir.Write("m.bin.8", Cat({HexBytes("01"), kTitle, HexBytes("00 00 00 00 00 00 00 03 3F 80 00 00 3F 80 00 00 40 00 00 00"),
                            BinaryMarker()}));
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{1, 1, 2}));
  EXPECT_EQ(a->SaveCounter, -1);
  dir.Write("m.bin.8", std::string("Rescue Property File Version two\n2\n5\n6\nabracadabra jump jump\n"));
  ASSERT_EQ(a->LoadValues(), 1);  // version 0: no counter, plain values
  EXPECT_EQ(Held(a.get()), (std::vector<float>{5, 6}));
}

TEST_F(ArrayTest, MissingAndForeignFilesLeaveTheArrayUnloaded) {
  auto a = ReadText<RescueArrayFloat>(Record(9, "0"));
  a->RelinkWithHost(nullptr, &host);
  a->Modified = 1;
  EXPECT_EQ(a->LoadValues(), 0);
  dir.Write("m.bin.9", std::string("Rescue Triplet File Version 3\n"));
  EXPECT_EQ(a->LoadValues(), 0);
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(a->Modified, 1);
  std::string expected = "Unable to open " + SidePath(9) + "\nNot a Rescue Property File: " + SidePath(9);
  EXPECT_EQ(ErrorText(), expected);
  host.mainPath.clear();
  EXPECT_EQ(a->LoadValues(), 0);  // no main path: no message
  EXPECT_EQ(ErrorText(), expected);
}

TEST_F(ArrayTest, RelinkLoadsWhenTheModelLoadsAllProperties) {
  auto a = ReadText<RescueArrayFloat>(Record(2, "0"));
  a->Grid = MakeGrid({{0, 2}});
  dir.Write("m.bin.2", std::string("Rescue Property File Version 2\n4\n2\n2\n8\nabracadabra jump jump\n"));
  a->RelinkWithHost(nullptr, &host);
  EXPECT_FALSE(a->IsLoaded());
  host.loadAllProperties = 1;
  a->RelinkWithHost(nullptr, &host);
  EXPECT_EQ(Held(a.get()), (std::vector<float>{8, 8}));
  EXPECT_EQ(a->SaveCounter, 4);
}

// ---- records --------------------------------------------------------------------------

// Each version writes what its reader reads: names, the flag from 5, inline
// values before 12, the id and the property file from 12, items from 37.
TEST_F(ArrayTest, RecordsReadBackAtTheVersionTheyWereWritten) {
  for (int32_t version : {4, 5, 9, 10, 11, 12, 36, 37}) {
    for (int16_t binary : {0, 1}) {
      SCOPED_TRACE("version " + std::to_string(version) + (binary ? " binary" : " text"));
      auto a = ReadText<RescueArrayInt>(Record(21, "-5", 1));
      a->Grid = MakeGrid({{0, 3}, {0, 2}});  // 2 x 1 cells
      a->RelinkWithHost(nullptr, &host);
      host.binary = binary;
      c.DelayPropertyLoad = 0;
      SetValues(a.get(), std::vector<int32_t>{4, -5});
      a->MinValue = 4;
      a->MaxValue = 4;
      a->DirtyMinMax = 1;
      c.FileVersion = version;
      c.BinaryFlag = binary;
      TempStream s;
      a->Write(s.get());
      EXPECT_EQ(c.BinaryFlag, binary);  // the property file's form does not leak into the record
      s.Rewind();
      c.ReadFileVersion = version;
      RescueArrayInt back(&c, s.get());
      EXPECT_EQ(back.PropertyName->CStr(), std::string("pressure"));
      EXPECT_EQ(back.UnitOfMeasure->CStr(), std::string("bar"));
      EXPECT_EQ(back.NullValue, -5);
      EXPECT_EQ(back.CellCentered, version >= 5 ? 1 : 0);
      int next = getc(s.get());
      EXPECT_EQ(next, EOF) << "record not read to its end";
      back.Grid = a->Grid;
      back.RelinkWithHost(nullptr, &host);
      if (version < 12) {
        EXPECT_EQ(Held(&back), (std::vector<int32_t>{4, -5}));
      } else {
        EXPECT_EQ(back.Id, 21);
        ASSERT_EQ(back.LoadValues(), 1);
        EXPECT_EQ(Held(&back), (std::vector<int32_t>{4, -5}));
      }
      EXPECT_EQ(back.DirtyMinMax, version >= 37 ? 1 : 0);
      EXPECT_EQ(back.MaxValue, version >= 37 ? 4 : 0);
      c.FileVersion = c.ReadFileVersion = 37;
    }
  }
}

TEST_F(ArrayTest, RecordBytesAtVersion37InBothForms) {
  auto a = ReadText<RescueArrayFloat>(Record(7, "-999"));
  a->RelinkWithHost(nullptr, &host);
  a->DirtyMinMax = 1;
  a->MinValue = 1;
  a->MaxValue = 2;
  c.IntWidth = 4;
  c.BinaryFlag = 1;
  TempStream binary;
  a->Write(binary.get());
  Bytes expected = Cat({HexBytes("00 09"), Text("pressure"), HexBytes("00 00 09"), Text("PRESSURE"), HexBytes("00 00 04"),
                        Text("bar"), HexBytes("00  00 00  00 00 00 07"),              // cell-centred flag, id
                        HexBytes("00 0C"), Text("dirtyMinMax"), HexBytes("00  00 00 00 02  00 01"),
                        HexBytes("00 07"), Text("minMax"), HexBytes("00  00 00 00 08  3F 80 00 00  40 00 00 00"),
                        HexBytes("00 04"), Text("EOD"), HexBytes("00  C4 79 C0 00")});  // the null value
  EXPECT_EQ(HexString(binary.Contents()), HexString(expected));
  c.BinaryFlag = 0;
  TempStream text;
  a->Write(text.get());
  EXPECT_EQ(text.Text(), "pressure\nPRESSURE\nbar\n0\n7\ndirtyMinMax\n1\n2\n1\nminMax\n2\n4\n1\n2\nEOD\n-999\n");
  EXPECT_FALSE(RescueStatPath(SidePath(7).c_str()).exists);  // nothing in memory, nothing to copy
}

TEST_F(ArrayTest, ByteRecordAtVersionNineHoldsItsValuesInline) {
  auto a = ReadText<RescueArrayByte>(Record(30, "255") + "88\n");
  a->Grid = MakeGrid({{0, 3}});
  host.sourcePath = dir.File("src.bin");
  dir.Write("src.bin.30", std::string("Rescue Property File Version 2\n0\n3\n1\n2\n3\nabracadabra jump jump\n"));
  a->RelinkWithHost(nullptr, &host);
  c.FileVersion = 9;
  TempStream s;
  a->Write(s.get());
  EXPECT_EQ(s.Text(), "pressure\nPRESSURE\nbar\n0\n255\n88\n3\n1\n2\n3\n");
  EXPECT_FALSE(a->IsLoaded());  // read only for the copy
}

TEST_F(ArrayTest, StoredTypeCodesPickTheKind) {
  const std::pair<int32_t, int32_t> cases[] = {{43, 43}, {75, 75}, {40, 40}, {41, 41}, {51, 51},
                                               {52, 52}, {39, 43}, {16, 43}, {0, 43}, {99, 43}};
  for (const auto& k : cases) {
    std::string lookup = k.second == 40 || k.second == 41 ? "0\n" : "";
    std::string null = k.second == 51 ? "0\n0" : k.second == 52 ? "0\n0\n0" : "0";
    TempStream s(Record(1, null) + lookup);
    c.BinaryFlag = 0;
    std::unique_ptr<RescueArray> a(RescueReadArray(&c, s.get(), k.first));
    EXPECT_EQ(a->isA, k.second) << k.first;
    EXPECT_TRUE(a->IsA(k.second) && a->IsA(R_OBJECT) && !a->IsA(R_ARRAY)) << k.first;
  }
}

TEST_F(ArrayTest, TaggedItemsRestoreEveryComponent) {
  auto a = ReadText<RescueArray3dVector>(Record(40, "0\n0\n0"));
  a->RelinkWithHost(nullptr, &host);
  a->MinValue = {1, 2, 3};
  a->MaxValue = {4, 5, 6};
  a->DirtyMinMax = 1;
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
  RescueGrid* grid = MakeGrid({{0, 3}});
  auto f = ReadText<RescueArrayFloat>(Record(1, "0"));
  f->Grid = grid;
  SetValues(f.get(), std::vector<float>{0, 5, 3});
  f->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(f->MinValue, 0);  // the float array counts its null values
  EXPECT_EQ(f->MaxValue, 5);
  auto i = ReadText<RescueArrayInt>(Record(2, "0"));
  i->Grid = grid;
  SetValues(i.get(), std::vector<int32_t>{0, 5, 3});
  i->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(i->MinValue, 3);
  EXPECT_EQ(i->MaxValue, 5);
  SetValues(i.get(), std::vector<int32_t>{0, 0, 0});
  i->ComputeMinMax(nullptr, 2);  // all null: the bounds stay
  EXPECT_EQ(i->MinValue, 3);
  SetValues(i.get(), std::vector<int32_t>{-1, 1, 0});
  i->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(i->MinValue, -1);
  auto b = ReadText<RescueArrayByte>(Record(3, "0") + "0\n");
  b->Grid = grid;
  SetValues(b.get(), std::vector<uint8_t>{200, 10, 0});
  b->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(b->MinValue, 10);
  EXPECT_EQ(b->MaxValue, 200);
  auto p = ReadText<RescueArray2dVector>(Record(4, "-1\n-1"));
  p->Grid = grid;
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
  dir.Write("m.bin.5", std::string("Rescue Property File Version 2\n0\n4\n1\n2\n3\n0\n0\n0\n-4\n9\n1\n5\n5\n5\n"
                                   "abracadabra jump jump\n"));
  RescueArrayFragment* frag = t->NewFragment2D64(1, 1, 1, 1);
  static_cast<RescueArrayFragment3dVector*>(frag)->Values[0] = {6, -8, 0};
  TempStream old(FileText(SidePath(5)));
  c.BinaryFlag = 0;
  char line[255];
  RescueReadLine(&c, old.get(), line, sizeof line);
  int32_t counter;
  RescueReadInt(&c, old.get(), &counter);
  t->ComputeMinMax(old.get(), 2);
  EXPECT_EQ(t->MinValue, (RescueFloatTriple{-4, -8, 0}));
  EXPECT_EQ(t->MaxValue, (RescueFloatTriple{6, 9, 3}));

  auto i = ReadText<RescueArrayInt>(Record(6, "0"));
  i->Grid = grid;
  i->RelinkWithHost(nullptr, &host);
  i->NewFragment2D64(0, 1, 0, 1);  // a fragment of nulls only
  i->ComputeMinMax(nullptr, 2);
  EXPECT_EQ(i->MinValue, 0);
  EXPECT_EQ(i->MaxValue, 0);
}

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
  // A model whose trailer gave 4-byte, unswapped integers, on a context that
  // another file left with other settings.
  host.intWidth = host.runCountWidth = 4;
  host.intSwap = host.runCountSwap = 0;
  c.IntWidth = c.RunCountWidth = 8;
  c.IntSwap = c.RunCountSwap = 1;
  auto a = ReadText<RescueArrayFloat>(Record(63, "0"));
  a->Grid = MakeGrid({{0, 300}});
  a->RelinkWithHost(nullptr, &host);
  SetValues(a.get(), std::vector<float>(300, 2.5f));
  ASSERT_EQ(a->WriteSideFile(), 1);
  Bytes b = ReadFileBytes(SidePath(63));
  EXPECT_EQ(HexString(Bytes(b.begin() + 25, b.begin() + 29)), "2C 01 00 00");  // the count in the model's order
  c.IntWidth = c.RunCountWidth = 8;
  c.IntSwap = c.RunCountSwap = 1;
  ASSERT_EQ(a->LoadValues(), 1);
  EXPECT_EQ(Held(a.get()), std::vector<float>(300, 2.5f));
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

// ---- safe rewrites ---------------------------------------------------------------------------

class RewriteFailure : public ArrayTest {
 protected:
  // A float array whose file under the given main path holds 1, 2, 3, now
  // changed in memory to 7, 8, 9.
  std::unique_ptr<RescueArrayFloat> Changed(const std::string& main) {
    host.mainPath = main;
    auto a = Fresh();
    SetValues(a.get(), std::vector<float>{1, 2, 3});
    a->Modified = 1;
    EXPECT_EQ(a->FlushValues(), 1);
    oldBytes = ReadFileBytes(SidePath(70));
    SetValues(a.get(), std::vector<float>{7, 8, 9});
    a->Modified = 1;
    return a;
  }
  std::unique_ptr<RescueArrayFloat> Fresh() {
    auto a = ReadText<RescueArrayFloat>(Record(70, "0"));
    a->Grid = grid ? grid : (grid = MakeGrid({{0, 3}}));
    a->RelinkWithHost(nullptr, &host);
    return a;
  }
  // The old file keeps its name and bytes and reads back; nothing was left beside it.
  void ExpectOldFileIntact() {
    EXPECT_EQ(HexString(ReadFileBytes(SidePath(70))), HexString(oldBytes));
    EXPECT_FALSE(RescueStatPath((SidePath(70) + ".tmp").c_str()).exists);
    auto probe = Fresh();
    ASSERT_EQ(probe->LoadValues(), 1);
    EXPECT_EQ(Held(probe.get()), (std::vector<float>{1, 2, 3}));
  }
  void ExpectValuesKept(RescueArrayFloat* a) {
    EXPECT_EQ(Held(a), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(a->Modified, 1);
    EXPECT_EQ(a->SaveCounter, 0);
  }
  void TearDown() override { RescueSetSideFileReplaceHookForTesting(nullptr); }
  Bytes oldBytes;
  RescueGrid* grid = nullptr;
};

TEST_F(RewriteFailure, ReadOnlyDirectory) {
  ScratchMount mount(dir.File("ro"), 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  auto a = Changed(dir.File("ro/m.bin"));
  if (!mount.MakeReadOnly()) GTEST_SKIP() << "cannot make the scratch file system read-only";
  EXPECT_EQ(a->FlushValues(), 0);
  ExpectValuesKept(a.get());
  EXPECT_NE(ErrorText().find("Error writing Rescue Property File:" + std::to_string(EROFS) + " (cannot create " +
                             SidePath(70) + ".tmp: " + strerror(EROFS) + ")"),
            std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
}

TEST_F(RewriteFailure, FullFileSystem) {
  ScratchMount mount(dir.File("small"), 64 * 1024);
  if (!mount.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  auto a = Changed(dir.File("small/m.bin"));
  // Fill what is left of the device, then ask for more than that.
  FILE* filler = fopen(dir.File("small/filler").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  std::vector<char> block(4096, 'x');
  while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
  }
  fclose(filler);
  std::vector<float> many(100000, 0);
  for (size_t e = 0; e < many.size(); ++e) many[e] = static_cast<float>(e);
  a->Grid = MakeGrid({{0, 100000}});
  SetValues(a.get(), many);
  EXPECT_EQ(a->FlushValues(), 0);
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_NE(ErrorText().find(strerror(ENOSPC)), std::string::npos) << ErrorText();
  EXPECT_NE(ErrorText().find("Error writing Rescue Property File:" + std::to_string(ENOSPC) + " (cannot write"),
            std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
}

TEST_F(RewriteFailure, AlwaysFullDevice) {
  auto a = Changed(dir.File("m.bin"));
  ASSERT_EQ(symlink("/dev/full", (SidePath(70) + ".tmp").c_str()), 0);
  EXPECT_EQ(a->FlushValues(), 0);
  ExpectValuesKept(a.get());
  EXPECT_NE(ErrorText().find(std::string("cannot write ") + SidePath(70) + ".tmp: " + strerror(ENOSPC)),
            std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
}

TEST_F(RewriteFailure, InterruptedBetweenWritingAndReplacing) {
  auto a = Changed(dir.File("m.bin"));
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EINTR; });
  EXPECT_EQ(a->FlushValues(), 0);
  ExpectValuesKept(a.get());
  EXPECT_NE(ErrorText().find("cannot replace " + SidePath(70) + ": " + strerror(EINTR)), std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
  RescueSetSideFileReplaceHookForTesting(nullptr);
  ASSERT_EQ(a->FlushValues(), 1);  // the values were kept, so they can still be saved
  auto probe = Fresh();
  ASSERT_EQ(probe->LoadValues(), 1);
  EXPECT_EQ(Held(probe.get()), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(ReadFileBytes(SidePath(70) + ".bak"), oldBytes);
}

TEST_F(RewriteFailure, DamagedOldFileStopsTheMergeAndKeepsIt) {
  auto a = Changed(dir.File("m.bin"));
  a->Unload();
  Bytes damaged = oldBytes;
  damaged.resize(30);  // cut inside the values
  dir.Write("m.bin.70", damaged);
  oldBytes = damaged;
  a->NewFragment2D(0, 1, 0, 1);
  EXPECT_THROW(a->FlushValues(), const char*);
  EXPECT_EQ(ReadFileBytes(SidePath(70)), damaged);
  EXPECT_FALSE(RescueStatPath((SidePath(70) + ".tmp").c_str()).exists);
  EXPECT_EQ(a->SaveCounter, 0);
}

// ---- damaged files ------------------------------------------------------------------------------

// Loads a file that may be damaged: a clean 0, a thrown message, or the values.
int16_t LoadDamaged(RescueArray* a) {
  try {
    return a->LoadValues();
  } catch (const char* message) {
    EXPECT_NE(message, nullptr);
    EXPECT_FALSE(a->IsLoaded());
    return -1;
  }
}

TEST_F(ArrayTest, EveryPrefixOfAPropertyFileFailsCleanly) {
  for (int16_t binary : {1, 0}) {
    auto f = ReadText<RescueArrayFloat>(Record(80, "0"));
    auto t = ReadText<RescueArray3dVector>(Record(81, "0\n0\n0"));
    f->Grid = t->Grid = MakeGrid({{0, 8}});
    f->RelinkWithHost(nullptr, &host);
    t->RelinkWithHost(nullptr, &host);
    host.binary = binary;
    SetValues(f.get(), std::vector<float>{1, 1, 1, 2, 3, 4, 4, NAN});
    SetValues(t.get(), std::vector<RescueFloatTriple>(8, RescueFloatTriple{1, 2, 3}));
    ASSERT_EQ(f->WriteSideFile(), 1);
    ASSERT_EQ(t->WriteSideFile(), 1);
    for (RescueArray* a : {static_cast<RescueArray*>(f.get()), static_cast<RescueArray*>(t.get())}) {
      std::string path = SidePath(a->Id);
      Bytes whole = ReadFileBytes(path);
      for (size_t cut = 0; cut < whole.size(); ++cut) {
        dir.Write(path.substr(dir.path().size() + 1), Bytes(whole.begin(), whole.begin() + cut));
        int16_t result = LoadDamaged(a);
        // The marker is never read, so only a cut inside it still loads.
        size_t marker = binary ? 24 : 22;
        EXPECT_EQ(result == 1, cut >= whole.size() - marker) << "cut at " << cut;
        try {
          a->GetFragment2D64(2, 3, 0, 1);  // the same bytes through a fragment
        } catch (const char*) {
        }
        a->DeleteFragments();
      }
    }
  }
}

struct HostileBody {
  const char* name;
  const char* hex;  // the body after the header and save counter
};

TEST_F(ArrayTest, HostileCountsAreRefusedWithAMessage) {
  const HostileBody cases[] = {
      {"negative count", "FF FF FF FF FF FF FF FF"},
      {"count past the file", "00 00 01 00 00 00 00 00  01 3F 80 00 00"},
      {"largest count", "7F FF FF FF FF FF FF FF  01 3F 80 00 00"},
      {"run past the count", "00 00 00 00 00 00 00 04  05 3F 80 00 00"},
      {"long run past the count", "00 00 00 00 00 00 00 04  FF 00 00 01 00 00 00 00 00 3F 80 00 00"},
      {"literal list past the count", "00 00 00 00 00 00 00 02  FD 03 3F 80 00 00 3F 80 00 00 3F 80 00 00"},
      {"long literal list past the file", "00 00 00 00 00 00 00 04  FE 7F 00 00 00 00 00 00 00 3F 80 00 00"},
      {"groups that end early", "00 00 00 00 00 00 00 04  02 3F 80 00 00"},
  };
  auto a = ReadText<RescueArrayFloat>(Record(82, "0"));
  a->Grid = MakeGrid({{0, 4}});
  a->RelinkWithHost(nullptr, &host);
  for (const HostileBody& k : cases) {
    dir.Write("m.bin.82", Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00"), HexBytes(k.hex)}));
    EXPECT_EQ(LoadDamaged(a.get()), -1) << k.name;
    RescueArrayFragment* box = a->CreateFragment2D(0, 4, 0, 1);
    EXPECT_THROW(a->LoadFragment(box), const char*) << k.name;  // the fragment's decoder refuses it too
    a->DeleteFragments();
  }
}

TEST_F(ArrayTest, InlineCountPastTheRecordIsRefused) {
  EXPECT_THROW(ReadText<RescueArrayFloat>("n\nt\nu\n0\n-1\n99999999\n1\n", 11), const char*);
  EXPECT_THROW(ReadText<RescueArrayInt>("n\nt\nu\n0\n-1\n-4\n", 11), const char*);
  auto empty = ReadText<RescueArrayFloat>("n\nt\nu\n0\n-1\n0\n", 11);
  EXPECT_FALSE(empty->IsLoaded());
}

// ---- the streaming coder --------------------------------------------------------------------------

struct Pattern {
  const char* name;
  std::vector<float> values;
};

std::vector<Pattern> Patterns() {
  std::vector<float> distinct(300), equal(300, 4.5f), mixed;
  for (int e = 0; e < 300; ++e) distinct[e] = static_cast<float>(e);
  for (int e = 0; e < 600; ++e) mixed.push_back(static_cast<float>(e % 7 == 0 ? e : (e / 3) * 3));
  return {
      {"empty", {}},
      {"one value", {7}},
      {"runs and literals", {1, 2, 3, 3, 3, 4}},
      {"literal list losing its last value", {5, 6, 6, 7}},
      {"NaN never repeats", {NAN, NAN, NAN, 1, 1}},
      {"zero and minus zero are one run", {0.0f, -0.0f, 0.0f, 2}},
      {"300 equal values", equal},
      {"300 distinct values", distinct},
      {"mixed", mixed},
      {"ends in a literal list", {1, 1, 2, 3}},
  };
}

struct CoderForm {
  const char* name;
  int16_t binary;
  int width;
  int16_t swap;
};

const CoderForm kForms[] = {{"text", 0, 8, 1}, {"binary, 8 bytes", 1, 8, 1}, {"binary, 4 bytes unswapped", 1, 4, 0}};

TEST(RunLengthCoder, StreamingEncoderCutsTheSameGroupsAsTheOneShotCode) {
  for (const CoderForm& form : kForms) {
    for (const Pattern& p : Patterns()) {
      RescueContext c;
      c.FileVersion = c.ReadFileVersion = 37;
      c.BinaryFlag = form.binary;
      c.IntWidth = c.RunCountWidth = form.width;
      c.IntSwap = c.RunCountSwap = form.swap;
      int64_t n = static_cast<int64_t>(p.values.size());
      TempStream oneShot, streamed, ints, streamedInts;
      RescueWriteRunLengthFloats(&c, oneShot.get(), p.values.data(), n, 1);
      RescueRunLengthEncoder<float> encoder;
      for (float v : p.values) encoder.Put(&c, streamed.get(), 1, v);
      encoder.Flush(&c, streamed.get());
      EXPECT_EQ(HexString(streamed.Contents()), HexString(oneShot.Contents())) << form.name << ": " << p.name;

      std::vector<int32_t> iv;
      for (float v : p.values) iv.push_back(std::isnan(v) ? static_cast<int32_t>(iv.size()) * 1000 : static_cast<int32_t>(v));
      RescueWriteRunLengthInts(&c, ints.get(), iv.data(), n, 1);
      RescueRunLengthEncoder<int32_t> intEncoder;
      for (int32_t v : iv) intEncoder.Put(&c, streamedInts.get(), 1, v);
      intEncoder.Flush(&c, streamedInts.get());
      EXPECT_EQ(HexString(streamedInts.Contents()), HexString(ints.Contents())) << form.name << ": " << p.name;

      // And the decoder hands the values back one by one.
      streamed.Rewind();
      RescueRunLengthDecoder<float> decoder;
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
  EXPECT_EQ(stream({1, 2, 3, 3, 3, 4}), "FD 02 3F 80 00 00 40 00 00 00 03 40 40 00 00 01 40 80 00 00");
  EXPECT_EQ(stream({5, 6, 6, 7}), "01 40 A0 00 00 02 40 C0 00 00 01 40 E0 00 00");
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
  auto withTail = [&](int64_t n, std::vector<float> tail) {
    std::vector<float> v = distinct(n);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  struct Group {
    int code;
    int64_t count;
  };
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
    EXPECT_LE(encoder.LiteralCapacity, limit + 250) << k.name;
    RescueWriteRunLengthFloats(&c, oneShot.get(), k.values.data(), n, 1);
    Bytes bytes = streamed.Contents();
    EXPECT_EQ(bytes == oneShot.Contents(), k.sameAsOneShot) << k.name;

    // The group headers, in order.
    size_t at = 0;
    for (const Group& g : k.groups) {
      ASSERT_LT(at, bytes.size()) << k.name;
      EXPECT_EQ(bytes[at], g.code) << k.name << " at " << at;
      int64_t count = g.code == 254 ? 0 : g.code == 253 ? bytes[at + 1] : g.code;
      if (g.code == 254)
        for (int b = 1; b <= 8; ++b) count = count << 8 | bytes[at + b];
      EXPECT_EQ(count, g.count) << k.name << " at " << at;
      size_t head = g.code == 254 ? 9 : g.code == 253 ? 2 : 1;
      at += head + 4 * (g.code >= 253 ? count : 1);
    }
    EXPECT_EQ(at, bytes.size()) << k.name;

    streamed.Rewind();
    std::vector<float> back(static_cast<size_t>(n));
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
  TempStream s(HexBytes("02 3F 80 00 00 05 40 00 00 00"));
  RescueRunLengthDecoder<float> decoder;
  decoder.Reset(4);
  EXPECT_EQ(decoder.Next(&c, s.get(), 1), 1);
  EXPECT_EQ(decoder.Next(&c, s.get(), 1), 1);
  EXPECT_THROW(decoder.Next(&c, s.get(), 1), const char*);  // a run of 5 with 2 left
  TempStream zero(HexBytes("00 3F 80 00 00 FD 00 01 40 00 00 00"));
  decoder.Reset(1);
  EXPECT_EQ(decoder.Next(&c, zero.get(), 1), 2);  // empty groups hand nothing out
  EXPECT_THROW(decoder.Next(&c, zero.get(), 1), const char*);
}

}  // namespace
