// The stratigraphic framework: units, horizons, event descriptions and reservoirs.
#include "QuorvaneTree.h"
#include "RescueFramework.h"

// A unit's node is labelled with its name and holds its property groups.
void QuorvaneTree::AddUnitNode(const wxTreeItemId& parent, RescueUnit* unit) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Unit", unit->UnitName, unit);
  QuorvaneForEach(unit->PropertyGroups, [&](RescuePropertyGroup* group) { AddPropertyGroupNode(node, group); });
}

// A horizon's node is labelled with its name and holds one node per block-unit horizon surface.
void QuorvaneTree::AddHorizonNode(const wxTreeItemId& parent, RescueHorizon* horizon) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Horizon", horizon->HorizonName, horizon);
  QuorvaneForEach(horizon->BlockUnitHorizonSurfaces,
                  [&](RescueBlockUnitHorizonSurface* surface) { AddBlockUnitHorizonSurfaceNode(node, surface); });
}

// Event descriptions and reservoirs become leaves that carry only their names.
void QuorvaneTree::AddEventDescrNode(const wxTreeItemId& parent, RescueEventDescr* eventDescr) {
  AppendNamedObjectItem(parent, "EventDescr", eventDescr->EventDescrName, eventDescr);
}

void QuorvaneTree::AddReservoirNode(const wxTreeItemId& parent, RescueReservoir* reservoir) {
  AppendNamedObjectItem(parent, "Reservoir", reservoir->ReservoirName, reservoir);
}

void QuorvaneTree::ShowUnit(RescueUnit* unit) {
  PropertySet set;
  set.AddRescueString("UnitName", unit->UnitName);
  // A unit with no property-group list shows 0 rather than dereferencing a null list.
  set.AddInt("PropertyGroupCount", unit->PropertyGroups != nullptr ? unit->PropertyGroups->CountAsInt() : 0);
  ShowProperties(set);
}

void QuorvaneTree::ShowHorizon(RescueHorizon* horizon) {
  PropertySet set;
  set.AddRescueString("HorizonName", horizon->HorizonName);
  // The same null guard as in ShowUnit applies, so a horizon with no surface list shows 0.
  set.AddInt("BlockUnitHorizonSurfaceCount",
             horizon->BlockUnitHorizonSurfaces != nullptr ? horizon->BlockUnitHorizonSurfaces->CountAsInt() : 0);
  ShowProperties(set);
}

void QuorvaneTree::ShowEventDescr(RescueEventDescr* eventDescr) {
  PropertySet set;
  // The row label matches the field that the node's name is taken from.
  set.AddRescueString("EventDescrName", eventDescr->EventDescrName);
  ShowProperties(set);
}

void QuorvaneTree::ShowReservoir(RescueReservoir* reservoir) {
  PropertySet set;
  set.AddRescueString("ReservoirName", reservoir->ReservoirName);
  ShowProperties(set);
}
