// Geometry evaluation: nodes and corners of empty positions and of every
// column kind, layering between reference surfaces, interpolation, cell
// status, MakePillar, the geometry type and the corner-value lengths.
// The geometries are written by the test-side writer and opened; values are
// chosen to be exact in floats.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EvaluationTestKit.h"
#include "RescueBitArray.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueSurface.h"

using namespace evaluationtest;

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
