// The right pane: a two-column Name/Value list of a PropertySet in which a row
// with items opens to one numbered child row per item.
#ifndef QUORVANE_PROPERTY_LIST_CTRL_H
#define QUORVANE_PROPERTY_LIST_CTRL_H

#include <wx/panel.h>
#include <wx/treelist.h>

#include "PropertySet.h"

class PropertyListCtrl : public wxTreeListCtrl {
 public:
  PropertyListCtrl();
  PropertyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

  // Replaces the whole list. Item rows are made when their row is first opened.
  void SetProperties(const PropertySet& set);

  void OnSize(wxSizeEvent& event);

 private:
  void OnItemExpanding(wxTreeListEvent& event);
  void MakeItems(wxTreeListItem row);

  wxPanel* panel;
  PropertySet properties;
  // Counts SetProperties calls, so a deferred MakeItems for a replaced row does nothing.
  unsigned generation;

  wxDECLARE_DYNAMIC_CLASS(PropertyListCtrl);
  wxDECLARE_EVENT_TABLE();
};

#endif
