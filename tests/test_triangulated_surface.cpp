// Triangulated-surface meshes: the "Rescue TSurf File" in both forms against
// bytes written out from its layout, faces by id and by index, the legacy
// vertex value, octree nodes, neighbours, removal of faces and vertexes with
// what names them, property grids made anew by a load, the counters, the save
// policy, failed writes, and the context kept across every read of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "ArrayTestKit.h"
#include "MeshTestKit.h"
#include "RecordTestKit.h"
#include "RescueArray.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueProperty.h"
#include "RescueReferenceSet.h"
#include "RescueSideFile.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"

using namespace recordtest;
using meshtest::MeshFiles;
using meshtest::MeshModel;
using meshtest::SampleMesh;
using modelfile::Form;

namespace {

std::string FileBytes(const std::string& path) { return arraytest::FileText(path); }

// Small whole numbers, as both forms give them.
Layout& Value(Layout& l, float value) { return l.F(value, std::to_string(static_cast<int>(value)).c_str()); }

// The sample mesh file written out by hand from the layout: the header, the
// counter, four vertexes, two faces, the node over all four with its leaf
// under child 3, the body's end and the end marker.
std::string SampleMeshLayout(bool binary, int v, int32_t counter) {
  Layout l{binary, v, ""};
  l.Raw(binary ? std::string("\x01") + "Rescue TSurf File" : std::string("Rescue TSurf File Version 1\n"));
  l.Int(counter);
  l.I(4);
  const float xyz[4][3] = {{0, 0, 10}, {1, 0, 11}, {1, 1, 12}, {0, 1, 13}};
  for (int i = 0; i < 4; ++i) {
    l.I(801 + i);
    for (float value : xyz[i]) Value(l, value);
    if (v < 32) l.I(0);
    l.Eod();
  }
  l.I(2);
  const int64_t base = v < 23 ? 801 : 0;
  l.I(base).I(base + 1).I(base + 2).Eod();
  l.I(base).I(base + 2).I(base + 3).Eod();
  l.I(1);
  for (int value = 1; value <= 6; ++value) Value(l, static_cast<float>(value));
  l.I(1).I(4).I(0).I(1).I(2).I(3);
  l.I(0).I(0).I(0).I(1);
  for (int value = 1; value <= 6; ++value) Value(l, static_cast<float>(-value));
  l.I(1).I(2).I(0).I(1);
  for (int child = 0; child < 8; ++child) l.I(0);
  l.Eod();
  l.I(0).I(0).I(0).I(0);
  l.Eod();
  l.Eod();
  l.S("abracadabra jump jump");
  return l.bytes;
}

// Writes the mesh's file at the file version given.
int16_t WriteAt(MeshFiles& files, int version) {
  RescueContext* c = files.context();
  const int32_t before = c->FileVersion;
  c->FileVersion = version;
  const int16_t written = files.Mesh()->WriteSideFile();
  c->FileVersion = before;
  return written;
}

// The list indexes of a node's vertex set, in its order.
std::vector<int64_t> SetIndexes(const RescueSOctTreeNode* node) {
  std::vector<int64_t> indexes;
  for (int64_t i = 0; i < node->VertexCount(); ++i) indexes.push_back(node->GetVertex(i)->ListIndex);
  return indexes;
}

// What the context holds that a side-file read must leave as it found it.
struct ContextState {
  int16_t binary;
  int32_t readVersion, major, minor, intWidth, runCountWidth;
  int16_t intSwap;
  explicit ContextState(const RescueContext* c)
      : binary(c->BinaryFlag),
        readVersion(c->ReadFileVersion),
        major(c->CodeVersionMajor),
        minor(c->CodeVersionMinor),
        intWidth(c->IntWidth),
        runCountWidth(c->RunCountWidth),
        intSwap(c->IntSwap) {}
  bool operator==(const ContextState& o) const {
    return binary == o.binary && readVersion == o.readVersion && major == o.major && minor == o.minor &&
           intWidth == o.intWidth && runCountWidth == o.runCountWidth && intSwap == o.intSwap;
  }
};

// Puts the context in a state no side-file read of the model would leave: a
// text form, another version and narrow integers, as while another file is
// read or written.
void Disturb(RescueContext* c) {
  c->BinaryFlag = 0;
  c->ReadFileVersion = 12;
  c->CodeVersionMajor = 12;
  c->CodeVersionMinor = 3;
  c->IntWidth = c->RunCountWidth = 4;
  c->IntSwap = 0;
}

}  // namespace

// ---- the file's layout ---------------------------------------------------------------------------

// Read and written again at the model's version, the file is the layout's,
// with the counter one up: faces by vertex id before version 23, one legacy
// value per vertex before 32, items and "EOD" from 37.
TEST(TriangulatedSurface, TheFileInBothFormsIsTheLayoutsWithTheCounterOneUp) {
  for (Form form : {Form::Binary, Form::Text}) {
    for (int v : {22, 31, 37}) {
      SCOPED_TRACE(std::to_string(v) + (form == Form::Binary ? " binary" : " text"));
      const bool binary = form == Form::Binary;
      MeshFiles files;
      ASSERT_NE(files.Open(MeshModel(v, form)), nullptr) << files.opened->thrown;
      ASSERT_EQ(FileBytes(files.Side()), SampleMeshLayout(binary, v, 4));  // the encoder's bytes
      RescueTriangulatedSurface* mesh = files.Mesh();
      ASSERT_EQ(mesh->Load(), 1);
      EXPECT_EQ(mesh->SaveCounter, 4);
      ASSERT_EQ(WriteAt(files, v), 1);
      EXPECT_EQ(FileBytes(files.Side()), SampleMeshLayout(binary, v, 5));
      EXPECT_EQ(mesh->SaveCounter, 5);
      EXPECT_EQ(files.context()->IsSideFileIncomplete(files.Side().c_str()), 0);
      EXPECT_EQ(mesh->IsSideFileIncomplete(), 0);
    }
  }
}

// Faces name their vertexes by id in a file of version 22 and by list index
// from 23; written at 37, a mesh read at 22 refers by index.
TEST(TriangulatedSurface, FacesNameVertexesByIdBefore23AndByIndexFrom23) {
  for (int v : {22, 23, 37}) {
    SCOPED_TRACE(v);
    MeshFiles files;
    modelfile::Model m = MeshModel(v, Form::Binary);
    ASSERT_NE(files.Open(m), nullptr) << files.opened->thrown;
    modelfile::TSurfFile file = SampleMesh(v);
    // The vertexes in another order than their ids, so that ids and indexes differ.
    std::swap(file.vertexes[0], file.vertexes[3]);
    if (v >= 23) file.faces = {{{3, 1, 2}, {}}, {{3, 2, 0}, {}}};
    files.WriteMesh(file);
    RescueTriangulatedSurface* mesh = files.Mesh();
    ASSERT_EQ(mesh->Load(), 1);
    ASSERT_EQ(mesh->FaceCount(), 2);
    EXPECT_EQ(mesh->TemporaryVertexIndex, nullptr);
    const RescueTriangleFace* a = mesh->GetFace(0);
    EXPECT_EQ(a->GetVertex(0)->Id, 801);
    EXPECT_EQ(a->GetVertex(1)->Id, 802);
    EXPECT_EQ(a->GetVertex(2)->Id, 803);
    EXPECT_EQ(mesh->GetFace(1)->GetVertex(2)->Id, 804);
    EXPECT_EQ(a->GetVertex(3), nullptr);
    EXPECT_EQ(mesh->GetVertex(3)->FaceCount(), 2);  // 801, now last
    Layout faces{true, 37, ""};
    faces.I(3).I(1).I(2).Eod().I(3).I(2).I(0).Eod();
    const std::string written = Written(files.context(), true, 37, [&](FILE* f) { mesh->WriteData(f); });
    EXPECT_NE(written.find(I64(2) + faces.bytes), std::string::npos);
  }
}

// Before version 32 a vertex carries one legacy value; from 28 a non-zero one brings two more.
TEST(TriangulatedSurface, TheLegacyVertexValueTakesTwoMoreWhenNonZeroFrom28To31) {
  struct Case {
    int version;
    std::vector<int64_t> legacy;
  };
  const Case cases[] = {{27, {5}}, {28, {5, 6, 7}}, {30, {0}}, {31, {-1, 8, 9}}, {32, {}}};
  for (const Case& k : cases) {
    for (Form form : {Form::Binary, Form::Text}) {
      SCOPED_TRACE(k.version);
      MeshFiles files;
      ASSERT_NE(files.Open(MeshModel(k.version, form)), nullptr) << files.opened->thrown;
      modelfile::TSurfFile file = SampleMesh(k.version);
      for (modelfile::TSurfVertex& vertex : file.vertexes) vertex.legacy = k.legacy;
      files.WriteMesh(file);
      RescueTriangulatedSurface* mesh = files.Mesh();
      ASSERT_EQ(mesh->Load(), 1);
      ASSERT_EQ(mesh->VertexCount(), 4);
      EXPECT_EQ(mesh->GetVertex(3)->Id, 804);
      EXPECT_EQ(mesh->GetVertex(3)->Z, 13);
      EXPECT_EQ(mesh->OctTreeNodeCount(), 1);
    }
  }
}

// A node without a vertex set or children is six floats and nine zeros, and "EOD" from 37.
TEST(TriangulatedSurface, AnEmptyOctreeLeafIsSixFloatsAndNineZeros) {
  for (Form form : {Form::Binary, Form::Text}) {
    for (int v : {36, 37}) {
      const bool binary = form == Form::Binary;
      MeshFiles files;
      ASSERT_NE(files.Open(MeshModel(v, form)), nullptr) << files.opened->thrown;
      modelfile::TSurfFile file = SampleMesh(v);
      modelfile::OctTreeNode empty;
      empty.values = {0.5f, 1, 2, 3, 4, 5};
      file.nodes = {empty};
      files.WriteMesh(file);
      RescueTriangulatedSurface* mesh = files.Mesh();
      ASSERT_EQ(mesh->Load(), 1);
      RescueSOctTreeNode* node = mesh->GetOctTreeNode(0);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->IsLeaf(), 1);
      EXPECT_EQ(node->VertexCount(), 0);
      EXPECT_EQ(node->GetVertex(0), nullptr);
      EXPECT_EQ(node->GetChild(0), nullptr);
      EXPECT_EQ(node->GetChild(8), nullptr);
      Layout l{binary, v, ""};
      l.F(0.5f, "0.5");
      for (int value = 1; value <= 5; ++value) Value(l, static_cast<float>(value));
      for (int zero = 0; zero < 9; ++zero) l.I(0);
      l.Eod();
      EXPECT_EQ(Written(files.context(), binary, v, [&](FILE* f) { node->Write(files.context(), f); }), l.bytes);
    }
  }
}

// ---- faces and vertexes ------------------------------------------------------------------------------

// Edge i runs from vertex i to vertex (i + 1) mod 3: edge 2 of A is the diagonal 2-0 that B shares.
TEST(TriangulatedSurface, TheNeighbourOnAnEdgeSharesItsTwoVertexes) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  ASSERT_EQ(mesh->Load(), 1);
  RescueTriangleFace* a = mesh->GetFace(0);
  RescueTriangleFace* b = mesh->GetFace(1);
  EXPECT_EQ(a->GetNeighbour(2), b);
  EXPECT_EQ(a->GetNeighbour(0), nullptr);
  EXPECT_EQ(a->GetNeighbour(1), nullptr);
  EXPECT_EQ(b->GetNeighbour(0), a);
  EXPECT_EQ(b->GetNeighbour(1), nullptr);
  EXPECT_EQ(a->GetNeighbour(3), nullptr);
  EXPECT_EQ(a->GetNeighbour(-1), nullptr);
}

// A vertex of faces A, B and C that loses A keeps B, C; losing a face it does
// not have changes nothing. The surface's RemoveFace takes a face out of all
// three of its vertexes.
TEST(TriangulatedSurface, RemovingAFaceKeepsTheOthersInOrder) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  modelfile::TSurfFile file = SampleMesh(37);
  file.faces = {{{0, 1, 2}, {}}, {{0, 2, 3}, {}}, {{0, 3, 1}, {}}};
  files.WriteMesh(file);
  RescueTriangulatedSurface* mesh = files.Mesh();
  ASSERT_EQ(mesh->Load(), 1);
  RescueTriangleVertex* hub = mesh->GetVertex(0);
  RescueTriangleFace* a = mesh->GetFace(0);
  RescueTriangleFace* b = mesh->GetFace(1);
  RescueTriangleFace* c = mesh->GetFace(2);
  ASSERT_EQ(hub->FaceCount(), 3);
  hub->RemoveFace(a);
  EXPECT_EQ(hub->FaceCount(), 2);
  EXPECT_EQ(hub->GetFace(0), b);
  EXPECT_EQ(hub->GetFace(1), c);
  EXPECT_EQ(hub->GetFace(2), nullptr);
  hub->RemoveFace(a);
  EXPECT_EQ(hub->FaceCount(), 2);
  EXPECT_EQ(hub->GetFace(0), b);
  hub->AddFace(a);
  EXPECT_EQ(mesh->RemoveFace(b), 1);
  EXPECT_EQ(mesh->RemoveFace(b), 0);
  EXPECT_EQ(mesh->FaceCount(), 2);
  EXPECT_EQ(mesh->GetFace(1), c);
  EXPECT_EQ(hub->FaceCount(), 2);
  EXPECT_EQ(hub->GetFace(0), c);
  EXPECT_EQ(hub->GetFace(1), a);
  EXPECT_EQ(mesh->GetVertex(2)->FaceCount(), 1);
  EXPECT_EQ(mesh->GetVertex(3)->FaceCount(), 1);
  EXPECT_EQ(mesh->GetVertex(3)->GetFace(0), c);
}

// Removing a vertex deletes its faces and takes it out of the octree, so the
// body written after names only what is left, by the new indexes.
TEST(TriangulatedSurface, RemoveVertexThenWriteDataNamesOnlyWhatIsLeft) {
  for (Form form : {Form::Binary, Form::Text}) {
    const bool binary = form == Form::Binary;
    MeshFiles files;
    ASSERT_NE(files.Open(MeshModel(37, form)), nullptr) << files.opened->thrown;
    RescueTriangulatedSurface* mesh = files.Mesh();
    ASSERT_EQ(mesh->Load(), 1);
    RescueTriangleVertex* gone = mesh->GetVertex(1);
    EXPECT_EQ(mesh->RemoveVertex(gone), 1);
    EXPECT_EQ(mesh->RemoveVertex(gone), 0);
    EXPECT_EQ(mesh->RemoveVertex(nullptr), 0);
    EXPECT_EQ(mesh->VertexCount(), 3);
    ASSERT_EQ(mesh->FaceCount(), 1);  // A went with it
    EXPECT_EQ(mesh->GetVertex(0)->FaceCount(), 1);
    EXPECT_EQ(mesh->GetVertex(0)->GetFace(0), mesh->GetFace(0));
    Layout l{binary, 37, ""};
    l.I(3);
    const int ids[] = {801, 803, 804};
    const float xyz[3][3] = {{0, 0, 10}, {1, 1, 12}, {0, 1, 13}};
    for (int i = 0; i < 3; ++i) {
      l.I(ids[i]);
      for (float value : xyz[i]) Value(l, value);
      l.Eod();
    }
    l.I(1).I(0).I(1).I(2).Eod();
    l.I(1);
    for (int value = 1; value <= 6; ++value) Value(l, static_cast<float>(value));
    l.I(1).I(3).I(0).I(1).I(2);
    l.I(0).I(0).I(0).I(1);
    for (int value = 1; value <= 6; ++value) Value(l, static_cast<float>(-value));
    l.I(1).I(1).I(0);
    for (int child = 0; child < 8; ++child) l.I(0);
    l.Eod();
    l.I(0).I(0).I(0).I(0).Eod();
    l.Eod();
    EXPECT_EQ(Written(files.context(), binary, 37, [&](FILE* f) { mesh->WriteData(f); }), l.bytes);
  }
}

// A reference that names no vertex (out of the list, negative, or beyond 32
// bits, whose low 32 bits would name vertex 1) leaves its corner null: the
// face joins only the vertexes it names, has no neighbour over that corner,
// is written with -1 there and reads back the same. Octree indexes that name
// no vertex join no set.
TEST(TriangulatedSurface, AReferenceNamingNoVertexStaysNullAndIsWrittenAsMinusOne) {
  for (int64_t reference : {int64_t{7}, int64_t{-1}, (int64_t{1} << 32) + 1}) {
    SCOPED_TRACE(reference);
    MeshFiles files;
    ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
    modelfile::TSurfFile file = SampleMesh(37);
    file.faces[0].vertexes = {0, reference, 2};
    file.nodes[0].vertexes = {0, reference, 3};
    files.WriteMesh(file);
    RescueTriangulatedSurface* mesh = files.Mesh();
    ASSERT_EQ(mesh->Load(), 1);
    RescueTriangleFace* a = mesh->GetFace(0);
    EXPECT_EQ(a->GetVertex(1), nullptr);
    EXPECT_EQ(mesh->GetVertex(1)->FaceCount(), 0);
    EXPECT_EQ(mesh->GetVertex(0)->FaceCount(), 2);
    EXPECT_EQ(a->GetNeighbour(0), nullptr);
    EXPECT_EQ(a->GetNeighbour(1), nullptr);
    EXPECT_EQ(a->GetNeighbour(2), mesh->GetFace(1));
    EXPECT_EQ(SetIndexes(mesh->GetOctTreeNode(0)), (std::vector<int64_t>{0, 3}));
    ASSERT_EQ(WriteAt(files, 37), 1);
    Layout face{true, 37, ""};
    face.I(0).I(-1).I(2).Eod();
    EXPECT_NE(FileBytes(files.Side()).find(I64(2) + face.bytes), std::string::npos);
    ASSERT_EQ(mesh->Load(), 1);
    EXPECT_EQ(mesh->GetFace(0)->GetVertex(1), nullptr);
    EXPECT_EQ(mesh->GetFace(0)->GetVertex(2), mesh->GetVertex(2));
    EXPECT_EQ(mesh->RemoveFace(mesh->GetFace(0)), 1);
    EXPECT_EQ(mesh->GetVertex(2)->FaceCount(), 1);
  }
}

// ---- counts and grids ----------------------------------------------------------------------------------

// A count of 2^31 throws when checked and is returned when not; so are those of the faces and nodes.
TEST(TriangulatedSurface, ACheckedCountAbove2147483647Throws) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  const int64_t huge = int64_t{1} << 31;
  struct Case {
    int64_t* count;
    int64_t (RescueTriangulatedSurface::*checked)(int16_t) const;
  };
  // The lists are told a count they do not hold, which only the counters read.
  const Case cases[] = {{&mesh->Vertexes->count, &RescueTriangulatedSurface::VertexCountChecked},
                        {&mesh->Faces->count, &RescueTriangulatedSurface::FaceCountChecked},
                        {&mesh->OctTreeNodes->count, &RescueTriangulatedSurface::OctTreeNodeCountChecked}};
  for (const Case& k : cases) {
    for (int64_t count : {huge - 1, huge}) {
      *k.count = count;
      EXPECT_EQ((mesh->*k.checked)(0), count);
      if (count == huge) {
        try {
          (mesh->*k.checked)(1);
          ADD_FAILURE() << "no throw";
        } catch (const char* message) {
          EXPECT_STREQ(message, "Model is too large to be read in 32 bit mode.");
        }
      } else {
        EXPECT_EQ((mesh->*k.checked)(1), count);
      }
      *k.count = 0;
    }
  }
}

// A load makes new grids for the grids made before, of the loaded counts, and
// the owner's properties on the mesh take them; unloading keeps them.
TEST(TriangulatedSurface, ALoadGivesTheGridsMadeBeforeTheLoadedCounts) {
  for (int v : {20, 37}) {
    SCOPED_TRACE(v);
    MeshFiles files;
    ASSERT_NE(files.Open(MeshModel(v, Form::Binary)), nullptr) << files.opened->thrown;
    RescueTriangulatedSurface* mesh = files.Mesh();
    RescueProperty* dip = files.FaceProperty();
    RescueProperty* depth = files.VertexProperty();
    const int32_t dipLocation = v >= 21 ? 1 : 0;
    ASSERT_EQ(dip->ValueArray->Grid, mesh->GetPropertyGrid(dipLocation));
    EXPECT_EQ(dip->ValueArray->Grid->Axis(0)->Count, 0);
    ASSERT_EQ(mesh->Load(), 1);
    RescueGrid* faces = mesh->FacePropertyGrid;
    RescueGrid* vertexes = mesh->VertexPropertyGrid;
    ASSERT_NE(vertexes, nullptr);
    EXPECT_EQ(vertexes->Axis(0)->Count, 4);
    EXPECT_EQ(vertexes->Axis(0)->LowBound, 0);
    EXPECT_EQ(vertexes->Orientation, 1);
    EXPECT_EQ(depth->ValueArray->Grid, vertexes);
    if (v >= 21) {
      ASSERT_NE(faces, nullptr);
      EXPECT_EQ(faces->Axis(0)->Count, 2);
      EXPECT_EQ(dip->ValueArray->Grid, faces);
    } else {
      EXPECT_EQ(faces, nullptr);  // never asked for
      EXPECT_EQ(dip->ValueArray->Grid, vertexes);
    }
    mesh->Unload();
    EXPECT_EQ(mesh->VertexCount(), 0);
    EXPECT_EQ(mesh->VertexPropertyGrid, vertexes);
    EXPECT_EQ(mesh->VertexPropertyGrid->Axis(0)->Count, 4);
  }
}

// ---- the counter, the policy and failed writes ---------------------------------------------------------

// Every write raises the counter by one; asked for the file's counter, the
// mesh reads only the header and keeps its own counter, its mesh and the
// context as they were.
TEST(TriangulatedSurface, EveryWriteRaisesTheCounterAndTheFilesCounterLeavesMemoryAlone) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  RescueContext* c = files.context();
  ASSERT_EQ(mesh->Load(), 1);
  ASSERT_EQ(WriteAt(files, 37), 1);
  ASSERT_EQ(WriteAt(files, 37), 1);
  EXPECT_EQ(mesh->GetSaveCounter(0), 6);
  EXPECT_EQ(mesh->GetSaveCounter(1), 6);
  files.WriteMesh(SampleMesh(37, 9));
  Disturb(c);
  const ContextState before(c);
  EXPECT_EQ(mesh->GetSaveCounter(1), 9);
  EXPECT_TRUE(ContextState(c) == before);
  EXPECT_EQ(mesh->GetSaveCounter(0), 6);
  EXPECT_EQ(mesh->IsLoaded(), 1);
  EXPECT_EQ(mesh->VertexCount(), 4);
  unlink(files.Side().c_str());
  EXPECT_EQ(mesh->GetSaveCounter(1), 6);
  EXPECT_EQ(mesh->IsSideFileIncomplete(), 1);
}

// The record, then the policy with the geometry pair: a mesh in memory is
// written unless loading is delayed and nothing asks for it; one not in
// memory is copied through memory when the model loads every geometry, from
// the main file's set when there is no source path.
TEST(TriangulatedSurface, TheRecordWriterAppliesTheSavePolicy) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  RescueModel* model = files.model();
  RescueContext* c = files.context();
  modelfile::TriangulatedSurface record = files.m.referenceSurfaces[0].surface.triangulated;
  const std::string recordBytes = modelfile::WriteTriangulatedSurfaceRecord(record, Form::Binary, 37);
  EXPECT_EQ(Written(c, true, 37, [&](FILE* f) { mesh->Write(f); }), recordBytes);  // not loaded: kept
  EXPECT_EQ(mesh->GetSaveCounter(1), 4);
  ASSERT_EQ(mesh->Load(), 1);
  Written(c, true, 37, [&](FILE* f) { mesh->Write(f); });  // unchanged, delayed: kept
  EXPECT_EQ(mesh->GetSaveCounter(1), 4);
  mesh->SetModified();
  Written(c, true, 37, [&](FILE* f) { mesh->Write(f); });
  EXPECT_EQ(mesh->GetSaveCounter(1), 5);
  mesh->Unload();
  model->LoadAllGeometry = 1;
  Disturb(c);  // as while a text file of another version is written
  const ContextState before(c);
  EXPECT_EQ(Written(c, false, 36, [&](FILE* f) { mesh->Write(f); }),
            modelfile::WriteTriangulatedSurfaceRecord(record, Form::Text, 36));
  EXPECT_TRUE(ContextState(c) == before);
  EXPECT_EQ(mesh->IsLoaded(), 0);
  EXPECT_EQ(mesh->SaveCounter, 6);
  modelfile::Model written = files.m;
  written.version = 36;
  EXPECT_EQ(FileBytes(files.Side()), modelfile::WriteTSurfFile(written, SampleMesh(36, 6)));
}

// A model written to a new place copies the mesh from where it was read.
TEST(TriangulatedSurface, ACopyReadsTheMeshFromTheSourcePath) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueModel* model = files.model();
  const std::string before = FileBytes(files.Side());
  TempDir target;
  const std::string moved = target.File("m.bin");
  model->SetSourcePath(files.Main().c_str());
  model->SetMainPath(moved.c_str());
  model->LoadAllGeometry = 1;
  Written(files.context(), true, 37, [&](FILE* f) { files.Mesh()->Write(f); });
  EXPECT_EQ(FileBytes(moved + ".615"), SampleMeshLayout(true, 37, 5));
  EXPECT_EQ(FileBytes(files.Side()), before);
  EXPECT_EQ(files.Mesh()->IsLoaded(), 0);
}

// A write that fails answers false, and SaveAndUnload keeps the modified mesh
// in memory with its counter; the file stays as it was.
TEST(TriangulatedSurface, AFailedWriteKeepsTheModifiedMesh) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  ASSERT_EQ(mesh->Load(), 1);
  ASSERT_EQ(mesh->RemoveFace(mesh->GetFace(0)), 1);
  mesh->SetModified();
  const std::string before = FileBytes(files.Side());
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EACCES; });
  const int16_t saved = mesh->SaveAndUnload();
  const int16_t written = mesh->WriteSideFile();
  RescueSetSideFileReplaceHookForTesting(nullptr);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(files.ErrorText().rfind("Error writing to TSurf file:" + files.Side() + " (13)", 0), 0u)
      << files.ErrorText();
  EXPECT_EQ(mesh->IsLoaded(), 1);
  EXPECT_EQ(mesh->IsModified(), 1);
  EXPECT_EQ(mesh->FaceCount(), 1);
  EXPECT_EQ(mesh->SaveCounter, 4);
  EXPECT_EQ(FileBytes(files.Side()), before);
  EXPECT_EQ(mesh->SaveAndUnload(), 1);
  EXPECT_EQ(mesh->IsLoaded(), 0);
  EXPECT_EQ(mesh->IsModified(), 0);
  ASSERT_EQ(mesh->Load(), 1);
  EXPECT_EQ(mesh->FaceCount(), 1);
  EXPECT_EQ(mesh->SaveCounter, 5);
  // Unmodified, nothing is written; not loaded, a modified mesh has nothing to write.
  EXPECT_EQ(mesh->SaveAndUnload(), 1);
  mesh->SetModified();
  EXPECT_EQ(mesh->SaveAndUnload(), 0);
  EXPECT_EQ(mesh->GetSaveCounter(1), 5);
}

// ---- loading ---------------------------------------------------------------------------------------------

// Without its file a mesh loads nothing, silently; a file of another title says so.
TEST(TriangulatedSurface, AMissingFileLoadsNothingAndAnotherTitleIsNamed) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  unlink(files.Side().c_str());
  EXPECT_EQ(mesh->Load(), 0);
  EXPECT_EQ(files.ErrorText(), "");
  EXPECT_EQ(mesh->IsLoaded(), 0);
  for (const std::string& bytes : {std::string("\x01Rescue TSurf Filx") + I32(0), std::string("Rescue Surf File")}) {
    files.WriteSide(bytes);
    EXPECT_EQ(mesh->Load(), 0);
    EXPECT_NE(files.ErrorText().find("Not a Rescue TSurf File:" + files.Side()), std::string::npos)
        << files.ErrorText();
  }
  files.model()->SetMainPath(nullptr);
  EXPECT_EQ(mesh->Load(), 0);
}

// The body reads the model wireframe file when the model's wireframes are not
// loaded; that file's form is its own, and the mesh goes on in its file's.
TEST(TriangulatedSurface, TheModelWireframeFileReadInTheBodyLeavesTheMeshItsForm) {
  for (Form form : {Form::Binary, Form::Text}) {
    MeshFiles files;
    ASSERT_NE(files.Open(MeshModel(37, form)), nullptr) << files.opened->thrown;
    files.WriteWireframeFile(form == Form::Binary ? Form::Text : Form::Binary);
    RescueModel* model = files.model();
    RescueContext* c = files.context();
    ASSERT_EQ(model->WireframesLoaded, 0);
    const ContextState before(c);
    ASSERT_EQ(files.Mesh()->Load(), 1) << files.ErrorText();
    EXPECT_EQ(model->WireframesLoaded, 1);
    EXPECT_EQ(model->WireframesModified, 0);
    EXPECT_EQ(files.Mesh()->OctTreeNodeCount(), 1);
    EXPECT_EQ(SetIndexes(files.Mesh()->GetOctTreeNode(0)->GetChild(3)), (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(ContextState(c) == before);
  }
}

// A property on the mesh written while the model loads every property reads
// the mesh first, so that its values take the faces' count, and the record
// goes on in the form and version the writer had: the same record as with
// the mesh loaded before. Otherwise the mesh is left alone.
TEST(TriangulatedSurface, APropertyOnTheMeshReadsItWhenTheModelLoadsAllProperties) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  RescueTriangulatedSurface* mesh = files.Mesh();
  RescueProperty* dip = files.FaceProperty();
  RescueContext* c = files.context();
  c->ReadFileVersion = 12;
  Written(c, false, 37, [&](FILE* f) { dip->Write(f); });
  EXPECT_EQ(mesh->IsLoaded(), 0);
  files.model()->LoadAllProperties = 1;
  ASSERT_EQ(mesh->Load(), 1);
  const std::string record = Written(c, false, 37, [&](FILE* f) { dip->Write(f); });
  mesh->Unload();
  mesh->SetModified();
  EXPECT_EQ(Written(c, false, 37, [&](FILE* f) { dip->Write(f); }), record);
  EXPECT_EQ(c->ReadFileVersion, 12);
  EXPECT_EQ(mesh->IsLoaded(), 1);
  EXPECT_EQ(mesh->IsModified(), 0);
  EXPECT_EQ(dip->ValueArray->Grid, mesh->FacePropertyGrid);
  EXPECT_EQ(dip->ValueArray->Grid->Axis(0)->Count, 2);
}

// A load reads the mesh again from nothing, and a vertex takes any number of faces.
TEST(TriangulatedSurface, ALoadStartsFromNothingAndAVertexTakesManyFaces) {
  MeshFiles files;
  ASSERT_NE(files.Open(MeshModel(37, Form::Binary)), nullptr) << files.opened->thrown;
  modelfile::TSurfFile file = SampleMesh(37);
  for (int n = 0; n < 200; ++n) file.faces.push_back({{3, 0, 1}, {}});
  files.WriteMesh(file);
  RescueTriangulatedSurface* mesh = files.Mesh();
  ASSERT_EQ(mesh->Load(), 1);
  ASSERT_EQ(mesh->Load(), 1);
  EXPECT_EQ(mesh->FaceCount(), 202);
  EXPECT_EQ(mesh->GetVertex(0)->FaceCount(), 202);
  EXPECT_EQ(mesh->GetVertex(0)->GetFace(201), mesh->GetFace(201));
  // A loaded vertex's array grows past what the load gave it, keeping its faces.
  RescueTriangleVertex* corner = mesh->GetVertex(2);
  ASSERT_EQ(corner->FaceCount(), 2);
  for (int n = 0; n < 20; ++n) corner->AddFace(mesh->GetFace(1));
  EXPECT_EQ(corner->FaceCount(), 22);
  EXPECT_EQ(corner->GetFace(0), mesh->GetFace(0));
  EXPECT_EQ(corner->GetFace(21), mesh->GetFace(1));
  ASSERT_EQ(mesh->Load(), 1);
  EXPECT_EQ(mesh->RemoveVertex(mesh->GetVertex(0)), 1);
  EXPECT_EQ(mesh->FaceCount(), 0);
  EXPECT_EQ(mesh->GetVertex(1)->FaceCount(), 0);
}
