// Geometries with their refinements, radial grids, geometry units and
// stair-stepped faults with their cell pairs.
#include "QuorvaneRescue.h"
#include "QuorvaneTree.h"
#include "RescueContext.h"
#include "RescueCoordinateSystem.h"
#include "RescueFaultIntersection.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueProperty.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"

// A geometry without data whose side file is not there has nothing to say:
// only a load that fails with a message counts as failed.
void QuorvaneTree::LoadGeometry(RescueGeometry* geometry) {
  ReadOnce("the geometry data", geometry, [&] {
    geometry->EnsureLoaded();
    return !geometry->LoadFailed;
  });
}

// The geometry's data is loaded before its children are added; a refinement
// is labelled "Geometry (LGR)". Data that cannot be read is reported and the
// record's children follow all the same: only the faults come from the data.
void QuorvaneTree::AddGeometryNode(const wxTreeItemId& parent, RescueGeometry* geometry) {
  const wxString label = wxString::Format("Geometry%s", geometry->LGRType != 0 ? " (LGR)" : "");
  const wxTreeItemId node = AppendNamedObjectItem(parent, label, geometry->referenceName, geometry);
  LoadGeometry(geometry);
  if (geometry->Grid != nullptr) AddGridNode(node, geometry->Grid);
  if (geometry->RadialGrid != nullptr) AddRadialGridNode(node, geometry->RadialGrid);
  QuorvaneForEach(geometry->GeometryUnits, [&](RescueGeometryUnit* unit) { AddGeometryUnitNode(node, unit); });
  QuorvaneForEach(geometry->StairSteppedFaults,
                  [&](RescueStairSteppedFault* fault) { AddStairSteppedFaultNode(node, fault); });
  QuorvaneForEach(geometry->Properties, [&](RescueProperty* property) { AddPropertyNode(node, property); });
  for (int i = 0; i < geometry->LGRCountAsInt(); ++i)
    if (RescueGeometry* lgr = geometry->GetLGR(i)) AddGeometryNode(node, lgr);
}

void QuorvaneTree::AddRadialGridNode(const wxTreeItemId& parent, RescueRadialGrid* radialGrid) {
  AppendItem(parent, "RadialGrid", -1, -1, new QuorvaneTreeItemData("RadialGrid", wxString(), radialGrid));
}

void QuorvaneTree::AddGeometryUnitNode(const wxTreeItemId& parent, RescueGeometryUnit* unit) {
  AppendObjectItem(parent, "GeometryUnit", wxString(), unit);
}

// The cell pairs get their nodes when the fault's node is first opened, so a
// fault of a million pairs costs the build one node.
void QuorvaneTree::AddStairSteppedFaultNode(const wxTreeItemId& parent, RescueStairSteppedFault* fault) {
  const wxTreeItemId node = AppendObjectItem(parent, "StairSteppedFault", wxString(), fault);
  if (fault->CellPairCount > 0) SetItemHasChildren(node, true);
}

void QuorvaneTree::AddCellPairNodes(const wxTreeItemId& node, RescueStairSteppedFault* fault) {
  for (int64_t i = 0; i < fault->CellPairCount; ++i)
    if (RescueIJKCellPair* pair = fault->GetCellPair(i)) AddIJKCellPairNode(node, pair);
}

void QuorvaneTree::AddIJKCellPairNode(const wxTreeItemId& parent, RescueIJKCellPair* pair) {
  AppendItem(parent, "IJKCellPair", -1, -1, new QuorvaneTreeItemData("IJKCellPair", wxString(), pair));
}

// The faults an IJ surface lists are read with the model's global geometries, which are loaded first.
void QuorvaneTree::AddIJSurfaceGeometryNodes(const wxTreeItemId& node, RescueIJSurface* ij) {
  RescueModel* ijModel = ij->Surface != nullptr ? ij->Surface->GetModel() : nullptr;
  if (ijModel != nullptr)
    QuorvaneForEach(ijModel->GlobalGeometries, [&](RescueGeometry* geometry) { LoadGeometry(geometry); });
  for (int64_t i = 0; i < ij->StairSteppedFaults->set->count; ++i)
    if (RescueStairSteppedFault* fault = static_cast<RescueStairSteppedFault*>(ij->StairSteppedFaults->At(i)))
      AddStairSteppedFaultNode(node, fault);
}

void QuorvaneTree::ShowRadialGrid(RescueRadialGrid* radialGrid) {
  const int nodes = static_cast<int>(radialGrid->VertexCount);
  PropertySet set;
  set.AddInt("MaxI", static_cast<int>(radialGrid->MaxI + 1));
  set.AddInt("MaxJ", static_cast<int>(radialGrid->JNodes()));
  set.AddInt("MaxK", static_cast<int>(radialGrid->MaxK + 1));
  set.AddInt("Nodes", nodes);
  const struct {
    const char* length;
    const char* values;
    const float* array;
  } rows[] = {{"VertexXLength", "VertexX", radialGrid->VertexX},
              {"VertexYLength", "VertexY", radialGrid->VertexY},
              {"VertexZLength", "VertexZ", radialGrid->VertexZ}};
  for (const auto& row : rows) {
    const int length = row.array != nullptr ? nodes : 0;
    set.AddInt(row.length, length);
    set.AddFloatArray(row.values, row.array, length, 0);
  }
  ShowProperties(set);
}

void QuorvaneTree::ShowGeometryUnit(RescueGeometryUnit* unit) {
  PropertySet set;
  set.AddInt64("TopLayerNdx", unit->TopLayerNdx);
  set.AddInt64("BottomLayerNdx", unit->BottomLayerNdx);
  ShowProperties(set);
}

void QuorvaneTree::ShowStairSteppedFault(RescueStairSteppedFault* fault) {
  PropertySet set;
  set.AddInt("CellPairCount", static_cast<int>(fault->CellPairCount));
  ShowProperties(set);
}

void QuorvaneTree::ShowIJKCellPair(RescueIJKCellPair* pair) {
  PropertySet set;
  set.AddInt64("i1", pair->i1);
  set.AddInt64("j1", pair->j1);
  set.AddInt64("k1", pair->k1);
  set.AddInt64("face1", pair->face1);
  set.AddInt64("lgrid1", pair->lgrid1);
  set.AddInt64("i2", pair->i2);
  set.AddInt64("j2", pair->j2);
  set.AddInt64("k2", pair->k2);
  set.AddInt64("face2", pair->face2);
  set.AddInt64("lgrid2", pair->lgrid2);
  ShowProperties(set);
}

// ---- the geometry view ---------------------------------------------------------------------

namespace {

// With the first-and-last option an axis lists this many indexes at each end.
constexpr int kFirstLast = 5;

const char* LGRTypeName(int type) {
  static const char* const names[] = {"NOT_LGR",       "RULE_BASED",        "WEIGHT_BASED",
                                      "UNCONSTRAINED", "RULE_BASED_NOSPAN", "WEIGHT_BASED_NOSPAN"};
  return type >= 0 && type < 6 ? names[type] : "unknown";
}

const char* LGRGridTypeName(int type) {
  static const char* const names[] = {"STRUCTURED_CPG", "STRUCTURED_RADIAL", "UNSTRUCTURED_TETRAHEDRAL",
                                      "UNSTRUCTURED_2D_POLYHEDRAL", "UNSTRUCTURED_3D_POLYHEDRAL"};
  return type >= 0 && type < 5 ? names[type] : "unknown";
}

const char* CellStatusName(int status) {
  static const char* const names[] = {"ACTIVE", "INACTIVE", "TRUNCATED", "INACTIVATED_BY_PILLAR"};
  return status >= 0 && status < 4 ? names[status] : "(unknown)";
}

const char* GeometryTypeName(int type) {
  static const char* const names[] = {"XY_ORTHOGONAL", "SQUASHED_ORTHOGONAL", "CONFORMABLE"};
  return type >= 0 && type < 3 ? names[type] : "unknown";
}

const char* LapTypeName(int type) { return type == 0 ? "ONLAP" : type == 1 ? "OFFLAP" : "unknown"; }

int Low32(int64_t value) { return RescueNarrowToInt(value, 0); }

// The index after x along an axis of `count` cells or nodes: with the option
// on, the middle is jumped over, so only the first and last kFirstLast come.
int NextIndex(int x, int count, bool firstLastOnly) {
  ++x;
  if (firstLastOnly && x == kFirstLast && count - kFirstLast > x) x = count - kFirstLast;
  return x;
}

// The cells along an axis of that many nodes (the low 32 bits of its count, so
// possibly negative), formed without overflow.
int CellsAlong(int nodes) { return nodes > 0 ? nodes - 1 : 0; }

// Each coordinate is the float plus its offset, laid out as "%f" lays it out, with the digits that give it back.
wxString PointText(float x, float y, float z, const double offset[3]) {
  const PropertySet::Notation fixed = PropertySet::Notation::Fixed;
  return "(" + PropertySet::NumberText(x, fixed, offset[0]) + ", " + PropertySet::NumberText(y, fixed, offset[1]) +
         ", " + PropertySet::NumberText(z, fixed, offset[2]) + ")";
}

}  // namespace

// The cells, nodes and status are listed only for a geometry with a grid,
// the cells and nodes only for a corner-point one.
void QuorvaneTree::ShowGeometry(RescueGeometry* geometry) {
  geometry->EnsureLoaded();
  PropertySet set;
  set.AddInt("ReferenceID", Low32(geometry->ReferenceID));
  set.AddInt("LGRCount", geometry->LGRCountAsInt());
  set.AddCString("LGRType", LGRTypeName(geometry->LGRType));
  set.AddCString("LGRGridType", LGRGridTypeName(geometry->LGRGridType));
  set.AddInt("ParentILowBound", Low32(geometry->ParentILowBound));
  set.AddInt("ParentICount", Low32(geometry->ParentICount));
  set.AddInt("ParentJLowBound", Low32(geometry->ParentJLowBound));
  set.AddInt("ParentJCount", Low32(geometry->ParentJCount));
  set.AddInt("ParentKLowBound", Low32(geometry->ParentKLowBound));
  set.AddInt("ParentKCount", Low32(geometry->ParentKCount));
  const struct {
    const char* length;
    const char* values;
    int64_t count;
    const double* weights;
  } weights[] = {{"XWeightLength", "XWeight", geometry->XWeightLength, geometry->XWeight},
                 {"YWeightLength", "YWeight", geometry->YWeightLength, geometry->YWeight},
                 {"ZWeightLength", "ZWeight", geometry->ZWeightLength, geometry->ZWeight}};
  for (const auto& table : weights) {
    set.AddInt(table.length, Low32(table.count));
    set.AddDoubleArray(table.values, table.weights, Low32(table.count));
  }
  set.AddFloat("MissingValue", geometry->MissingValue);
  // Every row from here on would come from the data.
  if (const wxString* failure = FailedRead(geometry, "the geometry data")) {
    set.AddString("Unable to read the geometry data", *failure);
    ShowProperties(set);
    return;
  }
  const bool cornerPoint = geometry->LGRGridType == 0;
  if (RescueGrid* grid = geometry->Grid) {
    int counts[3];
    for (int a = 0; a < 3; ++a) {
      const RescueGridAxis* axis = grid->Axis(a);
      counts[a] = axis != nullptr ? Low32(axis->Count) : 0;
    }
    const int nI = counts[0], nJ = counts[1], nK = counts[2];
    const int cI = CellsAlong(nI), cJ = CellsAlong(nJ), cK = CellsAlong(nK);
    double offset[3] = {0, 0, 0};
    const RescueCoordinateSystem* cs = geometry->Model != nullptr ? geometry->Model->CoordinateSystem : nullptr;
    if (addVertexCoordinates && cs != nullptr && cs->OriginVertex != nullptr) {
      offset[0] = cs->OriginVertex->X;
      offset[1] = cs->OriginVertex->Y;
      offset[2] = cs->OriginVertex->Z;
    }
    const bool filter = firstLastOnly;
    if (cornerPoint) {
      for (int k = 0; k < cK; k = NextIndex(k, cK, filter))
        for (int j = 0; j < cJ; j = NextIndex(j, cJ, filter))
          for (int i = 0; i < cI; i = NextIndex(i, cI, filter)) {
            wxArrayString corners;
            corners.Alloc(8);
            for (int c = 0; c < 8; ++c) {
              float x = 0, y = 0, z = 0;
              geometry->CornerValues(i, j, k, c, &x, &y, &z);
              corners.Add(PointText(x, y, z, offset));
            }
            set.AddStringWithItems(wxString::Format("cell(%d,%d,%d)", i + 1, j + 1, k + 1), "<cell corners>",
                                   corners);
          }
      for (int k = 0; k < nK; k = NextIndex(k, nK, filter))
        for (int j = 0; j < nJ; j = NextIndex(j, nJ, filter))
          for (int i = 0; i < nI; i = NextIndex(i, nI, filter)) {
            float x = 0, y = 0, z = 0;
            const bool placed = geometry->NodeValues(i, j, k, &x, &y, &z);
            set.AddString(wxString::Format("node(%d,%d,%d)", i, j, k),
                          placed ? PointText(x, y, z, offset) : wxString("<split node>"));
          }
    }
    for (int k = 0; k < cK; k = NextIndex(k, cK, filter))
      for (int j = 0; j < cJ; j = NextIndex(j, cJ, filter))
        for (int i = 0; i < cI; i = NextIndex(i, cI, filter))
          set.AddCString(wxString::Format("status(%d,%d,%d)", i + 1, j + 1, k + 1),
                         CellStatusName(geometry->CellStatus(i, j, k)));
  }
  set.AddCString("GeometryType", GeometryTypeName(geometry->GeometryType()));
  set.AddInt("CornerValuesLength", 3);
  set.AddInt("NodeValuesLength", 3);
  set.AddInt64("AllCornerValuesLength", geometry->AllCornerValuesLength());
  if (cornerPoint) set.AddInt("LayerCornerValuesLength", Low32(geometry->LayerCornerValuesLength()));
  set.AddInt("StairStepCount", geometry->StairSteppedFaults->CountAsInt());
  set.AddBool("IsProportional", geometry->IsProportional());
  set.AddFloat("TopOffset", geometry->TopOffset);
  set.AddFloat("BottomOffset", geometry->BottomOffset);
  set.AddBool("IsReferenced", geometry->IsReferenced());
  set.AddFloat("SurfaceOffset", geometry->TopOffset);
  set.AddFloat("KLayerThickness", geometry->KLayerThickness);
  set.AddCString("LapType", LapTypeName(geometry->LapType));
  set.AddInt("GeometryUnitCount", geometry->GeometryUnits->CountAsInt());
  ShowProperties(set);
}
