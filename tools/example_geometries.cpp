// The example model's cell geometries: the field grid with its refinements,
// the overburden and the block units' geometries, each on the horizons that
// bound its units.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ExampleField.h"
#include "ModelFileWriter.h"

namespace example {

using namespace modelfile;

namespace {

// An axis of a geometry's grid: its node count, the coordinate of its first
// node and the step.
struct Span {
  int64_t count;
  float origin, step;
};

// A geometry on a grid of those axes over the easting, northing and depth,
// every position without a column object and every node active.
Geometry ExampleGeometry(int64_t id, const std::string& name, Span i, Span j, Span k) {
  Geometry g;
  g.id = id;
  g.grid.id = id + 1;
  g.grid.axes = {{2, 0, i.count, i.origin, i.step, {}},
                 {3, 0, j.count, j.origin, j.step, {}},
                 {4, 0, k.count, k.origin, k.step, {}}};
  g.items = {{"dirtyMinMax", {ItemValue::Short(1)}},
             {"minMax", {ItemValue::Float(0), ItemValue::Float(0), ItemValue::Float(0), ItemValue::Float(0),
                         ItemValue::Float(0), ItemValue::Float(0)}}};
  if (!name.empty()) g.items.push_back({"referenceName", {ItemValue::String(name)}});
  GeometryData& d = g.data;
  d.missingValue = -999;
  d.ni = i.count;
  d.nj = j.count;
  d.nk = k.count;
  d.columns.resize(static_cast<size_t>(d.ni * d.nj));
  d.kLayerValues.resize(static_cast<size_t>(d.nk));
  for (int64_t n = 0; n < d.nk; ++n) d.kLayerValues[static_cast<size_t>(n)] = n;
  d.statusCount = d.ni * d.nj * d.nk;
  d.statusWords.assign(static_cast<size_t>(d.statusCount / 16 + 1), 0);
  return g;
}

Column ZStack(std::vector<float> z) {
  Column column;
  column.kind = 1;
  column.values = std::move(z);
  return column;
}

// A straight column from the top node to the bottom one, the nodes between at the depths given.
Column CoordinateLine(const Point& top, const Point& bottom, std::vector<float> innerZ) {
  Column column;
  column.kind = 2;
  const float ends[2][3] = {{top.x, top.y, top.z}, {bottom.x, bottom.y, bottom.z}};
  for (int n = 0; n < 3; ++n) {
    column.top[n] = ends[0][n];
    column.bottom[n] = ends[1][n];
  }
  column.innerZ = std::move(innerZ);
  return column;
}

// A pillar straight from its top control point to its bottom one, its nodes at the depths given.
Column Pillar(const Point& top, const Point& bottom, std::vector<float> z) {
  Column column;
  column.kind = 5;
  column.controlPoints = {{top.x, top.y, top.z}, {bottom.x, bottom.y, bottom.z}};
  column.coefficients = {{0, 0, 0}, {0, 0, 0}};
  column.levelCount = static_cast<int64_t>(z.size());
  column.zArrays = {std::move(z)};
  return column;
}

// A cell-centred property of a fraction, null -1, of the geometry given.
Property CellProperty(int64_t id, int64_t ownerKind, int64_t arrayId, const char* name, const char* type,
                      int64_t geometryId) {
  Property property = ExampleProperty(id, ownerKind, arrayId, name, type, "frac", -1);
  property.array.cellCentered = 1;
  property.ownerGeometryId = geometryId;
  return property;
}

// The box of the parent's nodes a refinement covers: the first index and the count along I, J and K.
void SetParentBox(Geometry& lgr, int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0, int64_t nk) {
  const int64_t box[6] = {i0, ni, j0, nj, k0, nk};
  for (int n = 0; n < 6; ++n) lgr.parent[n] = box[n];
}

// The radial refinement around the well in the Upper Sand: rings of 0.5, 5
// and 10 m, each of three nodes 120 degrees apart, at the unit's top and base;
// the vertexes go ring by ring within a sector, sector by sector within a level.
RadialGrid WellRings() {
  RadialGrid radial;
  radial.maxK = 1;
  radial.maxJ = 3;
  radial.maxI = 2;
  radial.jFlag = 1;
  const double radii[3] = {0.5, 5, 10};
  const double pi = std::acos(-1.0);
  const float top = TopReservoir(kWellX, kWellY);
  for (int n = 0; n < 18; ++n) {
    const double angle = (90 + 120 * (n / 3 % 3)) * pi / 180;
    radial.x.push_back(static_cast<float>(kWellX + radii[n % 3] * std::cos(angle)));
    radial.y.push_back(static_cast<float>(kWellY + radii[n % 3] * std::sin(angle)));
    radial.z.push_back(n < 9 ? top : top + kUnitThickness);
  }
  return radial;
}

}  // namespace

// The field grid 130, referenced to the reference surface (its top nodes 5 m
// below it, its layers of 25 m going down, offlap): 3 x 2 positions whose
// nodes lie on the Top Reservoir, the Intra Shale and the Base Reservoir,
// z-stacks in the west, coordinate lines along the fault in the middle,
// pillars along the boundary in the east; two geometry units, one a layer;
// the net-to-gross property 114 that the step "Field averages" names; surface
// cells on the sections' IJ surfaces, wellbore cells of "Well 1" in the west
// cells, a link to the top horizon surface's IJ surface and, on the fault's, a
// stair-stepped fault of two cell pairs, one a layer, facing each other across
// the fault; a rule-based refinement 135 and a radial one 138. And a coarse
// overburden 150 of z-stacks from 1500 m down to the Top Reservoir.
void AddGeometries(Model& m) {
  Geometry field = ExampleGeometry(130, "Field grid", {3, 0, kFieldEast / 2}, {2, 0, kFieldNorth},
                                   {3, TopReservoir(0, 0), kUnitThickness});
  GeometryData& d = field.data;
  d.columns.clear();
  for (float east : {0.0f, kFaultEast, kBoundaryEast})
    for (float y : {0.0f, kFieldNorth}) {
      const float top = TopReservoir(east, y), middle = top + kUnitThickness, base = middle + kUnitThickness;
      if (east == kFaultEast)
        d.columns.push_back(CoordinateLine(OnSection(east, y, top), OnSection(east, y, base), {middle}));
      else if (east == kBoundaryEast)
        d.columns.push_back(Pillar(OnSection(east, y, top), OnSection(east, y, base), {top, middle, base}));
      else
        d.columns.push_back(ZStack({top, middle, base}));
    }
  d.statusWords[1] = 1u << 2;  // the last node inactive
  // The depths of the corners of the west cell of the upper layer, against the fault.
  std::vector<float> corners;
  const float cornerX[4] = {0, kFaultEast, kFaultEast, 0}, cornerY[4] = {0, 0, kFieldNorth, kFieldNorth};
  for (float below : {0.0f, kUnitThickness})
    for (int c = 0; c < 4; ++c) corners.push_back(TopReservoir(cornerX[c], cornerY[c]) + below);
  d.surfaceCells = {{kFaultId + 1, 0, 0, 0, 8, corners, {}}, {kBoundaryId + 1, 1, 0, 0, 0, {}, {}}};
  d.wellboreCells = {{70, 0, {}}, {70, 1, {}}};
  d.topSurfaceId = kReferenceId;
  d.topOffset = kReferenceAbove;
  d.kLayerThickness = kUnitThickness;
  d.lapType = 1;
  d.surfaceToGrids = {{144, kTopSurfaceId + 1, {0, 1}, {0, 0}, {}}};
  StairSteppedFault fault;
  fault.id = 145;
  fault.ijSurfaceId = kFaultId + 1;
  fault.pairs = {{0, 0, 0, 1, 0, 0, 1, 3}, {0, 0, 1, 1, 0, 1, 1, 3}};
  fault.items = {{"lgrIDs", {ItemValue::Int64(-1), ItemValue::Int64(-1), ItemValue::Int64(-1), ItemValue::Int64(-1)}}};
  d.faults = {fault};
  field.units = {{132, 0, 0, 1, {}}, {133, 0, 1, 2, {}}};
  field.properties = {CellProperty(114, 2, 115, "Net to gross", "NET_TO_GROSS", field.id)};
  // The rule-based refinement halves the east cell of the upper layer: its
  // nodes are the field grid's nodes there and the points half-way between.
  Geometry north = ExampleGeometry(135, "North refinement", {3, kFaultEast, 50}, {3, 0, kFieldNorth / 2},
                                   {3, TopReservoir(kFaultEast, 0), kUnitThickness / 2});
  north.referenceId = 1;
  north.lgrType = 1;
  SetParentBox(north, 1, 2, 0, 2, 0, 2);
  north.xWeights = {0.5, 0.5};
  // The radial one lies around the well, over the west cell of the upper
  // layer; its grid spans the rings' box.
  Geometry well = ExampleGeometry(138, "Well refinement", {3, kWellX - 10, 10}, {3, kWellY - 10, 10},
                                  {2, TopReservoir(kWellX, kWellY), kUnitThickness});
  well.referenceId = 2;
  well.lgrType = 3;
  well.lgrGridType = 1;
  SetParentBox(well, 0, 2, 0, 2, 0, 2);
  well.data.structured = false;
  well.data.radial = {WellRings()};
  field.lgrs = {north, well};
  Geometry overburden = ExampleGeometry(150, "", {2, 0, kFieldEast}, {2, 0, kFieldNorth}, {2, 1500, 450});
  overburden.data.columns.clear();
  for (float x : {0.0f, kFieldEast})
    for (float y : {0.0f, kFieldNorth}) overburden.data.columns.push_back(ZStack({1500, TopReservoir(x, y)}));
  m.globalGeometries = {field, overburden};
}

// A small block-unit geometry of 2 x 2 x 2 nodes, named, one layer from the
// horizon that lies that depth below the Top Reservoir down to the next, from
// the easting west to east over the field's length: where it meets the fault
// or the boundary its columns run along them, elsewhere they stand upright.
// It holds one cell-centred property of one value (its array id that of the
// property + 6, values in its file).
Geometry BlockUnitGeometry(int64_t id, const std::string& name, int64_t propertyId, const char* propertyName,
                           float west, float east, float below) {
  Geometry g = ExampleGeometry(id, name, {2, west, east - west}, {2, 0, kFieldNorth},
                               {2, TopReservoir(west, 0) + below, kUnitThickness});
  g.data.columns.clear();
  for (float x : {west, east})
    for (float y : {0.0f, kFieldNorth}) {
      const float top = TopReservoir(x, y) + below, base = top + kUnitThickness;
      if (x == kFaultEast || x == kBoundaryEast)
        g.data.columns.push_back(CoordinateLine(OnSection(x, y, top), OnSection(x, y, base), {}));
      else
        g.data.columns.push_back(ZStack({top, base}));
    }
  g.properties = {CellProperty(propertyId, 1, propertyId + 6, propertyName, "POROSITY", id)};
  return g;
}

}  // namespace example
