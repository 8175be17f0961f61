// The model tree on the example model's block: its nodes with and without the
// model's wireframe data read at the open, the rows of
// blocks, block units, macro volumes and sides and of a block unit's
// property, tree builds that make nothing anew, and a block unit whose unit
// is not in the model.
#include <gtest/gtest.h>

#include <algorithm>

#include "ModelTestKit.h"
#include "RescueBlock.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "TreeTestKit.h"

namespace {

const std::string kModel = "Model (Example)";
const std::string kBlock = "Block (Central block)";

// The wireframe data is read before the first node that needs it, the upper
// volume's, so a default start shows the tree that g does: the volume's two
// horizon edge sets come first and stay the objects of that one read.
TEST_F(TreeTest, TheTreeIsTheSameWithAndWithoutTheWireframeDataReadAtTheOpen) {
  for (bool delayGeometry : {true, false}) {
    SCOPED_TRACE(delayGeometry ? "without g" : "with g");
    QuorvaneFrame* frame = Open(Example(), delayGeometry);
    EXPECT_EQ(Nodes(frame->GetTree()), ExampleNodes());
    const Lines volume = {kModel, kBlock, "BlockUnit", "MacroVolume"};
    const wxTreeItemId node = FindNode(frame->GetTree(), volume);
    ASSERT_TRUE(node.IsOk());
    const struct {
      int n;
      const char* loopClass;
    } horizons[] = {{0, "Top outline"}, {1, "Base outline"}};
    for (const auto& horizon : horizons) {
      const wxTreeItemId edgeSet = NthChild(frame->GetTree(), node, "EdgeSet", horizon.n);
      ASSERT_TRUE(edgeSet.IsOk());
      frame->GetTree()->SelectItem(edgeSet);
      EXPECT_EQ(Rows(frame->GetPropertyList()), (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
      const auto* data = dynamic_cast<QuorvaneTreeItemData*>(frame->GetTree()->GetItemData(edgeSet));
      ASSERT_NE(data, nullptr);
      const auto* loaded = static_cast<RescueEdgeSet*>(data->object);
      ASSERT_EQ(loaded->BoundaryLoops->CountAsInt(), 1);
      EXPECT_STREQ(loaded->BoundaryLoops->At(0)->LoopClass->text, horizon.loopClass);
    }
    DestroyAllTopLevelWindows();
  }
}

TEST_F(TreeTest, BlocksBlockUnitsVolumesAndSidesShowTheirRows) {
  QuorvaneFrame* frame = Open(Example());
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId block = FindNode(tree, {kModel, kBlock});
  ASSERT_TRUE(block.IsOk());
  struct Case {
    Lines path;
    Lines rows;
  };
  const Lines upperGeometry = {kModel, kBlock, "BlockUnit", "Geometry (Upper west)"};
  const Case cases[] = {
      {{kModel, kBlock}, {"BlockName=Central block", "BlockUnitCount=2"}},
      {{kModel, kBlock, "BlockUnit"},
       {"(Unit->UnitName)=Upper Sand", "(Block->BlockName)=Central block", "PropertyCount=3", "CountOfPropertyGroup=1",
        "CountOfVolumes=1", "CountOfGeobodies=0"}},
      {{kModel, kBlock, "BlockUnit", "MacroVolume"}, {"CountOfSides=2"}},
      {{kModel, kBlock, "BlockUnit", "MacroVolume", "BlockUnitSide"}, {}},
      {{kModel, kBlock, "BlockUnit", "MacroVolume", "BlockUnitSide", "Section (Main Fault)"},
       {"SectionName=Main Fault", "SurfaceType=FAULT"}},
      {{kModel, kBlock, "BlockUnit", "MacroVolume", "BlockUnitSide", "EdgeSet"},
       {"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}},
      {{kModel, kBlock, "BlockUnit", "Geometry (Upper west)", "Property (Porosity 2025)"},
       {"(ParentBlockUnit->BlockName)=Central block", "TriangulatedSurface=false"}},
      {{kModel, "Unit (Upper Sand)", "PropertyGroup (Porosity runs)", "TimeStepGroup (2026)", "Property (Porosity 2026)"},
       {"(ParentBlockUnit->BlockName)=Central block", "TriangulatedSurface=false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    wxLogStatus("%s", "left over");
    EXPECT_EQ(Select(frame, c.path), c.rows);
    EXPECT_EQ(StatusOf(frame), "");
  }
  tree->SelectItem(NthChild(tree, block, "BlockUnit", 1));
  EXPECT_EQ(Rows(frame->GetPropertyList()),
            (Lines{"(Unit->UnitName)=Lower Sand", "(Block->BlockName)=Central block", "PropertyCount=1",
                   "CountOfPropertyGroup=1", "CountOfVolumes=1", "CountOfGeobodies=0"}));
}

// A build asks each side for its edge set and each volume for its horizons'
// again: the stubs found stay, and nothing is made in the wireframes.
TEST_F(TreeTest, TreeBuildsAndAReloadMakeNoEdgeSetsAnew) {
  QuorvaneFrame* frame = Open(Example(), false);
  QuorvaneTree* tree = frame->GetTree();
  auto edgeSets = [&] {
    int64_t n = 0;
    for (int64_t i = 0; i < tree->GetModel()->Wireframes->Count; ++i)
      n += tree->GetModel()->Wireframes->At(i)->EdgeSets->count;
    return n;
  };
  const Lines nodes = Nodes(tree);
  const int64_t before = edgeSets();
  RescueBlockUnitSide* side = tree->GetModel()->FindBlockUnit(700)->MacroVolumes->At(0)->Sides->At(0);
  RescueEdgeSetStub* stub = side->EdgeSetStub;
  ASSERT_NE(stub, nullptr);
  tree->RebuildTree();
  tree->RebuildTree();
  EXPECT_EQ(side->EdgeSetStub, stub);
  EXPECT_EQ(edgeSets(), before);
  EXPECT_EQ(Nodes(tree), nodes);
  tree->Reload();
  EXPECT_EQ(edgeSets(), before);
  EXPECT_EQ(Nodes(tree), nodes);
}

// A block unit whose unit is not in the model shows "(null)" for its name.
TEST_F(TreeTest, ABlockUnitWithoutAUnitShowsNull) {
  modelfile::Model m = SampleModel(37, modelfile::Form::Binary);
  m.blocks[0].blockUnits[1].unitId = 999;
  TempDir dir;
  const std::string path = dir.File(ModelFileName(m));
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  WriteSampleSideFiles(dir, m);
  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId block = FindNode(tree, {"Model (Sample field)", "Block (North block)"});
  ASSERT_TRUE(block.IsOk());
  tree->SelectItem(NthChild(tree, block, "BlockUnit", 1));
  EXPECT_EQ(Rows(frame->GetPropertyList()),
            (Lines{"(Unit->UnitName)=(null)", "(Block->BlockName)=North block", "PropertyCount=0",
                   "CountOfPropertyGroup=0", "CountOfVolumes=1", "CountOfGeobodies=0"}));
}

}  // namespace
