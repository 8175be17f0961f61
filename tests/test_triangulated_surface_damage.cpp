// Damaged mesh files, under the sanitizers: every prefix of the file in both
// forms, hostile counts, hostile references, flags other than 0 and 1, and
// octree nodes nested too deep.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "MeshTestKit.h"
#include "RecordTestKit.h"
#include "RescueModel.h"
#include "RescueTriangulatedSurface.h"

using namespace recordtest;
using meshtest::MeshFiles;
using meshtest::MeshModel;
using meshtest::SampleMesh;
using modelfile::Form;

namespace {

void ExpectNoMesh(const RescueTriangulatedSurface* mesh) {
  EXPECT_EQ(mesh->IsLoaded(), 0);
  EXPECT_EQ(mesh->VertexCount(), 0);
  EXPECT_EQ(mesh->FaceCount(), 0);
  EXPECT_EQ(mesh->OctTreeNodeCount(), 0);
  EXPECT_EQ(mesh->TemporaryVertexIndex, nullptr);
}

// Loads the mesh and answers the message it threw, empty when it threw none.
std::string LoadThrown(RescueTriangulatedSurface* mesh, int16_t* loaded = nullptr) {
  try {
    const int16_t read = mesh->Load();
    if (loaded != nullptr) *loaded = read;
  } catch (const char* message) {
    return message;
  }
  return std::string();
}

// A chain of nodes, each the first child of the one before.
modelfile::OctTreeNode Chain(int levels) {
  modelfile::OctTreeNode node;
  node.values = {static_cast<float>(levels), 0, 0, 0, 0, 0};
  if (levels > 1) {
    node.childFlags[0] = 1;
    node.children = {Chain(levels - 1)};
  }
  return node;
}

}  // namespace

// Every prefix fails the load with a message naming the file, or is no mesh
// file at all, and leaves no mesh behind; only the end marker may be missing.
TEST(TriangulatedSurfaceDamage, EveryPrefixOfTheFileFailsTheLoadCleanly) {
  for (Form form : {Form::Binary, Form::Text}) {
    for (int v : {22, 37}) {
      SCOPED_TRACE(std::to_string(v) + (form == Form::Binary ? " binary" : " text"));
      MeshFiles files;
      ASSERT_NE(files.Open(MeshModel(v, form)), nullptr) << files.opened->thrown;
      const std::string whole = modelfile::WriteTSurfFile(files.m, SampleMesh(v));
      const size_t marker = form == Form::Binary ? 24 : 22;
      RescueTriangulatedSurface* mesh = files.Mesh();
      for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        files.WriteSide(whole.substr(0, n));
        int16_t loaded = 0;
        const std::string thrown = LoadThrown(mesh, &loaded);
        if (loaded) {
          EXPECT_GE(n, whole.size() - marker);
          EXPECT_EQ(mesh->FaceCount(), 2);
          continue;
        }
        if (thrown.empty()) {
          EXPECT_LT(n, 18u) << "a cut body read as whole";
        } else {
          EXPECT_NE(thrown.find(" in " + files.Side()), std::string::npos) << thrown;
        }
        ExpectNoMesh(mesh);
      }
    }
  }
}

// Counts beyond what the bytes left can hold are refused before anything of
// their size is allocated, naming the count; the mesh read so far goes. (The
// counts fit 32 bits, which is all a text file's integers keep.)
TEST(TriangulatedSurfaceDamage, HostileCountsAreRefusedNamingTheCount) {
  struct Case {
    const char* what;
    void (*damage)(modelfile::TSurfFile&);
    const char* message;
  };
  const Case cases[] = {
      {"vertexes", [](modelfile::TSurfFile& f) { f.vertexCount = int64_t{1} << 30; }, "TSurf vertex count"},
      {"faces", [](modelfile::TSurfFile& f) { f.faceCount = std::numeric_limits<int32_t>::max(); }, "TSurf face count"},
      {"nodes", [](modelfile::TSurfFile& f) { f.nodeCount = int64_t{1} << 29; }, "TSurf octree node count"},
      {"a node's vertexes", [](modelfile::TSurfFile& f) { f.nodes[0].children[0].vertexCount = int64_t{1} << 28; },
       "octree node vertex count"},
  };
  for (Form form : {Form::Binary, Form::Text}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      MeshFiles files;
      ASSERT_NE(files.Open(MeshModel(37, form)), nullptr) << files.opened->thrown;
      modelfile::TSurfFile file = SampleMesh(37);
      k.damage(file);
      files.WriteMesh(file);
      const std::string thrown = LoadThrown(files.Mesh());
      EXPECT_NE(thrown.find(k.message), std::string::npos) << thrown;
      EXPECT_NE(thrown.find(" in " + files.Side()), std::string::npos) << thrown;
      ExpectNoMesh(files.Mesh());
    }
  }
}

// References and indexes that name nothing leave their corners null and join
// no set; the mesh loads, walks, loses a vertex and is written again.
TEST(TriangulatedSurfaceDamage, HostileReferencesNameNoVertex) {
  const int64_t references[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), -2, 4,
                                int64_t{1} << 32};
  for (int v : {22, 37}) {
    for (int64_t reference : references) {
      SCOPED_TRACE(std::to_string(v) + ": " + std::to_string(reference));
      MeshFiles files;
      ASSERT_NE(files.Open(MeshModel(v, Form::Binary)), nullptr) << files.opened->thrown;
      modelfile::TSurfFile file = SampleMesh(v);
      file.faces[1].vertexes = {reference, reference, file.faces[1].vertexes[2]};
      file.nodes[0].vertexes = {reference, 2, reference};
      file.nodes[0].children[0].vertexes = {reference};
      files.WriteMesh(file);
      RescueTriangulatedSurface* mesh = files.Mesh();
      ASSERT_EQ(mesh->Load(), 1);
      RescueTriangleFace* b = mesh->GetFace(1);
      EXPECT_EQ(b->GetVertex(0), nullptr);
      EXPECT_EQ(b->GetVertex(1), nullptr);
      ASSERT_NE(b->GetVertex(2), nullptr);
      EXPECT_EQ(b->GetVertex(2)->Id, 804);
      for (int edge = 0; edge < 3; ++edge) EXPECT_EQ(b->GetNeighbour(edge), nullptr);
      EXPECT_EQ(mesh->GetOctTreeNode(0)->VertexCount(), 1);
      EXPECT_EQ(mesh->GetOctTreeNode(0)->GetChild(3)->VertexCount(), 0);
      EXPECT_EQ(mesh->RemoveVertex(mesh->GetVertex(2)), 1);
      EXPECT_EQ(mesh->GetOctTreeNode(0)->VertexCount(), 0);
      EXPECT_EQ(mesh->FaceCount(), 1);
      files.context()->FileVersion = v;
      EXPECT_EQ(mesh->WriteSideFile(), 1);
      ASSERT_EQ(mesh->Load(), 1);
      EXPECT_EQ(mesh->VertexCount(), 3);
      EXPECT_EQ(mesh->GetFace(0)->GetVertex(2)->Id, 804);
    }
  }
}

// Only exactly 1 announces a vertex set or a child.
TEST(TriangulatedSurfaceDamage, FlagsOtherThanOneAnnounceNothing) {
  for (int64_t flag : {int64_t{2}, int64_t{-1}}) {
    MeshFiles files;
    ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
    modelfile::TSurfFile file = SampleMesh(37);
    file.nodes[0].vertexFlag = flag;
    file.nodes[0].childFlags[3] = flag;
    file.nodes[0].childFlags[5] = 1;
    files.WriteMesh(file);
    RescueTriangulatedSurface* mesh = files.Mesh();
    ASSERT_EQ(mesh->Load(), 1);
    RescueSOctTreeNode* node = mesh->GetOctTreeNode(0);
    EXPECT_EQ(node->VertexSet, nullptr);
    EXPECT_EQ(node->GetChild(3), nullptr);
    ASSERT_NE(node->GetChild(5), nullptr);
    EXPECT_EQ(node->GetChild(5)->VertexCount(), 2);
  }
}

// Sixty-four levels of nodes load; a sixty-fifth is refused before it is read.
TEST(TriangulatedSurfaceDamage, OctreeNodesNestedBeyond64LevelsAreRefused) {
  for (int levels : {64, 65}) {
    SCOPED_TRACE(levels);
    MeshFiles files;
    ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
    modelfile::TSurfFile file = SampleMesh(37);
    file.nodes = {Chain(levels)};
    files.WriteMesh(file);
    RescueTriangulatedSurface* mesh = files.Mesh();
    int16_t loaded = 0;
    const std::string thrown = LoadThrown(mesh, &loaded);
    if (levels == 64) {
      ASSERT_EQ(loaded, 1) << thrown;
      const RescueSOctTreeNode* node = mesh->GetOctTreeNode(0);
      for (int level = 1; level < 64; ++level) node = node->GetChild(0);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->Values[0], 1);
      EXPECT_EQ(node->IsLeaf(), 1);
      continue;
    }
    EXPECT_NE(thrown.find("octree nodes nested more than 64 levels deep"), std::string::npos) << thrown;
    ExpectNoMesh(mesh);
  }
}

// A model wireframe file that fails while the mesh is read fails the load,
// naming that file, and leaves no mesh behind.
TEST(TriangulatedSurfaceDamage, ADamagedModelWireframeFileFailsTheLoadNamingIt) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  const std::string wireframe = files.Main() + ".wireframe";
  modelfile::WriteBytes(std::string("\x25" "Rescue Wireframe File") + I32(0) + I64(1), wireframe);
  const std::string thrown = LoadThrown(files.Mesh());
  EXPECT_NE(thrown.find(" in " + wireframe), std::string::npos) << thrown;
  ExpectNoMesh(files.Mesh());
}
