// Geobodies and fault intersections in the tree: their nodes and rows, and
// an old intersection's edge set, built anew each time the tree build reads
// the wireframe data, which leaves one of it behind, however often the tree
// is built or the model reloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ModelTestKit.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "TreeTestKit.h"
#include "WireframeTestKit.h"

namespace {

using modelfile::Form;

const std::string kModel = "Model (Sample field)";

// The sample's geobody, a second one without a name and its intersection,
// with a version-29 wireframe file whose entry names the loop 401 of the
// section's edge set 301, in the wireframe 900.
class GeobodyTree : public TreeTest {
 protected:
  void SetUp() override {
    WireframeModelFiles files(29, Form::Binary);
    modelfile::Geobody unnamed;
    unnamed.id = 652;
    files.model.geobodies.push_back(unnamed);
    files.model.globalGeometries.clear();
    AddSampleIntersectionLoop(files);
    path = files.Write(dir);
    WriteSampleSideFiles(dir, files.model);
  }

  TempDir dir;
  std::string path;
};

TEST_F(GeobodyTree, GeobodiesAndIntersectionsAreChildlessNodesInTheirPlaces) {
  QuorvaneFrame* frame = Open(path);
  const Lines nodes = Nodes(frame->GetTree());
  const auto at = [&](const std::string& text) { return std::find(nodes.begin(), nodes.end(), text) - nodes.begin(); };
  const long geobody = at("  Geobody (Salt dome)");
  ASSERT_LT(geobody, static_cast<long>(nodes.size()));
  EXPECT_EQ(nodes[geobody + 1], "  Geobody");
  EXPECT_EQ(nodes[geobody + 2], "  ReferenceSurface");
  EXPECT_EQ(nodes[geobody - 1], "  History");
  const long intersection = at("  FaultIntersection");
  EXPECT_EQ(nodes[intersection - 1], "  EventDescr (Erosion)");
  EXPECT_EQ(nodes[intersection + 1], "  Reservoir (Main reservoir)");
  EXPECT_EQ(Select(frame, {kModel, "Geobody (Salt dome)"}), Lines{"BodyName=Salt dome"});
  EXPECT_EQ(Select(frame, {kModel, "Geobody"}), Lines{"BodyName=(null)"});
  EXPECT_EQ(Select(frame, {kModel, "FaultIntersection"}), Lines{});
}

TEST_F(GeobodyTree, TreeBuildsAndAReloadLeaveOneEdgeSetOfTheIntersection) {
  QuorvaneFrame* frame = Open(path);
  QuorvaneTree* tree = frame->GetTree();
  for (int build = 0; build < 3; ++build) {
    SCOPED_TRACE(build);
    if (build == 1) tree->RebuildTree();
    if (build == 2) tree->Reload();
    RescueModel* model = tree->GetModel();
    ASSERT_NE(model, nullptr);
    RescueFaultIntersection* intersection = model->FaultIntersections->At(0);
    ASSERT_NE(intersection->EdgeSetStub, nullptr);
    RescueEdgeSet* built = intersection->EdgeSetStub->GetEdgeSet(model, 0);
    ASSERT_NE(built, nullptr);
    RescueSection* section = model->Sections->At(0);
    EXPECT_EQ(built->Wireframe, section->Wireframe);
    // The section's own edge set and the one built, whatever number of reads came before.
    EXPECT_EQ(section->Wireframe->EdgeSetCount(), 2);
    EXPECT_EQ(model->Wireframes->Count, 1);
    EXPECT_EQ(Select(frame, {kModel, "Section (Fault A)", "EdgeSet"}),
              (Lines{"CountOfBoundaryLoop=1", "CountOfInteriorLoop=0"}));
  }
}

}  // namespace
