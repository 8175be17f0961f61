#include "RescueWireframeSet.h"

#include <cstdlib>

#include "RescueContext.h"
#include "RescuePlaceholders.h"
#include "RescuePlatform.h"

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
