// Wellbores with their samplings and wellbore properties.
#include "QuorvaneRescue.h"
#include "QuorvaneTree.h"
#include "RescueArray.h"
#include "RescueWellbore.h"

void QuorvaneTree::AddWellboreNode(const wxTreeItemId& parent, RescueWellbore* wellbore) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Wellbore", wellbore->Name, wellbore);
  if (wellbore->Grid != nullptr) AddGridNode(node, wellbore->Grid);
  if (wellbore->Trajectory != nullptr) AddQuadrupletArrayNode(node, wellbore->Trajectory);
  QuorvaneForEach(wellbore->Samplings, [&](RescueWellboreSampling* sampling) { AddWellboreSamplingNode(node, sampling); });
}

void QuorvaneTree::AddWellboreSamplingNode(const wxTreeItemId& parent, RescueWellboreSampling* sampling) {
  const wxTreeItemId node = AppendObjectItem(parent, "WellboreSampling", wxString(), sampling);
  QuorvaneForEach(sampling->Properties, [&](RescueWellboreProperty* property) { AddWellborePropertyNode(node, property); });
}

// As a Property node: the array's property name, or "(no data)" without an array.
void QuorvaneTree::AddWellborePropertyNode(const wxTreeItemId& parent, RescueWellboreProperty* property) {
  RescueArray* array = property->ValueArray;
  const wxString secondary = array != nullptr ? QuorvaneText(array->PropertyName) : wxString("(no data)");
  const wxTreeItemId node = AppendObjectItem(parent, "WellboreProperty", secondary, property);
  if (array != nullptr) AddArrayNode(node, array);
}

void QuorvaneTree::ShowWellbore(RescueWellbore* wellbore) {
  PropertySet set;
  set.AddRescueString("WellboreName", wellbore->Name);
  ShowProperties(set);
}

void QuorvaneTree::ShowWellboreProperty(RescueWellboreProperty*) { ShowProperties(PropertySet()); }
