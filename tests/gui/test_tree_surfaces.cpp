// Sections, reference surfaces, horizon surfaces and IJ surfaces in the tree:
// their nodes in order, their rows, the triplet items with the vertex option,
// the edge sets of two sections, which stay valid through the build that
// reads the wireframe data once, and the line work of a version-12 file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ModelTestKit.h"
#include "RescueFramework.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "TreeTestKit.h"
#include "WireframeTestKit.h"

namespace {

using modelfile::Form;

// The node with that text and every node under it.
Lines Subtree(const Lines& nodes, const std::string& text) {
  Lines lines;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i] != text) continue;
    const size_t indent = text.find_first_not_of(' ');
    lines.push_back(nodes[i]);
    for (size_t k = i + 1; k < nodes.size() && nodes[k].find_first_not_of(' ') > indent; ++k) lines.push_back(nodes[k]);
    break;
  }
  return lines;
}

// The sample model with a second section, "Contact B" (a CONTACT with one IJ
// surface and no line work), a reference surface of type 9, and the
// wireframe 900 of "Fault A" holding the sample line work, whose edge set 301
// the section's part of the model wireframe file names.
class SurfaceTree : public TreeTest {
 protected:
  void SetUp() override {
    WireframeModelFiles files(37, Form::Binary);
    modelfile::Section contact;
    contact.surface = SampleSurfacePart(37, 660, 6);
    contact.id = 650;
    contact.name = "Contact B";
    files.model.sections.push_back(contact);
    files.model.referenceSurfaces[0].surface.surfaceType = 9;
    files.model.globalGeometries.clear();  // the geometry tree's tests show what it adds under IJ surfaces
    files.model.blocks.clear();            // and the block tree's what blocks add, sections among it
    files.wireframeFile = modelfile::ModelWireframeFile{};
    files.wireframeFile.ints = modelfile::StoredIntEncoding(files.model.trailer);
    AddEmptySurfaceParts(files.model, &files.wireframeFile);
    files.wireframeFile.sections[0].stubFlag = 1;
    files.wireframeFile.sections[0].stub = {900, 301};
    files.wireframeFile.wireframes = {{900, R_SECTION, 601, 2, 2, 1, 1, {}, {}}};
    modelfile::FillSampleLineWork(files.SideFile(900), 900);
    path = files.Write(dir);
    WriteSampleSideFiles(dir, files.model);
  }

  TempDir dir;
  std::string path;
};

const std::string kModel = "Model (Sample field)";

TEST_F(SurfaceTree, SurfacesShowTheirNodesInOrder) {
  QuorvaneFrame* frame = Open(path);
  const Lines nodes = Nodes(frame->GetTree());
  const Lines ij = {"IJSurface",
                    "  Grid",
                    "    GridAxis (I_AXIS)",
                    "      CoordinateSystemAxis (East)",
                    "    GridAxis (J_AXIS)",
                    "      CoordinateSystemAxis (North)",
                    "  TripletArray"};
  Lines fault = {"  Section (Fault A)",      "    Property (Throw)", "      ArrayFloat", "    PropertyGroup (Fault groups)",
                 "      TimeStepGroup (Now)", "        Property (Throw)", "          ArrayFloat"};
  for (const std::string& line : Indented(ij, 2)) fault.push_back(line);
  fault.push_back("    EdgeSet");
  EXPECT_EQ(Subtree(nodes, "  Section (Fault A)"), fault);
  Lines contact = {"  Section (Contact B)"};
  for (const std::string& line : Indented(ij, 2)) contact.push_back(line);
  contact.push_back("    EdgeSet");
  EXPECT_EQ(Subtree(nodes, "  Section (Contact B)"), contact);
  Lines middle = {"  Horizon (Middle)", "    BlockUnitHorizonSurface"};
  for (const std::string& line : Indented(ij, 3)) middle.push_back(line);
  EXPECT_EQ(Subtree(nodes, "  Horizon (Middle)"), middle);
  Lines reference = {"  ReferenceSurface"};
  for (const std::string& line : Indented(ij, 2)) reference.push_back(line);
  EXPECT_EQ(Subtree(nodes, "  ReferenceSurface"), reference);

  // Sections after the wellbore, the reference surface after the history and before the lookup.
  const auto at = [&](const std::string& text) { return std::find(nodes.begin(), nodes.end(), text) - nodes.begin(); };
  EXPECT_LT(at("  Wellbore (Well A)"), at("  Section (Fault A)"));
  EXPECT_LT(at("  Section (Fault A)"), at("  Section (Contact B)"));
  EXPECT_LT(at("  Section (Contact B)"), at("  History"));
  EXPECT_LT(at("  History"), at("  ReferenceSurface"));
  EXPECT_LT(at("  ReferenceSurface"), at("  Lookup (Facies)"));
}

TEST_F(SurfaceTree, SurfaceNodesShowTheirRows) {
  QuorvaneFrame* frame = Open(path);
  const Lines ijRows = {"SurfaceCellCount=0", "SurfaceGridCount=0", "StairSteppedFaultCount=0"};
  struct Case {
    Lines path;
    Lines rows;
  };
  const Case cases[] = {
      {{kModel, "Section (Fault A)"}, {"SectionName=Fault A", "SurfaceType=FAULT"}},
      {{kModel, "Section (Contact B)"}, {"SectionName=Contact B", "SurfaceType=CONTACT"}},
      {{kModel, "ReferenceSurface"}, {"SurfaceType=unknown"}},
      {{kModel, "Horizon (Middle)"}, {"HorizonName=Middle", "BlockUnitHorizonSurfaceCount=1"}},
      {{kModel, "Horizon (Middle)", "BlockUnitHorizonSurface"}, {"SurfaceType=HORIZON"}},
      {{kModel, "Section (Fault A)", "IJSurface"}, ijRows},
      {{kModel, "ReferenceSurface", "IJSurface"}, ijRows},
      {{kModel, "Section (Fault A)", "IJSurface", "Grid"},
       {"Dimensions=2", "NodeCount (true)=2", "NodeCount (false)=6", "Vertices=6", "Orientation=LUF", "IsRegular (0)=0",
        "IsRegular (1)=0"}},
      {{kModel, "Section (Fault A)", "IJSurface", "Grid", "GridAxis (J_AXIS)"},
       {"AxisIndex=J_AXIS", "LowBound=1", "Count=2", "IsRegular=0", "Origin=0", "Step=0"}},
      {{kModel, "Section (Fault A)", "IJSurface", "TripletArray"},
       {"MissingValue=-999", "RescueGetXValueLength=6", "RescueGetXValue=<float array>", "RescueGetYValueLength=6",
        "RescueGetYValue=<float array>", "RescueGetZValueLength=6", "RescueGetZValue=<float array>"}},
      {{kModel, "Section (Fault A)", "Property (Throw)"}, {"(ParentBlockUnit)=0", "TriangulatedSurface=false"}},
      {{kModel, "Section (Fault A)", "PropertyGroup (Fault groups)"},
       {"GroupName=Fault groups", "(ParentUnit)=0", "(ParentBlockUnit)=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(Select(frame, c.path), c.rows);
    EXPECT_EQ(StatusOf(frame), "");
  }
}

TEST_F(SurfaceTree, TripletItemsAreMovedByTheOriginWithTheVertexOption) {
  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  PropertyListCtrl* list = frame->GetPropertyList();
  const Lines triplet = {kModel, "Section (Fault A)", "IJSurface", "TripletArray"};
  Select(frame, triplet);
  EXPECT_EQ(OpenRow(list, "RescueGetXValue"), (Lines{"0=0", "1=10", "2=20", "3=0", "4=10", "5=20"}));
  tree->SetAddVertexCoordinates(true);  // the origin vertex stands at (1000.5, -20.25, 3)
  EXPECT_EQ(OpenRow(list, "RescueGetXValue"),
            (Lines{"0=" + G(1000.5), "1=" + G(1010.5), "2=" + G(1020.5), "3=" + G(1000.5), "4=" + G(1010.5),
                   "5=" + G(1020.5)}));
  EXPECT_EQ(OpenRow(list, "RescueGetYValue"),
            (Lines{"0=" + G(-20.25), "1=" + G(-20.25), "2=" + G(-20.25), "3=" + G(-10.25), "4=" + G(-10.25),
                   "5=" + G(-10.25)}));
  EXPECT_EQ(OpenRow(list, "RescueGetZValue"), (Lines{"0=103", "1=104", "2=105", "3=106", "4=107", "5=108"}));
}

// One read of the wireframe data, before the first section: the edge set the
// first section's stub found is still the one its node carries once the
// second section has made its own, and the line work shows its rows.
TEST_F(SurfaceTree, BothSectionsEdgeSetsStaySelectableAfterTheBuild) {
  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  RescueModel* model = tree->GetModel();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->WireframesLoaded, 1);
  RescueSection* fault = model->Sections->At(0);
  const wxTreeItemId faultEdges = FindNode(tree, {kModel, "Section (Fault A)", "EdgeSet"});
  ASSERT_TRUE(faultEdges.IsOk());
  const auto* data = dynamic_cast<QuorvaneTreeItemData*>(tree->GetItemData(faultEdges));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->object, fault->EdgeSetStub->Target);
  EXPECT_EQ(fault->EdgeSetStub->Target->Id, 301);
  EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "EdgeSet"}),
            (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
  EXPECT_EQ(Select(frame, {kModel, "Section (Contact B)", "EdgeSet"}),
            (Lines{"CountOfBoundaryLoop=0", "CountOfInteriorLoop=0"}));
  EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "EdgeSet"}),
            (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
  // The section's wireframe, loaded by the stub, and the contact's new one.
  ASSERT_EQ(model->Wireframes->Count, 2);
  const wxTreeItemId wireframe = FindNode(tree, {kModel, "Wireframe"});
  ASSERT_TRUE(wireframe.IsOk());
  tree->Expand(wireframe);
  tree->SelectItem(NthChild(tree, wireframe, "PolyLine", 0));
  EXPECT_EQ(Rows(frame->GetPropertyList()), Lines{"InnerNodeCount=2"});
  tree->SelectItem(NthChild(tree, wireframe, "EdgeSet", 0));
  EXPECT_EQ(Rows(frame->GetPropertyList()), (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
  tree->SelectItem(NthChild(tree, wireframe, "TrimLoop", 0));
  EXPECT_EQ(Rows(frame->GetPropertyList()), (Lines{"LoopClass=Loose", "FaceHint=-1", "CountOfLoopEdge=1"}));
}

// A version-12 model holds its line work in the main file and its sections'
// edge sets inline: what the relink gave to the surfaces' wireframes is what
// the build shows, and a reload of the wireframe data keeps it. The model
// holds no block, so its horizon surface takes its edge set into a wireframe of its own.
TEST_F(TreeTest, Version12LineWorkSurvivesTheBuild) {
  TempDir dir;
  WireframeModelFiles files(12, Form::Binary);
  files.model.blocks.clear();
  AddSampleLegacyLineWork(files);
  const std::string path = files.Write(dir);
  WriteSampleSideFiles(dir, files.model);
  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  RescueModel* model = tree->GetModel();
  ASSERT_NE(model, nullptr);
  RescueSection* section = model->Sections->At(0);
  ASSERT_NE(section->Wireframe, nullptr);
  const wxTreeItemId edges = FindNode(tree, {kModel, "Section (Fault A)", "EdgeSet"});
  ASSERT_TRUE(edges.IsOk());
  const auto* data = dynamic_cast<QuorvaneTreeItemData*>(tree->GetItemData(edges));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->object, section->Wireframe->EdgeSets->At(0));
  EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "EdgeSet"}),
            (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
  // The horizon surface's wireframe took the line its edge set names, with
  // both vertexes; the section's the other line; the reference surface's none.
  ASSERT_EQ(model->Wireframes->Count, 3);
  const auto rowsOf = [&](int wireframe, const std::string& kind, int n) {
    const wxTreeItemId node = NthChild(tree, FindNode(tree, {kModel}), "Wireframe", wireframe);
    EXPECT_TRUE(node.IsOk());
    if (!node.IsOk()) return Lines{"no wireframe"};
    tree->Expand(node);
    const wxTreeItemId element = NthChild(tree, node, kind, n);
    if (!element.IsOk()) return Lines{"no element"};
    tree->SelectItem(element);
    return Rows(frame->GetPropertyList());
  };
  EXPECT_EQ(rowsOf(0, "PolyLine", 0), Lines{"InnerNodeCount=1"});
  EXPECT_EQ(rowsOf(0, "TrimVertex", 1), Lines{});
  EXPECT_EQ(rowsOf(1, "PolyLine", 0), Lines{"InnerNodeCount=2"});
  EXPECT_EQ(rowsOf(1, "PolyLine", 1), Lines{"no element"});
  EXPECT_EQ(rowsOf(2, "PolyLine", 0), Lines{"no element"});
  ASSERT_EQ(model->LoadWireframes(), 1);
  EXPECT_EQ(section->GetEdgeSet(), data->object);
  EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "EdgeSet"}),
            (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
}

// The wireframe data is read while the tree is built, before the first
// section: a cut model wireframe file, or a cut side file of the wireframe the
// section's stub names, is named in the box; the sections then have no edge
// set and every other node is made.
TEST_F(SurfaceTree, ACutWireframeFileWhileTheTreeIsBuiltIsNamedAndEveryOtherNodeIsMade) {
  const Lines whole = Nodes(Open(path)->GetTree());
  DestroyAllTopLevelWindows();
  // The whole tree without the first node of each text given, in turn.
  const auto without = [&](const Lines& gone) {
    Lines nodes = whole;
    for (const std::string& line : gone) {
      const auto at = std::find(nodes.begin(), nodes.end(), line);
      EXPECT_NE(at, nodes.end()) << line;
      if (at != nodes.end()) nodes.erase(at);
    }
    return nodes;
  };
  struct Case {
    const char* suffix;
    std::function<void(RescueModel*)> read;  // what the build reads first from that file
    Lines gone;
  };
  const Case cases[] = {
      // Neither section's edge set, nor any wireframe.
      {".wireframe", [](RescueModel* m) { m->LoadWireframes(); },
       {"    EdgeSet", "    EdgeSet", "  Wireframe", "  Wireframe"}},
      // The edge set of "Fault A", the first; "Contact B" makes its own.
      {".900",
       [](RescueModel* m) {
         m->LoadWireframes();
         m->Sections->At(0)->GetEdgeSet();
       },
       {"    EdgeSet"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.suffix);
    const Bytes bytes = ReadFileBytes(path + k.suffix);
    dir.Write(std::filesystem::path(path).filename().string() + k.suffix,
              Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    wxString thrown;
    {
      RescueContext context;
      std::unique_ptr<RescueModel> model(RescueOpenModel(&context, path.c_str()));
      ASSERT_NE(model, nullptr);
      try {
        k.read(model.get());
      } catch (const char* message) {
        thrown = message;
      }
    }
    ASSERT_TRUE(thrown.EndsWith(" in " + path + k.suffix)) << thrown;
    QuorvaneFrame* frame = nullptr;
    const ModalAnswer::Shown box = BoxShownBy([&] { frame = Open(path); });
    EXPECT_EQ(box.message, "Unable to read the wireframe data of RESCUE model " + wxString(path));
    EXPECT_EQ(box.extended, thrown);
    EXPECT_EQ(box.parent, frame);
    EXPECT_EQ(Nodes(frame->GetTree()), without(k.gone));
    // The section itself still shows its rows.
    EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)"}), (Lines{"SectionName=Fault A", "SurfaceType=FAULT"}));
    DestroyAllTopLevelWindows();
    dir.Write(std::filesystem::path(path).filename().string() + k.suffix, bytes);
  }
}

}  // namespace
