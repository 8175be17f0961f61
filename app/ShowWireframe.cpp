// Wireframes of the model's wireframe set and their poly lines, trim
// vertexes, edge sets and trim loops.
#include "QuorvaneTree.h"
#include "RescueModel.h"
#include "RescuePolyLine.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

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

// Wireframes read before the file broke off name no model: no node may show
// them, nor carry them when a later read of the file deletes them.
class FailedWireframeDataGoes {
 public:
  explicit FailedWireframeDataGoes(RescueModel* model) : model(model) {}
  ~FailedWireframeDataGoes() {
    if (!model->WireframesLoaded) model->UnloadWireframes();
  }
  FailedWireframeDataGoes(const FailedWireframeDataGoes&) = delete;
  FailedWireframeDataGoes& operator=(const FailedWireframeDataGoes&) = delete;

 private:
  RescueModel* model;
};

}  // namespace

// A read deletes the wireframes of the one before, whose elements earlier nodes may carry.
bool QuorvaneTree::WireframeDataAtHand(RescueModel* model) {
  if (model == nullptr) return false;
  if (!model->WireframesLoaded)
    ReadOnce("the wireframe data", model, [&] {
      const FailedWireframeDataGoes cleanUp(model);
      return model->LoadWireframes() != 0;
    });
  return model->WireframesLoaded != 0;
}

bool QuorvaneTree::WireframeAtHand(RescueWireframe* wireframe) {
  if (wireframe == nullptr || wireframe->Loaded) return true;
  return ReadOnce("the wireframe data", wireframe, [&] { return wireframe->Load() != 0; });
}

RescueEdgeSet* QuorvaneTree::AskEdgeSet(RescueModel* model, RescueEdgeSetStub* const& stubSlot,
                                        const RescueWireframeOwner* owner, const std::function<RescueEdgeSet*()>& ask) {
  if (!WireframeDataAtHand(model)) return nullptr;
  const RescueEdgeSetStub* stub = stubSlot;
  RescueWireframe* named = nullptr;
  if (stub != nullptr)
    named = stub->CachedWireframe != nullptr ? stub->CachedWireframe : model->Wireframes->FindById(stub->WireframeId);
  if (!WireframeAtHand(named) || !WireframeAtHand(owner != nullptr ? owner->Wireframe : nullptr)) return nullptr;
  RescueEdgeSet* edgeSet = nullptr;
  ReadWhileBuilding("the wireframe data", [&] { edgeSet = ask(); });
  return edgeSet;
}

// The element nodes are made when the node is first expanded (AddWireframeElementNodes).
void QuorvaneTree::AddWireframeNode(const wxTreeItemId& parent, RescueWireframe* wireframe) {
  const wxTreeItemId node = AppendObjectItem(parent, "Wireframe", wxString(), wireframe);
  if (HasElements(wireframe)) SetItemHasChildren(node, true);
}

// Each expansion that finds the side file not in memory reads it again, and
// says so when it fails; the elements it lacks still get their nodes.
void QuorvaneTree::AddWireframeElementNodes(const wxTreeItemId& node, RescueWireframe* wireframe) {
  ForgetRead(wireframe, "the wireframe data");
  WireframeAtHand(wireframe);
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
