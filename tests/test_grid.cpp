// Grids and grid axes: counts, coordinates, records at every version band in
// both forms, the legacy origin vertex, relinking with a coordinate system.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RescueContext.h"
#include "RescueCoordinateSystem.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueStream.h"
#include "TestFiles.h"

namespace {

// One grid shape and what it must report: nodes is the product of the axis counts, cells the
// product of each count less one with a floor of one, and vertices the product of the first two
// counts, or zero with fewer than two axes.
struct CountCase {
  std::vector<int64_t> counts;
  int64_t nodes, cells, vertices;
};

// The grid is built with a first axis of counts[0] nodes. For an empty list that axis is removed
// again, so the grid has no axes at all. Each further count is appended as its own axis, in order.
std::unique_ptr<RescueGrid> GridOf(RescueContext* c, const std::vector<int64_t>& counts) {
  std::unique_ptr<RescueGrid> grid(new RescueGrid(c, 0, 0, counts.empty() ? 1 : counts[0]));
  if (counts.empty()) grid->Axes->DeleteAll();
  for (size_t a = 1; a < counts.size(); ++a) grid->Axes->Append(new RescueGridAxis(c, grid.get(), 0, counts[a]));
  return grid;
}

TEST(Grid, CountsOfNodesCellsAndColumns) {
  // Worked: {5, 4, 3} has 5*4*3 = 60 nodes, 4*3*2 = 24 cells and 5*4 = 20 vertices; {1, 4, 3} has
  // 1*3*2 = 6 cells.
  const CountCase cases[] = {
      {{5, 4, 3}, 60, 24, 20},
      {{1, 4, 3}, 12, 6, 4},  // an axis of one node keeps its single cell
      {{}, 1, 1, 0},
      {{7}, 7, 6, 0},
  };
  RescueContext c;
  for (const CountCase& k : cases) {
    auto grid = GridOf(&c, k.counts);
    EXPECT_EQ(grid->NodeCount(0), k.nodes);
    EXPECT_EQ(grid->NodeCount(1), k.cells);
    EXPECT_EQ(grid->Vertices(), k.vertices);
  }
  // A grid with no axes reports axis 0 as not regular.
  auto none = GridOf(&c, {});
  EXPECT_EQ(none->IsRegular(0), 0);
}

TEST(Grid, AxisCoordinatesAndPositions) {
  RescueContext c;
  RescueGrid grid(&c, 0, 1, 5, 0, 4, 0, 3);
  RescueGridAxis* i = grid.Axis(0);
  i->Origin = 100;
  i->Step = 25;
  // Coordinates are Origin + (index - 1) * Step: index 1 gives 100, index 5 gives 100 + 4 * 25 =
  // 200, and index 0 steps back to 75.
  EXPECT_EQ(i->CoordinateAt(1), 100.0f);
  EXPECT_EQ(i->CoordinateAt(5), 200.0f);
  EXPECT_EQ(i->CoordinateAt(0), 75.0f);
  // The first axis, given a step here, reports regular and the second does not. An index past the
  // grid's axes answers 0.
  EXPECT_EQ(grid.IsRegular(0), 1);
  EXPECT_EQ(grid.IsRegular(1), 0);
  EXPECT_EQ(grid.IsRegular(3), 0);
  EXPECT_EQ(grid.Axis(2)->AxisIndex(), 2);
  RescueGridAxis* third = grid.Axis(2);
  // The removed axis stays alive, so the test deletes it itself after it reports 3 as its index.
  grid.Axes->Remove(third);
  EXPECT_EQ(third->AxisIndex(), 3);  // no longer listed
  delete third;
  EXPECT_EQ(grid.IsA(R_GRID) && grid.IsA(R_HISTORY_OBJECT) && grid.IsA(R_OBJECT), 1);
  EXPECT_EQ(i->IsA(R_GRID_AXIS) && i->IsA(R_OBJECT) && !i->IsA(R_GRID), 1);
}

// A text record of a grid of two axes at the version, with the legacy parts where they belong.
std::string GridRecord(int version, const std::string& vertex = "0\n") {
  // Layout: id 5, then a legacy float before version 32, orientation 3 and an axis count of 2.
  // Each axis follows as coordinate-system axis id, low bound, count, origin and step, closed by
  // EOD from version 37. Only versions 5 to 31 hold the legacy vertex. From 37, extra lines stand
  // before the grid's final EOD and the reader must skip them.
  std::string r = "5\n";
  if (version < 32) r += "0\n";
  r += "3\n2\n";
  r += "101\n1\n4\n100\n25\n" + std::string(version >= 37 ? "EOD\n" : "");
  r += "0\n0\n3\n0\n0\n" + std::string(version >= 37 ? "EOD\n" : "");
  if (version >= 5 && version < 32) r += vertex;
  if (version >= 37) r += "later\n1\n3\nabc\nEOD\n";
  return r;
}

std::unique_ptr<RescueGrid> ReadGrid(RescueContext* c, const std::string& text, int version) {
  TempStream s(text);
  // The constructor reads by the context's form and version, so both are set first. The check
  // below fails if any byte of the record, such as the trailing lines at 37, is left unread.
  c->BinaryFlag = 0;
  c->ReadFileVersion = version;
  std::unique_ptr<RescueGrid> grid(new RescueGrid(c, s.get()));
  EXPECT_EQ(getc(s.get()), EOF) << "record not read to its end";
  return grid;
}

TEST(GridRecord, ReadsEveryVersionBand) {
  // Each pair of versions sits on either side of a band edge: 4 and 5 for the vertex, 31 and 32
  // for the legacy float and vertex, 36 and 37 for EOD and the trailing lines.
  for (int version : {4, 5, 31, 32, 36, 37}) {
    RescueContext c;
    auto grid = ReadGrid(&c, GridRecord(version), version);
    EXPECT_EQ(grid->Id, 5) << version;
    EXPECT_EQ(grid->Orientation, 3);
    ASSERT_EQ(grid->AxisCount(), 2);
    EXPECT_EQ(grid->Axis(0)->CoordinateSystemAxisId, 101);
    EXPECT_EQ(grid->Axis(0)->LowBound, 1);
    EXPECT_EQ(grid->Axis(0)->Count, 4);
    EXPECT_EQ(grid->Axis(0)->Step, 25);
    EXPECT_EQ(grid->Axis(1)->Count, 3);
    EXPECT_EQ(grid->Axis(0)->Grid, nullptr);  // until relinked
  }
}

TEST(GridRecord, LegacyVertexIsReadAndFreedWithItsCoordinateSystem) {
  // A vertex holding a coordinate system of its own; the sanitizer build shows nothing leaks.
  std::string cs = "7\nlocal\n0\n8\nX\nm\n9\nY\nm\n10\nZ\nm\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  // The vertex is a presence flag of 1, a name, three coordinates, then a second flag of 1
  // followed by the coordinate-system record cs.
  std::string vertex = "1\norigin\n1.5\n2.5\n3.5\n1\n" + cs;
  RescueContext c;
  auto grid = ReadGrid(&c, GridRecord(31, vertex), 31);
  EXPECT_EQ(grid->AxisCount(), 2);
  // Exactly 1 means present: another value reads no vertex.
  auto other = ReadGrid(&c, GridRecord(31, "2\n"), 31);
  EXPECT_EQ(other->Orientation, 3);
}

TEST(GridRecord, CutRecordsThrowWithoutLeaking) {
  std::string whole = GridRecord(31, "1\nv\n0\n0\n0\n0\n");
  // Every prefix that ends at a line break, short of the whole record, holds complete lines but an
  // incomplete record, and each must throw a const char*.
  for (size_t cut = 0; cut + 1 < whole.size(); ++cut) {
    if (whole[cut] != '\n') continue;
    RescueContext c;
    c.ReadFileVersion = 31;
    TempStream s(whole.substr(0, cut + 1));
    EXPECT_THROW(RescueGrid(&c, s.get()), const char*) << "cut at " << cut;
  }
  RescueContext c;
  c.ReadFileVersion = 37;
  // At version 37, a record of id 5, orientation 3 and an axis count of two billion must throw.
  TempStream hostile(std::string("5\n3\n2000000000\n"));
  EXPECT_THROW(RescueGrid(&c, hostile.get()), const char*);
}

TEST(GridRecord, WriterWritesWhatTheReaderReads) {
  for (int version : {4, 5, 31, 32, 37}) {
    for (int16_t binary : {0, 1}) {
      RescueContext c;
      auto grid = ReadGrid(&c, GridRecord(version), version);
      // The write settings are switched only after the read, so the same context reads the record
      // back in the form and version it was written in.
      c.BinaryFlag = binary;
      c.FileVersion = version;
      TempStream s;
      grid->Write(&c, s.get());
      s.Rewind();
      RescueGrid back(&c, s.get());
      EXPECT_EQ(getc(s.get()), EOF) << version << (binary ? " binary" : " text");
      EXPECT_EQ(back.Id, 5);
      EXPECT_EQ(back.Orientation, 3);
      ASSERT_EQ(back.AxisCount(), 2);
      EXPECT_EQ(back.Axis(0)->Origin, 100);
      EXPECT_EQ(back.Axis(0)->CoordinateSystemAxisId, 0);  // no coordinate-system axis: written as 0
    }
  }
}

TEST(GridRecord, WrittenBytesFollowTheRecordLayout) {
  RescueContext c;
  // With IntWidth 4, each binary integer takes four big-endian bytes, and the step of 1 appears as
  // the float bytes 3F 80 00 00.
  c.BinaryFlag = 1;
  c.FileVersion = 31;
  c.IntWidth = 4;
  RescueGrid grid(&c, 2, 1, 3);
  grid.Id = 9;
  grid.Axis(0)->Step = 1;
  TempStream s;
  grid.Write(&c, s.get());
  EXPECT_EQ(HexString(s.Contents()),
            "00 00 00 09 00 00 00 00 00 00 00 02 00 00 00 01 "   // id, legacy float, orientation, one axis
            "00 00 00 00 00 00 00 01 00 00 00 03 00 00 00 00 3F 80 00 00 "  // the axis
            "00 00 00 00");                                       // no legacy vertex
  // At version 37, the text form drops the legacy float and vertex. It heads each record with a
  // comment line and closes the axis and then the grid with EOD.
  c.BinaryFlag = 0;
  c.FileVersion = 37;
  TempStream t;
  grid.Write(&c, t.get());
  EXPECT_EQ(t.Text(), "; Grid\n9\n2\n1\n; Grid Axis\n0\n1\n3\n0\n1\nEOD\nEOD\n");
}

TEST(GridRecord, RelinkResolvesCoordinateSystemAxes) {
  RescueContext c;
  c.ReadFileVersion = 37;
  // The coordinate system has axes of ids 100, 101 and 102. The grid's first axis, of id 101, can
  // therefore resolve to GetAxis(1), while the second, of id 0, finds none.
  TempStream cs(std::string("1\nCS\n0\n100\nX\nm\nEOD\n101\nY\nm\nEOD\n102\nZ\nm\nEOD\n0\n0\n0\n0\n0\n"
                            "0\n0\n0\n0\n0\n0\n0\n0\nEOD\n"));
  RescueCoordinateSystem* system = new RescueCoordinateSystem(&c, cs.get());
  // With a GridIndex in the context, reading the grid registers it by its id, as the look-up of 5
  // shows.
  c.GridIndex = new RescueIdIndex();
  auto grid = ReadGrid(&c, GridRecord(37), 37);
  EXPECT_EQ(c.GridIndex->FindById(5), grid.get());
  grid->RelinkAxes(system);
  EXPECT_EQ(grid->Axis(0)->Grid, grid.get());
  EXPECT_EQ(grid->Axis(0)->CoordinateSystemAxis, system->GetAxis(1));
  EXPECT_EQ(grid->Axis(1)->CoordinateSystemAxis, nullptr);  // id 0 names no axis
  c.FileVersion = 37;
  c.BinaryFlag = 0;
  TempStream s;
  // Once resolved, the axis writes the id of its coordinate-system axis, 101, in place of 0.
  grid->Write(&c, s.get());
  EXPECT_NE(s.Text().find("; Grid Axis\n101\n1\n4\n"), std::string::npos);
  grid->Relink(nullptr);  // without a model there is no coordinate system
  EXPECT_EQ(grid->Axis(0)->CoordinateSystemAxis, nullptr);
  delete c.GridIndex;
  c.GridIndex = nullptr;
  RescueDeleteDetached(system);
}

}  // namespace
