#include "QuorvaneFrame.h"

#include <wx/filedlg.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#include "PropertyListCtrl.h"
#include "QuorvaneRescue.h"
#include "QuorvaneTree.h"

namespace {

constexpr int kMinimumSash = 50;
constexpr int kDefaultPaneWidth = 300;
// Room for the property pane at its first width beside the narrowest tree, and
// for the property list's header over the least length of its scroll bar (74
// pixels with the usual theme): GTK asserts when a scroll bar gets less.
const wxSize kLeastClientSize(kDefaultPaneWidth + kMinimumSash, 100);

wxSashLayoutWindow* MakeSideWindow(wxWindow* parent, wxWindowID id, wxLayoutAlignment alignment) {
  wxSashLayoutWindow* window = new wxSashLayoutWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                                                      wxSW_3D | wxCLIP_CHILDREN, "layoutWindow");
  window->SetOrientation(wxLAYOUT_VERTICAL);
  window->SetAlignment(alignment);
  window->SetDefaultSize(wxSize(kDefaultPaneWidth, kDefaultPaneWidth));
  window->SetMinimumSizeX(kMinimumSash);
  window->SetMinimumSizeY(kMinimumSash);
#ifdef __WXGTK__
  // At every resize the sash window lays out its panel and draws its border
  // through a client DC, and until the window has a native window of its own
  // the toolkit draws that DC's lines on the desktop. The first paint draws the
  // border anyway: until then the panel is laid out here, as the window would.
  window->Bind(wxEVT_SIZE, [window](wxSizeEvent& event) {
    if (window->GTKGetDrawingWindow() != nullptr) {
      event.Skip();
      return;
    }
    if (window->GetChildren().size() != 1) return;
    const int border = window->GetDefaultBorderSize();
    wxRect rect(window->GetClientSize());
    if (window->GetSashVisible(wxSASH_TOP)) {
      rect.y += border;
      rect.height -= border;
    }
    if (window->GetSashVisible(wxSASH_LEFT)) {
      rect.x += border;
      rect.width -= border;
    }
    if (window->GetSashVisible(wxSASH_RIGHT)) rect.width -= border;
    if (window->GetSashVisible(wxSASH_BOTTOM)) rect.height -= border;
    window->GetChildren().front()->SetSize(rect.Deflate(window->GetExtraBorderSize()));
  });
#endif
  return window;
}

wxPanel* MakePanel(wxWindow* parent) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

// Library messages end up here only when a lower layer let one through; the
// window that asked stays usable.
template <typename Work>
void GuardLibraryCall(wxWindow* window, Work work) {
  try {
    work();
  } catch (const char* message) {
    QuorvaneReportLibraryError(message, window);
  }
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(QuorvaneFrame, wxFrame);

wxBEGIN_EVENT_TABLE(QuorvaneFrame, wxFrame)
  EVT_MENU(ID_OPEN, QuorvaneFrame::OnOpen)
  EVT_MENU(ID_RELOAD, QuorvaneFrame::OnReload)
  EVT_MENU(ID_CLOSE, QuorvaneFrame::OnClose)
  EVT_MENU(ID_ADD_VERTEX_COORDINATES, QuorvaneFrame::OnAddVertexCoordinates)
  EVT_UPDATE_UI(ID_ADD_VERTEX_COORDINATES, QuorvaneFrame::OnUpdateAddVertexCoordinates)
  EVT_MENU(ID_FIRST_LAST_ONLY, QuorvaneFrame::OnFirstLastOnly)
  EVT_UPDATE_UI(ID_FIRST_LAST_ONLY, QuorvaneFrame::OnUpdateFirstLastOnly)
  EVT_MENU(ID_ABOUT, QuorvaneFrame::OnAbout)
  EVT_SASH_DRAGGED(ID_PROPERTY_WINDOW, QuorvaneFrame::OnSashDrag)
  EVT_SIZE(QuorvaneFrame::OnSize)
wxEND_EVENT_TABLE()

QuorvaneFrame::QuorvaneFrame()
    : tree(nullptr),
      treeWindow(nullptr),
      propertyWindow(nullptr),
      delayGeometry(true),
      delayProperty(false),
      propertyList(nullptr),
      propertySize(kDefaultPaneWidth, kDefaultPaneWidth) {}

QuorvaneFrame::QuorvaneFrame(wxWindow* parent, const wxString& file, bool delayGeometry, bool delayProperty,
                             const wxString& version)
    : wxFrame(parent, wxID_ANY, "Quorvane - " + file, wxDefaultPosition, wxSize(600, 600),
              wxDEFAULT_FRAME_STYLE, "frame"),
      tree(nullptr),
      treeWindow(nullptr),
      propertyWindow(nullptr),
      delayGeometry(delayGeometry),
      delayProperty(delayProperty),
      version(version),
      propertyList(nullptr),
      propertySize(kDefaultPaneWidth, kDefaultPaneWidth) {
  wxMenu* fileMenu = new wxMenu;
  fileMenu->Append(ID_OPEN, "&Open RESCUE file\tCtrl+O", "");
  fileMenu->Append(ID_RELOAD, "&Reload current file\tCtrl+R", "");
  fileMenu->AppendSeparator();
  fileMenu->Append(ID_CLOSE, "&Close\tCtrl+Q", "");
  wxMenu* viewMenu = new wxMenu;
  viewMenu->AppendCheckItem(ID_ADD_VERTEX_COORDINATES, "&Add vertex coordinates to X,Y,Z values", "");
  viewMenu->AppendCheckItem(ID_FIRST_LAST_ONLY, "&Show only first && last 5 items in corners of grid geometry", "");
  wxMenu* helpMenu = new wxMenu;
  helpMenu->Append(ID_ABOUT, "&About", "");
  wxMenuBar* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(viewMenu, "&View");
  menuBar->Append(helpMenu, "&Help");
  SetMenuBar(menuBar);

  treeWindow = MakeSideWindow(this, ID_TREE_WINDOW, wxLAYOUT_LEFT);
  propertyWindow = MakeSideWindow(this, ID_PROPERTY_WINDOW, wxLAYOUT_RIGHT);
  propertyWindow->SetSashVisible(wxSASH_LEFT, true);

  // The list comes first: the tree opens the model as it is made and shows the model's rows at once.
  wxPanel* propertyPanel = MakePanel(propertyWindow);
  wxBoxSizer* propertySizer = new wxBoxSizer(wxVERTICAL);
  propertyList = new PropertyListCtrl(propertyPanel, wxID_ANY);
  propertySizer->Add(propertyList, 1, wxEXPAND);
  propertyPanel->SetSizerAndFit(propertySizer);

  wxPanel* treePanel = MakePanel(treeWindow);
  wxBoxSizer* treeSizer = new wxBoxSizer(wxVERTICAL);
  tree = new QuorvaneTree(treePanel, propertyList, file, delayGeometry, delayProperty, wxID_ANY, wxDefaultPosition,
                          wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT,
                          wxDefaultValidator, "treeCtrl");
  treeSizer->Add(tree, 1, wxEXPAND);
  treePanel->SetSizerAndFit(treeSizer);

  LayOutPanes();
  SetDropTarget(new MyFileDropTarget(this));
  CreateStatusBar(1, wxST_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");
  SetMinClientSize(kLeastClientSize);
  // Nothing takes the keyboard by itself; the arrow keys walk the tree at once.
  tree->SetFocus();

#ifdef __WXGTK__
  // Left to itself, the toolkit holds back the first frame's show until the
  // window manager tells the size of its borders, and meanwhile lays the frame
  // out at 2 x 1 pixels: too narrow for the menu bar, which makes GTK assert
  // and the window flicker through tiny sizes. Shown at once, the frame is laid
  // out at its own size; the toolkit keeps the client size when the borders
  // become known.
  m_deferShow = false;
#endif
}

QuorvaneFrame* QuorvaneFrame::OpenInNewFrame(const wxString& file) {
  QuorvaneFrame* frame = new QuorvaneFrame(nullptr, file, delayGeometry, delayProperty, version);
  frame->Show(true);
  return frame;
}

bool QuorvaneFrame::OpenDroppedFiles(wxCoord, wxCoord, const wxArrayString& files) {
  wxBusyCursor busy;
  for (const wxString& file : files) GuardLibraryCall(this, [&] { OpenInNewFrame(file); });
  return true;
}

wxAboutDialogInfo QuorvaneFrame::MakeAboutInfo() const {
  wxAboutDialogInfo info;
  info.SetName("Quorvane");
  info.SetVersion(version);
  info.SetDescription("Browse a RESCUE model");
  info.SetCopyright("Built by the Quorvane developers on wxWidgets");
  // The program has no icon. Given none, the native box shows its picture of
  // a missing image instead, so it gets a single clear pixel.
  wxImage clear(1, 1);
  clear.SetAlpha();
  clear.SetAlpha(0, 0, wxIMAGE_ALPHA_TRANSPARENT);
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(clear));
  info.SetIcon(icon);
  return info;
}

void QuorvaneFrame::OnOpen(wxCommandEvent&) {
  wxString file;
  if (!QuorvaneAskForModelFile(this, &file)) return;
  GuardLibraryCall(this, [&] { OpenInNewFrame(file); });
}

void QuorvaneFrame::OnReload(wxCommandEvent&) {
  GuardLibraryCall(this, [&] { tree->Reload(); });
}

void QuorvaneFrame::OnClose(wxCommandEvent&) { Close(false); }

void QuorvaneFrame::OnAddVertexCoordinates(wxCommandEvent& event) {
  GuardLibraryCall(this, [&] { tree->SetAddVertexCoordinates(event.IsChecked()); });
}

void QuorvaneFrame::OnUpdateAddVertexCoordinates(wxUpdateUIEvent& event) {
  if (tree != nullptr) event.Check(tree->GetAddVertexCoordinates());
}

void QuorvaneFrame::OnFirstLastOnly(wxCommandEvent& event) {
  GuardLibraryCall(this, [&] { tree->SetFirstLastOnly(event.IsChecked()); });
}

void QuorvaneFrame::OnUpdateFirstLastOnly(wxUpdateUIEvent& event) {
  if (tree != nullptr) event.Check(tree->GetFirstLastOnly());
}

void QuorvaneFrame::OnAbout(wxCommandEvent&) { wxAboutBox(MakeAboutInfo(), this); }

void QuorvaneFrame::OnSashDrag(wxSashEvent& event) {
  const wxRect rect = event.GetDragRect();
  // The tree, which takes what the property pane leaves, keeps the same least width.
  if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE || rect.width < kMinimumSash ||
      rect.height < kMinimumSash || GetClientSize().x - rect.width < kMinimumSash)
    return;
  propertySize = rect.GetSize();
  LayOutPanes();
}

void QuorvaneFrame::OnSize(wxSizeEvent& event) {
  // The toolkit keeps the least size of the whole window, borders included,
  // and the window manager tells the borders' size only after the first show:
  // given again, the least size is the client's once more.
  if (GetMinClientSize() != kLeastClientSize) SetMinClientSize(kLeastClientSize);
  LayOutPanes();
  event.Skip();
}

void QuorvaneFrame::LayOutPanes() {
  if (propertyWindow == nullptr) return;  // a size event while the frame is made
  // A frame too narrow for the dragged width narrows the property pane, not the
  // tree below its least width; the dragged width comes back when there is room.
  const int width = std::max(kMinimumSash, std::min(propertySize.x, GetClientSize().x - kMinimumSash));
  propertyWindow->SetDefaultSize(wxSize(width, propertySize.y));
  // The tree window takes whatever the property window leaves.
  wxLayoutAlgorithm().LayoutFrame(this, treeWindow);
}

bool QuorvaneAskForModelFile(wxWindow* parent, wxString* path) {
  wxFileDialog dialog(parent, "Select RESCUE file", "", "", "RESCUE files (*.bin;*.txt)|*.bin;*.txt",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK) return false;
  *path = dialog.GetPath();
  return true;
}

bool MyFileDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) {
  return frame->OpenDroppedFiles(x, y, files);
}
