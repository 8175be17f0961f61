#include "QuorvaneTree.h"

#include "PropertyListCtrl.h"

wxIMPLEMENT_DYNAMIC_CLASS(QuorvaneTree, wxTreeCtrl);

QuorvaneTree::QuorvaneTree()
    : propertyList(nullptr), addVertexCoordinates(false), firstLastOnly(true), delayGeometry(true),
      delayProperty(false) {}

QuorvaneTree::QuorvaneTree(wxWindow* parent, PropertyListCtrl* propertyList, const wxString& file,
                           bool delayGeometry, bool delayProperty, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTreeCtrl(parent, id, pos, size, style, validator, name),
      propertyList(propertyList),
      addVertexCoordinates(false),
      firstLastOnly(true),
      file(file),
      delayGeometry(delayGeometry),
      delayProperty(delayProperty) {
  if (!file.empty()) ShowPath();
}

void QuorvaneTree::Reload() { ShowPath(); }

void QuorvaneTree::SetAddVertexCoordinates(bool on) { addVertexCoordinates = on; }

void QuorvaneTree::SetFirstLastOnly(bool on) { firstLastOnly = on; }

void QuorvaneTree::ShowPath() {
  DeleteAllItems();
  const wxTreeItemId root = AddRoot("Root");
  AppendItem(root, file);
  propertyList->SetProperties(PropertySet());
}
