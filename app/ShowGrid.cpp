// Grids and their axes.
#include "QuorvaneTree.h"
#include "RescueCoordinateSystem.h"
#include "RescueGrid.h"

namespace {

// Indexes 0, 1 and 2 map to the three axis names. Any other index, including a negative one, gives
// "UNKNOWN".
const char* AxisIndexName(int index) {
  static const char* const names[] = {"I_AXIS", "J_AXIS", "K_AXIS"};
  return index >= 0 && index < 3 ? names[index] : "UNKNOWN";
}

}  // namespace

void QuorvaneTree::AddGridNode(const wxTreeItemId& parent, RescueGrid* grid) {
  const wxTreeItemId node = AppendObjectItem(parent, "Grid", wxString(), grid);
  QuorvaneForEach(grid->Axes, [&](RescueGridAxis* axis) { AddGridAxisNode(node, axis); });
}

void QuorvaneTree::AddGridAxisNode(const wxTreeItemId& parent, RescueGridAxis* axis) {
  // The node's name is the axis name for AxisIndex(), so an axis whose index falls outside 0 to 2
  // reads "UNKNOWN".
  const wxTreeItemId node = AppendObjectItem(parent, "GridAxis", AxisIndexName(axis->AxisIndex()), axis);
  // A linked coordinate-system axis is nested under the grid axis as a leaf.
  if (axis->CoordinateSystemAxis != nullptr) AddCoordinateSystemAxisNode(node, axis->CoordinateSystemAxis);
}

void QuorvaneTree::ShowGrid(RescueGrid* grid) {
  PropertySet set;
  const int axes = grid->AxisCount();
  set.AddInt("Dimensions", axes);
  // NodeCount is asked for with 1 and with 0, and the rows are labelled true and false. Both
  // results are narrowed to int.
  set.AddInt("NodeCount (true)", static_cast<int>(grid->NodeCount(1)));
  set.AddInt("NodeCount (false)", static_cast<int>(grid->NodeCount(0)));
  set.AddInt("Vertices", static_cast<int>(grid->Vertices()));
  set.AddCString("Orientation", QuorvaneOrientationName(grid->Orientation));
  // There is one row per axis, from 0 to AxisCount()−1, and each shows 1 or 0.
  for (int i = 0; i < axes; ++i) set.AddInt(wxString::Format("IsRegular (%d)", i), grid->IsRegular(i) ? 1 : 0);
  ShowProperties(set);
}

void QuorvaneTree::ShowGridAxis(RescueGridAxis* axis) {
  PropertySet set;
  set.AddCString("AxisIndex", AxisIndexName(axis->AxisIndex()));
  set.AddInt("LowBound", static_cast<int>(axis->LowBound));
  set.AddInt("Count", static_cast<int>(axis->Count));
  // Here an axis counts as regular when its own Step is nonzero. For example, a Step of 0.5 gives
  // 1 and a Step of 0 gives 0.
  set.AddInt("IsRegular", axis->Step != 0 ? 1 : 0);
  set.AddFloat("Origin", axis->Origin);
  set.AddFloat("Step", axis->Step);
  ShowProperties(set);
}
