// Wellbores with their samplings and wellbore properties.
#include "QuorvaneTree.h"
#include "RescueWellbore.h"

void QuorvaneTree::AddWellboreNode(const wxTreeItemId& parent, RescueWellbore* wellbore) {
  // Children follow a fixed order: the grid, then the trajectory as a quadruplet array, each only
  // when not null, then one node per sampling.
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Wellbore", wellbore->Name, wellbore);
  if (wellbore->Grid != nullptr) AddGridNode(node, wellbore->Grid);
  if (wellbore->Trajectory != nullptr) AddQuadrupletArrayNode(node, wellbore->Trajectory);
  QuorvaneForEach(wellbore->Samplings, [&](RescueWellboreSampling* sampling) { AddWellboreSamplingNode(node, sampling); });
}

void QuorvaneTree::AddWellboreSamplingNode(const wxTreeItemId& parent, RescueWellboreSampling* sampling) {
  // A sampling carries no name; its wellbore properties become its children.
  const wxTreeItemId node = AppendObjectItem(parent, "WellboreSampling", wxString(), sampling);
  QuorvaneForEach(sampling->Properties, [&](RescueWellboreProperty* property) { AddWellborePropertyNode(node, property); });
}

void QuorvaneTree::AddWellborePropertyNode(const wxTreeItemId& parent, RescueWellboreProperty* property) {
  // Built like a grid property node, from the value array, with the wellbore property as the
  // node's object.
  AddArrayHolderNode(parent, "WellboreProperty", property->ValueArray, property);
}

void QuorvaneTree::ShowWellbore(RescueWellbore* wellbore) {
  PropertySet set;
  // The wellbore's Name field is shown under the row label "WellboreName".
  set.AddRescueString("WellboreName", wellbore->Name);
  ShowProperties(set);
}

// A wellbore property shows no rows.
void QuorvaneTree::ShowWellboreProperty(RescueWellboreProperty*) { ShowProperties(PropertySet()); }
