// Wireframes of the model's wireframe set.
#include "QuorvaneTree.h"
#include "RescueWireframe.h"

// The poly-line, trim-vertex, edge-set and trim-loop nodes come with the
// wireframe reader; until then the model's wireframe set is always empty.
void QuorvaneTree::AddWireframeNode(const wxTreeItemId& parent, RescueWireframe* wireframe) {
  AppendObjectItem(parent, "Wireframe", wxString(), wireframe);
}

void QuorvaneTree::ShowWireframe(RescueWireframe*) { ShowProperties(PropertySet()); }
