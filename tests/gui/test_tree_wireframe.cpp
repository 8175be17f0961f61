// Wireframe nodes: element nodes made when a node is first expanded, by the
// stored counts and bounded, the side file read then when it is not in
// memory, the rows of a loaded wireframe's elements, and wireframe files
// that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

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

// The item data's object of a node.
RescueObject* ObjectOf(wxTreeCtrl* tree, const wxTreeItemId& node) {
  const auto* data = dynamic_cast<QuorvaneTreeItemData*>(tree->GetItemData(node));
  return data != nullptr ? data->object : nullptr;
}

// Wireframe 70 is in no owner's reach, so nothing reads its side file before
// its node is opened; opening it reads the file once and lists the elements
// with their objects. Wireframe 71 has no side file: its one poly line is
// missing and its node carries no object.
TEST_F(TreeTest, AWireframeNotInMemoryIsReadWhenItsNodeIsOpened) {
  const std::pair<std::string, std::string> models[] = {{Example(), "Model (Example)"},
                                                        {ExampleText(), "Model (Example Text)"}};
  for (const auto& [path, modelNode] : models) {
    SCOPED_TRACE(path);
    QuorvaneFrame* frame = Open(path);
    QuorvaneTree* tree = frame->GetTree();
    RescueWireframe* wireframe = tree->GetModel()->Wireframes->At(0);
    ASSERT_EQ(wireframe->Id, 70);
    EXPECT_EQ(wireframe->Loaded, 0);
    const wxTreeItemId node = FindNode(tree, {modelNode, "Wireframe"});
    ASSERT_TRUE(node.IsOk());
    EXPECT_TRUE(tree->ItemHasChildren(node));
    EXPECT_EQ(tree->GetChildrenCount(node, false), 0u);
    EXPECT_EQ(Select(frame, {modelNode, "Wireframe"}), Lines{});
    EXPECT_EQ(wireframe->Loaded, 0);
    EXPECT_EQ(ExpandedChildren(tree, node),
              (Lines{"PolyLine", "PolyLine", "TrimVertex", "TrimVertex", "EdgeSet", "TrimLoop"}));
    EXPECT_EQ(wireframe->Loaded, 1);
    const uint64_t stamp = wireframe->Stamp;
    const Lines rows[] = {{"InnerNodeCount=2"},
                          {"InnerNodeCount=1"},
                          {},
                          {},
                          {"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"},
                          {"LoopClass=Fault trace", "FaceHint=-1", "CountOfLoopEdge=1"}};
    for (size_t child = 0; child < 6; ++child) {
      tree->SelectItem(NthChild(tree, node, child));
      EXPECT_EQ(Rows(frame->GetPropertyList()), rows[child]) << child;
      EXPECT_EQ(StatusOf(frame), "") << child;
    }
    // Opening it again reads nothing and makes no more nodes.
    tree->Collapse(node);
    EXPECT_EQ(ExpandedChildren(tree, node).size(), 6u);
    EXPECT_EQ(wireframe->Stamp, stamp);
    const wxTreeItemId recordOnly = tree->GetNextSibling(node);
    EXPECT_EQ(ExpandedChildren(tree, recordOnly), Lines{"PolyLine"});
    tree->SelectItem(NthChild(tree, recordOnly, 0));
    EXPECT_EQ(StatusOf(frame), "No object found for this PolyLine");
    DestroyAllTopLevelWindows();
  }
}

// The block unit's wireframe 690 is read by the build for its volume's
// horizon edge sets: its node lists those same objects, and neither opening
// it nor a Reload and another opening reads a wireframe in memory again.
TEST_F(TreeTest, AWireframeInMemoryIsNotReadAgainWhenItsNodeIsOpened) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "after the open" : "after a Reload");
    RescueWireframe* wireframe = tree->GetModel()->Wireframes->At(4);
    ASSERT_EQ(wireframe->Id, 690);
    ASSERT_EQ(wireframe->Loaded, 1);
    const uint64_t stamp = wireframe->Stamp;
    const wxTreeItemId volume =
        FindNode(tree, {"Model (Example)", "Block (Central block)", "BlockUnit", "MacroVolume"});
    const wxTreeItemId node = NthChild(tree, FindNode(tree, {"Model (Example)"}), "Wireframe", 4);
    ASSERT_TRUE(node.IsOk());
    EXPECT_EQ(ExpandedChildren(tree, node), (Lines{"PolyLine", "TrimVertex", "TrimVertex", "EdgeSet", "EdgeSet"}));
    EXPECT_EQ(wireframe->Stamp, stamp);
    for (size_t n = 0; n < 2; ++n) {
      EXPECT_EQ(ObjectOf(tree, NthChild(tree, node, 3 + n)), ObjectOf(tree, NthChild(tree, volume, n)));
      tree->SelectItem(NthChild(tree, volume, n));
      EXPECT_EQ(Rows(frame->GetPropertyList()), (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
    }
    tree->Reload();
  }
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

// The nodes without the EdgeSet nodes of the section: its own under each of
// its Section nodes and, where the section bounds a side, the side's.
Lines WithoutEdgeSetsOf(const Lines& nodes, const std::string& section) {
  Lines kept = nodes;
  for (size_t at = 0; at < kept.size(); ++at) {
    const size_t depth = kept[at].find_first_not_of(' ');
    if (kept[at].compare(depth, std::string::npos, section) != 0) continue;
    const bool bounds = at > 0 && kept[at - 1] == std::string(depth - 2, ' ') + "BlockUnitSide";
    for (const std::string& edgeSet :
         {std::string(depth + 2, ' ') + "EdgeSet", bounds ? std::string(depth, ' ') + "EdgeSet" : std::string()}) {
      if (edgeSet.empty()) continue;
      const auto found = std::find(kept.begin() + static_cast<long>(at), kept.end(), edgeSet);
      if (found != kept.end()) kept.erase(found);
    }
  }
  return kept;
}

Lines WithoutLines(const Lines& nodes, const std::set<std::string>& texts) {
  Lines kept;
  for (const std::string& line : nodes)
    if (texts.count(line.substr(line.find_first_not_of(' '))) == 0) kept.push_back(line);
  return kept;
}

// A copy of the example model with one wireframe file cut in half or put
// under another title: one box names the file once, every node that does not
// hang on it is made, and the Wireframe node of a side file that failed says
// so again, once, when it is opened, and lists its elements without objects.
TEST_F(TreeTest, AWireframeFileThatCannotBeReadGivesOneBoxAndKeepsTheTree) {
  const auto cut = [](Bytes* bytes) { bytes->resize(bytes->size() / 2); };
  const auto retitled = [](Bytes* bytes) { (*bytes)[1] = 'X'; };
  // The fault's wireframe, 650, is read for the fault's edge set.
  const auto loadFault = [](RescueModel* m) { return m->LoadWireframes() && m->FindWireframe(650)->Load(); };
  const struct {
    const char* what;
    std::string suffix;
    std::function<void(Bytes*)> damage;
    std::function<bool(RescueModel*)> read;  // the library's read of that file
    std::function<Lines(const Lines&)> nodes;
    int wireframeNode;  // the Wireframe node of the file, or -1
  } cases[] = {
      {"the fault's side file cut", ".650", cut, loadFault,
       [](const Lines& all) { return WithoutEdgeSetsOf(all, "Section (Main Fault)"); }, 2},
      {"the fault's side file under another title", ".650", retitled, loadFault,
       [](const Lines& all) { return WithoutEdgeSetsOf(all, "Section (Main Fault)"); }, 2},
      {"the model wireframe file cut", ".wireframe", cut, [](RescueModel* m) { return m->LoadWireframes() != 0; },
       [](const Lines& all) { return WithoutLines(all, {"EdgeSet", "Wireframe"}); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("Example.bin");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Example()).parent_path())) {
      Bytes bytes = ReadFileBytes(entry.path().string());
      if (entry.path().filename() == "Example.bin" + c.suffix) c.damage(&bytes);
      dir.Write(entry.path().filename().string(), bytes);
    }
    wxString reason;
    {
      RescueContext context;
      std::unique_ptr<RescueModel> model(RescueOpenModel(&context, path.c_str()));
      ASSERT_NE(model, nullptr);
      try {
        if (!c.read(model.get()) && context.ErrorText != nullptr) reason = context.ErrorText->text;
      } catch (const char* message) {
        reason = message;
      }
    }
    ASSERT_NE(reason.Find(wxString(path + c.suffix)), wxNOT_FOUND) << reason;
    const wxString headline = "Unable to read the wireframe data of RESCUE model " + wxString(path);
    QuorvaneFrame* frame = nullptr;
    const ModalAnswer::Shown box = BoxShownBy([&] { frame = Open(path); });
    EXPECT_EQ(box.message, headline);
    EXPECT_EQ(box.extended, reason);
    QuorvaneTree* tree = frame->GetTree();
    EXPECT_EQ(Nodes(tree), c.nodes(ExampleNodes()));
    if (c.wireframeNode >= 0) {
      const wxTreeItemId node = NthChild(tree, FindNode(tree, {"Model (Example)"}), "Wireframe", c.wireframeNode);
      Lines children;
      const ModalAnswer::Shown again = BoxShownBy([&] { children = ExpandedChildren(tree, node); });
      EXPECT_EQ(again.message, headline);
      EXPECT_EQ(again.extended, reason);
      EXPECT_EQ(children, (Lines{"PolyLine", "TrimVertex", "TrimVertex", "EdgeSet"}));
      tree->SelectItem(NthChild(tree, node, 3));
      EXPECT_EQ(StatusOf(frame), "No object found for this EdgeSet");
    }
    // The section itself still shows its rows.
    EXPECT_EQ(Select(frame, {"Model (Example)", "Section (Main Fault)"}),
              (Lines{"SectionName=Main Fault", "SurfaceType=FAULT"}));
    DestroyAllTopLevelWindows();
  }
}

}  // namespace
