/*
 * Reads, relinks and writes fault-intersection and stair-stepped-fault records. A fault
 * intersection's record holds only its id and two section ids. Relink turns those ids into
 * sections, and the wireframe reader then hands each intersection its edge-set stubs by id. For
 * files before version 30 the reader keeps a legacy trim-loop id, which BuildEdgeSet later copies
 * into a new edge set under the first section. A stair-stepped fault reads its cell pairs and
 * takes its LGR grid numbers and properties list id from its record's tagged items. Relink joins
 * it to an IJ surface, and its destructor leaves that surface's set.
 */
#include "RescueFaultIntersection.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueExtensionBlock.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframeStub.h"

namespace {

// Tag of the tagged item that carries two grid numbers per cell pair, in pair order.
const char kLgrIds[] = "lgrIDs";

// An item's 64-bit value as the signed value written: 8-byte files keep it
// whole, 4-byte files its low 32 bits, which the block hands back unsigned.
int64_t ReadSignedItem(const RescueContext* context, RescueExtensionBlock& block) {
  const int64_t value = block.ReadInt64();
  // Example: a stored -1 in a 4-byte binary file comes back as 4294967295, and the two casts turn
  // it back into -1.
  if (context->BinaryFlag && context->IntWidth == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return value;
}

}  // namespace

int64_t RescueFaultIntersectionRecordBytes(const RescueContext* context) {
  // Three ids (the record's own and the two sections') plus the end marker. Example: with 8-byte
  // ints this is 24 bytes plus RescueRecordEndBytes.
  return 3 * context->IntWidth + RescueRecordEndBytes(context);  // the ids, "EOD"
}

RescueFaultIntersection::RescueFaultIntersection(RescueContext* context)
    : RescueHistoryObject(context, R_FAULT_INTERSECTION), Model(nullptr), FirstSection(nullptr),
      SecondSection(nullptr), EdgeSetStub(nullptr), LegacyTrimLoopId(0), Context(context), FirstSectionId(0),
      SecondSectionId(0), SourceEdgeSetStub(nullptr) {}

RescueFaultIntersection::RescueFaultIntersection(RescueContext* context, FILE* stream)
    : RescueFaultIntersection(context) {
  ReadId(context, stream);
  RescueReadInt64(context, stream, &FirstSectionId);
  RescueReadInt64(context, stream, &SecondSectionId);
  RescueSkipRecordEnd(context, stream);
}

// Both owned stubs go with the intersection.
RescueFaultIntersection::~RescueFaultIntersection() { UnloadWireframe(); }

int16_t RescueFaultIntersection::IsA(int32_t code) const {
  return code == R_FAULT_INTERSECTION ? 1 : RescueHistoryObject::IsA(code);
}

void RescueFaultIntersection::Relink(RescueModel* model) {
  Model = model;
  // With a null model both sections become null. Write then falls back on the stored ids.
  FirstSection = model != nullptr ? model->FindSection(FirstSectionId) : nullptr;
  SecondSection = model != nullptr ? model->FindSection(SecondSectionId) : nullptr;
}

void RescueFaultIntersection::Write(FILE* stream) {
  RescueContext* c = Context;
  RescueWriteRecordComment(c, stream, "FaultIntersection");
  RescueWriteInt64(c, stream, Id);
  // A section that is linked is written with its current id, otherwise the stored id is written.
  RescueWriteInt64(c, stream, FirstSection != nullptr ? FirstSection->Id : FirstSectionId);
  RescueWriteInt64(c, stream, SecondSection != nullptr ? SecondSection->Id : SecondSectionId);
  RescueWriteEndOfRecord(c, stream);
}

void RescueFaultIntersection::UnloadWireframe() {
  delete EdgeSetStub;
  EdgeSetStub = nullptr;
  delete SourceEdgeSetStub;
  SourceEdgeSetStub = nullptr;
  // Clearing the legacy id as well means BuildEdgeSet does nothing until the next wireframe read
  // sets it again.
  LegacyTrimLoopId = 0;
}

namespace {

// The edge set the section has already; none is made for a section without one.
RescueEdgeSet* HeldEdgeSet(RescueSection* section, RescueModel* model) {
  if (section == nullptr || section->EdgeSetStub == nullptr) return nullptr;
  return section->EdgeSetStub->GetEdgeSet(model, 1);
}

void Replace(RescueEdgeSetStub** slot, RescueEdgeSetStub* stub) {
  // Deletes whatever the slot held before taking the new stub, which may be null. The slot then
  // owns it.
  delete *slot;
  *slot = stub;
}

}  // namespace

void RescueFaultIntersection::BuildEdgeSet(RescueModel* model) {
  // Only pre-30 data sets a nonzero legacy id, so later files never build anything here.
  if (LegacyTrimLoopId == 0 || model == nullptr) return;
  // Versions 28 and 29 may have read the source stub from the file. Otherwise the first section,
  // then the second, is searched for an edge set that holds the loop.
  if (SourceEdgeSetStub == nullptr) {
    for (RescueSection* section : {FirstSection, SecondSection}) {
      RescueEdgeSet* held = HeldEdgeSet(section, model);
      if (held == nullptr || held->FindTrimLoop(LegacyTrimLoopId) == nullptr) continue;
      RescueModel* sectionModel = section->GetModel();
      // The stub takes the context of the section's own model when it has one, otherwise that of
      // the model passed in.
      SourceEdgeSetStub = new RescueEdgeSetStub((sectionModel != nullptr ? sectionModel : model)->Context, held);
      break;
    }
  }
  // The edge set is the first section's: without one nothing is built.
  if (SourceEdgeSetStub == nullptr || FirstSection == nullptr) return;
  RescueEdgeSet* source = SourceEdgeSetStub->GetEdgeSet(model, 1);
  RescueTrimLoop* loop = source != nullptr ? source->FindTrimLoop(LegacyTrimLoopId) : nullptr;
  if (loop == nullptr) return;
  // The new edge set and loop belong to the first section's wireframe from the start.
  RescueEdgeSet* made = new RescueEdgeSet(FirstSection);
  made->SetOwner(FirstSection);
  // Any edge set built by an earlier call is dropped, so repeated builds leave one stub.
  Replace(&EdgeSetStub, new RescueEdgeSetStub(model->Context, made));
  RescueEdgeSet* edgeSet = EdgeSetStub->GetEdgeSet(model, 1);
  if (edgeSet == nullptr) return;
  // The copy keeps the source loop's class text. Its edges are new trim edges on the same poly
  // lines and values.
  RescueTrimLoop* copy = new RescueTrimLoop(FirstSection, loop->LoopClass->CStr());
  edgeSet->AddBoundaryTrimLoop(copy);
  for (int64_t i = 0; i < loop->TrimEdges->count; ++i) {
    RescueTrimEdge* edge = loop->TrimEdges->items[i];
    // An edge whose poly line is not found has nothing to stand on.
    RescuePolyLine* polyLine = edge->GetPolyLine(model);
    if (polyLine != nullptr) copy->AddTrimEdge(new RescueTrimEdge(polyLine, edge->Value));
  }
}

void RescueReadFaultIntersectionWireframes(RescueModel* model, FILE* stream) {
  RescueContext* c = model->Context;
  const int v = c->ReadFileVersion;
  int64_t n = 0;
  RescueReadInt64(c, stream, &n);
  // A zero or negative count ends this part without reading anything more.
  if (n <= 0) return;
  // Each entry takes at least its id and one value.
  RescueCheckStoredCount(c, stream, n, 2 * c->IntWidth, "fault intersection wireframe count");
  for (int64_t i = 0; i < n; ++i) {
    int64_t id = 0;
    RescueReadInt64(c, stream, &id);
    RescueFaultIntersection* intersection = model->FindFaultIntersection(id);
    int64_t value = 0;
    RescueReadInt64(c, stream, &value);
    std::unique_ptr<RescueEdgeSetStub> stub;
    if (v < 30) {
      // A legacy trim-loop id, led in versions 28 and 29 by a stub when the value read first is 1.
      if (v >= 28 && value == 1) {
        // The stub is read even when no intersection has the id, so the stream stays in step for
        // the next entry.
        stub.reset(new RescueEdgeSetStub(c, stream));
        RescueReadInt64(c, stream, &value);
      }
      if (intersection == nullptr) continue;
      intersection->LegacyTrimLoopId = value;
      // This also replaces an earlier source stub with null when this entry has none, so a stale
      // stub is not kept.
      Replace(&intersection->SourceEdgeSetStub, stub.release());
    } else {
      // From version 30 the value is a presence flag for a stub, not a trim-loop id. Each entry
      // ends with a record end.
      if (value == 1) stub.reset(new RescueEdgeSetStub(c, stream));
      RescueSkipRecordEnd(c, stream);
      if (intersection != nullptr) Replace(&intersection->EdgeSetStub, stub.release());
    }
  }
}

// ---- stair-stepped faults -----------------------------------------------------------------

RescueStairSteppedFault::RescueStairSteppedFault(RescueContext* context)
    : RescueObject(context, R_STAIR_STEPPED_FAULT), Geometry(nullptr), IJSurface(nullptr), CellPairs(nullptr),
      CellPairCount(0), DataContainers(nullptr), PropertiesId(0), IJSurfaceId(0) {}

// Reads into an empty fault, so a throw runs the destructor.
RescueStairSteppedFault::RescueStairSteppedFault(RescueContext* context, FILE* stream)
    : RescueStairSteppedFault(context) {
  const int v = context->ReadFileVersion;
  ReadId(context, stream);
  RescueReadInt64(context, stream, &IJSurfaceId);
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  // Each pair takes at least six ints, or eight from version 33 with its faces. Example: 8-byte
  // ints in version 33 give 64 bytes a pair.
  RescueCheckStoredCount(context, stream, n, (v >= 33 ? 8 : 6) * context->IntWidth, "cell pair count");
  CellPairs = RescueAllocateValues<RescueIJKCellPair>(n, "cell pairs");
  // The count is set only after the allocation succeeds, so the destructor never frees more than
  // was allocated.
  CellPairCount = n;
  for (int64_t p = 0; p < n; ++p) {
    RescueIJKCellPair& pair = CellPairs[p];
    for (int64_t* field : {&pair.i1, &pair.j1, &pair.k1, &pair.i2, &pair.j2, &pair.k2})
      RescueReadInt64(context, stream, field);
    // Before version 33 both faces are 0.
    pair.face1 = pair.face2 = 0;
    if (v >= 33) {
      RescueReadInt64(context, stream, &pair.face1);
      RescueReadInt64(context, stream, &pair.face2);
    }
    // Stays -1 unless the "lgrIDs" item supplies the value.
    pair.lgrid1 = pair.lgrid2 = -1;
  }
  // Each tagged item at the record's end reaches this callback. Tags other than "properties" and
  // "lgrIDs" are ignored.
  RescueReadRecordEnd(context, stream, [this, context](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, RescuePropertiesItemTag) == 0) {
      PropertiesId = RescueReadPropertiesItem(block);
      return;
    }
    if (strcmp(tag, kLgrIds) != 0) return;
    // A short item leaves the later numbers at -1.
    for (int64_t p = 0; p < CellPairCount; ++p) {
      // Values arrive as lgrid1, lgrid2 of pair 0, then of pair 1, and so on.
      for (int64_t* field : {&CellPairs[p].lgrid1, &CellPairs[p].lgrid2}) {
        if (block.cursor >= block.length) return;
        *field = ReadSignedItem(context, block);
      }
    }
  });
}

RescueStairSteppedFault::~RescueStairSteppedFault() {
  // The fault leaves its IJ surface's set before its memory goes, so the set does not keep a
  // pointer to it.
  if (IJSurface != nullptr) IJSurface->StairSteppedFaults->Remove(this);
  free(CellPairs);
  delete DataContainers;
}

int16_t RescueStairSteppedFault::IsA(int32_t code) const {
  return code == R_STAIR_STEPPED_FAULT ? 1 : RescueObject::IsA(code);
}

void RescueStairSteppedFault::Relink(RescueGeometry* geometry, RescueModel* model) {
  Geometry = geometry;
  RescueIJSurface* found = model != nullptr ? model->FindIJSurface(IJSurfaceId) : nullptr;
  // The found surface, which is null when the model or the id is missing, is given to RescueRejoin
  // together with this fault and the surface's set member.
  RescueRejoin(this, &IJSurface, found, &RescueIJSurface::StairSteppedFaults);
}

RescueIJKCellPair* RescueStairSteppedFault::GetCellPair(int64_t i) const {
  return CellPairs != nullptr && i >= 0 && i < CellPairCount ? &CellPairs[i] : nullptr;
}

void RescueStairSteppedFault::Write(FILE* stream) {
  RescueModel* model = Geometry != nullptr ? Geometry->Model : nullptr;
  // The context comes from the geometry's model, so a fault whose geometry was never relinked has
  // a null model here.
  RescueContext* c = RescueModelWriteContext(model, "stair-stepped fault");
  const int w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "Stair Stepped Fault");
  RescueWriteInt64(c, stream, Id);
  RescueWriteInt64(c, stream, IJSurface != nullptr ? IJSurface->Id : IJSurfaceId);
  RescueWriteInt64(c, stream, CellPairCount);
  for (int64_t p = 0; p < CellPairCount; ++p) {
    const RescueIJKCellPair& pair = CellPairs[p];
    for (int64_t field : {pair.i1, pair.j1, pair.k1, pair.i2, pair.j2, pair.k2}) RescueWriteInt64(c, stream, field);
    if (w >= 33) {
      RescueWriteInt64(c, stream, pair.face1);
      RescueWriteInt64(c, stream, pair.face2);
    }
  }
  // Below version 37 this method writes nothing more after the pairs: no tagged items and no end
  // of record.
  if (w < 37) return;
  // Sixteen bytes per pair for the two grid numbers, plus one. Example: 3 pairs reserve 49 bytes.
  RescueExtensionBlock lgrIds(c, 16 * CellPairCount + 1);
  for (int64_t p = 0; p < CellPairCount; ++p) {
    lgrIds.AppendInt64(CellPairs[p].lgrid1);
    lgrIds.AppendInt64(CellPairs[p].lgrid2);
  }
  RescueWriteTaggedItem(c, stream, kLgrIds, lgrIds);
  // Following the properties item's rules, this may load the container list and rewrite its side
  // file.
  RescueWritePropertiesItem(model, c, stream, &DataContainers, PropertiesId);
  RescueWriteEndOfRecord(c, stream);
}
