// Selecting a node: dispatch by type code and its status messages, node texts,
// the View options showing the selection again, and where status texts go.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TreeTestKit.h"

namespace {

// In a process of its own on a managed display, where no other test's window
// or pointer takes the keyboard: opens a frame on each model as the window
// manager gives it the keyboard and presses the down arrow with the pointer
// over the list, before any click. The exit code says which step failed.
void ArrowKeysWalkTheTreeOfEachFrameOnManagedDisplay(const std::function<QuorvaneFrame*(const std::string&)>& open,
                                                     const std::pair<std::string, std::string> (&cases)[2]) {
  int status = 0;
  for (const auto& [path, firstRow] : cases) {
    QuorvaneFrame* frame = open(path);
    QuorvaneTree* tree = frame->GetTree();
    if (!NothingSelected(tree)) {
      status = 3;
    } else if (!PumpUntil([&] { return frame->IsActive() && wxWindow::FindFocus() == tree; }, 20000)) {
      fprintf(stderr, "%s: active %d, the focus on %p, not the tree %p\n", path.c_str(), frame->IsActive(),
              static_cast<void*>(wxWindow::FindFocus()), static_cast<void*>(tree));
      status = 4;
    } else {
      wxUIActionSimulator keys;
      keys.MouseMove(frame->GetPropertyList()->GetScreenRect().GetPosition() + wxPoint(20, 40));
      Pump();
      keys.Char(WXK_DOWN);
      if (!PumpUntil([&] { return !NothingSelected(tree); }, 20000)) {
        status = 5;
      } else if (tree->GetItemText(tree->GetSelection()) != "Context" ||
                 Rows(frame->GetPropertyList()).front() != firstRow) {
        fprintf(stderr, "%s: selected %s\n", path.c_str(), Utf8(tree->GetItemText(tree->GetSelection())).c_str());
        status = 6;
      }
    }
    if (status != 0) {
      fprintf(stderr, "%s: step %d failed\n", path.c_str(), status);
      break;
    }
  }
  DestroyAllTopLevelWindows();
  fflush(stderr);
  _exit(status);
}

// Nothing needs a click first: the keys reach the tree of each frame as it
// opens, the first frame still open when the second does.
TEST_F(TreeTest, ArrowKeysWalkTheTreeAsSoonAsAFrameOpens) {
  DeathTestOnManagedDisplay display;
  if (!display.Available()) GTEST_SKIP() << "needs Xvfb and openbox";
  ASSERT_TRUE(display.Ready()) << "Xvfb or openbox did not start";
  const std::pair<std::string, std::string> cases[] = {{Example(), "BinaryFlag=true"},
                                                       {ExampleText(), "BinaryFlag=false"}};
  EXPECT_EXIT(ArrowKeysWalkTheTreeOfEachFrameOnManagedDisplay([&](const std::string& path) { return Open(path); }, cases),
              testing::ExitedWithCode(0), testing::_);
}

TEST_F(TreeTest, ViewOptionsShowTheSelectionAgain) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  ASSERT_TRUE(NothingSelected(tree));

  // With nothing selected only the status line is cleared.
  wxLogStatus("%s", "before");
  tree->SetAddVertexCoordinates(true);
  EXPECT_EQ(StatusOf(frame), "");
  EXPECT_EQ(Rows(frame->GetPropertyList()), kExampleModelRows);

  const Lines vertex = {"Model (Example)", "CoordinateSystem (ED50 UTM 31N)", "Vertex (Origin)"};
  const Lines vertexRows = Select(frame, vertex);
  // The rows of the kinds shown so far do not depend on the options.
  frame->GetPropertyList()->SetProperties(PropertySet());
  tree->SetFirstLastOnly(false);
  EXPECT_EQ(Rows(frame->GetPropertyList()), vertexRows);
  frame->GetPropertyList()->SetProperties(PropertySet());
  tree->SetAddVertexCoordinates(false);
  EXPECT_EQ(Rows(frame->GetPropertyList()), vertexRows);

  // A node without a view says so again.
  RescueContext context;
  FakeObject block(&context, R_BLOCK);
  tree->SelectItem(tree->AppendObjectItem(FindNode(tree, {"Model (Example)"}), "Block", "B", &block));
  EXPECT_EQ(StatusOf(frame), "No properties for Block");
  wxLogStatus("%s", "before");
  tree->SetFirstLastOnly(true);
  EXPECT_EQ(StatusOf(frame), "No properties for Block");
  tree->DeleteAllItems();
}

TEST_F(TreeTest, SelectionDispatchesEveryTypeCode) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId model = FindNode(tree, {"Model (Example)"});
  RescueContext context;

  // Every valid code shows nothing on a plain object: the codes without a
  // view, those whose views come later, and those whose class it is not.
  struct Case {
    int code;
    std::string label;
    std::string status;
  };
  std::vector<Case> cases;
  for (int code = 1; code <= 84; ++code) cases.push_back({code, "Kind" + std::to_string(code), ""});
  for (Case& c : cases) c.status = "No properties for " + c.label;
  cases.push_back({0, "Zero", "RescueObject is invalid (isA <= R_TOMBSTONE)"});
  cases.push_back({-3, "Negative", "RescueObject is invalid (isA <= R_TOMBSTONE)"});
  cases.push_back({85, "Last", "RescueObject is invalid (isA >= R_LAST_OBJECT_TYPE)"});
  cases.push_back({1000, "Far", "RescueObject is invalid (isA >= R_LAST_OBJECT_TYPE)"});
  cases.push_back({7, "100%s", "No properties for 100%s"});

  std::vector<std::unique_ptr<FakeObject>> objects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    objects.push_back(std::make_unique<FakeObject>(&context, c.code));
    const wxTreeItemId node = tree->AppendObjectItem(model, c.label, "", objects.back().get());
    frame->GetPropertyList()->SetProperties(PropertySet());
    tree->ShowModel(tree->GetModel());
    tree->SelectItem(node);
    EXPECT_EQ(StatusOf(frame), wxString::FromUTF8(c.status.c_str()));
    EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  }

  // A node that carries nothing.
  const wxTreeItemId empty = tree->AppendItem(model, "Missing", -1, -1, 
                                             new QuorvaneTreeItemData("Missing", "", static_cast<RescueObject*>(nullptr)));
  tree->SelectItem(empty);
  EXPECT_EQ(StatusOf(frame), "No object found for this Missing");
  EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  tree->DeleteAllItems();
}

TEST_F(TreeTest, NodeTextsJoinLabelAndSecondary) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  RescueContext context;
  FakeObject object(&context, R_BLOCK);
  const wxTreeItemId root = tree->GetRootItem();
  const wxTreeItemId named = tree->AppendObjectItem(root, "Block", "100%s", &object);
  const wxTreeItemId plain = tree->AppendObjectItem(root, "Block", "", &object);
  const wxTreeItemId none = tree->AppendNamedObjectItem(root, "Block", nullptr, &object);
  EXPECT_EQ(tree->GetItemText(named), "Block (100%s)");
  EXPECT_EQ(tree->GetItemText(plain), "Block");
  EXPECT_EQ(tree->GetItemText(none), "Block");
  const QuorvaneTreeItemData* data = dynamic_cast<QuorvaneTreeItemData*>(tree->GetItemData(named));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->label, "Block");
  EXPECT_EQ(data->secondary, "100%s");
  EXPECT_EQ(data->object, &object);
  tree->DeleteAllItems();
}

TEST_F(TreeTest, StatusTextsOfATreeGoToItsOwnFrame) {
  QuorvaneFrame* first = Open(Example());
  QuorvaneFrame* second = first->OpenInNewFrame(ExampleText());
  Pump();
  ASSERT_EQ(Frames().size(), 2u);
  // Each window has its own model.
  EXPECT_NE(second->GetTree()->GetModel(), first->GetTree()->GetModel());
  EXPECT_EQ(Utf8(first->GetTree()->GetItemText(FindNode(first->GetTree(), {"Model (Example)"}))),
            "Model (Example)");
  EXPECT_TRUE(FindNode(second->GetTree(), {"Model (Example Text)"}).IsOk());

  // Each time the other frame is the top window, where a text without a frame would go.
  RescueContext context;
  FakeObject object(&context, R_LOOKUP);
  const std::pair<QuorvaneFrame*, QuorvaneFrame*> cases[] = {{second, first}, {first, second}};
  for (const auto& [own, other] : cases) {
    SCOPED_TRACE(own == first ? "first" : "second");
    wxTheApp->SetTopWindow(other);
    own->SetStatusText("before");
    other->SetStatusText("untouched");
    QuorvaneTree* tree = own->GetTree();
    tree->SelectItem(tree->AppendObjectItem(tree->GetRootItem(), "Lookup", "", &object));
    EXPECT_EQ(StatusOf(own), "No properties for Lookup");
    EXPECT_EQ(StatusOf(other), "untouched");
    // Selecting a node with a view clears its own frame's line only.
    tree->SelectItem(FindNode(tree, {"Context"}));
    EXPECT_EQ(StatusOf(own), "");
    EXPECT_EQ(StatusOf(other), "untouched");
    tree->DeleteAllItems();
  }
}

}  // namespace
