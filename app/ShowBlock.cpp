// Blocks, block units, macro volumes and block-unit sides.
#include "QuorvaneTree.h"
#include "RescueBlock.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescueReferenceSet.h"

// The block's node carries its name and holds one node per block unit, and each unit adds its own
// subtree, so this one call builds the whole block branch.
void QuorvaneTree::AddBlockNode(const wxTreeItemId& parent, RescueBlock* block) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Block", block->BlockName, block);
  QuorvaneForEach(block->BlockUnits, [&](RescueBlockUnit* unit) { AddBlockUnitNode(node, unit); });
}

void QuorvaneTree::AddBlockUnitNode(const wxTreeItemId& parent, RescueBlockUnit* unit) {
  // A block unit's node has no name. Its geometries are added before its macro volumes, so they
  // are listed first under the unit.
  const wxTreeItemId node = AppendObjectItem(parent, "BlockUnit", wxString(), unit);
  QuorvaneForEach(unit->Geometries, [&](RescueGeometry* geometry) { AddGeometryNode(node, geometry); });
  QuorvaneForEach(unit->MacroVolumes, [&](RescueMacroVolume* volume) { AddMacroVolumeNode(node, volume); });
}

void QuorvaneTree::AddMacroVolumeNode(const wxTreeItemId& parent, RescueMacroVolume* volume) {
  const wxTreeItemId node = AppendObjectItem(parent, "MacroVolume", wxString(), volume);
  // A volume with no block unit has no model to look in, so AskEdgeSet receives a null model.
  RescueModel* volumeModel = volume->BlockUnit != nullptr ? volume->BlockUnit->GetModel() : nullptr;
  // Each entry pairs a horizon stub with the getter for the same horizon, so one loop handles the
  // first horizon and then the second. The stub is held as a reference to the volume's own pointer
  // field.
  const struct {
    RescueEdgeSetStub* const& stub;
    RescueEdgeSet* (RescueMacroVolume::*get)();
  } horizons[] = {{volume->FirstHorizonEdgeSetStub, &RescueMacroVolume::GetFirstHorizonEdgeSet},
                  {volume->SecondHorizonEdgeSetStub, &RescueMacroVolume::GetSecondHorizonEdgeSet}};
  // The getter is wrapped in a lambda so that AskEdgeSet decides whether it is called at all. A
  // node is added only when a non-null edge set comes back. Unlike a side, a volume passes no
  // section.
  for (const auto& horizon : horizons)
    if (RescueEdgeSet* edgeSet =
            AskEdgeSet(volumeModel, horizon.stub, nullptr, [&] { return (volume->*horizon.get)(); }))
      AddEdgeSetNode(node, edgeSet);
  // The sides come after both horizon edge sets, each under the volume's node.
  QuorvaneForEach(volume->Sides, [&](RescueBlockUnitSide* side) { AddBlockUnitSideNode(node, side); });
}

// A side without an edge set of its own gets a new one in its section's wireframe.
void QuorvaneTree::AddBlockUnitSideNode(const wxTreeItemId& parent, RescueBlockUnitSide* side) {
  const wxTreeItemId node = AppendObjectItem(parent, "BlockUnitSide", wxString(), side);
  // A side without a section keeps only its bare node, with no section node and no edge set.
  if (side->Section == nullptr) return;
  AddSectionNode(node, side->Section);
  // The section's model and the section itself are both passed. This is where a side differs from
  // a macro volume, which passes a null section.
  if (RescueEdgeSet* edgeSet = AskEdgeSet(side->Section->GetModel(), side->EdgeSetStub, side->Section,
                                          [&] { return side->GetEdgeSet(); }))
    AddEdgeSetNode(node, edgeSet);
}

void QuorvaneTree::ShowBlock(RescueBlock* block) {
  PropertySet set;
  set.AddRescueString("BlockName", block->BlockName);
  // A block with no unit list shows a count of 0.
  set.AddInt("BlockUnitCount", block->BlockUnits != nullptr ? block->BlockUnits->CountAsInt() : 0);
  ShowProperties(set);
}

void QuorvaneTree::ShowBlockUnit(RescueBlockUnit* unit) {
  PropertySet set;
  // A missing unit or block passes a null string to the row instead of dereferencing the missing
  // object.
  set.AddRescueString("(Unit->UnitName)", unit->Unit != nullptr ? unit->Unit->UnitName : nullptr);
  set.AddRescueString("(Block->BlockName)", unit->Block != nullptr ? unit->Block->BlockName : nullptr);
  set.AddInt("PropertyCount", static_cast<int>(unit->PropertyCount()));
  // These rows read PropertyGroups, MacroVolumes and GeobodyParts with no null check, so each of
  // these lists must exist on the unit. The set counts are narrowed to int.
  set.AddInt("CountOfPropertyGroup", static_cast<int>(unit->PropertyGroups->set->count));
  set.AddInt("CountOfVolumes", unit->MacroVolumes->CountAsInt());
  set.AddInt("CountOfGeobodies", static_cast<int>(unit->GeobodyParts->set->count));
  ShowProperties(set);
}

void QuorvaneTree::ShowMacroVolume(RescueMacroVolume* volume) {
  PropertySet set;
  set.AddInt("CountOfSides", volume->Sides->CountAsInt());
  ShowProperties(set);
}

void QuorvaneTree::ShowBlockUnitSide(RescueBlockUnitSide*) { ShowProperties(PropertySet()); }
