#include "RescueWireframeSet.h"

#include <cstdlib>

#include "RescueBlock.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescuePolyLine.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"

cSetRescueWireframe::cSetRescueWireframe()
    : PendingCapacity(0), PendingCount(0), PendingLinks(nullptr), Capacity(10), Count(0),
      Wireframes(static_cast<RescueWireframe**>(malloc(10 * sizeof(RescueWireframe*)))), LegacyPolyLines(nullptr),
      LegacyTrimVertexes(nullptr) {
  if (Wireframes == nullptr) RescueThrow("Out of memory for the wireframe set.");
}

cSetRescueWireframe::~cSetRescueWireframe() {
  // The model deletes the owners first, so no owner is touched here.
  DeleteWireframes();
  free(Wireframes);
  DeletePendingLinks();
  delete LegacyPolyLines;
  delete LegacyTrimVertexes;
}

void cSetRescueWireframe::Reserve(int64_t slots) {
  if (slots <= Capacity) return;
  RescueWireframe** grown = RescueAllocateValues<RescueWireframe*>(slots, "wireframes");
  for (int64_t i = 0; i < Count; ++i) grown[i] = Wireframes[i];
  free(Wireframes);
  Wireframes = grown;
  Capacity = slots;
}

void cSetRescueWireframe::Add(RescueWireframe* wireframe) {
  if (Count == Capacity) Reserve(Capacity + 10);
  Wireframes[Count++] = wireframe;
}

void cSetRescueWireframe::DeleteAll() {
  // The owners live on: none may keep a wireframe that goes.
  for (int64_t i = 0; i < Count; ++i) {
    RescueWireframeOwner* owner = Wireframes[i]->Owner;
    if (owner != nullptr && owner->Wireframe == Wireframes[i]) owner->Wireframe = nullptr;
  }
  DeleteWireframes();
}

void cSetRescueWireframe::DeleteWireframes() {
  for (int64_t i = 0; i < Count; ++i) delete Wireframes[i];
  Count = 0;
}

RescueWireframe* cSetRescueWireframe::FindById(int64_t id) const {
  for (int64_t i = 0; i < Count; ++i)
    if (Wireframes[i]->Id == id) return Wireframes[i];
  return nullptr;
}

RescueWireframe* cSetRescueWireframe::At(int64_t index) const {
  return index >= 0 && index < Count ? Wireframes[index] : nullptr;
}

void cSetRescueWireframe::Read(RescueContext* context, FILE* stream) {
  DeleteAll();
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  if (n <= 0) return;
  RescueCheckStoredCount(context, stream, n, 7 * context->IntWidth, "wireframe count");
  Reserve(n);
  for (int64_t i = 0; i < n; ++i) Add(new RescueWireframe(context, stream));
}

void cSetRescueWireframe::ReadLegacyPolyLines(RescueContext* context, FILE* stream) {
  if (LegacyPolyLines == nullptr) LegacyPolyLines = new RescuePointerList<RescuePolyLine>;
  LegacyPolyLines->Read(context, stream, "poly line count", RescuePolyLineRecordBytes(context));
}

void cSetRescueWireframe::ReadLegacyTrimVertexes(RescueContext* context, FILE* stream) {
  if (LegacyTrimVertexes == nullptr) LegacyTrimVertexes = new RescuePointerList<RescueTrimVertex>;
  LegacyTrimVertexes->Read(context, stream, "trim vertex count", RescueTrimVertexRecordBytes(context));
}

void cSetRescueWireframe::AddPendingLink(RescueObject* object, RescueObject* owner, RescueObject* stub) {
  if (PendingCount == PendingCapacity) {
    void* grown = realloc(PendingLinks, static_cast<size_t>(PendingCapacity + 2000) * sizeof *PendingLinks);
    if (grown == nullptr) RescueThrow("Out of memory for the pending wireframe links.");
    PendingLinks = static_cast<RescuePendingWireframeLink*>(grown);
    PendingCapacity += 2000;
  }
  PendingLinks[PendingCount++] = RescuePendingWireframeLink{object, owner, stub};
}

void cSetRescueWireframe::Relink(RescueModel* model) {
  for (int64_t i = 0; i < Count; ++i) Wireframes[i]->Relink(model);
  ResolvePendingLinks();
}

// Queued line work that no wireframe took belongs to nothing but the queue.
void cSetRescueWireframe::DeletePendingLinks() {
  for (int64_t i = 0; i < PendingCount; ++i) delete PendingLinks[i].Object;
  free(PendingLinks);
  PendingLinks = nullptr;
  PendingCapacity = PendingCount = 0;
}

void cSetRescueWireframe::ResolvePendingLinks() {
  if (LegacyPolyLines == nullptr) return;
  // Old files that hold legacy line work hold no wireframe to give it to: it
  // goes, queued edge sets and trim loops with the legacy lists.
  DeletePendingLinks();
  delete LegacyPolyLines;
  LegacyPolyLines = nullptr;
  delete LegacyTrimVertexes;
  LegacyTrimVertexes = nullptr;
}

// ---- the model wireframe file -------------------------------------------------------------------------

namespace {

enum class WireframeParts { Blocks, HorizonSurfaces, Sections, ReferenceSurfaces, Geobodies };

// The model's objects that hold a part of the model wireframe file, in the
// file's order. visit.Group(group) comes before each group's members, which
// are visited only when it answers true.
template <typename Visitor>
void WalkWireframeParts(RescueModel* model, Visitor& visit) {
  if (visit.Group(WireframeParts::Blocks))
    for (int64_t i = 0; i < model->Blocks->count; ++i) visit(model->Blocks->items[i]);
  if (visit.Group(WireframeParts::HorizonSurfaces)) {
    for (int64_t h = 0; h < model->Horizons->count; ++h) {
      RescuePointerList<RescueBlockUnitHorizonSurface>* surfaces = model->Horizons->items[h]->BlockUnitHorizonSurfaces;
      for (int64_t s = 0; s < surfaces->count; ++s) visit(surfaces->items[s]);
    }
  }
  if (visit.Group(WireframeParts::Sections))
    for (int64_t i = 0; i < model->Sections->count; ++i) visit(model->Sections->items[i]);
  if (visit.Group(WireframeParts::ReferenceSurfaces))
    for (int64_t i = 0; i < model->ReferenceSurfaces->count; ++i) visit(model->ReferenceSurfaces->items[i]);
  if (visit.Group(WireframeParts::Geobodies))
    for (int64_t i = 0; i < model->Geobodies->count; ++i) visit(model->Geobodies->items[i]);
}

struct UnloadParts {
  RescueModel* model;
  bool Group(WireframeParts group) {
    // The set goes after the sections' parts and before the reference surfaces'.
    if (group == WireframeParts::ReferenceSurfaces) {
      cSetRescueWireframe* empty = new cSetRescueWireframe;
      model->Wireframes->DeleteAll();
      delete model->Wireframes;
      model->Wireframes = empty;
    }
    return true;
  }
  template <typename Owner>
  void operator()(Owner* owner) {
    owner->UnloadWireframe();
  }
};

struct ReadParts {
  RescueModel* model;
  FILE* stream;
  bool Group(WireframeParts group) {
    RescueContext* c = model->Context;
    switch (group) {
      case WireframeParts::Blocks: c->Report("Blocks wireframe"); return true;
      case WireframeParts::HorizonSurfaces: c->Report("Horizons wireframe"); return true;
      case WireframeParts::Sections: c->Report("Sections wireframe"); return true;
      case WireframeParts::ReferenceSurfaces:
        // Before version 28 the flat line work comes between the sections and the reference surfaces.
        if (c->ReadFileVersion < 28) {
          c->Report("Poly Lines");
          model->Wireframes->ReadLegacyPolyLines(c, stream);
          c->Report("Trim Vertexes");
          model->Wireframes->ReadLegacyTrimVertexes(c, stream);
        }
        c->Report("Reference surfaces wire frame");
        return true;
      case WireframeParts::Geobodies: return c->ReadFileVersion >= 20;
    }
    return false;
  }
  template <typename Owner>
  void operator()(Owner* owner) {
    owner->ReadWireframe(model, stream);
  }
};

struct RelinkParts {
  RescueModel* model;
  bool Group(WireframeParts) { return true; }
  template <typename Owner>
  void operator()(Owner* owner) {
    owner->RelinkWireframe(model);
  }
};

}  // namespace

int16_t RescueModel::LoadWireframes() {
  // Such models hold their line work in the main file and have no wireframe
  // file: unloading would lose it for good.
  if (ReadFileVersion <= 13) {
    WireframesLoaded = 1;
    return 1;
  }
  if (WireframesLoaded) UnloadWireframes();
  if (MainPath == nullptr) return 0;
  RescueUseHostVersions(Context, this);
  int16_t read = ReadWireframeSideFile(MainPath, 0);
  if (read) WireframesModified = 0;
  return read;
}

void RescueModel::UnloadWireframes() {
  UnloadParts unload{this};
  WalkWireframeParts(this, unload);
  WireframesModified = 0;
  WireframesLoaded = 0;
}

int16_t RescueModel::ReadWireframeSideFile(const char* basePath, int16_t headerOnly) {
  RestoreContextWidths();
  RescueString path(basePath);
  path.Concat(".wireframe");
  // The header's version is not used: the body is read under the main file's version.
  return RescueReadSideFile(path.CStr(), [&]() -> int16_t {
    int version = 0;
    FILE* stream = RescueOpenSideFile(Context, path.CStr(), RescueWireframeFileKind, &version, nullptr);
    if (stream == nullptr) return 0;
    RescueFileCloser closer(stream);
    if (headerOnly) {
      RescueReadInt(Context, stream, &WireframeSaveCounter);
    } else {
      ReadWireframeData(stream);
      WireframesLoaded = 1;
      WireframesModified = 0;
    }
    return 1;
  });
}

void RescueModel::ReadWireframeData(FILE* stream) {
  RescueContext* c = Context;
  const int v = c->ReadFileVersion;
  RescueReadInt(c, stream, &WireframeSaveCounter);
  if (v >= 28) {
    c->Report("Wireframe files");
    Wireframes->Read(c, stream);
  }
  ReadParts read{this, stream};
  WalkWireframeParts(this, read);
  if (v >= 24) RescueReadFaultIntersectionWireframes(this, stream);
  RescueSkipRecordEnd(c, stream);
  RelinkWireframes();
}

void RescueModel::RelinkWireframes() {
  WireframesLoaded = 1;
  Wireframes->Relink(this);
  RelinkParts relink{this};
  WalkWireframeParts(this, relink);
  for (int64_t i = 0; i < FaultIntersections->count; ++i) FaultIntersections->items[i]->BuildEdgeSet(this);
}
