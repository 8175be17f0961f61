// The geometry evaluation tests' fixture: a model of one global geometry
// written by the test-side writer and opened, the column kinds and
// refinements it is made of, and the answers of a geometry in points and nodes.
#ifndef RESCUE_EVALUATION_TEST_KIT_H
#define RESCUE_EVALUATION_TEST_KIT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "GeometryTestKit.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueModel.h"

namespace evaluationtest {

using geometrytest::GeometryFiles;
using geometrytest::GeometryOn;
using geometrytest::ModelWith;
using modelfile::Column;
using modelfile::Form;

constexpr float kMissing = -999;
constexpr float kUndefined = FLT_MAX;

struct Point {
  float x, y, z;
  bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z; }
};

inline std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

const Point kMissingPoint = {kMissing, kMissing, kMissing};
const Point kUndefinedPoint = {kUndefined, kUndefined, kUndefined};

inline Point Of(const RescuePoint3& p) { return {p.x, p.y, p.z}; }

inline Column ZStack(std::vector<float> z) {
  Column c;
  c.kind = 1;
  c.values = std::move(z);
  return c;
}

inline Column Line(std::array<float, 3> top, std::array<float, 3> bottom, std::vector<float> inner) {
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
inline Column SplitLine(int levels, float value) {
  Column c;
  c.kind = 4;
  c.values.assign(24 * levels, value);
  return c;
}

// A vertical pillar through (x, y) with the z arrays given.
inline Column VerticalPillar(float x, float y, std::vector<std::vector<float>> zArrays) {
  Column c;
  c.kind = 5;
  c.controlPoints = {{x, y, 0}, {x, y, 100}};
  c.coefficients = {{0, 0, 0}, {0, 0, 0}};
  c.vertical = 1;
  c.levelCount = zArrays.empty() ? 0 : static_cast<int64_t>(zArrays[0].size());
  c.zArrays = std::move(zArrays);
  return c;
}

inline modelfile::PillarLink Link(int64_t i, int64_t j, int64_t extra, float threshold) {
  modelfile::PillarLink link;
  link.i = i;
  link.j = j;
  link.extra = extra;
  link.threshold = threshold;
  return link;
}

// A refinement of the type over a grid of the node counts, with the parent's box given.
inline modelfile::Geometry Refinement(int64_t id, int64_t type, std::array<int64_t, 3> nodes,
                                      std::array<int64_t, 6> box) {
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

inline Node NodeOf(RescueGeometry* g, int64_t i, int64_t j, int64_t k) {
  Point p = {1, 2, 3};
  const bool placed = g->NodeXYZ(i, j, k, &p.x, &p.y, &p.z);
  return {placed, p};
}

inline Point CornerOf(RescueGeometry* g, int64_t i, int64_t j, int64_t k, int64_t c) {
  Point p = {1, 2, 3};
  g->CornerXYZ(i, j, k, c, &p.x, &p.y, &p.z);
  return p;
}

inline Point Interpolated(RescueGeometry* g, double u, double v, double w) {
  Point p = {1, 2, 3};
  EXPECT_EQ(g->InterpolateAt(u, v, w, &p.x, &p.y, &p.z), 1);
  return p;
}

inline std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const char* message) {
    return message;
  }
  return "(no throw)";
}

}  // namespace evaluationtest

#endif
