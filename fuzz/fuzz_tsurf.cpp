// A model with triangulated surfaces, their mesh files and the model
// wireframe file (see SideFilePack.h: tag 0 the main file, tag 1 each
// "<main>.<id>", tag 2 "<main>.wireframe"), unpacked into a temporary
// directory and opened. Every mesh asks for its file's counter, is loaded,
// walked (faces with their neighbours, vertexes with their faces, the
// octree), written at several versions through its record (the save policy
// may rewrite or copy the file), loses a face and a vertex, and is written
// again; the properties on it are written while the model loads every property.
//
// The mode byte: bit 0 delays property loads, bit 1 geometry loads; with bit
// 4 (SideFilePack::kRewrite) each mesh also rewrites its file, loads it once
// more and is saved and unloaded.
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueFramework.h"
#include "RescueModel.h"
#include "RescueProperty.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"
#include "SideFilePack.h"

namespace {

int64_t WalkNode(const RescueSOctTreeNode* node, int level) {
  if (level > RescueSOctTreeNode::kMaxLevels) abort();
  int64_t held = node->VertexCount();
  for (int64_t i = 0; i < node->VertexCount(); ++i)
    if (node->GetVertex(i) == nullptr) abort();
  for (int c = 0; c < 8; ++c)
    if (const RescueSOctTreeNode* child = node->GetChild(c)) held += WalkNode(child, level + 1);
  return held;
}

// Every face's corners know the face, and every face a vertex lists names it.
void Walk(const RescueTriangulatedSurface* mesh) {
  int64_t held = 0;
  for (int64_t f = 0; f < mesh->FaceCount(); ++f) {
    const RescueTriangleFace* face = mesh->GetFace(f);
    for (int k = 0; k < 3; ++k) {
      const RescueTriangleVertex* vertex = face->GetVertex(k);
      if (RescueTriangleFace* next = face->GetNeighbour(k)) held += next->GetVertex(0) != nullptr;
      if (vertex == nullptr) continue;
      bool listed = false;
      for (int64_t i = 0; i < vertex->FaceCount() && !listed; ++i) listed = vertex->GetFace(i) == face;
      if (!listed) abort();
    }
  }
  for (int64_t v = 0; v < mesh->VertexCount(); ++v) {
    const RescueTriangleVertex* vertex = mesh->GetVertex(v);
    for (int64_t i = 0; i < vertex->FaceCount(); ++i) {
      const RescueTriangleFace* face = vertex->GetFace(i);
      if (face->GetVertex(0) != vertex && face->GetVertex(1) != vertex && face->GetVertex(2) != vertex) abort();
    }
  }
  for (int64_t n = 0; n < mesh->OctTreeNodeCount(); ++n) held += WalkNode(mesh->GetOctTreeNode(n), 1);
  (void)held;
}

void Visit(RescueModel* model, RescueSurface* surface, FILE* sink, bool rewrite) {
  RescueTriangulatedSurface* mesh = surface->TriangulatedSurface;
  if (mesh == nullptr) return;
  RescueContext* c = model->Context;
  RescueFuzzRun([&] { mesh->GetSaveCounter(1); });
  mesh->IsSideFileIncomplete();
  RescueFuzzRun([&] { mesh->Load(); });
  Walk(mesh);
  for (int w : {37, 31, 22}) {
    c->FileVersion = w;
    RescueFuzzRun([&] { mesh->Write(sink); });
    Walk(mesh);
  }
  c->FileVersion = model->ReadFileVersion;
  RescueFuzzRun([&] { mesh->Load(); });
  if (mesh->FaceCount() > 0) mesh->RemoveFace(mesh->GetFace(mesh->FaceCount() / 2));
  if (mesh->VertexCount() > 0) mesh->RemoveVertex(mesh->GetVertex(mesh->VertexCount() / 3));
  if (mesh->OctTreeNodeCount() > 1) mesh->RemoveOctTreeNode(mesh->GetOctTreeNode(1));
  Walk(mesh);
  RescueFuzzRun([&] { mesh->WriteData(sink); });
  if (rewrite && mesh->IsLoaded()) {
    mesh->SetModified();
    RescueFuzzRun([&] { mesh->WriteSideFile(); });
    RescueFuzzRun([&] { mesh->Load(); });
    Walk(mesh);
    mesh->SetModified();
    RescueFuzzRun([&] { mesh->SaveAndUnload(); });
  }
  mesh->Unload();
  const int16_t loadAll = model->LoadAllProperties;
  model->LoadAllProperties = 1;
  for (int64_t p = 0; p < surface->Properties->count; ++p)
    RescueFuzzRun([&] { surface->Properties->At(p)->Write(sink); });
  model->LoadAllProperties = loadAll;
  Walk(mesh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  const std::string main = RescueFuzzUnpack(&pack, data, size, "m.bin");
  if (main.empty()) return 0;
  RescueContext c;
  std::unique_ptr<RescueModel> model = RescueFuzzOpenWithDelays(&c, pack, main);
  if (!model) return 0;
  FILE* sink = fopen("/dev/null", "wb");
  if (sink == nullptr) return 0;
  const bool rewrite = pack.mode & SideFilePack::kRewrite;
  for (int64_t s = 0; s < model->ReferenceSurfaces->count; ++s)
    Visit(model.get(), model->ReferenceSurfaces->At(s), sink, rewrite);
  for (int64_t s = 0; s < model->Sections->count; ++s) Visit(model.get(), model->Sections->At(s), sink, rewrite);
  fclose(sink);
  return 0;
}
