// Sections, reference surfaces, block-unit horizon surfaces and IJ surfaces
// with their node coordinates.
#include "QuorvaneTree.h"
#include "RescueFramework.h"
#include "RescueModel.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"

// Maps the stored surface type code to the text shown in the SurfaceType row; codes 5, 6 and 7 all
// read "CONTACT", and any code outside 0 to 8, negative ones included, reads "unknown".
const char* QuorvaneSurfaceTypeName(int surfaceType) {
  switch (surfaceType) {
    case 0: return "AUXILLIARY";
    case 1: return "FAULT";
    case 2: return "UNCONFORMITY";
    case 3: return "BOUNDARY";
    case 4: return "HORIZON";
    case 5:
    case 6:
    case 7: return "CONTACT";
    case 8: return "DOME";
    default: return "unknown";
  }
}

// Sections, reference surfaces and block-unit horizon surfaces share this child order: loose
// properties, then property groups, then IJ surfaces.
void QuorvaneTree::AddSurfaceChildNodes(const wxTreeItemId& node, RescueSurface* surface) {
  QuorvaneForEach(surface->Properties, [&](RescueProperty* property) { AddPropertyNode(node, property); });
  QuorvaneForEach(surface->PropertyGroups, [&](RescuePropertyGroup* group) { AddPropertyGroupNode(node, group); });
  QuorvaneForEach(surface->IJSurfaces, [&](RescueIJSurface* ij) { AddIJSurfaceNode(node, ij); });
}

// A section without an edge set of its own gets a new one in its wireframe.
void QuorvaneTree::AddSectionNode(const wxTreeItemId& parent, RescueSection* section) {
  const wxTreeItemId node = AppendNamedObjectItem(parent, "Section", section->SectionName, section);
  AddSurfaceChildNodes(node, section);
  // AskEdgeSet loads the model's wireframe data, the wireframe the stub names and the section's
  // own wireframe before it runs the lambda; if any of these reads fails it returns null and the
  // section gets no edge set child.
  if (RescueEdgeSet* edgeSet =
          AskEdgeSet(section->GetModel(), section->EdgeSetStub, section, [&] { return section->GetEdgeSet(); }))
    AddEdgeSetNode(node, edgeSet);
}

void QuorvaneTree::AddReferenceSurfaceNode(const wxTreeItemId& parent, RescueReferenceSurface* surface) {
  // Reference surfaces carry no name, so the item gets an empty name and its children are added
  // straight under it.
  AddSurfaceChildNodes(AppendObjectItem(parent, "ReferenceSurface", wxString(), surface), surface);
}

void QuorvaneTree::AddBlockUnitHorizonSurfaceNode(const wxTreeItemId& parent, RescueBlockUnitHorizonSurface* surface) {
  AddSurfaceChildNodes(AppendObjectItem(parent, "BlockUnitHorizonSurface", wxString(), surface), surface);
}

void QuorvaneTree::AddIJSurfaceNode(const wxTreeItemId& parent, RescueIJSurface* ij) {
  const wxTreeItemId node = AppendObjectItem(parent, "IJSurface", wxString(), ij);
  // The grid child comes first when the IJ surface has one.
  if (ij->Grid != nullptr) AddGridNode(node, ij->Grid);
  // Without nodes, neither the triplet array child nor the geometry children are added, though a
  // grid child may already be there.
  if (ij->Nodes == nullptr) return;
  AddTripletArrayNode(node, ij->Nodes);
  AddIJSurfaceGeometryNodes(node, ij);
}

void QuorvaneTree::AddTripletArrayNode(const wxTreeItemId& parent, RescueTripletArray* array) {
  // The triplet array node stays a leaf; its figures show only as rows in ShowTripletArray.
  AppendObjectItem(parent, "TripletArray", wxString(), array);
}

void QuorvaneTree::AddSurfaceRows(PropertySet* set, RescueSurface* surface) {
  // The surface type name is the only row a surface contributes.
  set->AddCString("SurfaceType", QuorvaneSurfaceTypeName(surface->SurfaceType));
}

void QuorvaneTree::AddReferenceSurfaceRows(PropertySet* set, RescueReferenceSurface* surface) {
  // A reference surface adds no rows of its own beyond the surface type.
  AddSurfaceRows(set, surface);
}

void QuorvaneTree::ShowSection(RescueSection* section) {
  PropertySet set;
  set.AddRescueString("SectionName", section->SectionName);
  AddSurfaceRows(&set, section);
  ShowProperties(set);
}

void QuorvaneTree::ShowSurface(RescueSurface* surface) {
  PropertySet set;
  AddSurfaceRows(&set, surface);
  ShowProperties(set);
}

void QuorvaneTree::ShowReferenceSurface(RescueReferenceSurface* surface) {
  PropertySet set;
  AddReferenceSurfaceRows(&set, surface);
  ShowProperties(set);
}

void QuorvaneTree::ShowBlockUnitHorizonSurface(RescueBlockUnitHorizonSurface* surface) {
  PropertySet set;
  // The block-unit horizon surface is passed as a reference surface, so it shows the same rows.
  AddReferenceSurfaceRows(&set, surface);
  ShowProperties(set);
}

void QuorvaneTree::ShowIJSurface(RescueIJSurface* ij) {
  PropertySet set;
  // Each count is the size of its list's set, narrowed to int for AddInt; all three lists are
  // dereferenced without a null check.
  set.AddInt("SurfaceCellCount", static_cast<int>(ij->SurfaceCells->set->count));
  set.AddInt("SurfaceGridCount", static_cast<int>(ij->SurfaceToGrids->set->count));
  set.AddInt("StairSteppedFaultCount", static_cast<int>(ij->StairSteppedFaults->set->count));
  ShowProperties(set);
}

void QuorvaneTree::ShowTripletArray(RescueTripletArray* array) {
  PropertySet set;
  AddTripletArrayRows(&set, array);
  ShowProperties(set);
}
