// The left pane of a frame. For now it keeps what the frame gives it and shows
// the model's path; the model tree proper replaces this file, keeping the
// members below that the frame uses.
#ifndef QUORVANE_TREE_H
#define QUORVANE_TREE_H

#include <wx/treectrl.h>

class PropertyListCtrl;

class QuorvaneTree : public wxTreeCtrl {
 public:
  QuorvaneTree();
  // Must not let a thrown library message out: the frame is half built while
  // this runs, and a window whose construction fails cannot be taken back.
  QuorvaneTree(wxWindow* parent, PropertyListCtrl* propertyList, const wxString& file, bool delayGeometry,
               bool delayProperty, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxValidator& validator, const wxString& name);

  void Reload();
  void SetAddVertexCoordinates(bool on);
  void SetFirstLastOnly(bool on);
  bool GetAddVertexCoordinates() const { return addVertexCoordinates; }
  bool GetFirstLastOnly() const { return firstLastOnly; }

  const wxString& GetFile() const { return file; }
  bool GetDelayGeometry() const { return delayGeometry; }
  bool GetDelayProperty() const { return delayProperty; }

 private:
  void ShowPath();

  PropertyListCtrl* propertyList;
  bool addVertexCoordinates;
  bool firstLastOnly;
  wxString file;
  bool delayGeometry;
  bool delayProperty;

  wxDECLARE_DYNAMIC_CLASS(QuorvaneTree);
};

#endif
