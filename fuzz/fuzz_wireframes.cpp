// A model with its model wireframe file and wireframe side files (see
// SideFilePack.h: tag 0 the main file, tag 2 the ".wireframe" file, tag 1 each
// wireframe's side file), unpacked into a temporary directory and opened. Bit 0
// of the mode loads the wireframe file during the open (the browser's g). Then
// every wireframe is loaded, its stubs resolved, its elements written, and the
// wireframe data reloaded and unloaded as the browser and owners would.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "RescuePolyLine.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"
#include "SideFilePack.h"

namespace {

// Enough to reach every kind without the harness's own walk growing with hostile counts.
constexpr int64_t kMaxWireframes = 16;

void UseLineWork(RescueModel* model, RescueWireframe* wireframe, FILE* sink) {
  RescueContext* c = model->Context;
  c->FileVersion = model->ReadFileVersion;
  wireframe->Load();
  for (int64_t i = 0; i < wireframe->PolyLines->count; ++i) {
    RescuePolyLine* polyLine = wireframe->PolyLines->items[i];
    polyLine->GetStartTrimVertex();
    polyLine->GetEndTrimVertex();
    polyLine->Write(sink);
  }
  for (int64_t i = 0; i < wireframe->TrimVertexes->count; ++i) wireframe->TrimVertexes->items[i]->Write(c, sink);
  for (int64_t i = 0; i < wireframe->EdgeSets->count; ++i) {
    RescueEdgeSet* edgeSet = wireframe->EdgeSets->items[i];
    RescueEdgeSetStub stub(c, edgeSet);
    stub.GetEdgeSet(model, 1);
    for (RescuePointerList<RescueTrimLoop>* loops : {edgeSet->BoundaryLoops, edgeSet->InteriorLoops})
      for (int64_t l = 0; l < loops->count; ++l)
        for (int64_t e = 0; e < loops->items[l]->TrimEdges->count; ++e) loops->items[l]->TrimEdges->items[e]->GetPolyLine(model);
    edgeSet->Write(c, sink);
  }
  for (int64_t i = 0; i < wireframe->TrimLoops->count; ++i) wireframe->TrimLoops->items[i]->Write(c, sink);
}

void Browse(RescueModel* model) {
  FILE* sink = fopen("/dev/null", "wb");
  if (sink == nullptr) return;
  for (int pass = 0; pass < 2; ++pass) {
    RescueFuzzRun([&] { model->LoadWireframes(); });
    cSetRescueWireframe* set = model->Wireframes;
    for (int64_t i = 0; i < set->Count && i < kMaxWireframes; ++i) {
      RescueWireframe* wireframe = set->At(i);
      wireframe->PolyLineCount();
      wireframe->TrimLoopCount();
      RescueFuzzRun([&] { UseLineWork(model, wireframe, sink); });
      RescueFuzzRun([&] { wireframe->ReadSideFile(model->MainPath, 1); });
    }
  }
  model->UnloadWireframes();
  fclose(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  const std::string path = RescueFuzzUnpack(&pack, data, size, "model.bin");
  if (path.empty()) return 0;

  RescueContext context;
  context.DelayGeometryLoad = pack.mode & 1 ? 0 : 1;
  RescueModel* model = nullptr;
  RescueFuzzRun([&] { model = RescueOpenModel(&context, path.c_str()); });
  if (model == nullptr && (context.Model != nullptr || context.File != nullptr)) abort();
  if (model != nullptr) Browse(model);
  delete model;
  return 0;
}
