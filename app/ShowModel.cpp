// The "Model" node with the model's whole hierarchy, and the model's rows.
#include <memory>

#include "QuorvaneRescue.h"
#include "QuorvaneTree.h"
#include "RescueBlock.h"
#include "RescueCoordinateSystem.h"
#include "RescueDocument.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescueLookup.h"
#include "RescueModel.h"
#include "RescuePropertyGroup.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueWellbore.h"
#include "RescueWireframeSet.h"

// The model's node is labelled with its name. Its children are added in a fixed order, one call
// per list, and that order is the order they appear in the tree.
void QuorvaneTree::AddModelNode(const wxTreeItemId& parent, RescueModel* model) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Model", model->Name, model);
  if (model->CoordinateSystem != nullptr) AddCoordinateSystemNode(node, model->CoordinateSystem);
  QuorvaneForEach(model->Units, [&](RescueUnit* unit) { AddUnitNode(node, unit); });
  QuorvaneForEach(model->Blocks, [&](RescueBlock* block) { AddBlockNode(node, block); });
  QuorvaneForEach(model->Horizons, [&](RescueHorizon* horizon) { AddHorizonNode(node, horizon); });
  QuorvaneForEach(model->Wellbores, [&](RescueWellbore* wellbore) { AddWellboreNode(node, wellbore); });
  QuorvaneForEach(model->Sections, [&](RescueSection* section) { AddSectionNode(node, section); });
  // Each global geometry loads its data as its node is added, so every one is loaded before the
  // property groups and wireframes that follow it.
  QuorvaneForEach(model->GlobalGeometries, [&](RescueGeometry* geometry) { AddGeometryNode(node, geometry); });
  QuorvaneForEach(model->ModelPropertyGroups,
                  [&](RescueModelPropertyGroup* group) { AddModelPropertyGroupNode(node, group); });
  QuorvaneForEach(model->GlobalGeometryPropertyGroups,
                  [&](RescuePropertyGroup* group) { AddPropertyGroupNode(node, group); });
  QuorvaneForEach(model->Histories, [&](RescueHistory* history) { AddHistoryNode(node, history); });
  QuorvaneForEach(model->Geobodies, [&](RescueGeobody* geobody) { AddGeobodyNode(node, geobody); });
  QuorvaneForEach(model->ReferenceSurfaces,
                  [&](RescueReferenceSurface* surface) { AddReferenceSurfaceNode(node, surface); });
  QuorvaneForEach(model->Lookups, [&](RescueLookup* lookup) { AddLookupNode(node, lookup); });
  QuorvaneForEach(model->EventDescriptions, [&](RescueEventDescr* eventDescr) { AddEventDescrNode(node, eventDescr); });
  QuorvaneForEach(model->FaultIntersections,
                  [&](RescueFaultIntersection* intersection) { AddFaultIntersectionNode(node, intersection); });
  QuorvaneForEach(model->Reservoirs, [&](RescueReservoir* reservoir) { AddReservoirNode(node, reservoir); });
  // The wireframe set is read with the wireframe data, which no node may have asked for yet.
  WireframeDataAtHand(model);
  // The wireframes are added only after WireframeDataAtHand has run. A null set adds no nodes, and
  // null entries are skipped.
  if (cSetRescueWireframe* wireframes = model->Wireframes) {
    // CountAsInt is called again on each pass, and indexes 0 up to that count are tried.
    for (int i = 0; i < wireframes->CountAsInt(); ++i)
      if (RescueWireframe* wireframe = wireframes->At(i)) AddWireframeNode(node, wireframe);
  }
  // The document file is read on this first request.
  RescueDocumentList* documents = nullptr;
  // When the read fails, a DocumentList node with a null object is still appended. A read that
  // succeeds but returns a null list adds no node.
  if (!ReadWhileBuilding("the document list", [&] { documents = model->GetDocumentList(); }))
    AppendObjectItem(node, "DocumentList", wxString(), nullptr);
  else if (documents != nullptr)
    AddDocumentListNode(node, documents);
  // Only the model's node is expanded, and the nodes under it keep their own collapsed state.
  Expand(node);
}

void QuorvaneTree::ShowModel(RescueModel* model) {
  // The creator-record fields are made for the caller.
  const std::unique_ptr<RescueString> vendorName(model->VendorName());
  // Each unique_ptr owns its returned string and deletes it when the function returns, so the
  // strings stay alive until ShowProperties has been called.
  const std::unique_ptr<RescueString> vendorVersion(model->VendorVersion());
  const std::unique_ptr<RescueString> modelDate(model->ModelDate());
  const std::unique_ptr<RescueString> userName(model->UserName());
  PropertySet set;
  set.AddRescueString("ModelName", model->Name);
  set.AddRescueString("VendorName", vendorName.get());
  set.AddRescueString("VendorVersion", vendorVersion.get());
  set.AddRescueString("ModelDate", modelDate.get());
  set.AddRescueString("UserName", userName.get());
  // Rotation is shown as the stored float, and IJKPreference as the C string the model returns.
  set.AddFloat("Rotation", model->Rotation);
  set.AddCString("IJKPreference", model->IJKPreference());
  ShowProperties(set);
}
