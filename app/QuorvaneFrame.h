// The top-level window of one model: menus, the model tree on the left, the
// property list on the right, a status line and a drop target for model files.
#ifndef QUORVANE_FRAME_H
#define QUORVANE_FRAME_H

#include <wx/aboutdlg.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/laywin.h>

class PropertyListCtrl;
class QuorvaneTree;

enum {
  ID_OPEN = 16000,
  ID_RELOAD = 16001,
  ID_CLOSE = 16002,
  ID_ADD_VERTEX_COORDINATES = 16003,
  ID_FIRST_LAST_ONLY = 16004,
  ID_ABOUT = 16005,
  ID_TREE_WINDOW = 16006,
  ID_PROPERTY_WINDOW = 16007
};

class QuorvaneFrame : public wxFrame {
 public:
  QuorvaneFrame();
  // Builds the window and, through the tree, opens the model; the caller shows it.
  QuorvaneFrame(wxWindow* parent, const wxString& file, bool delayGeometry, bool delayProperty,
                const wxString& version);

  bool OpenDroppedFiles(wxCoord x, wxCoord y, const wxArrayString& files);
  // Every model gets a frame of its own with this frame's options; shown at once.
  QuorvaneFrame* OpenInNewFrame(const wxString& file);
  wxAboutDialogInfo MakeAboutInfo() const;

  QuorvaneTree* GetTree() const { return tree; }
  PropertyListCtrl* GetPropertyList() const { return propertyList; }
  wxSashLayoutWindow* GetTreeWindow() const { return treeWindow; }
  wxSashLayoutWindow* GetPropertyWindow() const { return propertyWindow; }
  bool GetDelayGeometry() const { return delayGeometry; }
  bool GetDelayProperty() const { return delayProperty; }
  const wxString& GetVersion() const { return version; }

  void OnOpen(wxCommandEvent& event);
  void OnReload(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  void OnAddVertexCoordinates(wxCommandEvent& event);
  void OnUpdateAddVertexCoordinates(wxUpdateUIEvent& event);
  void OnFirstLastOnly(wxCommandEvent& event);
  void OnUpdateFirstLastOnly(wxUpdateUIEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnSashDrag(wxSashEvent& event);
  void OnSize(wxSizeEvent& event);

 private:
  QuorvaneTree* tree;
  wxSashLayoutWindow* treeWindow;
  wxSashLayoutWindow* propertyWindow;
  bool delayGeometry;
  bool delayProperty;
  wxString version;
  PropertyListCtrl* propertyList;
  // The property pane's size as last dragged; the tree takes the rest.
  wxSize propertySize;

  // Lays the panes out as a drag does, at construction and at every resize too.
  void LayOutPanes();

  wxDECLARE_DYNAMIC_CLASS(QuorvaneFrame);
  wxDECLARE_EVENT_TABLE();
};

// The file dialog of start-up and of File>Open, modal over the parent (none at
// start-up); true and the chosen path when it is answered with OK. It lists
// both forms of a main file, binary and text.
bool QuorvaneAskForModelFile(wxWindow* parent, wxString* path);

class MyFileDropTarget : public wxFileDropTarget {
 public:
  explicit MyFileDropTarget(QuorvaneFrame* frame) : frame(frame) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

 private:
  QuorvaneFrame* frame;
};

#endif
