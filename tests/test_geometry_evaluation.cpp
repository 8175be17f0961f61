// Geometry evaluation: nodes and corners of empty positions and of every
// column kind, pillars with their curves and links, layering between
// reference surfaces, refinements mapped into their parents, interpolation,
// cell status, MakePillar, the geometry type and the corner-value lengths.
// The geometries are written by the test-side writer and opened; values are
// chosen to be exact in floats.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GeometryTestKit.h"
#include "RescueBitArray.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueSurface.h"

using geometrytest::GeometryFiles;
using geometrytest::GeometryOn;
using geometrytest::ModelWith;
using modelfile::Column;
using modelfile::Form;

namespace {

constexpr float kMissing = -999;
constexpr float kUndefined = FLT_MAX;

struct Point {
  float x, y, z;
  bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z; }
};

std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

const Point kMissingPoint = {kMissing, kMissing, kMissing};
const Point kUndefinedPoint = {kUndefined, kUndefined, kUndefined};

Point Of(const RescuePoint3& p) { return {p.x, p.y, p.z}; }

Column ZStack(std::vector<float> z) {
  Column c;
  c.kind = 1;
  c.values = std::move(z);
  return c;
}

Column Line(std::array<float, 3> top, std::array<float, 3> bottom, std::vector<float> inner) {
  Column c;
  c.kind = 2;
  for (int a = 0; a < 3; ++a) {
    c.top[a] = top[a];
    c.bottom[a] = bottom[a];
  }
  c.innerZ = std::move(inner);
  return c;
}

// A split line of the levels whose points all hold the value.
Column SplitLine(int levels, float value) {
  Column c;
  c.kind = 4;
  c.values.assign(24 * levels, value);
  return c;
}

// A vertical pillar through (x, y) with the z arrays given.
Column VerticalPillar(float x, float y, std::vector<std::vector<float>> zArrays) {
  Column c;
  c.kind = 5;
  c.controlPoints = {{x, y, 0}, {x, y, 100}};
  c.coefficients = {{0, 0, 0}, {0, 0, 0}};
  c.vertical = 1;
  c.levelCount = zArrays.empty() ? 0 : static_cast<int64_t>(zArrays[0].size());
  c.zArrays = std::move(zArrays);
  return c;
}

modelfile::PillarLink Link(int64_t i, int64_t j, int64_t extra, float threshold) {
  modelfile::PillarLink link;
  link.i = i;
  link.j = j;
  link.extra = extra;
  link.threshold = threshold;
  return link;
}

// A refinement of the type over a grid of the node counts, with the parent's box given.
modelfile::Geometry Refinement(int64_t id, int64_t type, std::array<int64_t, 3> nodes, std::array<int64_t, 6> box) {
  modelfile::Geometry lgr = GeometryOn(id, nodes[0], nodes[1], nodes[2]);
  lgr.data.missingValue = kMissing;
  lgr.lgrType = type;
  std::copy(box.begin(), box.end(), lgr.parent);
  return lgr;
}

// A model of version 37 holding one global geometry 130, written by the
// test-side writer with its side files and opened with loading delayed.
class Evaluation : public ::testing::Test {
 protected:
  modelfile::Model m = ModelWith(37, Form::Binary, {GeometryOn(130, 2, 2, 2)});
  std::unique_ptr<GeometryFiles> files;
  std::vector<std::pair<int64_t, modelfile::TripletFile>> nodeFiles;

  // Back to the model of one 2 x 2 x 2 geometry, for the next case of a table.
  void Fresh() {
    m = ModelWith(37, Form::Binary, {GeometryOn(130, 2, 2, 2)});
    nodeFiles.clear();
  }

  modelfile::Geometry& G() { return m.globalGeometries[0]; }
  // Every position empty, axes from 0 at origin 0 without steps, the missing value -999.
  void Shape(int64_t ni, int64_t nj, int64_t nk) {
    G() = GeometryOn(130, ni, nj, nk);
    G().data.missingValue = kMissing;
  }
  void Axis(int a, int64_t low, float origin, float step) {
    G().grid.axes[a].lowBound = low;
    G().grid.axes[a].origin = origin;
    G().grid.axes[a].step = step;
  }
  void Put(int64_t i, int64_t j, const Column& column) { G().data.columns.at(i * G().data.nj + j) = column; }
  // A reference surface whose one IJ surface (id + 1) has ni x nj nodes from
  // 0 with these z values (i fastest) and the missing value -999; its node
  // file is written beside the main file. Without z values it has no IJ surface.
  void AddSurface(int64_t id, int64_t ni, int64_t nj, std::vector<float> z) {
    modelfile::ReferenceSurface surface;
    surface.id = id;
    if (!z.empty()) {
      modelfile::IJSurface ij;
      ij.id = id + 1;
      ij.grid.id = id + 2;
      ij.grid.axes = {{0, 0, ni, 0, 0, {}}, {0, 0, nj, 0, 0, {}}};
      ij.nodes.id = id + 3;
      ij.nodes.missingValue = kMissing;
      surface.surface.ijSurfaces = {ij};
      modelfile::TripletFile nodes;
      nodes.x.assign(z.size(), 0);
      nodes.y.assign(z.size(), 0);
      nodes.z = std::move(z);
      nodeFiles.emplace_back(id + 3, nodes);
    }
    m.referenceSurfaces.push_back(surface);
  }
  // Each open in a directory of its own; what an earlier one opened goes.
  RescueGeometry* Open() {
    files = std::make_unique<GeometryFiles>();
    for (const auto& file : nodeFiles)
      modelfile::WriteBytes(modelfile::WriteTripletFile(m, file.second),
                            files->dir.File(ModelFileName(m)) + "." + std::to_string(file.first));
    RescueModel* model = files->Open(m);
    EXPECT_NE(model, nullptr) << files->opened->thrown;
    return model != nullptr ? files->Global(0) : nullptr;
  }
  // A parent of 3 x 3 x 3 empty positions 10 apart whose rule-based
  // refinement 140 spreads 5 nodes per axis over its whole box: the
  // refinement, opened.
  RescueGeometry* OpenRefined() {
    Shape(3, 3, 3);
    for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
    G().lgrs = {Refinement(140, 1, {5, 5, 5}, {0, 3, 0, 3, 0, 3})};
    RescueGeometry* g = Open();
    return g != nullptr ? g->GetLGR(0) : nullptr;
  }
  // The same with the data read, for a look at its columns.
  RescueGeometry* OpenLoaded() {
    RescueGeometry* g = Open();
    if (g != nullptr) g->EnsureLoaded();
    return g;
  }
};

// x, y, z start as something else, so an unwritten answer shows.
struct Node {
  bool placed;
  Point at;
};

Node NodeOf(RescueGeometry* g, int64_t i, int64_t j, int64_t k) {
  Point p = {1, 2, 3};
  const bool placed = g->NodeXYZ(i, j, k, &p.x, &p.y, &p.z);
  return {placed, p};
}

Point CornerOf(RescueGeometry* g, int64_t i, int64_t j, int64_t k, int64_t c) {
  Point p = {1, 2, 3};
  g->CornerXYZ(i, j, k, c, &p.x, &p.y, &p.z);
  return p;
}

Point Interpolated(RescueGeometry* g, double u, double v, double w) {
  Point p = {1, 2, 3};
  EXPECT_EQ(g->InterpolateAt(u, v, w, &p.x, &p.y, &p.z), 1);
  return p;
}

std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const char* message) {
    return message;
  }
  return "(no throw)";
}

}  // namespace

// ---- nodes and corners of each kind ---------------------------------------------------------------

TEST_F(Evaluation, AnEmptyPositionTakesItsNodeFromTheAxes) {
  Shape(3, 4, 5);
  Axis(0, 0, 1000, 100);
  Axis(1, 0, 2000, 50);
  Axis(2, 0, 500, 10);
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(g->NodeValues(2, 3, 4, &x, &y, &z), 1);
  EXPECT_EQ((Point{x, y, z}), (Point{1200, 2150, 540}));
  // Corner 6 of cell (1, 2, 3) is the node (2, 3, 4).
  g->CornerValues(1, 2, 3, 6, &x, &y, &z);
  EXPECT_EQ((Point{x, y, z}), (Point{1200, 2150, 540}));
  EXPECT_EQ(CornerOf(g, 1, 2, 3, 0), (Point{1100, 2100, 530}));
  EXPECT_EQ(Thrown([&] { NodeOf(g, 3, 0, 0); }), "Off the grid");
}

TEST_F(Evaluation, AZStackTakesXAndYFromTheAxesFromTheirLowBounds) {
  Shape(4, 5, 6);
  Axis(0, 1, 1000, 25);
  Axis(1, 0, 0, 10);
  Put(3, 4, ZStack({0, 1, 2, 3, 4, 77}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(NodeOf(g, 3, 4, 5).at, (Point{1050, 40, 77}));
  // Corner 6 of cell (2, 3, 4) is node (3, 4, 5), from the column at (3, 4).
  EXPECT_EQ(CornerOf(g, 2, 3, 4, 6), (Point{1050, 40, 77}));
  EXPECT_EQ(g->PillarKind(3, 4), 1);
  EXPECT_EQ(g->PillarKind(0, 0), 0);
}

TEST_F(Evaluation, ACoordinateLineGivesPointsOnItsStraightLine) {
  Shape(2, 1, 4);
  Put(0, 0, Line({0, 0, 100}, {10, 20, 200}, {150, 175}));
  Put(1, 0, Line({3, 4, 100}, {9, 9, 100}, {100}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  struct Case {
    int64_t i, k;
    Node node;
  } cases[] = {
      {0, 0, {true, {0, 0, 100}}},         // Top
      {0, 1, {true, {5, 10, 150}}},        // t = 0.5
      {0, 3, {true, {10, 20, 200}}},       // Bottom is level n + 1
      {0, 4, {false, kMissingPoint}},      // beyond Bottom: nothing written
      {0, -1, {false, kMissingPoint}},
      {1, 1, {true, {3, 4, 100}}},         // a flat line takes t = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i * 10 + c.k);
    const Node node = NodeOf(g, c.i, 0, c.k);
    EXPECT_EQ(node.placed, c.node.placed);
    EXPECT_EQ(node.at, c.node.at);
  }
  float z = 9;
  RescueGeometryObject* line = g->Pillars[0];
  EXPECT_EQ(line->GetZ(2, &z), 1);
  EXPECT_EQ(z, 175);
  EXPECT_EQ(line->GetZ(4, &z), 0);
  EXPECT_EQ(z, 175);
}

// Points of level k at 3 x (8k + s): here x = 10 x level + s, y the position, z 0.
TEST_F(Evaluation, ASplitLineGivesEachCellItsOwnPointAndNoNode) {
  Shape(2, 2, 2);
  const auto split = [](float position) {
    Column c;
    c.kind = 4;
    for (int level = 0; level < 2; ++level)
      for (int s = 0; s < 8; ++s) c.values.insert(c.values.end(), {10.0f * level + s, position, 0});
    return c;
  };
  Put(0, 0, split(0));
  Put(1, 1, split(3));
  RescueGeometry* g = OpenLoaded();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(static_cast<RescueSplitLine*>(g->Pillars[0])->LevelCount, 2);
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 0), (Point{0, 0, 0}));
  // Corner 2 of cell (0, 0, 0) is node (1, 1, 0), both indexes moved: s = 3.
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 2), (Point{3, 3, 0}));
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 6), (Point{17, 3, 0}));
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 4), (Point{14, 0, 0}));
  // The same node seen from the cells beside: only i moved (s = 2), only j (s = 1).
  EXPECT_EQ(CornerOf(g, 0, 1, 0, 1), (Point{2, 3, 0}));
  EXPECT_EQ(CornerOf(g, 1, 0, 0, 3), (Point{1, 3, 0}));
  EXPECT_EQ(NodeOf(g, 1, 1, 0).placed, false);
  EXPECT_EQ(NodeOf(g, 1, 1, 0).at, kMissingPoint);
  // A level beyond the points: nothing.
  EXPECT_EQ(CornerOf(g, 0, 0, 1, 6), kMissingPoint);
}

// A column answers nothing for a level outside its arrays: the node is
// false with the missing value, and a setter leaves the column alone.
TEST_F(Evaluation, AColumnWritesNothingForALevelOutsideItsArrays) {
  Shape(1, 3, 3);
  Put(0, 0, ZStack({1, 2, 3}));
  Column poly;
  poly.kind = 3;
  poly.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Put(0, 1, poly);
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  for (int64_t j : {0, 1})
    for (int64_t k : {-1, 3}) {
      SCOPED_TRACE(j * 10 + k);
      const Node node = NodeOf(g, 0, j, k);
      EXPECT_FALSE(node.placed);
      EXPECT_EQ(node.at, kMissingPoint);
      float z = 5;
      EXPECT_EQ(g->Pillars[j]->GetZ(k, &z), 0);
      EXPECT_EQ(z, 5);
      g->Pillars[j]->SetZ(k, 42);
    }
  EXPECT_EQ(NodeOf(g, 0, 0, 2).at, (Point{0, 0, 3}));
  EXPECT_EQ(NodeOf(g, 0, 1, 1).at, (Point{2, 5, 8}));
}

TEST_F(Evaluation, ReverseTurnsTheLevelsOfEachKindOver) {
  Shape(1, 3, 3);
  Put(0, 0, ZStack({1, 2, 3}));
  Column poly;
  poly.kind = 3;
  poly.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Put(0, 1, poly);
  Put(0, 2, Line({1, 2, 3}, {4, 5, 6}, {7, 8}));
  RescueGeometry* g = OpenLoaded();
  ASSERT_NE(g, nullptr);
  for (int64_t j = 0; j < 3; ++j) g->Pillars[j]->Reverse(3);
  const auto* stack = static_cast<RescueZStack*>(g->Pillars[0]);
  EXPECT_EQ(std::vector<float>(stack->Z, stack->Z + 3), (std::vector<float>{3, 2, 1}));
  const auto* reversed = static_cast<RescueCoordinatePolyLine*>(g->Pillars[1]);
  EXPECT_EQ(std::vector<float>(reversed->Values, reversed->Values + 9),
            (std::vector<float>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
  const auto* line = static_cast<RescueCoordinateLine*>(g->Pillars[2]);
  EXPECT_EQ((Point{line->Top[0], line->Top[1], line->Top[2]}), (Point{4, 5, 6}));
  EXPECT_EQ((Point{line->Bottom[0], line->Bottom[1], line->Bottom[2]}), (Point{1, 2, 3}));
  EXPECT_EQ(std::vector<float>(line->InnerZ, line->InnerZ + 2), (std::vector<float>{8, 7}));
  // A count beyond the levels held reverses what there is.
  g->Pillars[0]->Reverse(10);
  EXPECT_EQ(std::vector<float>(stack->Z, stack->Z + 3), (std::vector<float>{1, 2, 3}));
}

// SetAllZ takes one value per node of the grid's axis K, whatever a column stores.
TEST_F(Evaluation, SetAllZWritesEachLevelFromTheGridsKNodes) {
  Shape(1, 4, 3);
  Put(0, 0, ZStack({1, 2, 3}));
  Column poly;
  poly.kind = 3;
  poly.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Put(0, 1, poly);
  // Five inner levels on a grid of three K nodes.
  Put(0, 2, Line({0, 0, 0}, {0, 0, 60}, {10, 20, 30, 40, 50}));
  Put(0, 3, SplitLine(3, 1));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->PillarKind(0, 3), 4);
  const float values[3] = {-1, -2, -3};
  for (int64_t j = 0; j < 4; ++j) g->Pillars[j]->SetAllZ(g, values);
  for (int64_t k = 0; k < 3; ++k) {
    EXPECT_EQ(NodeOf(g, 0, 0, k).at.z, values[k]);
    EXPECT_EQ(NodeOf(g, 0, 1, k).at.z, values[k]);
    EXPECT_EQ(CornerOf(g, 0, 3, k, 0).z, values[k]);
  }
  const auto* line = static_cast<RescueCoordinateLine*>(g->Pillars[2]);
  EXPECT_EQ(line->Top[2], -1);
  EXPECT_EQ(std::vector<float>(line->InnerZ, line->InnerZ + 5), (std::vector<float>{-2, -3, 30, 40, 50}));
  EXPECT_EQ(line->Bottom[2], 60);
  g->Pillars[2]->SetZ(6, 61);
  g->Pillars[3]->SetZ(1, 7);
  EXPECT_EQ(line->Bottom[2], 61);
  EXPECT_EQ(CornerOf(g, 0, 3, 0, 4).z, 7);
  EXPECT_EQ(CornerOf(g, 0, 2, 0, 4).z, -2);
}

// ---- pillars ---------------------------------------------------------------------------------------

namespace {

// A pillar through the points with the triples given (those of x, then those of y).
std::unique_ptr<RescuePillar> PillarThrough(std::vector<std::array<float, 3>> points,
                                            std::vector<RescuePillarCoefficients> triples, int16_t vertical = 0) {
  auto pillar = std::make_unique<RescuePillar>();
  for (const auto& p : points) pillar->ControlPoints->Append(new RescuePoint3(p[0], p[1], p[2]));
  if (!triples.empty()) {
    pillar->Coefficients = static_cast<RescuePillarCoefficients*>(malloc(triples.size() * sizeof triples[0]));
    std::copy(triples.begin(), triples.end(), pillar->Coefficients);
    pillar->CoefficientCount = static_cast<int64_t>(triples.size() / 2);
  }
  pillar->Vertical = vertical;
  return pillar;
}

Point At(const RescuePillar& pillar, float z) {
  std::unique_ptr<RescuePoint3> p(pillar.PointAtZ(z));
  return Of(*p);
}

}  // namespace

TEST(Pillar, CoefficientsGiveTheValueAndSlopeOfTheirCubic) {
  const RescuePillarCoefficients linear = {1, 0, 0}, cubic = {0, 0, 1};
  EXPECT_EQ(linear.Value(2, 0.5f), 2.5f);
  EXPECT_EQ(linear.Slope(0.5f), 1.0f);
  EXPECT_EQ(cubic.Value(0, 0.5f), 0.125f);
  EXPECT_EQ(cubic.Slope(0.5f), 0.75f);
}

TEST(Pillar, TwoControlPointsGiveAStraightLineOrAVerticalOne) {
  auto slanted = PillarThrough({{0, 0, 0}, {10, 0, 100}}, {});
  EXPECT_EQ(At(*slanted, 50), (Point{5, 0, 50}));
  EXPECT_EQ(At(*slanted, kUndefined), kUndefinedPoint);
  auto vertical = PillarThrough({{0, 0, 0}, {10, 0, 100}}, {}, 1);
  EXPECT_EQ(At(*vertical, 50), (Point{0, 0, 50}));
  EXPECT_EQ(At(*vertical, -50), (Point{0, 0, -50}));
}

TEST(Pillar, BetweenItsEndsTheCurveFollowsTheSegmentsCubics) {
  auto flat = PillarThrough({{1, 2, 0}, {3, 4, 10}, {5, 6, 20}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(At(*flat, 5), (Point{1, 2, 5}));
  EXPECT_EQ(At(*flat, 15), (Point{3, 4, 15}));
  // x of segment 1 rises by 8 t, y of segment 0 by 4 t.
  auto curved = PillarThrough({{1, 2, 0}, {3, 4, 10}, {5, 6, 20}}, {{0, 0, 0}, {8, 0, 0}, {4, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(At(*curved, 15), (Point{7, 4, 15}));
  EXPECT_EQ(At(*curved, 5), (Point{1, 4, 5}));
}

TEST(Pillar, BeyondItsEndsTheCurveGoesStraightAlongItsEndDirections) {
  // x rises by 10 over the first segment's 10 in z: the direction (1, 0, 1) / sqrt 2.
  auto pillar = PillarThrough({{1, 2, 0}, {3, 4, 10}, {5, 6, 20}}, {{10, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(At(*pillar, 0), (Point{1, 2, 0}));
  const RescuePoint3 top = pillar->TopDirection();
  EXPECT_FLOAT_EQ(top.x, std::sqrt(0.5f));
  EXPECT_EQ(top.y, 0);
  EXPECT_FLOAT_EQ(top.z, std::sqrt(0.5f));
  const Point above = At(*pillar, -10);
  EXPECT_NEAR(above.x, -9, 1e-5);
  EXPECT_EQ(above.y, 2);
  EXPECT_NEAR(above.z, -10, 1e-5);
  EXPECT_EQ(At(*pillar, 20), (Point{5, 6, 20}));
  // The bottom direction is that of segment n - 2 = 0 of two coefficient triples.
  const Point below = At(*pillar, 30);
  EXPECT_NEAR(below.x, 15, 1e-5);
  EXPECT_NEAR(below.z, 30, 1e-5);
  EXPECT_EQ(Of(pillar->FirstControlPoint()), (Point{1, 2, 0}));
  EXPECT_EQ(Of(pillar->LastControlPoint()), (Point{5, 6, 20}));
}

// Where the curve cannot be evaluated the undefined point comes back, and
// nothing outside the control points or the coefficients is read.
TEST(Pillar, ACurveThatCannotBeEvaluatedGivesTheUndefinedPoint) {
  const std::vector<RescuePillarCoefficients> zeros(4, {0, 0, 0});
  struct Case {
    const char* what;
    std::unique_ptr<RescuePillar> pillar;
    float z;
  } cases[] = {
      {"no control point", PillarThrough({}, zeros), 5},
      {"one control point", PillarThrough({{1, 2, 3}}, zeros), 3},
      {"one triple for two segments", PillarThrough({{1, 2, 0}, {3, 4, 10}, {5, 6, 20}}, {{0, 0, 0}, {0, 0, 0}}), 5},
      {"a flat first segment above it", PillarThrough({{1, 2, 0}, {3, 4, 0}, {5, 6, 20}}, zeros), -5},
      {"a flat last segment below it",
       PillarThrough({{1, 2, 0}, {3, 4, 20}, {5, 6, 20}}, std::vector<RescuePillarCoefficients>(6, {0, 0, 0})), 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(At(*c.pillar, c.z), kUndefinedPoint);
  }
  // n = 4 triples name control points 2 and 3 for the bottom direction: past a list of three.
  auto tooMany = PillarThrough({{1, 2, 0}, {3, 4, 10}, {5, 6, 20}}, std::vector<RescuePillarCoefficients>(8, {1, 1, 1}));
  EXPECT_EQ(Of(tooMany->BottomDirection()), kUndefinedPoint);
  EXPECT_EQ(At(*tooMany, 30), kUndefinedPoint);
  EXPECT_EQ(Of(PillarThrough({}, {})->FirstControlPoint()), kUndefinedPoint);
}

TEST(Pillar, GetZIsTheMeanOfItsZArraysAndNothingWithoutThem) {
  auto pillar = PillarThrough({{0, 0, 0}, {0, 0, 10}}, {}, 1);
  float z = 9;
  EXPECT_EQ(pillar->GetZ(0, &z), 0);
  pillar->LevelCount = 2;  // levels, but no z array to average
  EXPECT_EQ(pillar->GetZ(0, &z), 0);
  EXPECT_EQ(z, 9);
  pillar->ZArrayCount = 2;
  pillar->ZArrays = static_cast<float**>(calloc(2, sizeof(float*)));
  for (int a = 0; a < 2; ++a) {
    pillar->ZArrays[a] = static_cast<float*>(malloc(2 * sizeof(float)));
    pillar->ZArrays[a][0] = 1.0f + 2 * a;
    pillar->ZArrays[a][1] = 2.0f + 2 * a;
  }
  EXPECT_EQ(pillar->GetZ(1, &z), 1);
  EXPECT_EQ(z, 3);
  EXPECT_EQ(pillar->GetZ(2, &z), 0);
  pillar->SetZ(0, 5);
  EXPECT_EQ(pillar->GetZ(0, &z), 1);
  EXPECT_EQ(z, 5);
  pillar->Reverse(2);
  EXPECT_EQ(pillar->ZArrays[1][0], 4);
  EXPECT_EQ(pillar->ZArrays[1][1], 5);
}

// Corner c takes z array c when the pillar has one, else array 0; a node
// needs a pillar of exactly one array.
TEST_F(Evaluation, APillarsCornersTakeTheirOwnZArraysAndLevels) {
  Shape(2, 1, 3);
  Put(0, 0, VerticalPillar(1, 2, {{10, 20, 30}}));
  Put(1, 0, VerticalPillar(7, 8, {{10, 20, 30}, {11, 21, 31}}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(NodeOf(g, 0, 0, 2).at, (Point{1, 2, 30}));
  EXPECT_TRUE(NodeOf(g, 0, 0, 2).placed);
  EXPECT_FALSE(NodeOf(g, 1, 0, 0).placed);
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 5), (Point{7, 8, 20}));  // 5 is not below the array count: array 0 at k + 1
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 1), (Point{7, 8, 11}));  // array 1 at k
  EXPECT_EQ(CornerOf(g, 0, 0, 1, 4), (Point{1, 2, 30}));
  EXPECT_EQ(Thrown([&] { CornerOf(g, 0, 0, 2, 4); }), "Request for corner values is out of range.");
  EXPECT_EQ(Thrown([&] { NodeOf(g, 0, 0, 3); }), "Request for corner values is out of range.");
  float z = 0;
  EXPECT_EQ(g->Pillars[1]->GetZ(1, &z), 1);
  EXPECT_EQ(z, 20.5f);
}

// A pillar without z arrays gives no corner: the missing value, not what the caller's floats held.
TEST_F(Evaluation, APillarWithoutZArraysGivesTheMissingValue) {
  Shape(1, 1, 2);
  Put(0, 0, VerticalPillar(1, 2, {}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 0), kMissingPoint);
  const Node node = NodeOf(g, 0, 0, 0);
  EXPECT_FALSE(node.placed);
  EXPECT_EQ(node.at, kMissingPoint);
}

// Pillar A at (0, 0) through (0, 0), B at (1, 0) through (50, 60); A links to B beyond z 100.
class PillarLinks : public Evaluation {
 protected:
  RescueGeometry* OpenWith(int64_t orientation, std::vector<modelfile::PillarLink> link1,
                           std::vector<modelfile::PillarLink> link2 = {}, const Column* atB = nullptr) {
    m.coordinateSystem.orientation = orientation;
    Shape(2, 1, 2);
    Column a = VerticalPillar(0, 0, {{50, 150}});
    a.link1 = std::move(link1);
    a.link2 = std::move(link2);
    Put(0, 0, a);
    Put(1, 0, atB != nullptr ? *atB : VerticalPillar(50, 60, {{0, 0}}));
    return Open();
  }
};

TEST_F(PillarLinks, ALinkIsFollowedBeyondItsThresholdInTheDirectionOfDepth) {
  const struct {
    int64_t orientation;
    Point at50, at150;
  } cases[] = {{2, {0, 0, 50}, {50, 60, 150}},   // LDF: deeper than the threshold
               {6, {0, 0, 50}, {50, 60, 150}},   // RDF
               {0, {50, 60, 50}, {0, 0, 150}},   // LUF: above it
               {4, {50, 60, 50}, {0, 0, 150}}};  // RUF
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    RescueGeometry* g = OpenWith(c.orientation, {Link(1, 0, 0, 100)});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(NodeOf(g, 0, 0, 0).at, c.at50);
    EXPECT_EQ(NodeOf(g, 0, 0, 1).at, c.at150);
  }
}

// The second link turns the other way: taken below its threshold going down.
TEST_F(PillarLinks, TheSecondLinkWinsWhereBothAreTaken) {
  m.coordinateSystem.orientation = 2;
  Shape(3, 1, 2);
  Column a = VerticalPillar(0, 0, {{50, 150}});
  a.link1 = {Link(1, 0, 0, 0)};
  a.link2 = {Link(2, 0, 0, 200)};
  Put(0, 0, a);
  Put(1, 0, VerticalPillar(50, 60, {{0, 0}}));
  Put(2, 0, VerticalPillar(70, 80, {{0, 0}}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(NodeOf(g, 0, 0, 1).at, (Point{70, 80, 150}));
  EXPECT_EQ(NodeOf(g, 0, 0, 0).at, (Point{70, 80, 50}));
  static_cast<RescuePillar*>(g->Pillars[0])->Link2->Threshold = 100;
  EXPECT_EQ(NodeOf(g, 0, 0, 1).at, (Point{50, 60, 150}));
}

// Going down, link 1 names a z-stack, so no pillar is found for it: at 150
// its threshold would take it, link 2's would not, and the node stays on its
// own pillar. Then the other way round.
TEST_F(PillarLinks, ALinkWhosePillarWasNotFoundIsNeverTaken) {
  m.coordinateSystem.orientation = 2;
  Shape(3, 1, 2);
  Column a = VerticalPillar(0, 0, {{50, 150}});
  a.link1 = {Link(1, 0, 0, 100)};
  a.link2 = {Link(2, 0, 0, 100)};
  Put(0, 0, a);
  Put(1, 0, ZStack({0, 0}));
  Put(2, 0, VerticalPillar(50, 60, {{0, 0}}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(NodeOf(g, 0, 0, 1).at, (Point{0, 0, 150}));
  std::swap(g->Pillars[1], g->Pillars[2]);
  RescuePillar* own = static_cast<RescuePillar*>(g->Pillars[0]);
  own->Link1->Threshold = 200;
  own->Link2->Threshold = 200;
  EXPECT_EQ(NodeOf(g, 0, 0, 1).at, (Point{0, 0, 150}));
}

// A link is skipped when it names (2147483647, 2147483647) with an Extra other
// than 65535 and a real threshold; every other link is followed, and one to a
// position outside the table throws.
TEST_F(PillarLinks, OnlyALinkToNoPositionIsSkipped) {
  RescueGeometry* g = OpenWith(2, {Link(2147483647, 2147483647, 0, 5)});
  ASSERT_NE(g, nullptr);
  g->EnsureLoaded();
  RescuePillarLink* link = static_cast<RescuePillar*>(g->Pillars[0])->Link1;
  ASSERT_NE(link, nullptr);
  const struct {
    int64_t i, j, extra;
    float threshold;
    int16_t skipped;
  } cases[] = {{2147483647, 2147483647, 0, 5, 1},
               {2147483647, 2147483647, 65535, 5, 0},
               {2147483647, 2147483647, 0, kUndefined, 0},
               {2147483647, 0, 0, 5, 0},
               {0, 2147483647, 0, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra + c.i + c.j);
    link->I = c.i;
    link->J = c.j;
    link->Extra = c.extra;
    link->Threshold = c.threshold;
    EXPECT_EQ(link->Test(), c.skipped);
    if (c.skipped) EXPECT_EQ(NodeOf(g, 0, 0, 1).at, (Point{0, 0, 150}));
    else EXPECT_EQ(Thrown([&] { NodeOf(g, 0, 0, 1); }), "Off the grid");
  }
}

// ---- layering --------------------------------------------------------------------------------------

// Node (0, 0) of a 1 x 1 geometry between the surfaces 600 (top) and 610 (bottom).
class Layering : public Evaluation {
 protected:
  RescueGeometry* OpenBetween(int64_t nk, std::vector<float> top, std::vector<float> bottom, float topOffset = 0,
                              float bottomOffset = 0) {
    Shape(1, 1, nk);
    Axis(0, 0, 7, 1);
    Axis(1, 0, 8, 1);
    AddSurface(600, 1, 1, std::move(top));
    AddSurface(610, 1, 1, std::move(bottom));
    G().data.topSurfaceId = 600;
    G().data.bottomSurfaceId = 610;
    G().data.topOffset = topOffset;
    G().data.bottomOffset = bottomOffset;
    return Open();
  }
  RescueGeometry* OpenUnder(int64_t nk, float top, int64_t lap, float offset, float thickness) {
    Shape(1, 1, nk);
    AddSurface(600, 1, 1, {top});
    G().data.topSurfaceId = 600;
    G().data.topOffset = offset;
    G().data.kLayerThickness = thickness;
    G().data.lapType = lap;
    return Open();
  }
};

TEST_F(Layering, AProportionalGeometrySpreadsItsLayersFromTheLowerSurface) {
  const struct {
    float top, bottom, topOffset, bottomOffset;
    float z0, z10;
  } cases[] = {{100, 0, 0, 0, 0, 100},
               {100, 200, 0, 0, 100, 200},
               {100, 0, 10, 20, 20, 90},     // each offset moves its surface towards the other
               {100, 200, 10, 20, 110, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bottom + c.topOffset);
    Fresh();
    RescueGeometry* g = OpenBetween(11, {c.top}, {c.bottom}, c.topOffset, c.bottomOffset);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(NodeOf(g, 0, 0, 0).at, (Point{7, 8, c.z0}));
    EXPECT_TRUE(g->IsProportional());
    EXPECT_FALSE(g->IsReferenced());
    EXPECT_EQ(NodeOf(g, 0, 0, 10).at, (Point{7, 8, c.z10}));
    EXPECT_EQ(CornerOf(g, 0, 0, 9, 4), (Point{7, 8, c.z10}));
  }
}

// One K node has no step between the surfaces: it lies at the lower one.
TEST_F(Layering, OneKNodeLiesAtTheLowerSurface) {
  RescueGeometry* g = OpenBetween(1, {100}, {0}, 0, 5);
  ASSERT_NE(g, nullptr);
  const Node node = NodeOf(g, 0, 0, 0);
  EXPECT_TRUE(node.placed);
  EXPECT_EQ(node.at, (Point{7, 8, 5}));
}

// A missing surface value: the node is false and the corner is the missing value.
TEST_F(Layering, WhereASurfaceHasNoValueThereIsNoNodeAndNoCorner) {
  RescueGeometry* g = OpenBetween(3, {kMissing}, {0}, 1, 2);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(NodeOf(g, 0, 0, 1).placed);
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 4), kMissingPoint);
  EXPECT_EQ(Interpolated(g, 0, 0, 0.5), kMissingPoint);
}

// A surface without an IJ surface has no values at all.
TEST_F(Layering, ASurfaceWithoutAnIJSurfaceHasNoValue) {
  RescueGeometry* g = OpenBetween(3, {100}, {});
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(NodeOf(g, 0, 0, 1).placed);
  ASSERT_NE(g->BottomSurface, nullptr);
  EXPECT_EQ(g->BottomSurface->IJSurfaces->count, 0);
  EXPECT_EQ(CornerOf(g, 0, 0, 0, 0), kMissingPoint);
}

// Z values that are not stored but computed from the surface grid's axis tied
// to the coordinate system's Z (origin 100) are the surface's values.
TEST_F(Layering, ComputedSurfaceValuesAreValues) {
  Shape(1, 1, 3);
  AddSurface(600, 1, 1, {0});
  nodeFiles.clear();  // no node file
  m.referenceSurfaces[0].surface.ijSurfaces[0].grid.axes[0] = {3, 0, 1, 100, 10, {}};
  G().data.topSurfaceId = 600;
  G().data.kLayerThickness = 2;
  G().data.lapType = 1;
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  const Node node = NodeOf(g, 0, 0, 1);
  EXPECT_TRUE(node.placed);
  EXPECT_EQ(node.at, (Point{0, 0, 102}));
}

TEST_F(Layering, AReferencedGeometryStacksItsLayersOnOrUnderItsSurface) {
  const struct {
    int64_t lap;
    float offset;
    float z0, z4;
  } cases[] = {{0, 0, 42, 50}, {1, 0, 50, 58}, {0, 1, 43, 51}, {7, 0, 50, 58}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lap);
    Fresh();
    RescueGeometry* g = OpenUnder(5, 50, c.lap, c.offset, 2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(NodeOf(g, 0, 0, 0).at.z, c.z0);
    EXPECT_TRUE(g->IsReferenced());
    EXPECT_EQ(NodeOf(g, 0, 0, 4).at.z, c.z4);
  }
  Fresh();
  RescueGeometry* g = OpenUnder(5, kMissing, 0, 0, 2);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(NodeOf(g, 0, 0, 0).placed);
}

// ---- refinements -------------------------------------------------------------------------------------

namespace {

struct Mapped {
  double u, v, w;
  bool operator==(const Mapped& o) const { return u == o.u && v == o.v && w == o.w; }
};

std::ostream& operator<<(std::ostream& out, const Mapped& p) {
  return out << "(" << p.u << ", " << p.v << ", " << p.w << ")";
}

Mapped MapFraction(RescueGeometry* lgr, double u, double v, double w) {
  Mapped p = {1, 2, 3};
  lgr->UVWValues(u, v, w, &p.u, &p.v, &p.w);
  return p;
}

Mapped MapNode(RescueGeometry* lgr, int64_t i, int64_t j, int64_t k) {
  Mapped p = {1, 2, 3};
  lgr->UVWValues(i, j, k, &p.u, &p.v, &p.w);
  return p;
}

}  // namespace

// Axis I of 5 nodes over the parent's 3 from 10; J of one node at 20; K of 3 over 5 from 0.
TEST_F(Evaluation, ARuleBasedRefinementSpreadsItsNodesOverItsParentsBox) {
  Shape(20, 30, 10);
  G().lgrs = {Refinement(140, 1, {5, 1, 3}, {10, 3, 20, 4, 0, 5})};
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  RescueGeometry* lgr = g->GetLGR(0);
  EXPECT_EQ(MapNode(lgr, 2, 0, 1), (Mapped{11, 20, 2}));
  EXPECT_EQ(MapNode(lgr, 4, 7, 2), (Mapped{12, 20, 4}));
  EXPECT_EQ(MapFraction(lgr, 1, 0.5, 0.5), (Mapped{10.5, 20, 1}));
  EXPECT_EQ(Thrown([&] { MapNode(g, 0, 0, 0); }), "UVWValues is only for rule and weight based LGRs");
}

// X weights (0, 0.5, 2); no Y weights; Z weights (5).
TEST_F(Evaluation, WeightBasedRefinementsMapThroughTheirWeightTables) {
  for (int64_t type : {2, 4, 5}) {
    SCOPED_TRACE(type);
    Fresh();
    Shape(3, 3, 3);
    modelfile::Geometry lgr = Refinement(140, type, {3, 3, 3}, {99, 9, 7, 9, 99, 9});
    lgr.xWeights = {0.0, 0.5, 2.0};
    lgr.zWeights = {5};
    G().lgrs = {lgr};
    RescueGeometry* g = Open();
    ASSERT_NE(g, nullptr);
    RescueGeometry* refinement = g->GetLGR(0);
    // An empty table maps to the parent's low bound; the others ignore the parent's box.
    EXPECT_EQ(MapFraction(refinement, 1.5, 1.5, 1.5), (Mapped{1.25, 7, 5}));
    EXPECT_EQ(MapFraction(refinement, 7, 0, -3), (Mapped{2, 7, 5}));
    EXPECT_EQ(MapFraction(refinement, -1, 0, 0), (Mapped{0, 7, 5}));
    EXPECT_EQ(MapNode(refinement, 1, 1, 1), (Mapped{0.5, 7, 5}));
    EXPECT_EQ(MapNode(refinement, -4, 2, 9), (Mapped{0, 7, 5}));
  }
}

// A position that is not a number, or beyond 2^62, has no cell to map.
TEST_F(Evaluation, APositionBeyondAnyCellMapsToTheMissingValue) {
  Shape(3, 3, 3);
  modelfile::Geometry lgr = Refinement(140, 2, {3, 3, 3}, {0, 3, 0, 3, 0, 3});
  lgr.xWeights = {0.0, 0.5, 2.0};
  G().lgrs = {lgr};
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double u : {nan, 1e19, -1e19, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(MapFraction(g->GetLGR(0), u, 0, 0), (Mapped{kMissing, kMissing, kMissing}));
    EXPECT_EQ(MapFraction(g->GetLGR(0), 0, u, 0), (Mapped{kMissing, kMissing, kMissing}));
  }
}

// The rule is arithmetic in doubles: a position beyond 2^62 maps through it
// (here with the ratio 0.5) and NaN stays NaN, where the weight tables have no cell.
TEST_F(Evaluation, ARuleBasedRefinementMapsAnyPositionByItsRule) {
  RescueGeometry* lgr = OpenRefined();
  ASSERT_NE(lgr, nullptr);
  const Mapped far = MapFraction(lgr, 8e18, std::numeric_limits<double>::quiet_NaN(), 2);
  EXPECT_EQ(far.u, 4e18);
  EXPECT_TRUE(std::isnan(far.v));
  EXPECT_EQ(far.w, 1);
  EXPECT_FLOAT_EQ(Interpolated(lgr, 8e18, 0, 0).x, 4e19f);
}

TEST_F(Evaluation, ARefinementWithoutAParentIsRefused) {
  Shape(2, 2, 2);
  G().lgrType = 1;
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Thrown([&] { MapNode(g, 0, 0, 0); }), "Failed to find parent geometry");
  EXPECT_EQ(Thrown([&] { NodeOf(g, 0, 0, 0); }), "Failed to find parent geometry");
  EXPECT_EQ(Thrown([&] { g->MakePillar(0, 0); }), "Illegal attempt to set geometry of implicit LGR");
}

// The nodes of an implicit refinement come from its parent's cells: here a
// parent of 3 x 3 x 3 empty positions 10 apart, the refinement's 5 nodes per
// axis over its whole box.
TEST_F(Evaluation, AnImplicitRefinementsNodesAreInterpolatedInItsParent) {
  RescueGeometry* lgr = OpenRefined();
  ASSERT_NE(lgr, nullptr);
  float x = 0, y = 0, z = 0;
  EXPECT_EQ(lgr->NodeValues(1, 2, 3, &x, &y, &z), 1);
  EXPECT_EQ((Point{x, y, z}), (Point{5, 10, 15}));
  EXPECT_EQ(NodeOf(lgr, 4, 4, 4).at, (Point{20, 20, 20}));
  EXPECT_EQ(CornerOf(lgr, 0, 0, 0, 6), (Point{5, 5, 5}));
  EXPECT_EQ(Interpolated(lgr, 1, 1, 1), (Point{5, 5, 5}));
}

// The refinement's own side file plays no part in its nodes: missing, foreign
// or cut short, the parent still gives them. Without its grid it has none.
TEST_F(Evaluation, AnImplicitRefinementNeedsOnlyItsGridAndItsParent) {
  const struct {
    const char* what;
    std::function<void(GeometryFiles&)> spoil;
  } cases[] = {
      {"missing", [](GeometryFiles& f) { std::remove(f.Side(140).c_str()); }},
      {"foreign", [](GeometryFiles& f) { f.WriteSide(140, "not a geometry"); }},
      {"cut short", [](GeometryFiles& f) { f.WriteSide(140, geometrytest::FileBytes(f.Side(140)).substr(0, 40)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    RescueGeometry* lgr = OpenRefined();
    ASSERT_NE(lgr, nullptr);
    c.spoil(*files);
    const Node node = NodeOf(lgr, 1, 2, 3);
    EXPECT_TRUE(node.placed);
    EXPECT_EQ(node.at, (Point{5, 10, 15}));
    EXPECT_EQ(CornerOf(lgr, 0, 0, 0, 6), (Point{5, 5, 5}));
    EXPECT_EQ(Interpolated(lgr, 1, 2, 3), (Point{5, 10, 15}));
    RescueGrid* grid = lgr->Grid;
    lgr->Grid = nullptr;
    const Node gridless = NodeOf(lgr, 1, 2, 3);
    EXPECT_FALSE(gridless.placed);
    EXPECT_EQ(gridless.at, (Point{lgr->MissingValue, lgr->MissingValue, lgr->MissingValue}));
    EXPECT_EQ(Interpolated(lgr, 1, 2, 3), gridless.at);
    lgr->Grid = grid;
  }
}

// A weight of 10^18 under the root lies far beyond its last cell; under a
// refinement that is implicit itself, a weight that is not a number reaches
// the middle's mapping, which has no cell for it.
TEST_F(Evaluation, HugeOrUndefinedWeightsReachTheParentsSafely) {
  Shape(3, 3, 3);
  for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
  modelfile::Geometry middle = Refinement(140, 2, {3, 3, 3}, {0, 3, 0, 3, 0, 3});
  middle.xWeights = {0, 1e18};
  middle.yWeights = {0, 1, 2};
  middle.zWeights = {0, 1, 2};
  modelfile::Geometry inner = Refinement(150, 2, {2, 2, 2}, {0, 3, 0, 3, 0, 3});
  inner.xWeights = {std::numeric_limits<double>::quiet_NaN()};
  inner.yWeights = {1};
  inner.zWeights = {1};
  middle.lgrs = {inner};
  G().lgrs = {middle};
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  const Point far = NodeOf(g->GetLGR(0), 1, 1, 1).at;
  EXPECT_FLOAT_EQ(far.x, 1e19f);
  EXPECT_EQ(far.y, 10);
  EXPECT_EQ(far.z, 10);
  RescueGeometry* deepest = g->GetLGR(0)->GetLGR(0);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(NodeOf(deepest, 0, 0, 0).at, kMissingPoint);
}

// ---- interpolation ---------------------------------------------------------------------------------

TEST_F(Evaluation, InterpolationAtTheLastNodeUsesTheLastCell) {
  Shape(3, 3, 3);
  for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Interpolated(g, 2, 1, 0.5), (Point{20, 10, 5}));
  EXPECT_EQ(Interpolated(g, 0.25, 1.5, 1.75), (Point{2.5, 15, 17.5}));
  // 10^18 lies in no cell; the last one is taken at once and extrapolated.
  EXPECT_FLOAT_EQ(Interpolated(g, 1e18, 0, 0).x, 1e19f);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Interpolated(g, nan, 0, 0), kMissingPoint);
  EXPECT_EQ(Interpolated(g, 0, 0, 1e19), kMissingPoint);
  EXPECT_EQ(Interpolated(g, 5e18, 0, 0), kMissingPoint);  // beyond 2^62
}

// The z-stack at (1, 0) holds the missing value: at fu = 0 the corners across
// I stand in for it, elsewhere the result is missing.
TEST_F(Evaluation, AMissingCornerAcrossICountsOnlyWhereTheInterpolationUsesIt) {
  Shape(2, 2, 2);
  for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
  Put(1, 0, ZStack({kMissing, kMissing}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Interpolated(g, 0, 0.5, 0.5), (Point{0, 5, 5}));
  EXPECT_EQ(Interpolated(g, 0.5, 0.5, 0.5), kMissingPoint);
  EXPECT_EQ(Interpolated(g, 1, 0.5, 0.5), kMissingPoint);
}

// Each corner of cell (0, 0, 0) holding the missing value in turn: at fu = 0
// the corners across I (1, 2, 5, 6) take their partners' values, the others
// leave the result missing; at fu = 0.5 every one does.
TEST_F(Evaluation, AtTheNearSideOnlyTheCornersAcrossIMayBeMissing) {
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    Fresh();
    Shape(2, 2, 2);
    for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
    int64_t i = 0, j = 0, k = 0;
    RescueGeometry::NodeOfCorner(0, 0, 0, c, &i, &j, &k);
    std::vector<float> z = {0, 10};
    z[k] = kMissing;
    Put(i, j, ZStack(z));
    RescueGeometry* g = Open();
    ASSERT_NE(g, nullptr);
    const bool acrossI = c == 1 || c == 2 || c == 5 || c == 6;
    EXPECT_EQ(Interpolated(g, 0, 0.5, 0.5), acrossI ? (Point{0, 5, 5}) : kMissingPoint);
    EXPECT_EQ(Interpolated(g, 0.5, 0.5, 0.5), kMissingPoint);
  }
}

// The pillar at (0, 1) holds one level, so corner 7 of cell (0, 0, 0) fails
// and takes corner 6's values.
TEST_F(Evaluation, AFailedCornerTakesItsPartnerAcrossI) {
  Shape(2, 2, 2);
  for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
  Put(0, 1, VerticalPillar(0, 10, {{0}}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Interpolated(g, 0, 1, 0), (Point{0, 10, 0}));
  EXPECT_EQ(Interpolated(g, 0, 1, 1), (Point{10, 10, 10}));
}

// Corners outside the axes are absent (a negative j does not wrap round to
// the far side of the table); with no corner at all the result is missing.
TEST_F(Evaluation, CornersOutsideTheAxesAreAbsent) {
  Shape(3, 3, 2);
  for (int a = 0; a < 3; ++a) Axis(a, 0, 0, 10);
  for (int64_t i = 0; i < 3; ++i)
    for (int64_t j = 0; j < 3; ++j) {
      const float z = 100.0f * i + 10.0f * j;
      Put(i, j, ZStack({z, z + 1}));
    }
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  // Corners 0, 1, 4 and 5 lie at j = -1: each takes corner 2, the first present.
  EXPECT_EQ(Interpolated(g, 1, -1, 0), (Point{20, 0, 200}));
  EXPECT_EQ(Interpolated(g, 1, 1, -0.5).z, 110.0f);
  Fresh();
  Shape(2, 2, 0);
  g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Interpolated(g, 0.5, 0.5, 0.5), kMissingPoint);
}

// ---- status, MakePillar, geometry type, lengths ------------------------------------------------------------

// Entry (i x NJ + j) x NK + k: 5 inactive, 11 truncated.
TEST_F(Evaluation, CellStatusReadsTheEntryOfTheCell) {
  Shape(2, 2, 3);
  G().data.statusWords = {1u << 10 | 2u << 22};
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Loaded, 0);
  EXPECT_EQ(g->CellStatus(0, 1, 2), 1);
  EXPECT_EQ(g->CellStatus(1, 1, 2), 2);
  EXPECT_EQ(g->CellStatus(0, 0, 0), 0);
  EXPECT_EQ(g->CellStatus(5, 5, 5), 0);
  EXPECT_EQ(g->CellStatus(INT64_MAX, 2, 0), 0);
}

// A radial grid holds no column table: its NJ and NK are 0, so the status
// is entry k; its coordinates cannot be read.
TEST_F(Evaluation, ANonCornerPointGeometryHasStatusButNoCoordinates) {
  Shape(3, 3, 4);
  G().lgrGridType = 1;
  G().data.structured = false;
  G().data.statusWords[0] = 3u << 4;
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CellStatus(5, 7, 2), 3);
  EXPECT_EQ(g->CellStatus(0, 0, 1), 0);
  const std::string read = "Illegal attempt to read geometry of non-CPG LGR";
  EXPECT_EQ(Thrown([&] { NodeOf(g, 0, 0, 0); }), read);
  EXPECT_EQ(Thrown([&] { CornerOf(g, 0, 0, 0, 0); }), read);
  EXPECT_EQ(Thrown([&] { delete g->CornerPoint(0, 0, 0, 0); }), read);
  EXPECT_EQ(Thrown([&] { Interpolated(g, 0, 0, 0); }), read);
  EXPECT_EQ(Thrown([&] { g->LayerCornerValuesLength(); }), read);
  EXPECT_EQ(Thrown([&] { g->MakePillar(0, 0); }), "Illegal attempt to set geometry of non-CPG LGR");
  EXPECT_EQ(g->AllCornerValuesLength(), 24 * 2 * 2 * 3);
}

TEST_F(Evaluation, MakePillarPutsAnEmptyPillarInPlaceOfAnyOtherColumn) {
  Shape(2, 2, 2);
  Put(0, 0, ZStack({1, 2}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->PillarKind(0, 0), 1);
  EXPECT_EQ(g->GeometryLevel, 1);
  RescuePillar* made = g->MakePillar(0, 0);
  EXPECT_EQ(g->Pillars[0], made);
  EXPECT_EQ(made->ControlPoints->count, 0);
  EXPECT_EQ(made->ZArrayCount, 0);
  EXPECT_EQ(g->GeometryLevel, 5);
  EXPECT_EQ(g->MakePillar(0, 0), made);
  EXPECT_EQ(Thrown([&] { g->MakePillar(2, 0); }), "Off the grid");
  delete g->CornerPoint(0, 0, 0, 0);  // an empty pillar gives no corner, and no throw
  // A split-line geometry stays one.
  Fresh();
  Shape(2, 2, 2);
  Put(0, 0, SplitLine(2, 0));
  g = Open();
  ASSERT_NE(g, nullptr);
  g->MakePillar(1, 1);
  EXPECT_EQ(g->PillarKind(1, 1), 5);
  EXPECT_EQ(g->GeometryLevel, 4);
}

namespace {

// A 7 x 7 grid of z-stacks with coordinate lines at the positions given.
std::vector<Column> ZStacksWithLines(std::vector<std::pair<int, int>> lines) {
  std::vector<Column> columns(49, ZStack(std::vector<float>(2, 0)));
  for (const auto& at : lines) columns[at.first * 7 + at.second] = Line({0, 0, 0}, {0, 0, 1}, {});
  return columns;
}

}  // namespace

// A coordinate-line geometry is conformable when an interior line finds an
// empty or z-stack position on each side (the walks towards higher indexes
// stop before the last), or when few interior positions hold anything but lines.
TEST_F(Evaluation, TheGeometryTypeOfCoordinateLines) {
  struct Case {
    const char* what;
    int64_t ni, nj, low;
    std::vector<Column> columns;
    int type;
  };
  // Lines down column 3 and part of column 2 find nothing; 49 / 17 others is
  // 2 in integers (2.9 in fact), 49 / 16 is 3.
  std::vector<std::pair<int, int>> others16, others17;
  for (int i = 0; i < 7; ++i) others16.push_back({i, 3});
  others17 = others16;
  for (int i = 0; i <= 4; ++i) others16.push_back({i, 2});
  for (int i = 0; i <= 3; ++i) others17.push_back({i, 2});
  Case cases[] = {
      {"a line with z-stacks on every side", 7, 7, 0, ZStacksWithLines({{3, 3}}), 2},
      {"17 interior positions without lines", 7, 7, 0, ZStacksWithLines(others17), 1},
      {"16 interior positions without lines", 7, 7, 0, ZStacksWithLines(others16), 2},
      {"lines up to the last index below it", 7, 7, 0, ZStacksWithLines({{3, 3}, {4, 3}, {5, 3}}), 1},
      {"a z-stack just before the last index", 7, 7, 0, ZStacksWithLines({{3, 3}, {4, 3}}), 2},
      {"lines up to the first index above it", 7, 7, 0, ZStacksWithLines({{0, 3}, {1, 3}, {2, 3}, {3, 3}}), 1},
      {"a z-stack at the first index above it", 7, 7, 0, ZStacksWithLines({{1, 3}, {2, 3}, {3, 3}}), 2},
      {"lines towards lower j", 7, 7, 0, ZStacksWithLines({{3, 0}, {3, 1}, {3, 2}, {3, 3}}), 1},
      {"lines towards higher j", 7, 7, 0, ZStacksWithLines({{3, 3}, {3, 4}, {3, 5}}), 1},
      {"interior lines alone, a z-stack on the edge", 4, 4, 0, {}, 1},
      {"one line on the edge, an empty interior", 4, 4, 0, {}, 2},
  };
  cases[9].columns.assign(16, Line({0, 0, 0}, {0, 0, 1}, {}));
  cases[9].columns[3] = ZStack({0, 0});
  cases[10].columns.assign(16, Column{});
  cases[10].columns[0] = Line({0, 0, 0}, {0, 0, 1}, {});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Shape(c.ni, c.nj, 2);
    G().data.columns = c.columns;
    RescueGeometry* g = Open();
    ASSERT_NE(g, nullptr);
    // Not loaded yet: the type loads the data first.
    EXPECT_EQ(g->Loaded, 0);
    EXPECT_EQ(g->GeometryType(), c.type);
    EXPECT_EQ(g->GeometryLevel, 2);
  }
}

namespace {

// The type as its walks were first described: from each interior line, one
// position at a time towards lower i (to the first index), higher i (before
// the last), lower j and higher j, each walk looking for an empty position or
// a z-stack; kinds as held at i x nj + j.
int WalkedType(const std::vector<int>& kinds, int ni, int nj) {
  const auto finds = [&](int i, int j) { return kinds[i * nj + j] < 2; };
  int64_t others = 0;
  for (int i = 1; i < ni - 1; ++i)
    for (int j = 1; j < nj - 1; ++j) {
      if (kinds[i * nj + j] < 2) {
        ++others;
        continue;
      }
      bool found = false;
      for (int a = i - 1; a >= 0 && !found; --a) found = finds(a, j);
      if (found) {
        found = false;
        for (int a = i + 1; a < ni - 1 && !found; ++a) found = finds(a, j);
      }
      if (found) {
        found = false;
        for (int b = j - 1; b >= 0 && !found; --b) found = finds(i, b);
      }
      if (found) {
        found = false;
        for (int b = j + 1; b < nj - 1 && !found; ++b) found = finds(i, b);
      }
      if (found) return 2;
    }
  return others > 0 && (int64_t{ni} * nj) / others > 2 ? 2 : 1;
}

}  // namespace

// Random layouts of empty positions and z-stacks crossed by runs of lines
// along I or J (which block some walks and let others through), on grids of 5
// to 9 positions a side, answer as the walks do.
TEST_F(Evaluation, TheGeometryTypeAnswersAsItsWalksOnRandomLayouts) {
  std::mt19937 random(21);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int conformable = 0;
  for (int n = 0; n < 100; ++n) {
    const int ni = 5 + below(5), nj = 5 + below(5);
    std::vector<int> kinds(static_cast<size_t>(ni * nj));
    for (int& kind : kinds) kind = below(2);
    for (int runs = 2 + below(7); runs > 0; --runs) {
      const int i = below(ni), j = below(nj);
      if (below(2) == 0)
        for (int a = i, end = std::min(ni, i + 1 + below(ni)); a < end; ++a) kinds[a * nj + j] = 2;
      else
        for (int b = j, end = std::min(nj, j + 1 + below(nj)); b < end; ++b) kinds[i * nj + b] = 2;
    }
    SCOPED_TRACE(::testing::Message() << ni << " x " << nj << " layout " << n);
    Fresh();
    Shape(ni, nj, 2);
    for (int i = 0; i < ni; ++i)
      for (int j = 0; j < nj; ++j)
        if (kinds[i * nj + j] == 1) Put(i, j, ZStack({0, 0}));
        else if (kinds[i * nj + j] == 2) Put(i, j, Line({0, 0, 0}, {0, 0, 1}, {}));
    RescueGeometry* g = Open();
    ASSERT_NE(g, nullptr);
    const int expected = WalkedType(kinds, ni, nj);
    EXPECT_EQ(g->GeometryType(), expected);
    conformable += expected == 2;
  }
  // Both answers are reached, often.
  EXPECT_GT(conformable, 20);
  EXPECT_LT(conformable, 80);
}

// A line at (1, 1) of a 3 x 3 grid with z-stacks at its four neighbours: the
// walk towards higher i stops before index 2, so the type stays 1, whatever
// the low bounds (the positions count from 0).
TEST_F(Evaluation, TheGeometryTypeOfTheThreeByThreeExample) {
  for (int64_t low : {0, 1, 2}) {
    SCOPED_TRACE(low);
    Fresh();
    Shape(3, 3, 2);
    Axis(0, low, 0, 1);
    Axis(1, low, 0, 1);
    Put(1, 1, Line({0, 0, 0}, {0, 0, 1}, {}));
    for (auto at : {std::pair<int, int>{0, 1}, {2, 1}, {1, 0}, {1, 2}}) Put(at.first, at.second, ZStack({0, 0}));
    RescueGeometry* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GeometryType(), 1);
  }
}

TEST_F(Evaluation, TheGeometryTypeOfOtherLevels) {
  const struct {
    Column column;
    int type;
  } cases[] = {{Column{}, 0}, {ZStack({0, 0}), 0}, {SplitLine(2, 0), 2}, {VerticalPillar(0, 0, {{0, 0}}), 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column.kind);
    Fresh();
    Shape(2, 2, 2);
    Put(1, 1, c.column);
    RescueGeometry* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GeometryType(), c.type);
  }
}

TEST_F(Evaluation, TheCornerValueLengthsCountCellsIn64Bits) {
  Shape(4, 3, 5);
  modelfile::Geometry big;
  big.id = 140;
  big.grid.id = 141;
  big.grid.axes = {{0, 0, 1000, 0, 0, {}}, {0, 0, 1000, 0, 0, {}}, {0, 0, 100, 0, 0, {}}};
  modelfile::Geometry flat = big;
  flat.id = 150;
  flat.grid.id = 151;
  flat.grid.axes = {{0, 0, 1, 0, 0, {}}, {0, 0, 1, 0, 0, {}}, {0, 0, 7, 0, 0, {}}};
  m.globalGeometries.push_back(big);
  m.globalGeometries.push_back(flat);
  files = std::make_unique<GeometryFiles>();
  ASSERT_NE(files->Open(m, 1, 1, false), nullptr);
  const struct {
    int64_t all, layer;
  } expected[] = {{576, 144}, {24LL * 999 * 999 * 99, 24LL * 999 * 999}, {24 * 6, 24}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    RescueGeometry* g = files->Global(n);
    EXPECT_EQ(g->AllCornerValuesLength(), expected[n].all);
    EXPECT_EQ(g->LayerCornerValuesLength(), expected[n].layer);
    EXPECT_EQ(g->Loaded, 0);
  }
}

// A side file cut short after its columns: what was read goes, with the level
// its columns raised; so after a re-read that fails. InterpolateAt takes the
// read's failure as that of every corner.
TEST_F(Evaluation, AReadThatFailsLeavesNoColumnsBehind) {
  Shape(3, 3, 2);
  Put(0, 0, VerticalPillar(0, 0, {{0, 1}}));
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  const std::string whole = geometrytest::FileBytes(files->Side(130));
  files->WriteSide(130, whole.substr(0, whole.size() - 40));
  EXPECT_EQ(Interpolated(g, 0.5, 0.5, 0.5), kMissingPoint);
  EXPECT_EQ(g->LoadFailed, 1);
  EXPECT_EQ(g->GeometryType(), 0);
  files->WriteSide(130, whole);
  ASSERT_EQ(g->Load(), 1);
  EXPECT_EQ(g->GeometryType(), 2);
  std::remove(files->Side(130).c_str());
  EXPECT_EQ(g->Load(), 0);
  EXPECT_EQ(g->GeometryType(), 0);
}

// A geometry whose data could not be read, or without a grid or an axis,
// answers no value and throws nothing.
TEST_F(Evaluation, AGeometryWithoutDataOrGridAnswersNoValue) {
  Shape(3, 3, 2);
  Put(1, 1, Line({0, 0, 0}, {0, 0, 1}, {}));
  for (uint32_t& word : G().data.statusWords) word = 0xFFFFFFFFu;
  files = std::make_unique<GeometryFiles>();
  ASSERT_NE(files->Open(m, 1, 1, false), nullptr);
  RescueGeometry* failed = files->Global(0);
  // The missing value is the one read: 0 where nothing could be.
  const auto expectNoValue = [](RescueGeometry* g, float missing) {
    const Node node = NodeOf(g, 1, 1, 1);
    EXPECT_FALSE(node.placed);
    EXPECT_EQ(node.at, (Point{missing, missing, missing}));
    EXPECT_EQ(CornerOf(g, 0, 0, 0, 6), (Point{missing, missing, missing}));
    EXPECT_EQ(Interpolated(g, 0.5, 0.5, 0.5), (Point{missing, missing, missing}));
    EXPECT_EQ(g->CellStatus(0, 0, 0), 0);
  };
  expectNoValue(failed, 0);
  EXPECT_EQ(failed->LoadFailed, 1);
  EXPECT_EQ(failed->GeometryType(), 0);
  // The same geometry read, then without its grid: the type by its level alone.
  RescueGeometry* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CellStatus(0, 0, 0), 3);
  RescueGrid* grid = g->Grid;
  g->Grid = nullptr;
  expectNoValue(g, kMissing);
  EXPECT_EQ(g->GeometryType(), 1);
  EXPECT_EQ(g->AllCornerValuesLength(), 0);
  EXPECT_EQ(g->LayerCornerValuesLength(), 0);
  g->Grid = grid;
  // A missing axis counts no nodes.
  RescueGridAxis* k = grid->Axes->items[2];
  grid->Axes->count = 2;
  EXPECT_EQ(g->AllCornerValuesLength(), 0);
  EXPECT_EQ(g->LayerCornerValuesLength(), 24 * 2 * 2);
  EXPECT_EQ(g->GeometryType(), 1);
  grid->Axes->count = 3;
  grid->Axes->items[2] = k;
}
