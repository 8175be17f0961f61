// Wireframe nodes: element nodes made when a node is first expanded, by the
// stored counts and bounded, and the rows of a loaded wireframe's elements.
#include <gtest/gtest.h>

#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "TreeTestKit.h"
#include "WireframeTestKit.h"

namespace {

// The texts of a node's children, made by expanding it.
Lines ExpandedChildren(wxTreeCtrl* tree, const wxTreeItemId& node) {
  tree->Expand(node);
  Lines texts;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(node, cookie); child.IsOk(); child = tree->GetNextChild(node, cookie))
    texts.push_back(Utf8(tree->GetItemText(child)));
  return texts;
}

wxTreeItemId NthChild(wxTreeCtrl* tree, const wxTreeItemId& node, size_t n) {
  wxTreeItemIdValue cookie;
  wxTreeItemId child = tree->GetFirstChild(node, cookie);
  for (size_t i = 0; i < n && child.IsOk(); ++i) child = tree->GetNextChild(node, cookie);
  return child;
}

TEST_F(TreeTest, WireframeNodesListTheirElementsByTheStoredCountsWhenExpanded) {
  // With g the model wireframe file is read during the open; the wireframes
  // themselves stay unloaded, so no element is in memory.
  QuorvaneFrame* frame = Open(Example(), false);
  QuorvaneTree* tree = frame->GetTree();
  EXPECT_EQ(Nodes(tree).size(), ExampleNodes(true).size());  // with its five Wireframe nodes, no element nodes
  const wxTreeItemId first = FindNode(tree, {"Model (Example)", "Wireframe"});
  ASSERT_TRUE(first.IsOk());
  EXPECT_TRUE(tree->ItemHasChildren(first));
  EXPECT_EQ(tree->GetChildrenCount(first, false), 0u);
  EXPECT_EQ(Select(frame, {"Model (Example)", "Wireframe"}), Lines{});
  EXPECT_EQ(ExpandedChildren(tree, first),
            (Lines{"PolyLine", "PolyLine", "TrimVertex", "TrimVertex", "EdgeSet", "TrimLoop"}));
  tree->SelectItem(NthChild(tree, first, 4));
  EXPECT_EQ(StatusOf(frame), "No object found for this EdgeSet");
  EXPECT_TRUE(Rows(frame->GetPropertyList()).empty());
  tree->SelectItem(NthChild(tree, first, 0));
  EXPECT_EQ(StatusOf(frame), "No object found for this PolyLine");
  // Expanding again makes no more nodes.
  tree->Collapse(first);
  EXPECT_EQ(ExpandedChildren(tree, first).size(), 6u);
  const wxTreeItemId second = tree->GetNextSibling(first);
  EXPECT_EQ(ExpandedChildren(tree, second), Lines{"PolyLine"});
}

TEST_F(TreeTest, ElementsOfALoadedWireframeShowTheirRows) {
  const std::pair<std::string, std::string> models[] = {{Example(), "Model (Example)"},
                                                        {ExampleText(), "Model (Example Text)"}};
  for (const auto& [path, modelNode] : models) {
    SCOPED_TRACE(path);
    QuorvaneFrame* frame = Open(path, false);
    QuorvaneTree* tree = frame->GetTree();
    RescueModel* model = tree->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->Wireframes->Count, 5);
    ASSERT_EQ(model->Wireframes->At(0)->Load(), 1);
    const wxTreeItemId node = FindNode(tree, {modelNode, "Wireframe"});
    ASSERT_TRUE(node.IsOk());
    EXPECT_EQ(ExpandedChildren(tree, node),
              (Lines{"PolyLine", "PolyLine", "TrimVertex", "TrimVertex", "EdgeSet", "TrimLoop"}));
    struct Case {
      size_t child;
      Lines rows;
    };
    const Case cases[] = {{0, {"InnerNodeCount=2"}},
                          {1, {"InnerNodeCount=1"}},
                          {2, {}},
                          {4, {"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}},
                          {5, {"LoopClass=Fault trace", "FaceHint=-1", "CountOfLoopEdge=1"}}};
    for (const Case& c : cases) {
      tree->SelectItem(NthChild(tree, node, c.child));
      EXPECT_EQ(Rows(frame->GetPropertyList()), c.rows) << c.child;
      EXPECT_EQ(StatusOf(frame), "") << c.child;
    }
    DestroyAllTopLevelWindows();
  }
}

TEST_F(TreeTest, ADamagedStoredCountMakesBoundedNodesAndANegativeOneNone) {
  WireframeModelFiles files(37, modelfile::Form::Binary);
  files.wireframeFile.wireframes = {{90, 0, 0, -4, int64_t(1) << 40, 0, 1, {}, {}}};
  TempDir dir;
  const std::string path = files.Write(dir);
  QuorvaneFrame* frame = Open(path, false);
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId node = FindNode(tree, {"Model (Sample field)", "Wireframe"});
  ASSERT_TRUE(node.IsOk());
  const Lines children = ExpandedChildren(tree, node);
  ASSERT_EQ(children.size(), 100001u);
  EXPECT_EQ(children.front(), "PolyLine");
  EXPECT_EQ(children[99999], "PolyLine");
  EXPECT_EQ(children.back(), "TrimLoop");
}

}  // namespace
