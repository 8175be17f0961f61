// The main frame: menus and identifiers, layout and sash drags, the View
// options, new frames for Open and drops, Close, About and the status line.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <cstdio>
#include <cstring>

#include "GuiTest.h"
#include "ModelFileWriter.h"
#include "PropertyListCtrl.h"
#include "QuorvaneFrame.h"
#include "QuorvaneTree.h"

// Failures name a pane's place and size rather than its bytes.
static void PrintTo(const wxRect& rect, std::ostream* out) {
  *out << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
}

namespace {

class FrameTest : public testing::Test {
 protected:
  void TearDown() override { DestroyAllTopLevelWindows(); }

  QuorvaneFrame* MakeFrame(const wxString& file = "/models/first.bin", bool delayGeometry = false,
                           bool delayProperty = true) {
    QuorvaneFrame* frame = new QuorvaneFrame(nullptr, file, delayGeometry, delayProperty, "2.7 v37.6");
    frame->Show(true);
    Pump();
    return frame;
  }

  static void SendMenu(QuorvaneFrame* frame, int id, bool checked = false) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    event.SetInt(checked ? 1 : 0);
    frame->HandleWindowEvent(event);
  }

  static void DragSash(QuorvaneFrame* frame, int width, int height,
                       wxSashDragStatus status = wxSASH_STATUS_OK) {
    wxSashEvent event(ID_PROPERTY_WINDOW, wxSASH_LEFT);
    event.SetEventObject(frame->GetPropertyWindow());
    event.SetDragRect(wxRect(0, 0, width, height));
    event.SetDragStatus(status);
    frame->GetPropertyWindow()->HandleWindowEvent(event);
  }

  static bool IsChecked(QuorvaneFrame* frame, int id) {
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return frame->GetMenuBar()->IsChecked(id);
  }
};

// In a process of its own on a managed display: shrinks a frame on a model far
// below its panes' default widths, to the least size the frame allows, and
// back, then ends. Its tree and its property list hold more than the least size
// shows, so both panes have scroll bars. The exit code says whether the least
// size kept its client size once the window manager had told the borders, both
// panes stayed in sight at every size, and the property pane came back at its
// width with the tree in the rest.
void ShrinkToTheLeastSizeAndBackOnManagedDisplay() {
  int status = 4;
  {
    TempDir dir;
    const std::string path = dir.File("model.bin");
    modelfile::Model m;
    for (int i = 0; i < 12; ++i) m.units.push_back({10 + i, "Unit " + std::to_string(i), 0, 0, 0, 0, 0, {}});
    if (modelfile::WriteModelFile(m, path)) {
      QuorvaneFrame* frame = new QuorvaneFrame(nullptr, path, true, false, "2.7 v37.6");
      frame->Show(true);
      if (PumpUntil([&] { return frame->IsShownOnScreen(); }, 20000)) {
        status = 0;
        // The frame's least client size: read from the frame here, it could still
        // count borders that the window manager has not told yet.
        const wxSize least(350, 100);
        // The toolkit and the window manager keep the frame at its least size where that is larger.
        for (const wxSize& size : {wxSize(400, 300), wxSize(300, 200), wxSize(1, 1), wxSize(600, 600)}) {
          frame->SetSize(size);
          PumpUntil([&] { return frame->GetSize() == size; }, 1000);
          Pump();
          const wxSize client = frame->GetClientSize();
          const wxRect tree = frame->GetTreeWindow()->GetRect(), property = frame->GetPropertyWindow()->GetRect();
          const bool inSight = tree.width >= 50 && property.width >= 50 && property.GetRight() < client.x;
          const bool leastKept = size != wxSize(1, 1) || (client == least && frame->GetMinClientSize() == least);
          const bool placed = tree == wxRect(0, 0, client.x - 300, client.y) &&
                              property == wxRect(client.x - 300, 0, 300, client.y);
          if (!inSight || !leastKept || (size == wxSize(600, 600) && !placed)) {
            fprintf(stderr, "at %dx%d: client %dx%d (least %dx%d) tree %d,%d %dx%d property %d,%d %dx%d\n", size.x,
                    size.y, client.x, client.y, least.x, least.y, tree.x, tree.y, tree.width, tree.height, property.x,
                    property.y, property.width, property.height);
            status = 5;
          }
        }
      }
      DestroyAllTopLevelWindows();
    }
  }
  fflush(stderr);
  _exit(status);
}

// What the screen shows at its top left corner, where a window that is not yet
// on the screen has its place.
wxImage ScreenCorner() {
  wxBitmap bitmap(640, 640);
  {
    wxScreenDC screen;
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, 640, 640, &screen, 0, 0);
  }
  return bitmap.ConvertToImage();
}

// In a process of its own on a managed display, where no other test puts its
// windows: makes a frame, lays it out and resizes it without showing it, and
// ends; the exit code says whether the screen stayed as it was.
void MakeFrameWithoutShowingItOnManagedDisplay() {
  int status = 4;
  {
    LogCapture log;  // the path holds no model
    const wxImage before = ScreenCorner();
    QuorvaneFrame* frame = new QuorvaneFrame(nullptr, "/models/first.bin", true, false, "2.7 v37.6");
    frame->SetSize(500, 400);
    Pump();
    const wxImage after = ScreenCorner();
    status = memcmp(before.GetData(), after.GetData(), 640 * 640 * 3) == 0 ? 0 : 5;
    DestroyAllTopLevelWindows();
  }
  fflush(stderr);
  _exit(status);
}

TEST_F(FrameTest, IdentifiersHaveTheirNumbers) {
  EXPECT_EQ(ID_OPEN, 16000);
  EXPECT_EQ(ID_RELOAD, 16001);
  EXPECT_EQ(ID_CLOSE, 16002);
  EXPECT_EQ(ID_ADD_VERTEX_COORDINATES, 16003);
  EXPECT_EQ(ID_FIRST_LAST_ONLY, 16004);
  EXPECT_EQ(ID_ABOUT, 16005);
  EXPECT_EQ(ID_TREE_WINDOW, 16006);
  EXPECT_EQ(ID_PROPERTY_WINDOW, 16007);
}

TEST_F(FrameTest, MenusHoldTheirItemsInOrder) {
  QuorvaneFrame* frame = MakeFrame();
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 3u);
  struct Item {
    int id;  // wxID_SEPARATOR for a separator
    const char* label;
    wxItemKind kind;
  };
  const std::vector<std::pair<const char*, std::vector<Item>>> menus = {
      {"&File",
       {{ID_OPEN, "&Open RESCUE file\tCtrl+O", wxITEM_NORMAL},
        {ID_RELOAD, "&Reload current file\tCtrl+R", wxITEM_NORMAL},
        {wxID_SEPARATOR, "", wxITEM_SEPARATOR},
        {ID_CLOSE, "&Close\tCtrl+Q", wxITEM_NORMAL}}},
      {"&View",
       {{ID_ADD_VERTEX_COORDINATES, "&Add vertex coordinates to X,Y,Z values", wxITEM_CHECK},
        {ID_FIRST_LAST_ONLY, "&Show only first && last 5 items in corners of grid geometry", wxITEM_CHECK}}},
      {"&Help", {{ID_ABOUT, "&About", wxITEM_NORMAL}}}};
  for (size_t m = 0; m < menus.size(); ++m) {
    SCOPED_TRACE(menus[m].first);
    EXPECT_EQ(bar->GetMenuLabel(m), menus[m].first);
    const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
    ASSERT_EQ(items.size(), menus[m].second.size());
    size_t i = 0;
    for (wxMenuItem* item : items) {
      const Item& expected = menus[m].second[i++];
      EXPECT_EQ(item->GetKind(), expected.kind);
      if (expected.kind == wxITEM_SEPARATOR) continue;
      EXPECT_EQ(item->GetId(), expected.id);
      EXPECT_EQ(item->GetItemLabel(), expected.label);
      EXPECT_EQ(item->GetHelp(), "");
    }
  }
}

TEST_F(FrameTest, WindowHasTitleSizeSideWindowsAndStatusLine) {
  LogCapture log;
  QuorvaneFrame* frame = MakeFrame("/models/100%s.bin");
  EXPECT_EQ(frame->GetTitle(), "Quorvane - /models/100%s.bin");
  EXPECT_EQ(frame->GetName(), "frame");
  EXPECT_EQ(frame->GetSize(), wxSize(600, 600));

  wxSashLayoutWindow* left = frame->GetTreeWindow();
  wxSashLayoutWindow* right = frame->GetPropertyWindow();
  EXPECT_EQ(left->GetId(), ID_TREE_WINDOW);
  EXPECT_EQ(right->GetId(), ID_PROPERTY_WINDOW);
  for (wxSashLayoutWindow* window : {left, right}) {
    EXPECT_EQ(window->GetOrientation(), wxLAYOUT_VERTICAL);
    EXPECT_EQ(window->GetMinimumSizeX(), 50);
    EXPECT_EQ(window->GetMinimumSizeY(), 50);
    EXPECT_EQ(window->GetName(), "layoutWindow");
  }
  EXPECT_EQ(left->GetAlignment(), wxLAYOUT_LEFT);
  EXPECT_EQ(right->GetAlignment(), wxLAYOUT_RIGHT);
  EXPECT_TRUE(right->GetSashVisible(wxSASH_LEFT));
  for (wxSashEdgePosition edge : {wxSASH_TOP, wxSASH_RIGHT, wxSASH_BOTTOM, wxSASH_LEFT})
    EXPECT_FALSE(left->GetSashVisible(edge));

  // The tree and the list live in panels of their side windows.
  EXPECT_EQ(frame->GetTree()->GetParent()->GetParent(), left);
  EXPECT_EQ(frame->GetPropertyList()->GetParent()->GetParent(), right);
  EXPECT_EQ(frame->GetTree()->GetName(), "treeCtrl");
  EXPECT_TRUE(frame->GetTree()->HasFlag(wxTR_HIDE_ROOT));
  // The tree was given the path (there is no model behind it).
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /models/100%s.bin"});

  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetFieldsCount(), 1);
  EXPECT_EQ(status->GetId(), 0);
  EXPECT_EQ(status->GetName(), "status_line");
  EXPECT_NE(frame->GetDropTarget(), nullptr);
}

TEST_F(FrameTest, LayoutGivesEachSideItsDefaultWidth) {
  QuorvaneFrame* frame = MakeFrame();
  const wxSize client = frame->GetClientSize();
  EXPECT_EQ(frame->GetTreeWindow()->GetRect(), wxRect(0, 0, 300, client.y));
  EXPECT_EQ(frame->GetPropertyWindow()->GetRect(), wxRect(client.x - 300, 0, 300, client.y));
}

TEST_F(FrameTest, SashDragBelowFiftyIsIgnoredAndFiftyTakesEffect) {
  QuorvaneFrame* frame = MakeFrame();
  const wxSize client = frame->GetClientSize();
  const wxRect before = frame->GetPropertyWindow()->GetRect();

  DragSash(frame, 49, 400);
  DragSash(frame, 200, 49);
  DragSash(frame, 200, 400, wxSASH_STATUS_OUT_OF_RANGE);
  // Nor may the tree, which takes the rest, be left less than fifty wide.
  DragSash(frame, client.x - 49, 400);
  EXPECT_EQ(frame->GetPropertyWindow()->GetRect(), before);
  DragSash(frame, client.x - 50, 400);
  EXPECT_EQ(frame->GetTreeWindow()->GetRect(), wxRect(0, 0, 50, client.y));

  DragSash(frame, 50, 400);
  EXPECT_EQ(frame->GetPropertyWindow()->GetRect(), wxRect(client.x - 50, 0, 50, client.y));
  // The tree window, laid out as the main window, fills what is left.
  EXPECT_EQ(frame->GetTreeWindow()->GetRect(), wxRect(0, 0, client.x - 50, client.y));
}

TEST_F(FrameTest, ResizeKeepsTheDraggedWidthAndTheTreeTakesTheRest) {
  QuorvaneFrame* frame = MakeFrame();
  DragSash(frame, 420, 400);
  struct Step {
    wxSize size;
    int propertyWidth;  // -1: the client width less the tree's least width of 50
  };
  // Too narrow for the dragged width, the property pane gives way to the tree's
  // least width; it gets the dragged width back once there is room.
  const Step steps[] = {{{800, 600}, 420}, {{400, 300}, -1}, {{900, 500}, 420}, {{600, 600}, 420}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.size));
    frame->SetSize(step.size);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetSize() == step.size; }));
    Pump();
    const wxSize client = frame->GetClientSize();
    const int width = step.propertyWidth < 0 ? client.x - 50 : step.propertyWidth;
    EXPECT_EQ(frame->GetPropertyWindow()->GetRect(), wxRect(client.x - width, 0, width, client.y));
    EXPECT_EQ(frame->GetTreeWindow()->GetRect(), wxRect(0, 0, client.x - width, client.y));
  }
}

TEST_F(FrameTest, ShrinkingTheFrameToItsLeastSizeUnderAWindowManagerDrawsWithoutToolkitComplaints) {
  DeathTestOnManagedDisplay display;
  if (!display.Available()) GTEST_SKIP() << "needs Xvfb and openbox";
  ASSERT_TRUE(display.Ready()) << "Xvfb or openbox did not start";
  EXPECT_EXIT(ShrinkToTheLeastSizeAndBackOnManagedDisplay(), testing::ExitedWithCode(0), WithoutToolkitComplaints());
}

TEST_F(FrameTest, FrameNotYetShownDrawsNothingOnTheScreen) {
  DeathTestOnManagedDisplay display;
  if (!display.Available()) GTEST_SKIP() << "needs Xvfb and openbox";
  ASSERT_TRUE(display.Ready()) << "Xvfb or openbox did not start";
  EXPECT_EXIT(MakeFrameWithoutShowingItOnManagedDisplay(), testing::ExitedWithCode(0), "");
}

TEST_F(FrameTest, ViewOptionsStartClearAndSetAndFollowTheTree) {
  QuorvaneFrame* frame = MakeFrame();
  EXPECT_FALSE(IsChecked(frame, ID_ADD_VERTEX_COORDINATES));
  EXPECT_TRUE(IsChecked(frame, ID_FIRST_LAST_ONLY));

  SendMenu(frame, ID_ADD_VERTEX_COORDINATES, true);
  SendMenu(frame, ID_FIRST_LAST_ONLY, false);
  EXPECT_TRUE(frame->GetTree()->GetAddVertexCoordinates());
  EXPECT_FALSE(frame->GetTree()->GetFirstLastOnly());
  EXPECT_TRUE(IsChecked(frame, ID_ADD_VERTEX_COORDINATES));
  EXPECT_FALSE(IsChecked(frame, ID_FIRST_LAST_ONLY));

  // The options belong to one frame.
  QuorvaneFrame* other = MakeFrame("/models/second.bin");
  EXPECT_FALSE(IsChecked(other, ID_ADD_VERTEX_COORDINATES));
  EXPECT_TRUE(IsChecked(other, ID_FIRST_LAST_ONLY));
}

TEST_F(FrameTest, CloseCommandClosesOnlyItsFrame) {
  QuorvaneFrame* first = MakeFrame("/models/first.bin");
  QuorvaneFrame* second = MakeFrame("/models/second.bin");
  SendMenu(second, ID_CLOSE);
  EXPECT_TRUE(PumpUntil([&] { return Frames().size() == 1; }));
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0], first);
}

TEST_F(FrameTest, DroppedFilesOpenOneNewFrameEachInDropOrder) {
  QuorvaneFrame* target = MakeFrame("/models/target.bin", true, false);
  wxArrayString files;
  files.Add("/drop/a.bin");
  files.Add("/drop/b 100%.bin");
  files.Add("/drop/c.bin");
  wxFileDropTarget* drop = dynamic_cast<wxFileDropTarget*>(target->GetDropTarget());
  ASSERT_NE(drop, nullptr);
  LogCapture log;
  EXPECT_TRUE(drop->OnDropFiles(10, 10, files));
  // None is a model: each new frame's tree names its path, in drop order.
  ASSERT_EQ(log.Errors().size(), 3u);

  const std::vector<QuorvaneFrame*> frames = Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], target);
  EXPECT_EQ(target->GetTitle(), "Quorvane - /models/target.bin");
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(frames[i + 1]->GetTitle(), "Quorvane - " + files[i]);
    EXPECT_EQ(log.Errors()[i], "Unable to open RESCUE model " + files[i]);
    EXPECT_TRUE(frames[i + 1]->IsShown());
    EXPECT_EQ(frames[i + 1]->GetDelayGeometry(), true);
    EXPECT_EQ(frames[i + 1]->GetDelayProperty(), false);
    EXPECT_EQ(frames[i + 1]->GetVersion(), "2.7 v37.6");
  }
}

TEST_F(FrameTest, ErrorBoxOfEachDroppedFileOpensOverItsOwnFrame) {
  QuorvaneFrame* target = MakeFrame("/models/target.bin");
  FlushLog();  // the target's own box
  wxArrayString files;
  files.Add("/drop/a.bin");
  files.Add("/drop/b.bin");
  ModalAnswer answer(wxID_OK);
  EXPECT_TRUE(target->OpenDroppedFiles(10, 10, files));
  ASSERT_TRUE(PumpUntil([&] { return FlushLog(), answer.shown.size() >= 2; }));
  Pump();
  const std::vector<QuorvaneFrame*> frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  ASSERT_EQ(answer.shown.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(answer.shown[i].parent, frames[i + 1]);
    EXPECT_EQ(answer.shown[i].message, "Unable to open RESCUE model " + files[i]);
    EXPECT_EQ(answer.shown[i].extended, "");
  }
}

TEST_F(FrameTest, ErrorBoxWaitsUntilItsFrameIsShown) {
  FlushLog();
  ModalAnswer answer(wxID_OK);
  QuorvaneFrame* frame = new QuorvaneFrame(nullptr, "/models/hidden.bin", true, false, "2.7 v37.6");
  Pump();
  FlushLog();
  // Opened now, the box would end up behind the frame.
  EXPECT_TRUE(answer.shown.empty());
  frame->Show(true);
  FlushLog();
  ASSERT_EQ(answer.shown.size(), 1u);
  EXPECT_EQ(answer.shown[0].parent, frame);
  EXPECT_EQ(answer.shown[0].message, "Unable to open RESCUE model /models/hidden.bin");
}

TEST_F(FrameTest, OpenAsksForFileWithFrameAsParentAndCancelKeepsOneFrame) {
  QuorvaneFrame* frame = MakeFrame();
  ModalAnswer answer(wxID_CANCEL);
  SendMenu(frame, ID_OPEN);
  ASSERT_EQ(answer.shown.size(), 1u);
  EXPECT_EQ(answer.shown[0].kind, "file");
  EXPECT_EQ(answer.shown[0].parent, frame);
  EXPECT_EQ(answer.shown[0].message, "Select RESCUE file");
  EXPECT_EQ(answer.shown[0].wildcard, "RESCUE files (*.bin;*.txt)|*.bin;*.txt");
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(FrameTest, OpenedModelGetsANewFrameWithTheOptionsAndVersion) {
  QuorvaneFrame* frame = MakeFrame("/models/first.bin", false, true);
  LogCapture log;
  QuorvaneFrame* opened = frame->OpenInNewFrame("/models/second.bin");
  ASSERT_EQ(Frames().size(), 2u);
  // Only the new frame's tree opens anything.
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /models/second.bin"});
  EXPECT_EQ(frame->GetTitle(), "Quorvane - /models/first.bin");
  EXPECT_EQ(opened->GetTitle(), "Quorvane - /models/second.bin");
  EXPECT_TRUE(opened->IsShown());
  EXPECT_FALSE(opened->GetDelayGeometry());
  EXPECT_TRUE(opened->GetDelayProperty());
  EXPECT_EQ(opened->GetVersion(), "2.7 v37.6");
}

TEST_F(FrameTest, AboutNamesProgramVersionAndPurpose) {
  QuorvaneFrame* frame = MakeFrame();
  const wxAboutDialogInfo info = frame->MakeAboutInfo();
  EXPECT_EQ(info.GetName(), "Quorvane");
  EXPECT_EQ(info.GetVersion(), "2.7 v37.6");
  EXPECT_EQ(info.GetDescription(), "Browse a RESCUE model");
  EXPECT_FALSE(info.GetCopyright().empty());
  // An icon of clear pixels only: without one the native box shows a missing image.
  ASSERT_TRUE(info.HasIcon());
  wxBitmap icon;
  icon.CopyFromIcon(info.GetIcon());
  const wxImage pixels = icon.ConvertToImage();
  ASSERT_TRUE(pixels.HasAlpha());
  for (int y = 0; y < pixels.GetHeight(); ++y)
    for (int x = 0; x < pixels.GetWidth(); ++x) EXPECT_EQ(pixels.GetAlpha(x, y), wxIMAGE_ALPHA_TRANSPARENT);
  // The native box is not modal: the command returns and the frame stays.
  SendMenu(frame, ID_ABOUT);
  Pump();
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(FrameTest, StatusTextsGoToTheFirstFrame) {
  QuorvaneFrame* first = MakeFrame("/models/first.bin");
  QuorvaneFrame* second = first->OpenInNewFrame("/models/second.bin");
  Pump();
  EXPECT_EQ(wxTheApp->GetTopWindow(), first);
  wxLogStatus("%s", "No properties for 100%s");
  EXPECT_EQ(first->GetStatusBar()->GetStatusText(), "No properties for 100%s");
  EXPECT_EQ(second->GetStatusBar()->GetStatusText(), "");
}

TEST_F(FrameTest, ThrownLibraryMessageIsReportedAndTheFrameGoesOn) {
  QuorvaneFrame* frame = MakeFrame();
  const int id = wxWindow::NewControlId();
  frame->Bind(wxEVT_MENU, [](wxCommandEvent&) { throw "Off the grid"; }, id);
  LogCapture log;
  wxCommandEvent event(wxEVT_MENU, id);
  frame->HandleWindowEvent(event);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].level, wxLOG_Error);
  EXPECT_EQ(log.entries[0].text, "Off the grid");
  EXPECT_EQ(Frames().size(), 1u);
  // Still answers commands.
  SendMenu(frame, ID_ADD_VERTEX_COORDINATES, true);
  EXPECT_TRUE(frame->GetTree()->GetAddVertexCoordinates());
}

}  // namespace
