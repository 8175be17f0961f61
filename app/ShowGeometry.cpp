// Geometries with their refinements, radial grids, geometry units and
// stair-stepped faults with their cell pairs.
#include "QuorvaneRescue.h"
#include "QuorvaneTree.h"
#include "RescueFaultIntersection.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueProperty.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"

// The geometry's data is loaded before its children are added; a refinement
// is labelled "Geometry (LGR)".
void QuorvaneTree::AddGeometryNode(const wxTreeItemId& parent, RescueGeometry* geometry) {
  const wxString label = wxString::Format("Geometry%s", geometry->LGRType != 0 ? " (LGR)" : "");
  const wxTreeItemId node = AppendNamedObjectItem(parent, label, geometry->referenceName, geometry);
  if (!ReadWhileBuilding("the geometry data", [&] { geometry->EnsureLoaded(); })) return;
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
    QuorvaneForEach(ijModel->GlobalGeometries, [&](RescueGeometry* geometry) {
      ReadWhileBuilding("the geometry data", [&] { geometry->EnsureLoaded(); });
    });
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
