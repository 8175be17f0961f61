// Properties, property groups with their time steps, and model property groups.
#include "QuorvaneTree.h"
#include "RescueBlock.h"
#include "RescueFramework.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"

namespace {

// "(ParentBlockUnit->BlockName)" with the name of the block unit's block, or "(ParentBlockUnit)" 0 without one.
void AddParentBlockUnitRow(PropertySet* set, RescueBlockUnit* blockUnit) {
  // Without a block unit the row is "(ParentBlockUnit)" with 0, and the early return keeps the
  // BlockName row from being added as well.
  if (blockUnit == nullptr) {
    set->AddInt("(ParentBlockUnit)", 0);
    return;
  }
  // The block unit is present here, so a block unit without a block still gets the BlockName row,
  // given a null string, rather than the 0 row.
  set->AddRescueString("(ParentBlockUnit->BlockName)",
                       blockUnit->Block != nullptr ? blockUnit->Block->BlockName : nullptr);
}

}  // namespace

void QuorvaneTree::AddPropertyNode(const wxTreeItemId& parent, RescueProperty* property) {
  // A property node is built by AddArrayHolderNode from the property's value array, with the
  // property as the node's object.
  AddArrayHolderNode(parent, "Property", property->ValueArray, property);
}

void QuorvaneTree::AddPropertyGroupNode(const wxTreeItemId& parent, RescuePropertyGroup* group) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "PropertyGroup", group->GroupName, group);
  // Each time step group becomes a child of the group node, in list order, together with its own
  // property children.
  QuorvaneForEach(group->TimeStepGroups, [&](RescueTimeStepGroup* step) { AddTimeStepGroupNode(node, step); });
}

// The step's properties are resolved here, the first time they are asked for.
void QuorvaneTree::AddTimeStepGroupNode(const wxTreeItemId& parent, RescueTimeStepGroup* step) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "TimeStepGroup", step->TimeStepName, step);
  // The count is read once; any index whose GetProperty returns null gets no node, so the step
  // node can have fewer children than the count.
  const int64_t count = step->PropertyCount();
  for (int64_t i = 0; i < count; ++i)
    if (RescueProperty* property = step->GetProperty(i)) AddPropertyNode(node, property);
}

void QuorvaneTree::AddModelPropertyGroupNode(const wxTreeItemId& parent, RescueModelPropertyGroup* group) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "ModelPropertyGroup", group->GroupName, group);
  // Members are walked by index up to the set's count, and null entries are skipped; each member
  // becomes a full property group node with its time steps beneath it.
  for (int64_t i = 0; i < group->Members->set->count; ++i)
    if (RescuePropertyGroup* member = static_cast<RescuePropertyGroup*>(group->Members->At(i)))
      AddPropertyGroupNode(node, member);
}

void QuorvaneTree::ShowProperty(RescueProperty* property) {
  PropertySet set;
  AddParentBlockUnitRow(&set, property->ParentBlockUnit);
  // The row reads true only when the stored value is exactly 1; every other value shows as false.
  set.AddBool("TriangulatedSurface", property->TriangulatedSurface == 1);
  ShowProperties(set);
}

void QuorvaneTree::ShowPropertyGroup(RescuePropertyGroup* group) {
  PropertySet set;
  set.AddRescueString("GroupName", group->GroupName);
  // The parent unit follows the same pattern as the block unit: its name when present, otherwise
  // "(ParentUnit)" with 0.
  if (group->ParentUnit != nullptr) set.AddRescueString("(ParentUnit->UnitName)", group->ParentUnit->UnitName);
  else set.AddInt("(ParentUnit)", 0);
  AddParentBlockUnitRow(&set, group->ParentBlockUnit);
  ShowProperties(set);
}

void QuorvaneTree::ShowTimeStepGroup(RescueTimeStepGroup* step) {
  PropertySet set;
  set.AddRescueString("TimeStepName", step->TimeStepName);
  ShowProperties(set);
}

// A model property group has no rows; its members appear only as its children in the tree.
void QuorvaneTree::ShowModelPropertyGroup(RescueModelPropertyGroup*) { ShowProperties(PropertySet()); }
