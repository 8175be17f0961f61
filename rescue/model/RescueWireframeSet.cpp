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
  DeleteAll();
  free(Wireframes);
  free(PendingLinks);
  delete LegacyPolyLines;
  delete LegacyTrimVertexes;
}

void cSetRescueWireframe::Add(RescueWireframe* wireframe) {
  if (Count == Capacity) {
    void* grown = realloc(Wireframes, static_cast<size_t>(Capacity + 10) * sizeof *Wireframes);
    if (grown == nullptr) RescueThrow("Out of memory for the wireframe set.");
    Wireframes = static_cast<RescueWireframe**>(grown);
    Capacity += 10;
  }
  Wireframes[Count++] = wireframe;
}

void cSetRescueWireframe::DeleteAll() {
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
  RescueReadGatedCount(context, stream, "wireframes");
}

void cSetRescueWireframe::ReadLegacyPolyLines(RescueContext* context, FILE* stream) {
  if (LegacyPolyLines == nullptr) LegacyPolyLines = new RescuePointerList<RescuePolyLine>;
  RescueReadGatedList(LegacyPolyLines, context, stream, "legacy poly lines");
}

void cSetRescueWireframe::ReadLegacyTrimVertexes(RescueContext* context, FILE* stream) {
  if (LegacyTrimVertexes == nullptr) LegacyTrimVertexes = new RescuePointerList<RescueTrimVertex>;
  RescueReadGatedList(LegacyTrimVertexes, context, stream, "legacy trim vertexes");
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

void cSetRescueWireframe::ResolvePendingLinks() {
  if (LegacyPolyLines == nullptr) return;
  // Line work of old files can be read only empty so far: nothing is queued
  // or left to adopt, and the legacy lists go.
  free(PendingLinks);
  PendingLinks = nullptr;
  PendingCapacity = PendingCount = 0;
  delete LegacyPolyLines;
  LegacyPolyLines = nullptr;
  delete LegacyTrimVertexes;
  LegacyTrimVertexes = nullptr;
}

// ---- the model wireframe file -------------------------------------------------------------------------

namespace {

const RescueSideFileKind kWireframeFile = {"Rescue Wireframe File", 0, "Not a Rescue Wireframe File:", nullptr, 0};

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
  if (WireframesLoaded) UnloadWireframes();
  if (MainPath == nullptr) return 0;
  Context->ReadFileVersion = ReadFileVersion;
  Context->CodeVersionMajor = CodeVersionMajor;
  Context->CodeVersionMinor = CodeVersionMinor;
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
  int version = 0;
  FILE* stream = RescueOpenSideFile(Context, path.CStr(), kWireframeFile, &version, nullptr);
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
  if (v >= 24) RescueReadGatedCount(c, stream, "fault-intersection wireframe parts");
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
