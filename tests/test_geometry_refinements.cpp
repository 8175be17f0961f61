// Geometry evaluation of refinements: positions mapped into their parents
// by rule or by weights, implicit refinements interpolated in their
// parents, and what a refinement without a parent or with hostile weights
// answers. The geometries are written by the test-side writer and opened.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "EvaluationTestKit.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueModel.h"

using namespace evaluationtest;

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
