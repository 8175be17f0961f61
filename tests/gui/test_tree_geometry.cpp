// Geometries in the tree: their nodes with children in order and refinements
// nested under their parents, the faults that IJ surfaces list, the cell
// pairs made when a fault's node opens, and the rows of radial grids,
// geometry units, faults and cell pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ModelTestKit.h"
#include "RescueFaultIntersection.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescuePropertyGroup.h"
#include "RescueReferenceSet.h"
#include "TreeTestKit.h"

namespace {

using modelfile::Form;

const std::string kModel = "Model (Sample field)";

// The sample model at version 37 with its side files; the refinement 135
// holds a refinement of its own, "Inner", and the JFlag given; `edit` changes
// the model before it is written.
class GeometryTree : public TreeTest {
 protected:
  std::string Write(int16_t jFlag = 1, const std::function<void(modelfile::Model&)>& edit = nullptr) {
    modelfile::Model m = SampleModel(37, Form::Binary);
    modelfile::Geometry& lgr = m.globalGeometries[0].lgrs[0];
    modelfile::Geometry inner = lgr;
    inner.id = 145;
    inner.grid.id = 146;
    inner.referenceId = 8;
    inner.items.push_back({"referenceName", {modelfile::ItemValue::String("Inner")}});
    lgr.lgrs = {inner};
    if (jFlag != 1) {
      modelfile::RadialGrid& radial = lgr.data.radial[0];
      radial.jFlag = jFlag;
      radial.x.resize(24, 1);
      radial.y.resize(24, 2);
      radial.z.resize(24, 3);
    }
    if (edit) edit(m);
    const std::string path = dir.File("m.bin");
    modelfile::WriteModelFile(m, path);
    WriteSampleSideFiles(dir, m);
    for (const modelfile::Geometry& g : {m.globalGeometries[0].lgrs[0], inner})
      modelfile::WriteBytes(modelfile::WriteGeometryFile(m, {3, 4, g.data, true}), path + "." + std::to_string(g.id));
    return path;
  }

  TempDir dir;
};

// The node and everything under it.
Lines Subtree(const Lines& nodes, const std::string& text) {
  Lines lines;
  const auto at = std::find(nodes.begin(), nodes.end(), text);
  if (at == nodes.end()) return lines;
  const size_t indent = text.find_first_not_of(' ');
  lines.push_back(*at);
  for (auto k = at + 1; k != nodes.end() && k->find_first_not_of(' ') > indent; ++k) lines.push_back(*k);
  return lines;
}

TEST_F(GeometryTree, GeometryNodesShowTheirChildrenInOrderAndRefinementsUnderTheirParents) {
  QuorvaneFrame* frame = Open(Write());
  const Lines nodes = Nodes(frame->GetTree());
  const Lines refinementGrid = {"Grid", "  GridAxis (I_AXIS)", "  GridAxis (J_AXIS)", "  GridAxis (K_AXIS)", "RadialGrid"};
  Lines expected = {"  Geometry (Main)",
                    "    Grid",
                    "      GridAxis (I_AXIS)",
                    "        CoordinateSystemAxis (East)",
                    "      GridAxis (J_AXIS)",
                    "        CoordinateSystemAxis (North)",
                    "      GridAxis (K_AXIS)",
                    "        CoordinateSystemAxis (Depth)",
                    "    GeometryUnit",
                    "    StairSteppedFault",
                    "    Property (Poro)",
                    "      ArrayFloat",
                    "    Geometry (LGR)"};
  for (const std::string& line : refinementGrid) expected.push_back("      " + line);
  expected.push_back("      Geometry (LGR) (Inner)");
  for (const std::string& line : refinementGrid) expected.push_back("        " + line);
  EXPECT_EQ(Subtree(nodes, "  Geometry (Main)"), expected);
  // After the sections, before the groups of the model.
  const auto at = [&](const std::string& text) { return std::find(nodes.begin(), nodes.end(), text) - nodes.begin(); };
  EXPECT_LT(at("  Section (Fault A)"), at("  Geometry (Main)"));
  EXPECT_LT(at("  Geometry (Main)"), at("  History"));
}

// The IJ surface lists the faults the global geometries' data ties to it.
TEST_F(GeometryTree, IJSurfaceNodesListTheirFaults) {
  QuorvaneFrame* frame = Open(Write());
  const Lines nodes = Nodes(frame->GetTree());
  const Lines ij = Subtree(nodes, "    IJSurface");
  ASSERT_FALSE(ij.empty());
  EXPECT_EQ(ij.back(), "      StairSteppedFault");
  EXPECT_EQ(ij[ij.size() - 2], "      TripletArray");
  EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "IJSurface"}),
            (Lines{"SurfaceCellCount=1", "SurfaceGridCount=0", "StairSteppedFaultCount=1"}));
  EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "IJSurface", "StairSteppedFault"}), Lines{"CellPairCount=2"});
}

TEST_F(GeometryTree, CellPairNodesAreMadeWhenTheFaultOpensAndShowTheirRows) {
  QuorvaneFrame* frame = Open(Write());
  QuorvaneTree* tree = frame->GetTree();
  const wxTreeItemId fault = FindNode(tree, {kModel, "Geometry (Main)", "StairSteppedFault"});
  ASSERT_TRUE(fault.IsOk());
  EXPECT_EQ(tree->GetChildrenCount(fault, false), 0u);
  EXPECT_TRUE(tree->ItemHasChildren(fault));
  tree->Expand(fault);
  EXPECT_EQ(tree->GetChildrenCount(fault, false), 2u);
  EXPECT_EQ(Select(frame, {kModel, "Geometry (Main)", "StairSteppedFault"}), Lines{"CellPairCount=2"});
  tree->SelectItem(NthChild(tree, fault, "IJKCellPair", 1));
  EXPECT_EQ(Rows(frame->GetPropertyList()), (Lines{"i1=0", "j1=1", "k1=1", "face1=3", "lgrid1=7", "i2=0", "j2=1",
                                                     "k2=0", "face2=4", "lgrid2=0"}));
  tree->Collapse(fault);
  tree->Expand(fault);
  EXPECT_EQ(tree->GetChildrenCount(fault, false), 2u);
}

TEST_F(GeometryTree, RadialGridsAndGeometryUnitsShowTheirRows) {
  for (int16_t jFlag : {1, 0}) {
    SCOPED_TRACE(jFlag);
    QuorvaneFrame* frame = Open(Write(jFlag));
    const std::string nodes = jFlag == 1 ? "18" : "24";
    EXPECT_EQ(Select(frame, {kModel, "Geometry (Main)", "Geometry (LGR)", "RadialGrid"}),
              (Lines{"MaxI=3", std::string("MaxJ=") + (jFlag == 1 ? "3" : "4"), "MaxK=2", "Nodes=" + nodes,
                     "VertexXLength=" + nodes, "VertexX=<float array>", "VertexYLength=" + nodes,
                     "VertexY=<float array>", "VertexZLength=" + nodes, "VertexZ=<float array>"}));
    if (jFlag == 1) {
      EXPECT_EQ(OpenRow(frame->GetPropertyList(), "VertexY").at(17), "17=34");
    }
    EXPECT_EQ(Select(frame, {kModel, "Geometry (Main)", "GeometryUnit"}), (Lines{"TopLayerNdx=0", "BottomLayerNdx=1"}));
    DestroyAllTopLevelWindows();
  }
}

// Geometries and their refinements show their rows.
TEST_F(GeometryTree, GeometryNodesShowTheirRows) {
  QuorvaneFrame* frame = Open(Write());
  EXPECT_EQ(Select(frame, {kModel, "Geometry (Main)"})[0], "ReferenceID=0");
  EXPECT_EQ(StatusOf(frame), "");
  EXPECT_EQ(Select(frame, {kModel, "Geometry (Main)", "Geometry (LGR)"})[0], "ReferenceID=7");
  EXPECT_EQ(StatusOf(frame), "");
}

// A geometry file that cannot be read is reported once, as the build's read
// of it, and the build goes on: the IJ surface lists no fault, the geometry
// node its record's children only.
TEST_F(GeometryTree, AGeometryFileThatFailsWhileTheTreeIsBuiltIsNamedAndTheBuildGoesOn) {
  const std::string path = Write();
  const std::string side = path + ".130";
  Bytes bytes = ReadFileBytes(side);
  bytes.resize(bytes.size() / 2);
  dir.Write("m.bin.130", bytes);
  wxString thrown;
  {
    RescueContext context;
    std::unique_ptr<RescueModel> model(RescueOpenModel(&context, path.c_str()));
    ASSERT_NE(model, nullptr);
    try {
      model->GlobalGeometries->At(0)->Load();
    } catch (const char* message) {
      thrown = message;
    }
  }
  ASSERT_FALSE(thrown.empty());
  QuorvaneFrame* frame = nullptr;
  const ModalAnswer::Shown box = BoxShownBy([&] { frame = Open(path); });
  EXPECT_EQ(box.message, "Unable to read the geometry data of RESCUE model " + wxString(path));
  EXPECT_EQ(box.extended, thrown);
  const Lines nodes = Nodes(frame->GetTree());
  const Lines ij = Subtree(nodes, "    IJSurface");
  ASSERT_FALSE(ij.empty());
  EXPECT_EQ(ij.back(), "      TripletArray");
  const Lines geometry = Subtree(nodes, "  Geometry (Main)");
  ASSERT_GT(geometry.size(), 1u);
  EXPECT_EQ(geometry[1], "    Grid");
  EXPECT_EQ(std::count(geometry.begin(), geometry.end(), "    StairSteppedFault"), 0);
  EXPECT_EQ(Select(frame, {kModel, "Geometry (Main)", "GeometryUnit"}), (Lines{"TopLayerNdx=0", "BottomLayerNdx=1"}));
}

// A geometry's record children do not hang on its data: when its own node
// makes the first load of a damaged file (a refinement's, which no IJ surface
// loads, or any geometry's in a model without IJ surfaces), the failure is
// reported once and the node keeps its grid, units, properties and refinements.
TEST_F(GeometryTree, AGeometryWhoseFileFailsAtItsOwnNodeKeepsItsRecordsChildren) {
  const Lines grid = {"Grid", "  GridAxis (I_AXIS)", "  GridAxis (J_AXIS)", "  GridAxis (K_AXIS)"};
  const auto under = [](const std::string& indent, const Lines& lines) {
    Lines indented;
    for (const std::string& line : lines) indented.push_back(indent + line);
    return indented;
  };
  const struct {
    const char* what;
    std::function<void(modelfile::Model&)> edit;
    const char* damaged;  // the side file cut
    std::string node;     // the damaged geometry's node
    Lines children;       // under it, one level in
  } cases[] = {
      {"a refinement",
       [](modelfile::Model& m) { m.globalGeometries[0].lgrs[0].units = {{137, 0, 0, 1, {}}}; },
       "m.bin.135", "    Geometry (LGR)", [&] {
         Lines children = grid;
         children.push_back("GeometryUnit");
         children.push_back("Geometry (LGR) (Inner)");
         for (const std::string& line : grid) children.push_back("  " + line);
         children.push_back("  RadialGrid");
         return children;
       }()},
      {"a model without IJ surfaces",
       [](modelfile::Model& m) {
         m.sections.clear();
         m.referenceSurfaces.clear();
         m.horizons[1].surfaces.clear();
       },
       "m.bin.130", "  Geometry (Main)", [&] {
         Lines children = {"Grid",       "  GridAxis (I_AXIS)", "    CoordinateSystemAxis (East)",
                           "  GridAxis (J_AXIS)", "    CoordinateSystemAxis (North)", "  GridAxis (K_AXIS)",
                           "    CoordinateSystemAxis (Depth)", "GeometryUnit", "Property (Poro)", "  ArrayFloat",
                           "Geometry (LGR)"};
         for (const std::string& line : grid) children.push_back("  " + line);
         children.push_back("  RadialGrid");
         children.push_back("  Geometry (LGR) (Inner)");
         for (const std::string& line : grid) children.push_back("    " + line);
         children.push_back("    RadialGrid");
         return children;
       }()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = Write(1, k.edit);
    Bytes bytes = ReadFileBytes(dir.File(k.damaged));
    bytes.resize(bytes.size() / 2);
    dir.Write(k.damaged, bytes);
    QuorvaneFrame* frame = nullptr;
    const ModalAnswer::Shown box = BoxShownBy([&] { frame = Open(path); });
    EXPECT_EQ(box.message, "Unable to read the geometry data of RESCUE model " + wxString(path));
    EXPECT_NE(box.extended.Find(wxString(dir.File(k.damaged))), wxNOT_FOUND) << box.extended;
    const Lines nodes = Nodes(frame->GetTree());
    const size_t indent = k.node.find_first_not_of(' ');
    Lines expected = {k.node};
    for (const std::string& line : under(std::string(indent + 2, ' '), k.children)) expected.push_back(line);
    EXPECT_EQ(Subtree(nodes, k.node), expected);
    DestroyAllTopLevelWindows();
  }
}

// The example's step "Field averages" names the field grid's property and, by the pair (130, 0), the field grid.
TEST_F(GeometryTree, TheExampleModelsFieldAveragesNameTheFieldGrid) {
  for (const std::string& path : {Example(), ExampleText()}) {
    SCOPED_TRACE(path);
    QuorvaneFrame* frame = Open(path);
    RescueModel* model = frame->GetTree()->GetModel();
    ASSERT_NE(model, nullptr);
    RescueGeometry* field = model->GlobalGeometries->At(0);
    RescueTimeStepGroup* step = model->GlobalGeometryPropertyGroups->At(0)->TimeStepGroups->At(0);
    ASSERT_EQ(step->PropertyCount(), 1);
    EXPECT_EQ(step->GetProperty(0), field->FindProperty(114));
    ASSERT_EQ(step->LGRs->set->count, 1);
    EXPECT_EQ(step->LGRs->At(0), field);
    const std::string modelNode = path == Example() ? "Model (Example)" : "Model (Example Text)";
    EXPECT_EQ(Select(frame, {modelNode, "Geometry (Field grid)", "Geometry (LGR) (Well refinement)", "RadialGrid"})[3],
              "Nodes=18");
    EXPECT_EQ(field->WellboreCells->count, 2);
    EXPECT_EQ(field->GeometryLevel, 5);
    DestroyAllTopLevelWindows();
  }
}

}  // namespace
