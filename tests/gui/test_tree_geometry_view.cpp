// The geometry view: the rows of a corner-point geometry with its cells,
// nodes and status, the first-and-last filter, the origin offset, split
// nodes, geometries without a grid or with a radial grid, the layering
// flags, the example's geometries, a view cut short by a thrown message and
// a geometry whose data cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "GeometryTestKit.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "TreeTestKit.h"

namespace {

using modelfile::Form;

const Lines kGeometry = {"Model (Bare)", "Geometry"};

std::string PointText(double x, double y, double z) { return Utf8(wxString::Format("(%f, %f, %f)", x, y, z)); }

// The rows with labels that begin with the prefix, such as "cell(".
Lines RowsStarting(const Lines& rows, const std::string& prefix) {
  Lines found;
  for (const std::string& row : rows)
    if (row.compare(0, prefix.size(), prefix) == 0) found.push_back(row);
  return found;
}

// The first index of "label(a,b,c)=..." rows, as a set.
std::set<int> FirstIndexes(const Lines& rows) {
  std::set<int> indexes;
  for (const std::string& row : rows) indexes.insert(std::stoi(row.substr(row.find('(') + 1)));
  return indexes;
}

std::set<int> Range(int from, int to) {
  std::set<int> range;
  for (int n = from; n <= to; ++n) range.insert(n);
  return range;
}

// A bare model of version 37 with one global geometry 130, written with its
// side file into a directory of its own.
class GeometryView : public TreeTest {
 protected:
  modelfile::Model m = geometrytest::ModelWith(37, Form::Binary, {geometrytest::GeometryOn(130, 2, 2, 2)});
  modelfile::Geometry& G() { return m.globalGeometries[0]; }
  void Shape(int64_t ni, int64_t nj, int64_t nk) {
    G() = geometrytest::GeometryOn(130, ni, nj, nk);
    G().data.missingValue = -999;
  }
  void Axes(float x0, float dx, float y0, float dy, float z0, float dz) {
    const float values[3][2] = {{x0, dx}, {y0, dy}, {z0, dz}};
    for (int a = 0; a < 3; ++a) {
      G().grid.axes[a].origin = values[a][0];
      G().grid.axes[a].step = values[a][1];
    }
  }
  // The coordinate system's origin vertex, at z 0.
  void Origin(double x, double y) {
    modelfile::Vertex origin;
    origin.name = "Origin";
    origin.x = x;
    origin.y = y;
    m.coordinateSystem.originVertex = {origin};
  }
  QuorvaneFrame* OpenModel() {
    const std::string path = dir.File("m.bin");
    modelfile::WriteModelFile(m, path);
    for (const modelfile::Geometry& g : {G()})
      modelfile::WriteBytes(modelfile::WriteGeometryFile(m, {3, 4, g.data, true}), path + "." + std::to_string(g.id));
    return Open(path);
  }

  TempDir dir;
};

// 3 x 2 x 3 nodes of empty positions: x = 1000 + 100 i, y = 2000 + 50 j, z = 500 + 10 k.
TEST_F(GeometryView, AGeometryOfEmptyPositionsShowsEveryRow) {
  Shape(3, 2, 3);
  Axes(1000, 100, 2000, 50, 500, 10);
  QuorvaneFrame* frame = OpenModel();
  const auto at = [](int i, int j, int k) { return PointText(1000 + 100 * i, 2000 + 50 * j, 500 + 10 * k); };
  Lines expected = {"ReferenceID=0",     "LGRCount=0",        "LGRType=NOT_LGR",       "LGRGridType=STRUCTURED_CPG",
                    "ParentILowBound=0", "ParentICount=0",    "ParentJLowBound=0",     "ParentJCount=0",
                    "ParentKLowBound=0", "ParentKCount=0",    "XWeightLength=0",       "XWeight=<double array>",
                    "YWeightLength=0",   "YWeight=<double array>", "ZWeightLength=0",  "ZWeight=<double array>",
                    "MissingValue=-999"};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 2; ++i) expected.push_back(Utf8(wxString::Format("cell(%d,1,%d)=<cell corners>", i + 1, k + 1)));
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) expected.push_back(Utf8(wxString::Format("node(%d,%d,%d)=", i, j, k)) + at(i, j, k));
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 2; ++i) expected.push_back(Utf8(wxString::Format("status(%d,1,%d)=ACTIVE", i + 1, k + 1)));
  for (const char* row : {"GeometryType=XY_ORTHOGONAL", "CornerValuesLength=3", "NodeValuesLength=3",
                          "AllCornerValuesLength=96", "LayerCornerValuesLength=48", "StairStepCount=0",
                          "IsProportional=false", "TopOffset=0", "BottomOffset=0", "IsReferenced=false",
                          "SurfaceOffset=0", "KLayerThickness=0", "LapType=ONLAP", "GeometryUnitCount=0"})
    expected.push_back(row);
  EXPECT_EQ(Select(frame, kGeometry), expected);
  EXPECT_EQ(StatusOf(frame), "");
  const Lines rows = Rows(frame->GetPropertyList());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "node(2,1,2)=(1200.000000, 2050.000000, 520.000000)"), rows.end());
  EXPECT_EQ(OpenRow(frame->GetPropertyList(), "cell(2,1,2)"),
            (Lines{"0=" + at(1, 0, 1), "1=" + at(2, 0, 1), "2=" + at(2, 1, 1), "3=" + at(1, 1, 1), "4=" + at(1, 0, 2),
                   "5=" + at(2, 0, 2), "6=" + at(2, 1, 2), "7=" + at(1, 1, 2)}));
}

// 21 nodes on each axis: the first and last five cells (1-based 1 to 5 and
// 16 to 20) and nodes (0 to 4 and 16 to 20); every one without the filter.
TEST_F(GeometryView, TheFilterListsTheFirstAndLastFiveIndexesOfEachAxis) {
  Shape(21, 21, 21);
  QuorvaneFrame* frame = OpenModel();
  const Lines filtered = Select(frame, kGeometry);
  const Lines cells = RowsStarting(filtered, "cell("), nodes = RowsStarting(filtered, "node("),
              status = RowsStarting(filtered, "status(");
  EXPECT_EQ(cells.size(), 1000u);
  EXPECT_EQ(nodes.size(), 1000u);
  EXPECT_EQ(status.size(), 1000u);
  std::set<int> cellIndexes = Range(1, 5), nodeIndexes = Range(0, 4);
  for (int n : Range(16, 20)) cellIndexes.insert(n), nodeIndexes.insert(n);
  EXPECT_EQ(FirstIndexes(cells), cellIndexes);
  EXPECT_EQ(FirstIndexes(nodes), nodeIndexes);
  EXPECT_EQ(cells.front(), "cell(1,1,1)=<cell corners>");
  EXPECT_EQ(cells[5], "cell(16,1,1)=<cell corners>");
  EXPECT_EQ(cells.back(), "cell(20,20,20)=<cell corners>");
  EXPECT_EQ(nodes[5], "node(16,0,0)=(0.000000, 0.000000, 0.000000)");
  EXPECT_EQ(nodes.back(), "node(20,20,20)=(0.000000, 0.000000, 0.000000)");
  frame->GetTree()->SetFirstLastOnly(false);
  const Lines all = Rows(frame->GetPropertyList());
  EXPECT_EQ(RowsStarting(all, "cell(").size(), 8000u);
  EXPECT_EQ(RowsStarting(all, "node(").size(), 9261u);
  EXPECT_EQ(RowsStarting(all, "status(").size(), 8000u);
  frame->GetTree()->SetFirstLastOnly(true);
  EXPECT_EQ(Rows(frame->GetPropertyList()), filtered);
}

// 10 cells pass whole; of 11 the sixth goes. Nodes: 11 lose the sixth, 12 the sixth and seventh.
TEST_F(GeometryView, TheFilterPassesAnAxisOfTenCellsWhole) {
  const struct {
    int64_t nodes;
    std::set<int> cells, nodesShown;
  } cases[] = {{11, Range(1, 10), {0, 1, 2, 3, 4, 6, 7, 8, 9, 10}},
               {12, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodes);
    Shape(c.nodes, 2, 2);
    QuorvaneFrame* frame = OpenModel();
    const Lines rows = Select(frame, kGeometry);
    EXPECT_EQ(FirstIndexes(RowsStarting(rows, "cell(")), c.cells);
    EXPECT_EQ(FirstIndexes(RowsStarting(rows, "status(")), c.cells);
    EXPECT_EQ(FirstIndexes(RowsStarting(rows, "node(")), c.nodesShown);
    DestroyAllTopLevelWindows();
  }
}

// The split line's nodes have no single position; the line's last node lies
// beyond its levels. Their neighbours show theirs.
TEST_F(GeometryView, ANodeWithoutASinglePositionShowsAsASplitNode) {
  Shape(2, 1, 3);
  modelfile::Column split;
  split.kind = 4;
  split.values.assign(72, 7);
  modelfile::Column line;
  line.kind = 2;
  line.top[2] = 10;
  line.bottom[2] = 30;
  G().data.columns = {split, line};
  QuorvaneFrame* frame = OpenModel();
  const Lines nodes = RowsStarting(Select(frame, kGeometry), "node(");
  EXPECT_EQ(nodes, (Lines{"node(0,0,0)=<split node>", "node(1,0,0)=" + PointText(0, 0, 10), "node(0,0,1)=<split node>",
                          "node(1,0,1)=" + PointText(0, 0, 30), "node(0,0,2)=<split node>",
                          "node(1,0,2)=<split node>"}));
}

// The origin vertex (1000, 2000, 0) is added to every coordinate when the option is on.
TEST_F(GeometryView, TheVertexOptionAddsTheOriginToEveryCoordinate) {
  Shape(2, 2, 2);
  Axes(1.5f, 1, 2.5f, 1, 3, 1);
  Origin(1000, 2000);
  QuorvaneFrame* frame = OpenModel();
  QuorvaneTree* tree = frame->GetTree();
  const auto node = [&] { return RowsStarting(Rows(frame->GetPropertyList()), "node(").at(0); };
  Select(frame, kGeometry);
  EXPECT_EQ(node(), "node(0,0,0)=(1.500000, 2.500000, 3.000000)");
  tree->SetAddVertexCoordinates(true);
  EXPECT_EQ(node(), "node(0,0,0)=(1001.500000, 2002.500000, 3.000000)");
  EXPECT_EQ(OpenRow(frame->GetPropertyList(), "cell(1,1,1)").at(0), "0=(1001.500000, 2002.500000, 3.000000)");
  tree->SetAddVertexCoordinates(false);
  EXPECT_EQ(node(), "node(0,0,0)=(1.500000, 2.500000, 3.000000)");
}

// A coordinate that "%f" cannot tell apart shows the fewest digits that give
// it back; with the origin added, digits that less the origin give it back,
// or the whole sum where the sum cannot hold all of the float's digits.
TEST_F(GeometryView, CoordinatesAreShownExactly) {
  Shape(2, 2, 2);
  Axes(1e-7f, 1, 0.1f, 1, 1800.125f, 1);
  Origin(452000.5, 6780000.25);
  QuorvaneFrame* frame = OpenModel();
  const struct {
    bool addVertex;
    Lines nodes;
  } cases[] = {
      {false, {"node(0,0,0)=(1e-07, 0.100000, 1800.125000)", "node(1,1,1)=(1.0000001, 1.100000, 1801.125000)"}},
      {true,
       {"node(0,0,0)=(452000.5000001, 6780000.350000, 1800.125000)",
        "node(1,1,1)=(452001.5000001, 6780001.350000, 1801.125000)"}},
  };
  Select(frame, kGeometry);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addVertex);
    frame->GetTree()->SetAddVertexCoordinates(c.addVertex);
    const Lines rows = Rows(frame->GetPropertyList());
    EXPECT_EQ(RowsStarting(rows, "node(0,0,0)"), Lines{c.nodes[0]});
    EXPECT_EQ(RowsStarting(rows, "node(1,1,1)"), Lines{c.nodes[1]});
    EXPECT_EQ(OpenRow(frame->GetPropertyList(), "cell(1,1,1)").at(0), "0=" + c.nodes[0].substr(12));
  }
}

// A radial refinement has status rows but no cells, nodes or layer length.
TEST_F(GeometryView, ARadialRefinementShowsItsStatusOnly) {
  const std::string path = dir.File("m.bin");
  modelfile::Model sample = SampleModel(37, Form::Binary);
  modelfile::WriteModelFile(sample, path);
  WriteSampleSideFiles(dir, sample);
  QuorvaneFrame* frame = Open(path);
  const Lines rows = Select(frame, {"Model (Sample field)", "Geometry (Main)", "Geometry (LGR)"});
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "LGRGridType=STRUCTURED_RADIAL") - rows.begin(), 3);
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "LGRType=RULE_BASED") - rows.begin(), 2);
  EXPECT_TRUE(RowsStarting(rows, "cell(").empty());
  EXPECT_TRUE(RowsStarting(rows, "node(").empty());
  EXPECT_TRUE(RowsStarting(rows, "LayerCornerValuesLength").empty());
  EXPECT_EQ(RowsStarting(rows, "status("),
            (Lines{"status(1,1,1)=ACTIVE", "status(2,1,1)=ACTIVE", "status(1,2,1)=ACTIVE", "status(2,2,1)=ACTIVE"}));
  EXPECT_EQ(RowsStarting(rows, "XWeight"), (Lines{"XWeightLength=3", "XWeight=<double array>"}));
  EXPECT_EQ(OpenRow(frame->GetPropertyList(), "XWeight"), (Lines{"0=1.500000", "1=2.500000", "2=3.500000"}));
  EXPECT_EQ(RowsStarting(rows, "AllCornerValuesLength"), Lines{"AllCornerValuesLength=96"});
  // The main geometry has two cells, over a reference surface.
  const Lines main = Select(frame, {"Model (Sample field)", "Geometry (Main)"});
  EXPECT_EQ(RowsStarting(main, "status("), (Lines{"status(1,1,1)=ACTIVE", "status(1,1,2)=ACTIVE"}));
  EXPECT_EQ(RowsStarting(main, "IsReferenced"), Lines{"IsReferenced=true"});
}

TEST_F(GeometryView, AGeometryWithoutAGridGoesFromItsMissingValueToItsType) {
  Shape(2, 2, 2);
  QuorvaneFrame* frame = OpenModel();
  RescueGeometry* g = frame->GetTree()->GetModel()->GlobalGeometries->At(0);
  g->EnsureLoaded();
  RescueGrid* grid = g->Grid;
  g->Grid = nullptr;
  const Lines rows = Select(frame, kGeometry);
  g->Grid = grid;
  const auto missing = std::find(rows.begin(), rows.end(), "MissingValue=-999");
  ASSERT_NE(missing, rows.end());
  EXPECT_EQ(*(missing + 1), "GeometryType=XY_ORTHOGONAL");
  EXPECT_EQ(*(missing + 4), "AllCornerValuesLength=0");
  EXPECT_EQ(*(missing + 5), "LayerCornerValuesLength=0");
  EXPECT_EQ(StatusOf(frame), "");
}

// A bottom surface alone makes the geometry neither proportional nor referenced.
TEST_F(GeometryView, ABottomSurfaceAloneIsNeitherLayering) {
  modelfile::ReferenceSurface bottom;
  bottom.id = 620;
  m.referenceSurfaces = {bottom};
  Shape(2, 2, 2);
  G().data.bottomSurfaceId = 620;
  G().data.topOffset = 1.5f;
  QuorvaneFrame* frame = OpenModel();
  const Lines rows = Select(frame, kGeometry);
  EXPECT_EQ(frame->GetTree()->GetModel()->GlobalGeometries->At(0)->BottomSurface,
            frame->GetTree()->GetModel()->FindReferenceSurface(620));
  const auto proportional = std::find(rows.begin(), rows.end(), "IsProportional=false");
  ASSERT_NE(proportional, rows.end());
  EXPECT_EQ(Lines(proportional, proportional + 5),
            (Lines{"IsProportional=false", "TopOffset=1.5", "BottomOffset=0", "IsReferenced=false", "SurfaceOffset=1.5"}));
}

// A length of more than 2^31 corner values is shown whole.
TEST_F(GeometryView, TheCornerValueLengthIsShownWhole) {
  Shape(2, 2, 2);
  G().grid.axes = {{0, 0, 1000, 0, 0, {}}, {0, 0, 1000, 0, 0, {}}, {0, 0, 100, 0, 0, {}}};
  const std::string path = dir.File("m.bin");
  modelfile::WriteModelFile(m, path);  // no side file: the data cannot be read
  QuorvaneFrame* frame = Open(path);
  const Lines rows = Select(frame, kGeometry);
  EXPECT_EQ(RowsStarting(rows, "AllCornerValuesLength"), Lines{"AllCornerValuesLength=2371250376"});
  EXPECT_EQ(RowsStarting(rows, "LayerCornerValuesLength"), Lines{"LayerCornerValuesLength=23952024"});
  EXPECT_EQ(RowsStarting(rows, "cell(").size(), 1000u);
  EXPECT_EQ(RowsStarting(rows, "node(").at(0), "node(0,0,0)=<split node>");
}

// An axis of 2^31 nodes has the low 32 bits -2^31: no cell, node or status
// row along it, whichever axis it is.
TEST_F(GeometryView, AnAxisWhoseLow32BitsAreNegativeShowsNoCells) {
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Shape(2, 2, 2);
    G().grid.axes[axis].count = int64_t{1} << 31;
    const std::string path = dir.File("m.bin");
    modelfile::WriteModelFile(m, path);  // no side file: the data cannot be read
    QuorvaneFrame* frame = Open(path);
    const Lines rows = Select(frame, kGeometry);
    EXPECT_EQ(StatusOf(frame), "");
    for (const char* prefix : {"cell(", "node(", "status("}) EXPECT_EQ(RowsStarting(rows, prefix), Lines{}) << prefix;
    EXPECT_EQ(RowsStarting(rows, "AllCornerValuesLength"), Lines{"AllCornerValuesLength=51539607528"});
    DestroyAllTopLevelWindows();
  }
}

// A pillar of two levels in a geometry of three: its last corners cannot be
// read, the view says why in the status line, and the frame goes on.
TEST_F(GeometryView, AViewCutShortByAThrownMessageSaysWhyAndLeavesNoRows) {
  Shape(1, 1, 3);
  modelfile::Column pillar;
  pillar.kind = 5;
  pillar.controlPoints = {{0, 0, 0}, {0, 0, 10}};
  pillar.vertical = 1;
  pillar.levelCount = 2;
  pillar.zArrays = {{0, 5}};
  G().data.columns = {pillar};
  QuorvaneFrame* frame = OpenModel();
  EXPECT_EQ(Select(frame, kGeometry), Lines{});
  EXPECT_EQ(StatusOf(frame), "Request for corner values is out of range.");
  EXPECT_EQ(Select(frame, {"Model (Bare)", "Geometry", "Grid"})[0], "Dimensions=3");
  EXPECT_EQ(StatusOf(frame), "");
}

// A side file cut in half or under another title leaves the geometry no
// data: after the record's rows one row says so with the library's message,
// in place of every row the data would give. The build's box said it once.
TEST_F(GeometryView, AGeometryWhoseDataCannotBeReadSaysSo) {
  const struct {
    const char* what;
    std::function<void(std::string*)> damage;
  } cases[] = {{"cut", [](std::string* bytes) { bytes->resize(bytes->size() / 2); }},
               {"under another title", [](std::string* bytes) { (*bytes)[1] = 'X'; }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    G() = geometrytest::GeometryOn(130, 3, 2, 3);
    const std::string path = dir.File("m.bin");
    modelfile::WriteModelFile(m, path);
    std::string bytes = modelfile::WriteGeometryFile(m, {3, 4, G().data, true});
    c.damage(&bytes);
    modelfile::WriteBytes(bytes, path + ".130");
    wxString reason;
    {
      RescueContext context;
      std::unique_ptr<RescueModel> model(RescueOpenModel(&context, path.c_str()));
      ASSERT_NE(model, nullptr);
      try {
        if (!model->GlobalGeometries->At(0)->Load() && context.ErrorText != nullptr) reason = context.ErrorText->text;
      } catch (const char* message) {
        reason = message;
      }
    }
    ASSERT_NE(reason.Find(wxString(path + ".130")), wxNOT_FOUND) << reason;
    QuorvaneFrame* frame = nullptr;
    const ModalAnswer::Shown box = BoxShownBy([&] { frame = Open(path); });
    EXPECT_EQ(box.message, "Unable to read the geometry data of RESCUE model " + wxString(path));
    EXPECT_EQ(box.extended, reason);
    EXPECT_EQ(Select(frame, kGeometry),
              (Lines{"ReferenceID=0", "LGRCount=0", "LGRType=NOT_LGR", "LGRGridType=STRUCTURED_CPG",
                     "ParentILowBound=0", "ParentICount=0", "ParentJLowBound=0", "ParentJCount=0",
                     "ParentKLowBound=0", "ParentKCount=0", "XWeightLength=0", "XWeight=<double array>",
                     "YWeightLength=0", "YWeight=<double array>", "ZWeightLength=0", "ZWeight=<double array>",
                     "MissingValue=0", "Unable to read the geometry data=" + Utf8(reason)}));
    EXPECT_EQ(StatusOf(frame), "");
    DestroyAllTopLevelWindows();
  }
}

// The example's geometries show their rows; their coordinates lie relative to
// the origin vertex, and the vertex option gives their true positions.
TEST_F(GeometryView, TheExampleModelsGeometriesShowTheirRows) {
  QuorvaneFrame* frame = Open(Example());
  const Lines field = Select(frame, {"Model (Example)", "Geometry (Field grid)"});
  EXPECT_EQ(StatusOf(frame), "");
  EXPECT_EQ(RowsStarting(field, "node(").size(), 18u);
  EXPECT_EQ(RowsStarting(field, "node(0,0,0)"), Lines{"node(0,0,0)=(0.000000, 0.000000, 1950.000000)"});
  EXPECT_EQ(RowsStarting(field, "node(1,0,1)"), Lines{"node(1,0,1)=(102.500000, 0.000000, 1980.000000)"});
  EXPECT_EQ(RowsStarting(field, "node(2,1,2)"), Lines{"node(2,1,2)=(205.000000, 300.000000, 2013.000000)"});
  EXPECT_EQ(RowsStarting(field, "status(2,1,2)"), Lines{"status(2,1,2)=ACTIVE"});
  EXPECT_EQ(RowsStarting(field, "GeometryType"), Lines{"GeometryType=CONFORMABLE"});
  EXPECT_EQ(RowsStarting(field, "IsReferenced"), Lines{"IsReferenced=true"});
  const Lines north = Select(frame, {"Model (Example)", "Geometry (Field grid)", "Geometry (LGR) (North refinement)"});
  EXPECT_EQ(RowsStarting(north, "node(").size(), 27u);
  // The refinement's nodes are the field grid's and the points between them.
  EXPECT_EQ(RowsStarting(north, "node(0,0,0)"), Lines{"node(0,0,0)=(100.000000, 0.000000, 1955.000000)"});
  EXPECT_EQ(RowsStarting(north, "node(1,1,1)"), Lines{"node(1,1,1)=(151.250000, 150.000000, 1971.500000)"});
  EXPECT_EQ(RowsStarting(north, "node(2,2,2)"), Lines{"node(2,2,2)=(202.500000, 300.000000, 1988.000000)"});
  const Lines well = Select(frame, {"Model (Example)", "Geometry (Field grid)", "Geometry (LGR) (Well refinement)"});
  EXPECT_EQ(RowsStarting(well, "status(").size(), 4u);
  EXPECT_TRUE(RowsStarting(well, "node(").empty());
  const Lines overburden = Select(frame, {"Model (Example)", "Geometry"});
  EXPECT_EQ(RowsStarting(overburden, "node(1,1,1)"), Lines{"node(1,1,1)=(200.000000, 300.000000, 1963.000000)"});
  EXPECT_EQ(StatusOf(frame), "");
  frame->GetTree()->SetAddVertexCoordinates(true);
  const Lines placed = Select(frame, {"Model (Example)", "Geometry (Field grid)"});
  EXPECT_EQ(RowsStarting(placed, "node(0,0,0)"), Lines{"node(0,0,0)=(452000.500000, 6780000.250000, 1950.000000)"});
  EXPECT_EQ(RowsStarting(placed, "node(2,1,2)"), Lines{"node(2,1,2)=(452205.500000, 6780300.250000, 2013.000000)"});
}

}  // namespace
