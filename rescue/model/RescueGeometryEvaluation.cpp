// What a geometry answers about its lattice: node and corner coordinates
// (from its column objects, its grid's axes or its reference surfaces), the
// nodes of implicit refinements through their parent's cells, cell status,
// the geometry type and the lengths of the corner listings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "RescueBitArray.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescuePlatform.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"

namespace {

// Positions beyond this (and NaN) have no integer cell; they give the missing value.
constexpr double kPositionLimit = 4611686018427387904.0;  // 2^62

bool Unplaceable(double u) { return !(u >= -kPositionLimit && u <= kPositionLimit); }

int64_t Clamp(int64_t index, int64_t count) { return std::min(std::max<int64_t>(index, 0), count - 1); }

int64_t Cells(int64_t nodes) { return nodes > 1 ? nodes - 1 : nodes; }

bool Inside(int64_t index, int64_t count) { return index >= 0 && index < count; }

// The flags of a position in the geometry-type scan: what it holds, and
// whether a walk from it towards lower or higher i or j finds a position
// that is empty or holds a z-stack.
enum : uint8_t {
  kFinds = 1,
  kLine = 2,
  kBelowI = 4,
  kAboveI = 8,
  kBelowJ = 16,
  kAboveJ = 32,
  kEveryWalk = kBelowI | kAboveI | kBelowJ | kAboveJ
};

// PillarSlot for data already read, whose table has the grid's positions:
// the flat index i x NJ + j within the table, or -1.
int64_t LoadedSlot(const RescueGeometry* g, int64_t i, int64_t j) {
  int64_t row = 0, slot = 0;
  if (g->Pillars == nullptr || __builtin_mul_overflow(i, g->NJ, &row) || __builtin_add_overflow(row, j, &slot) ||
      slot < 0 || slot >= g->NI * g->NJ)
    return -1;
  return slot;
}

// How many positions ahead the geometry-type scan fetches the columns.
constexpr int64_t kPrefetchAhead = 64;

}  // namespace

// ---- axes and corners -------------------------------------------------------------------------

// Index arithmetic wraps rather than overflow for positions no grid holds.
void RescueGeometry::NodeOfCorner(int64_t i, int64_t j, int64_t k, int64_t c, int64_t* ni, int64_t* nj,
                                  int64_t* nk) {
  const int64_t dk = c >= 4 ? 1 : 0;
  const int64_t corner = ((c >= 4 ? c - 4 : c) % 4 + 4) % 4;
  const int64_t di = corner == 1 || corner == 2 ? 1 : 0;
  const int64_t dj = corner == 2 || corner == 3 ? 1 : 0;
  *ni = static_cast<int64_t>(static_cast<uint64_t>(i) + static_cast<uint64_t>(di));
  *nj = static_cast<int64_t>(static_cast<uint64_t>(j) + static_cast<uint64_t>(dj));
  *nk = static_cast<int64_t>(static_cast<uint64_t>(k) + static_cast<uint64_t>(dk));
}

int64_t RescueGeometry::PillarSlotForCorner(int64_t i, int64_t j, int64_t c) {
  int64_t ni = 0, nj = 0, nk = 0;
  NodeOfCorner(i, j, 0, c, &ni, &nj, &nk);
  return PillarSlot(ni, nj);
}

int RescueGeometry::PillarKind(int64_t i, int64_t j) {
  const int64_t slot = PillarSlot(i, j);
  if (slot < 0) RescueThrow("Off the grid");
  return Pillars[slot] != nullptr ? Pillars[slot]->Kind() : 0;
}

RescuePillar* RescueGeometry::MakePillar(int64_t i, int64_t j) {
  if (IsImplicitLGR()) RescueThrow("Illegal attempt to set geometry of implicit LGR");
  if (LGRGridType != 0) RescueThrow("Illegal attempt to set geometry of non-CPG LGR");
  const int64_t slot = PillarSlot(i, j);
  if (slot < 0) RescueThrow("Off the grid");
  RescueGeometryObject*& held = Pillars[slot];
  RescuePillar* pillar = held != nullptr && held->Kind() == 5 ? static_cast<RescuePillar*>(held) : nullptr;
  if (pillar == nullptr) {
    pillar = new RescuePillar();
    delete held;
    held = pillar;
  }
  // A split-line geometry stays one.
  if (GeometryLevel < 5 && GeometryLevel != 4) GeometryLevel = 5;
  return pillar;
}

// ---- nodes and corners ------------------------------------------------------------------------

bool RescueGeometry::HasNoValues() {
  if (Grid == nullptr) return true;
  if (!Loaded) Load();
  return !Loaded || LoadFailed;
}

int16_t RescueGeometry::NodeValues(int i, int j, int k, float* x, float* y, float* z) {
  return NodeXYZ(i, j, k, x, y, z);
}

void RescueGeometry::CornerValues(int i, int j, int k, int corner, float* x, float* y, float* z) {
  CornerXYZ(i, j, k, corner, x, y, z);
}

// The data is read first, so the missing value is the one stored. An
// implicit refinement's nodes come from its parent alone: its own data is
// neither read nor needed, only its grid.
int16_t RescueGeometry::NodeXYZ(int64_t i, int64_t j, int64_t k, float* x, float* y, float* z) {
  if (IsImplicitLGR()) {
    *x = *y = *z = MissingValue;
    if (Grid == nullptr) return 0;
    double u = 0, v = 0, w = 0;
    UVWValues(i, j, k, &u, &v, &w);
    return ParentGeometry->InterpolateAt(u, v, w, x, y, z);
  }
  if (LGRGridType != 0) RescueThrow("Illegal attempt to read geometry of non-CPG LGR");
  const bool none = HasNoValues();
  *x = *y = *z = MissingValue;
  if (none) return 0;
  const int64_t slot = LoadedSlot(this, i, j);
  if (slot < 0) RescueThrow("Off the grid");
  RescueGeometryObject* column = Pillars[slot];
  if (column != nullptr) {
    const int kind = column->Kind();
    if (kind == 1) {
      // The commonest column, answered here as RescueZStack::GetXYZ does, without its call.
      const RescueZStack* stack = static_cast<const RescueZStack*>(column);
      if (k < 0 || k >= stack->ZCount) return 0;
      *x = AxisCoordinate(0, i);
      *y = AxisCoordinate(1, j);
      *z = stack->Z[k];
      return 1;
    }
    if (kind == 4 || (kind == 5 && static_cast<RescuePillar*>(column)->ZArrayCount != 1)) return 0;
    return column->GetXYZ(this, i, j, k, x, y, z);
  }
  *x = AxisCoordinate(0, i);
  *y = AxisCoordinate(1, j);
  return LayeredZ(i, j, k, z);
}

void RescueGeometry::CornerXYZ(int64_t i, int64_t j, int64_t k, int64_t c, float* x, float* y, float* z) {
  int64_t ni = 0, nj = 0, nk = 0;
  NodeOfCorner(i, j, k, c, &ni, &nj, &nk);
  if (IsImplicitLGR()) {
    NodeXYZ(ni, nj, nk, x, y, z);
    return;
  }
  if (LGRGridType != 0) RescueThrow("Illegal attempt to read geometry of non-CPG LGR");
  const bool none = HasNoValues();
  *x = *y = *z = MissingValue;
  if (none) return;
  const int64_t slot = LoadedSlot(this, ni, nj);
  if (slot < 0) RescueThrow("Off the grid");
  if (Pillars[slot] != nullptr) {
    Pillars[slot]->GetPoint(this, i, j, k, c, x, y, z);
    return;
  }
  float layered = 0;
  // Over a surface without a value there the corner has none either.
  if (!LayeredZ(ni, nj, nk, &layered)) return;
  *x = AxisCoordinate(0, ni);
  *y = AxisCoordinate(1, nj);
  *z = layered;
}

RescuePoint3* RescueGeometry::CornerPoint(int64_t i, int64_t j, int64_t k, int64_t c) {
  if (LGRGridType != 0) RescueThrow("Illegal attempt to read geometry of non-CPG LGR");
  float x = 0, y = 0, z = 0;
  CornerXYZ(i, j, k, c, &x, &y, &z);
  return new RescuePoint3(x, y, z);
}

// ---- layering --------------------------------------------------------------------------------------

int16_t RescueGeometry::LayeredZ(int64_t i, int64_t j, int64_t k, float* z) {
  if (IsProportional()) return ProportionalZ(i, j, k, z);
  if (IsReferenced()) return ReferencedZ(i, j, k, z);
  *z = AxisCoordinate(2, k);
  return 1;
}

// The z of node (i, j) of the surface's first IJ surface; a surface without
// one, or without node values, has no value anywhere.
bool RescueGeometry::SurfaceValue(RescueReferenceSurface* surface, int64_t i, int64_t j, float* value) {
  RescueIJSurface* ij = surface != nullptr ? surface->IJSurfaces->At(0) : nullptr;
  if (ij == nullptr || ij->Nodes == nullptr) {
    *value = MissingValue;
    return false;
  }
  *value = ij->ZAt(i, j);
  return *value != ij->Nodes->MissingValue;
}

// Each offset moves its surface towards the other; k = 0 lies at the lower
// z. One K node has no step: it lies at the lower surface.
int16_t RescueGeometry::ProportionalZ(int64_t i, int64_t j, int64_t k, float* z) {
  float top = 0, bottom = 0;
  const bool topValid = SurfaceValue(TopSurface, i, j, &top);
  const bool bottomValid = SurfaceValue(BottomSurface, i, j, &bottom);
  float lower = 0, upper = 0;
  if (bottom < top) {
    lower = bottom + BottomOffset;
    upper = top - TopOffset;
  } else {
    lower = top + TopOffset;
    upper = bottom - BottomOffset;
  }
  const int64_t nk = AxisCount(2);
  const float step = nk > 1 ? (upper - lower) / static_cast<float>(nk - 1) : 0.0f;
  *z = lower + static_cast<float>(k) * step;
  return topValid && bottomValid;
}

// ONLAP: the surface is the last layer; OFFLAP: the first.
int16_t RescueGeometry::ReferencedZ(int64_t i, int64_t j, int64_t k, float* z) {
  float top = 0;
  const bool valid = SurfaceValue(TopSurface, i, j, &top);
  const float base = top + TopOffset;
  if (LapType == 0) {
    const double below = static_cast<double>(AxisCount(2) - 1) - static_cast<double>(k);
    *z = base - static_cast<float>(below) * KLayerThickness;
  } else {
    *z = base + static_cast<float>(k) * KLayerThickness;
  }
  return valid;
}

// ---- refinements ---------------------------------------------------------------------------------

namespace {

struct ParentAxis {
  int64_t low, count;
  const double* weights;
  int64_t weightCount;
};

ParentAxis ParentAxisOf(const RescueGeometry* g, int axis) {
  switch (axis) {
    case 0: return {g->ParentILowBound, g->ParentICount, g->XWeight, g->XWeight != nullptr ? g->XWeightLength : 0};
    case 1: return {g->ParentJLowBound, g->ParentJCount, g->YWeight, g->YWeight != nullptr ? g->YWeightLength : 0};
    default: return {g->ParentKLowBound, g->ParentKCount, g->ZWeight, g->ZWeight != nullptr ? g->ZWeightLength : 0};
  }
}

// The rule of a rule-based refinement: the refinement's nodes spread evenly
// over the parent's box.
double RuleMap(const ParentAxis& p, int64_t nodes, double u) {
  if (nodes < 2) return static_cast<double>(p.low);
  return u * ((static_cast<double>(p.count) - 1.0) / (static_cast<double>(nodes) - 1.0)) + static_cast<double>(p.low);
}

// An empty weight table maps to the parent's low bound.
double WeightAt(const ParentAxis& p, int64_t index) {
  if (p.weightCount <= 0) return static_cast<double>(p.low);
  return p.weights[Clamp(index, p.weightCount)];
}

}  // namespace

// Throws unless this is an implicit refinement with a parent, which is loaded.
bool RescueGeometry::MapToParent(double u, double v, double w, double* pu, double* pv, double* pw) {
  if (!IsImplicitLGR()) RescueThrow("UVWValues is only for rule and weight based LGRs");
  if (ParentGeometry == nullptr) RescueThrow("Failed to find parent geometry");
  ParentGeometry->EnsureLoaded();
  // The rule is arithmetic in doubles; the weight tables need an integer cell.
  if (LGRType != 1 && (Unplaceable(u) || Unplaceable(v) || Unplaceable(w))) return false;
  const double in[3] = {u, v, w};
  double* out[3] = {pu, pv, pw};
  for (int a = 0; a < 3; ++a) {
    const ParentAxis p = ParentAxisOf(this, a);
    if (LGRType == 1) {
      *out[a] = RuleMap(p, AxisCount(a), in[a]);
      continue;
    }
    // Weight-based and both NOSPAN kinds take the weight tables.
    const double floorU = std::floor(in[a]);
    const int64_t f = static_cast<int64_t>(floorU);
    const int64_t g = static_cast<int64_t>(std::ceil(in[a]));
    const double low = WeightAt(p, f);
    *out[a] = low + (in[a] - static_cast<double>(f)) * (WeightAt(p, g) - low);
  }
  return true;
}

void RescueGeometry::UVWValues(double u, double v, double w, double* pu, double* pv, double* pw) {
  if (MapToParent(u, v, w, pu, pv, pw)) return;
  EnsureLoaded();
  *pu = *pv = *pw = MissingValue;
}

void RescueGeometry::UVWValues(int64_t i, int64_t j, int64_t k, double* pu, double* pv, double* pw) {
  if (!IsImplicitLGR()) RescueThrow("UVWValues is only for rule and weight based LGRs");
  if (ParentGeometry == nullptr) RescueThrow("Failed to find parent geometry");
  ParentGeometry->EnsureLoaded();
  const int64_t in[3] = {i, j, k};
  double* out[3] = {pu, pv, pw};
  for (int a = 0; a < 3; ++a) {
    const ParentAxis p = ParentAxisOf(this, a);
    *out[a] = LGRType == 1 ? RuleMap(p, AxisCount(a), static_cast<double>(in[a])) : WeightAt(p, in[a]);
  }
}

int16_t RescueGeometry::InterpolateAt(double u, double v, double w, float* x, float* y, float* z) {
  if (IsImplicitLGR()) {
    // As for its nodes: without a grid there is no value.
    if (Grid == nullptr) {
      *x = *y = *z = MissingValue;
      return 1;
    }
    double pu = 0, pv = 0, pw = 0;
    if (MapToParent(u, v, w, &pu, &pv, &pw)) return ParentGeometry->InterpolateAt(pu, pv, pw, x, y, z);
    *x = *y = *z = ParentGeometry->MissingValue;
    return 1;
  }
  if (LGRGridType != 0) RescueThrow("Illegal attempt to read geometry of non-CPG LGR");
  // A read that fails leaves no corner to take, as for every corner that fails.
  bool none = true;
  try {
    none = HasNoValues();
  } catch (const char*) {
  }
  *x = *y = *z = MissingValue;
  if (none || Unplaceable(u) || Unplaceable(v) || Unplaceable(w)) return 1;
  const double position[3] = {u, v, w};
  int64_t counts[3], cell[3];
  double fraction[3];
  for (int a = 0; a < 3; ++a) {
    counts[a] = AxisCount(a);
    cell[a] = std::min(static_cast<int64_t>(std::floor(position[a])), counts[a] - 2);
    fraction[a] = position[a] - static_cast<double>(cell[a]);
  }
  // A corner outside the axes, or whose evaluation fails, is absent.
  float corner[8][3];
  bool present[8];
  int first = -1;
  for (int c = 0; c < 8; ++c) {
    int64_t ni = 0, nj = 0, nk = 0;
    NodeOfCorner(cell[0], cell[1], cell[2], c, &ni, &nj, &nk);
    present[c] = false;
    if (!Inside(ni, counts[0]) || !Inside(nj, counts[1]) || !Inside(nk, counts[2])) continue;
    try {
      CornerXYZ(cell[0], cell[1], cell[2], c, &corner[c][0], &corner[c][1], &corner[c][2]);
      present[c] = true;
      if (first < 0) first = c;
    } catch (const char*) {
    }
  }
  if (first < 0) return 1;
  // An absent corner takes its partner across I (0-1, 2-3, 4-5, 6-7), else the first present one.
  for (int c = 0; c < 8; ++c) {
    if (present[c]) continue;
    const int from = present[c ^ 1] ? c ^ 1 : first;
    std::copy(corner[from], corner[from] + 3, corner[c]);
  }
  // At fu = 0 the corners across I do not count, so a missing one takes its partner's values.
  static const int kAcrossI[8] = {-1, 0, 3, -1, -1, 4, 7, -1};
  for (int c = 0; c < 8; ++c) {
    const float* p = corner[c];
    if (p[0] != MissingValue && p[1] != MissingValue && p[2] != MissingValue) continue;
    if (fraction[0] != 0 || kAcrossI[c] < 0) return 1;
    std::copy(corner[kAcrossI[c]], corner[kAcrossI[c]] + 3, corner[c]);
  }
  const auto lerp = [](double p, double q, double t) { return p + t * (q - p); };
  float* out[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    const double near = lerp(lerp(corner[0][a], corner[1][a], fraction[0]), lerp(corner[3][a], corner[2][a], fraction[0]),
                             fraction[1]);
    const double far = lerp(lerp(corner[4][a], corner[5][a], fraction[0]), lerp(corner[7][a], corner[6][a], fraction[0]),
                            fraction[1]);
    *out[a] = static_cast<float>(lerp(near, far, fraction[2]));
  }
  return 1;
}

// ---- status, type and lengths ------------------------------------------------------------------

int RescueGeometry::CellStatus(int64_t i, int64_t j, int64_t k) {
  if (HasNoValues() || StatusBits == nullptr) return 0;
  int64_t row = 0, column = 0, entry = 0;
  if (__builtin_mul_overflow(i, NJ, &row) || __builtin_add_overflow(row, j, &column) ||
      __builtin_mul_overflow(column, NK, &entry) || __builtin_add_overflow(entry, k, &entry))
    return 0;
  return StatusBits->Get(entry);
}

// Levels 2 and 3 (coordinate lines) are conformable when an interior line has
// an empty or z-stack position towards each side (the walks towards higher
// indexes stop before the last), or when few enough interior positions hold
// anything but lines. A pass forwards and one backwards tell each position
// what each of its four walks would find.
int RescueGeometry::GeometryType() {
  EnsureLoaded();
  // A read that failed leaves no columns, whatever level it had reached.
  if (Loaded && LoadFailed) return 0;
  if (GeometryLevel == 0 || GeometryLevel == 1) return 0;
  if (GeometryLevel != 2 && GeometryLevel != 3) return 2;
  if (HasNoValues()) return 1;
  const int64_t countI = AxisCount(0), countJ = AxisCount(1);
  // The walks visit positions [0, countI - 1) x [0, countJ - 1); the scan their interior.
  const int64_t rows = countI - 1, columns = countJ - 1;
  if (rows < 2 || columns < 2) return 1;
  RescueBufferHolder<uint8_t> held(RescueAllocateValues<uint8_t>(rows * columns, "geometry positions"));
  uint8_t* flags = held.Get();
  const auto carry = [](uint8_t from, uint8_t walk) { return static_cast<uint8_t>(from & (kFinds | walk) ? walk : 0); };
  for (int64_t i = 0; i < rows; ++i) {
    uint8_t* row = flags + i * columns;
    for (int64_t j = 0; j < columns; ++j) {
      const int64_t slot = LoadedSlot(this, i, j);
      if (slot < 0) RescueThrow("Off the grid");
      // The columns lie all over the heap: each is fetched well before its kind is asked.
      if (j + kPrefetchAhead < columns && slot + kPrefetchAhead < NI * NJ) __builtin_prefetch(Pillars[slot + kPrefetchAhead]);
      const int kind = Pillars[slot] != nullptr ? Pillars[slot]->Kind() : 0;
      uint8_t f = static_cast<uint8_t>((kind < 2 ? kFinds : 0) | (kind == 2 || kind == 3 ? kLine : 0));
      if (i > 0) f |= carry(row[j - columns], kBelowI);
      if (j > 0) f |= carry(row[j - 1], kBelowJ);
      row[j] = f;
    }
  }
  int64_t others = 0;
  bool conformable = false;
  for (int64_t i = rows - 1; i >= 0; --i) {
    uint8_t* row = flags + i * columns;
    for (int64_t j = columns - 1; j >= 0; --j) {
      uint8_t f = row[j];
      if (i + 1 < rows) f |= carry(row[j + columns], kAboveI);
      if (j + 1 < columns) f |= carry(row[j + 1], kAboveJ);
      row[j] = f;
      if (i == 0 || j == 0) continue;
      if (!(f & kLine)) ++others;
      else if ((f & kEveryWalk) == kEveryWalk) conformable = true;
    }
  }
  if (conformable || (others > 0 && (countI * countJ) / others > 2)) return 2;
  return 1;
}

// Both in 64 bits, wrapping as the grid's own counts do.
int64_t RescueGeometry::AllCornerValuesLength() {
  uint64_t length = 24;
  for (int a = 0; a < 3; ++a) length *= static_cast<uint64_t>(Cells(AxisCount(a)));
  return static_cast<int64_t>(length);
}

int64_t RescueGeometry::LayerCornerValuesLength() {
  if (LGRGridType != 0) RescueThrow("Illegal attempt to read geometry of non-CPG LGR");
  return static_cast<int64_t>(24 * static_cast<uint64_t>(Cells(AxisCount(0))) *
                              static_cast<uint64_t>(Cells(AxisCount(1))));
}
