// A model with global geometries and their side files (see SideFilePack.h: tag
// 0 the main file, tag 1 each "<main>.<id>"), unpacked into a temporary
// directory and opened. Every geometry on a small grid, with its refinements,
// is loaded, its pillar table walked slot by slot, its cell-tied records and
// refinement members looked at, and its record written to nowhere at several
// versions (13 and below write the data itself); then unloaded and loaded
// again. Once loaded, every node, cell corner and cell status of its grid is
// evaluated, with a few interpolations, its geometry type and the lengths of
// its corner listings. The IJ surfaces' fault sets are walked.
//
// The mode byte: bit 0 delays property loads, bit 1 geometry loads; with bit
// 4 (SideFilePack::kRewrite) each loaded geometry also rewrites its side file
// and loads it once more.
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "RescueBitArray.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGeometryObject.h"
#include "RescueModel.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"
#include "RescueWellbore.h"
#include "SideFilePack.h"

namespace {

void Walk(RescueGeometry* g) {
  if (!g->Loaded || g->LoadFailed) return;
  int64_t held = 0;
  for (int64_t i = 0; i < g->NI; ++i)
    for (int64_t j = 0; j < g->NJ; ++j) {
      const int64_t slot = g->PillarSlot(i, j);
      if (slot < 0) continue;
      if (RescueGeometryObject* object = g->Pillars[slot]) held += object->Kind();
    }
  for (int64_t i = 0; i < g->StairSteppedFaults->count; ++i) {
    RescueStairSteppedFault* fault = g->StairSteppedFaults->items[i];
    for (int64_t p = 0; p < fault->CellPairCount; ++p) held += fault->GetCellPair(p)->lgrid1;
    if (fault->Geometry != g) abort();
  }
  for (int64_t i = 0; i < g->SurfaceCells->count; ++i)
    if (g->SurfaceCells->items[i]->Geometry != g) abort();
  if (g->RadialGrid != nullptr && g->RadialGrid->VertexCount > 0) held += static_cast<int64_t>(g->RadialGrid->VertexX[0]);
  if (g->StatusBits != nullptr) held += g->StatusBits->Get(g->StatusBits->Count - 1);
  (void)held;
}

// A non-corner-point geometry throws at every node and corner, so it is asked once.
void Evaluate(RescueGeometry* g) {
  RescueFuzzRun([&] { g->GeometryType(); });
  RescueFuzzRun([&] { g->AllCornerValuesLength(); });
  RescueFuzzRun([&] { g->LayerCornerValuesLength(); });
  const int64_t ni = g->AxisCount(0), nj = g->AxisCount(1), nk = g->AxisCount(2);
  const bool cornerPoint = g->LGRGridType == 0 || g->IsImplicitLGR();
  float x = 0, y = 0, z = 0;
  int64_t placed = 0;
  for (int64_t k = 0; k < nk; ++k)
    for (int64_t j = 0; j < nj; ++j)
      for (int64_t i = 0; i < ni; ++i) {
        if (cornerPoint || (i | j | k) == 0) RescueFuzzRun([&] { placed += g->NodeXYZ(i, j, k, &x, &y, &z); });
        if (i + 1 >= ni || j + 1 >= nj || k + 1 >= nk) continue;
        placed += g->CellStatus(i, j, k);
        for (int64_t c = 0; c < 8 && (cornerPoint || (i | j | k) == 0); ++c)
          RescueFuzzRun([&] { g->CornerXYZ(i, j, k, c, &x, &y, &z); });
      }
  for (double u : {0.5, -1.5, 1e18, static_cast<double>(ni) - 1, __builtin_nan("")})
    RescueFuzzRun([&] { g->InterpolateAt(u, 0.25, 0.75, &x, &y, &z); });
  (void)placed;
}

// The geometry and its refinements, to the depth the reader allows.
void Visit(RescueModel* model, RescueGeometry* g, FILE* sink, bool rewrite) {
  if (g->Grid != nullptr && RescueFuzzGridIsSmall(g->Grid)) {
    RescueFuzzRun([&] { g->EnsureLoaded(); });
    Walk(g);
    Evaluate(g);
    for (int w : {37, 33, 30, 20, 13, 9, 4}) {
      model->Context->FileVersion = w;
      RescueFuzzRun([&] { g->Write(sink); });
    }
    model->Context->FileVersion = 37;
    if (rewrite && g->Loaded && !g->LoadFailed) {
      RescueFuzzRun([&] { g->WriteSideFile(); });
      RescueFuzzRun([&] { g->Load(); });
      Walk(g);
    }
    g->Unload();
    RescueFuzzRun([&] { g->Load(); });
    Walk(g);
  }
  g->FindLGRByReferenceID(7);
  g->FindProperty(114);
  if (model->FindGeometry(g->RootGeometry()->Id) == nullptr) abort();
  for (int i = 0; i < g->LGRCountAsInt(); ++i) Visit(model, g->GetLGR(i), sink, rewrite);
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
  for (int64_t g = 0; g < model->GlobalGeometries->count; ++g) Visit(model.get(), model->GlobalGeometries->At(g), sink, rewrite);
  for (int64_t s = 0; s < model->Sections->count; ++s) {
    RescuePointerList<RescueIJSurface>* ijs = model->Sections->At(s)->IJSurfaces;
    for (int64_t i = 0; i < ijs->count; ++i) {
      RescueObjectSet* faults = ijs->At(i)->StairSteppedFaults;
      for (int64_t f = 0; f < faults->set->count; ++f)
        if (static_cast<RescueStairSteppedFault*>(faults->At(f))->IJSurface != ijs->At(i)) abort();
    }
  }
  fclose(sink);
  return 0;
}
