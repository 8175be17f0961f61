// Wireframes of the model's wireframe set and their poly lines, trim
// vertexes, edge sets and trim loops.
#include "QuorvaneTree.h"
#include "RescuePolyLine.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"

namespace {

// A stored count comes from the file: past the elements in memory, at most
// this many nodes without an object are made per kind.
const int64_t kMaxMissingElementNodes = 100000;

template <typename T, typename AddNode>
void AddElementNodes(QuorvaneTree* tree, const wxTreeItemId& parent, const wxString& label, int64_t count,
                     const RescuePointerList<T>* list, AddNode addNode) {
  const int64_t limit = list->count + kMaxMissingElementNodes;
  for (int64_t i = 0; i < count && i < limit; ++i) {
    T* element = list->At(i);
    if (element != nullptr) addNode(element);
    else tree->AppendObjectItem(parent, label, wxString(), nullptr);
  }
}

bool HasElements(const RescueWireframe* wireframe) {
  return wireframe->PolyLineCount() > 0 || wireframe->TrimVertexCount() > 0 || wireframe->EdgeSetCount() > 0 ||
         wireframe->TrimLoopCount() > 0;
}

}  // namespace

// The element nodes are made when the node is first expanded (AddWireframeElementNodes).
void QuorvaneTree::AddWireframeNode(const wxTreeItemId& parent, RescueWireframe* wireframe) {
  const wxTreeItemId node = AppendObjectItem(parent, "Wireframe", wxString(), wireframe);
  if (HasElements(wireframe)) SetItemHasChildren(node, true);
}

void QuorvaneTree::AddWireframeElementNodes(const wxTreeItemId& node, RescueWireframe* wireframe) {
  AddElementNodes(this, node, "PolyLine", wireframe->PolyLineCount(), wireframe->PolyLines,
                  [&](RescuePolyLine* polyLine) { AddPolyLineNode(node, polyLine); });
  AddElementNodes(this, node, "TrimVertex", wireframe->TrimVertexCount(), wireframe->TrimVertexes,
                  [&](RescueTrimVertex* trimVertex) { AddTrimVertexNode(node, trimVertex); });
  AddElementNodes(this, node, "EdgeSet", wireframe->EdgeSetCount(), wireframe->EdgeSets,
                  [&](RescueEdgeSet* edgeSet) { AddEdgeSetNode(node, edgeSet); });
  AddElementNodes(this, node, "TrimLoop", wireframe->TrimLoopCount(), wireframe->TrimLoops,
                  [&](RescueTrimLoop* trimLoop) { AddTrimLoopNode(node, trimLoop); });
}

void QuorvaneTree::AddPolyLineNode(const wxTreeItemId& parent, RescuePolyLine* polyLine) {
  AppendObjectItem(parent, "PolyLine", wxString(), polyLine);
}

void QuorvaneTree::AddTrimVertexNode(const wxTreeItemId& parent, RescueTrimVertex* trimVertex) {
  AppendObjectItem(parent, "TrimVertex", wxString(), trimVertex);
}

void QuorvaneTree::AddEdgeSetNode(const wxTreeItemId& parent, RescueEdgeSet* edgeSet) {
  AppendObjectItem(parent, "EdgeSet", wxString(), edgeSet);
}

void QuorvaneTree::AddTrimLoopNode(const wxTreeItemId& parent, RescueTrimLoop* trimLoop) {
  AppendObjectItem(parent, "TrimLoop", wxString(), trimLoop);
}

void QuorvaneTree::ShowWireframe(RescueWireframe*) { ShowProperties(PropertySet()); }

void QuorvaneTree::ShowPolyLine(RescuePolyLine* polyLine) {
  PropertySet set;
  set.AddInt("InnerNodeCount", polyLine->Nodes->CountAsInt());
  ShowProperties(set);
}

void QuorvaneTree::ShowTrimVertex(RescueTrimVertex*) { ShowProperties(PropertySet()); }

void QuorvaneTree::ShowTrimLoop(RescueTrimLoop* trimLoop) {
  PropertySet set;
  set.AddRescueString("LoopClass", trimLoop->LoopClass);
  set.AddInt64("FaceHint", trimLoop->FaceHint);
  set.AddInt("CountOfLoopEdge", trimLoop->TrimEdges->CountAsInt());
  ShowProperties(set);
}

void QuorvaneTree::ShowEdgeSet(RescueEdgeSet* edgeSet) {
  PropertySet set;
  set.AddInt("CountOfBoundaryLoop", edgeSet->BoundaryLoops->CountAsInt());
  set.AddInt("CountOfInteriorLoop", edgeSet->InteriorLoops->CountAsInt());
  ShowProperties(set);
}
