// Geobodies and fault intersections: childless nodes; a geobody shows its name.
#include "QuorvaneTree.h"
#include "RescueFaultIntersection.h"
#include "RescueGeobody.h"

// The geobody's Name field labels the node here and fills the "BodyName" row in ShowGeobody.
void QuorvaneTree::AddGeobodyNode(const wxTreeItemId& parent, RescueGeobody* geobody) {
  AppendNamedObjectItem(parent, "Geobody", geobody->Name, geobody);
}

void QuorvaneTree::AddFaultIntersectionNode(const wxTreeItemId& parent, RescueFaultIntersection* intersection) {
  // A fault intersection has no name, so its node shows only the label.
  AppendObjectItem(parent, "FaultIntersection", wxString(), intersection);
}

void QuorvaneTree::ShowGeobody(RescueGeobody* geobody) {
  PropertySet set;
  set.AddRescueString("BodyName", geobody->Name);
  ShowProperties(set);
}

// The intersection's fields are not read, so an empty set is shown.
void QuorvaneTree::ShowFaultIntersection(RescueFaultIntersection*) { ShowProperties(PropertySet()); }
