// Geometry evaluation of pillars: their curves through their control points
// and coefficients, the corners they give from their own z arrays, and the
// links between pillars. The geometries are written by the test-side writer
// and opened; values are chosen to be exact in floats.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EvaluationTestKit.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"

using namespace evaluationtest;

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
