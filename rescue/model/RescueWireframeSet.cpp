#include "RescueWireframeSet.h"

#include <cstdlib>
#include <memory>

#include "RescueBlock.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescuePolyLine.h"
#include "RescueProperty.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframe.h"
#include "RescueWireframeStub.h"

cSetRescueWireframe::cSetRescueWireframe()
    : PendingCapacity(0), PendingCount(0), PendingLinks(nullptr), Capacity(10), Count(0),
      Wireframes(static_cast<RescueWireframe**>(malloc(10 * sizeof(RescueWireframe*)))), LegacyPolyLines(nullptr),
      LegacyTrimVertexes(nullptr), AdoptionCount(0), PendingAdoptions(nullptr), adoptionCapacity_(0),
      index_(nullptr) {
  if (Wireframes == nullptr) RescueThrow("Out of memory for the wireframe set.");
}

cSetRescueWireframe::~cSetRescueWireframe() {
  // The model deletes the owners first, so no owner is touched here.
  DeleteWireframes();
  free(Wireframes);
  DeletePendingLinks();
  delete LegacyPolyLines;
  delete LegacyTrimVertexes;
  delete index_;
}

void cSetRescueWireframe::Reserve(int64_t slots) {
  if (slots <= Capacity) return;
  if (static_cast<uint64_t>(slots) > SIZE_MAX / sizeof(RescueWireframe*)) RescueThrow("Too many wireframes.");
  void* grown = realloc(Wireframes, static_cast<size_t>(slots) * sizeof(RescueWireframe*));
  if (grown == nullptr) RescueThrow("Out of memory for the wireframe set.");
  Wireframes = static_cast<RescueWireframe**>(grown);
  Capacity = slots;
}

void cSetRescueWireframe::Add(RescueWireframe* wireframe) {
  // The first 10 slots, then twice as many when full: n adds cost time in proportion to n.
  if (Count == Capacity) Reserve(Capacity < 10 ? 10 : 2 * Capacity);
  Wireframes[Count++] = wireframe;
  if (index_ != nullptr) index_->Insert(wireframe->Id, wireframe);
}

bool cSetRescueWireframe::IsEmpty() const {
  return Count == 0 && PendingCount == 0 && AdoptionCount == 0 && LegacyPolyLines == nullptr &&
         LegacyTrimVertexes == nullptr;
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
  delete index_;
  index_ = nullptr;
  for (int64_t i = 0; i < Count; ++i) delete Wireframes[i];
  Count = 0;
}

RescueWireframe* cSetRescueWireframe::FindById(int64_t id) const {
  if (index_ == nullptr) {
    std::unique_ptr<RescueIdTable> index(new RescueIdTable);
    index->Reserve(Count);
    for (int64_t i = 0; i < Count; ++i) index->Insert(Wireframes[i]->Id, Wireframes[i]);
    const_cast<cSetRescueWireframe*>(this)->index_ = index.release();
  }
  return static_cast<RescueWireframe*>(index_->FindById(id));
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

int64_t cSetRescueWireframe::AddPendingLink(RescueObject* object, RescueObject* owner, RescueWireframeStub* stub) {
  if (PendingCount == PendingCapacity) {
    // The first 2000 links, then twice as many when full.
    const int64_t slots = PendingCapacity < 2000 ? 2000 : 2 * PendingCapacity;
    if (static_cast<uint64_t>(slots) > SIZE_MAX / sizeof *PendingLinks)
      RescueThrow("Out of memory for the pending wireframe links.");
    void* grown = realloc(PendingLinks, static_cast<size_t>(slots) * sizeof *PendingLinks);
    if (grown == nullptr) RescueThrow("Out of memory for the pending wireframe links.");
    PendingLinks = static_cast<RescuePendingWireframeLink*>(grown);
    PendingCapacity = slots;
  }
  PendingLinks[PendingCount] = RescuePendingWireframeLink{object, owner, stub};
  return PendingCount++;
}

void cSetRescueWireframe::ReleasePendingStub(int64_t place, const RescueWireframeStub* stub) {
  if (place >= 0 && place < PendingCount && PendingLinks[place].Stub == stub) PendingLinks[place].Stub = nullptr;
}

void cSetRescueWireframe::AddPendingAdoption(RescueEdgeSet* edgeSet) {
  if (AdoptionCount == adoptionCapacity_) {
    const int64_t grown = adoptionCapacity_ == 0 ? 16 : 2 * adoptionCapacity_;
    void* slots = realloc(PendingAdoptions, static_cast<size_t>(grown) * sizeof *PendingAdoptions);
    if (slots == nullptr) RescueThrow("Out of memory for the pending wireframe links.");
    PendingAdoptions = static_cast<RescueEdgeSet**>(slots);
    adoptionCapacity_ = grown;
  }
  PendingAdoptions[AdoptionCount++] = edgeSet;
}

RescueEdgeSetStub* RescueQueueEdgeSet(RescueContext* context, RescueModel* model, RescueEdgeSet* edgeSet,
                                      RescueObject* owner, int64_t* queued) {
  std::unique_ptr<RescueEdgeSet> held(edgeSet);
  if (queued != nullptr) *queued = -1;
  if (model == nullptr || model->Wireframes == nullptr) return nullptr;
  std::unique_ptr<RescueEdgeSetStub> stub(new RescueEdgeSetStub(context, edgeSet));
  const int64_t at = model->Wireframes->AddPendingLink(edgeSet, owner, stub.get());
  held.release();
  if (queued != nullptr) *queued = at;
  return stub.release();
}

RescueEdgeSetStub* RescueReadEdgeSetPart(RescueModel* model, FILE* stream, RescueObject* owner) {
  RescueContext* c = model->Context;
  if (c->ReadFileVersion < 28) return RescueQueueEdgeSet(c, model, new RescueEdgeSet(c, stream), owner);
  int64_t present = 0;
  RescueReadInt64(c, stream, &present);
  return present > 0 ? new RescueEdgeSetStub(c, stream) : nullptr;
}

void RescueReadEdgeSetPartList(RescueModel* model, FILE* stream, RescueObject* owner,
                               RescuePointerList<RescueEdgeSetStub>* stubs, const char* edgeSetCount,
                               const char* stubCount) {
  RescueContext* c = model->Context;
  if (c->ReadFileVersion >= 28) {
    stubs->Read(c, stream, stubCount, 2 * c->IntWidth);
    return;
  }
  stubs->DeleteAll();
  int64_t n = 0;
  RescueReadInt64(c, stream, &n);
  if (n <= 0) return;
  RescueCheckStoredCount(c, stream, n, RescueEdgeSetRecordBytes(c), edgeSetCount);
  stubs->Reserve(n);
  for (int64_t i = 0; i < n; ++i) {
    RescueEdgeSetStub* stub = RescueQueueEdgeSet(c, model, new RescueEdgeSet(c, stream), owner);
    if (stub != nullptr) stubs->Append(stub);
  }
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
  free(PendingAdoptions);
  PendingAdoptions = nullptr;
  AdoptionCount = adoptionCapacity_ = 0;
}

// ---- the legacy adoption ------------------------------------------------------------------------

namespace {

// The object whose wireframe receives what an owner of each kind queued.
// One row per owner kind whose old records queue line work.
struct PendingOwnerKind {
  int32_t ownerType;
  RescueWireframeOwner* (*receiver)(RescueObject* owner);
};

RescueWireframeOwner* OwnWireframe(RescueObject* owner) { return dynamic_cast<RescueWireframeOwner*>(owner); }

RescueWireframeOwner* PropertySurfaceWireframe(RescueObject* owner) {
  RescueProperty* property = dynamic_cast<RescueProperty*>(owner);
  return property != nullptr ? property->OwnerSurface : nullptr;
}

RescueWireframeOwner* HorizonSurfaceWireframe(RescueObject* owner) {
  RescueBlockUnitHorizonSurface* surface = dynamic_cast<RescueBlockUnitHorizonSurface*>(owner);
  if (surface == nullptr) return nullptr;
  if (surface->FirstBlockUnit != nullptr) return surface->FirstBlockUnit;
  if (surface->SecondBlockUnit != nullptr) return surface->SecondBlockUnit;
  return surface;
}

RescueWireframeOwner* SideBlockUnitWireframe(RescueObject* owner) {
  RescueBlockUnitSide* side = dynamic_cast<RescueBlockUnitSide*>(owner);
  return side != nullptr && side->MacroVolume != nullptr ? side->MacroVolume->BlockUnit : nullptr;
}

RescueWireframeOwner* VolumeBlockUnitWireframe(RescueObject* owner) {
  RescueMacroVolume* volume = dynamic_cast<RescueMacroVolume*>(owner);
  return volume != nullptr ? volume->BlockUnit : nullptr;
}

// The geobody of the part that holds the volume.
RescueWireframeOwner* VolumeGeobody(const RescueGeobodyVolume* volume) {
  return volume != nullptr && volume->Part != nullptr ? volume->Part->Geobody : nullptr;
}

RescueWireframeOwner* GeobodyVolumeWireframe(RescueObject* owner) {
  return VolumeGeobody(dynamic_cast<RescueGeobodyVolume*>(owner));
}

RescueWireframeOwner* GeobodySurfaceWireframe(RescueObject* owner) {
  RescueGeobodySurface* surface = dynamic_cast<RescueGeobodySurface*>(owner);
  return surface != nullptr ? VolumeGeobody(surface->Volume) : nullptr;
}

const PendingOwnerKind kPendingOwnerKinds[] = {
    {R_SECTION, OwnWireframe},
    {R_REFERENCE_SURFACE, OwnWireframe},
    {R_BLOCK_UNIT_SIDE, SideBlockUnitWireframe},
    {R_PROPERTY, PropertySurfaceWireframe},
    {R_BLOCK_UNIT_HORIZON_SURFACE, HorizonSurfaceWireframe},
    {R_MACRO_VOLUME, VolumeBlockUnitWireframe},
    {R_GEOBODY_SURFACE, GeobodySurfaceWireframe},
    {R_GEOBODY_VOLUME, GeobodyVolumeWireframe},
};

// The wireframe that takes what the owner queued, made when its owner has
// none; null when the owner is of no such kind or the chain to a wireframe is broken.
RescueWireframe* ReceivingWireframe(RescueObject* owner) {
  if (owner == nullptr) return nullptr;
  for (const PendingOwnerKind& kind : kPendingOwnerKinds) {
    if (kind.ownerType != owner->isA) continue;
    RescueWireframeOwner* receiver = kind.receiver(owner);
    return receiver != nullptr ? receiver->GetWireframe() : nullptr;
  }
  return nullptr;
}

// Positions in a legacy list by element id, the first element of an id
// winning; made once for the list, which does not change while it is used.
class IdPositions {
 public:
  template <typename T>
  explicit IdPositions(const RescuePointerList<T>* list) : slots_(nullptr), mask_(0) {
    const int64_t n = list != nullptr ? list->count : 0;
    int64_t capacity = 16;
    while (capacity < 2 * n) capacity <<= 1;
    slots_ = RescueAllocateValues<Slot>(capacity, "legacy line work ids");
    mask_ = capacity - 1;
    for (int64_t i = 0; i < capacity; ++i) slots_[i].position = -1;
    for (int64_t i = 0; i < n; ++i) {
      if (list->items[i] == nullptr) continue;
      Slot& slot = slots_[Probe(list->items[i]->Id)];
      if (slot.position < 0) slot = Slot{list->items[i]->Id, i};
    }
  }
  ~IdPositions() { free(slots_); }
  IdPositions(const IdPositions&) = delete;
  IdPositions& operator=(const IdPositions&) = delete;

  // The position of the first element with the id, or -1.
  int64_t Find(int64_t id) const { return slots_[Probe(id)].position; }

 private:
  struct Slot {
    int64_t id;
    int64_t position;  // -1 for a free slot
  };
  // The slot holding the id, or the free one where it would go.
  int64_t Probe(int64_t id) const {
    int64_t i = static_cast<int64_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    while (slots_[i].position >= 0 && slots_[i].id != id) i = (i + 1) & mask_;
    return i;
  }
  Slot* slots_;
  int64_t mask_;
};

// The adoption works on positions in the legacy lists, found once: each
// line end's vertex, and for each vertex the ends that name it, chained in
// list order (an end is 2 x line + 0 for the start, 1 for the end). A
// vertex's chain is walked once in all: its cursor stays where the last walk left it.
class LegacyAdoption {
 public:
  LegacyAdoption(RescuePointerList<RescuePolyLine>* lines, RescuePointerList<RescueTrimVertex>* vertexes)
      : lines_(lines), vertexes_(vertexes), linePositions_(lines), endVertex_(nullptr), nextEnd_(nullptr),
        chains_(nullptr), stack_(nullptr), stackCount_(0), stackCapacity_(0) {
    const int64_t n = lines_ != nullptr ? lines_->count : 0;
    const int64_t m = vertexes_ != nullptr ? vertexes_->count : 0;
    chains_ = RescueAllocateValues<Chain>(m > 0 ? m : 1, "legacy trim vertex chains");
    for (int64_t v = 0; v < m; ++v) chains_[v] = Chain{-1, -1, -1};
    endVertex_ = RescueAllocateValues<int64_t>(n > 0 ? 2 * n : 1, "poly line ends");
    nextEnd_ = RescueAllocateValues<int64_t>(n > 0 ? 2 * n : 1, "poly line ends");
    const IdPositions vertexPositions(vertexes_);
    for (int64_t end = 0; end < 2 * n; ++end) {
      RescueTrimVertexStub* stub = EndStub(end);
      const int64_t v = stub != nullptr ? vertexPositions.Find(stub->TargetId) : -1;
      endVertex_[end] = v;
      nextEnd_[end] = -1;
      if (v < 0) continue;
      Chain& chain = chains_[v];
      if (chain.first < 0) chain.first = chain.cursor = end;
      else nextEnd_[chain.last] = end;
      chain.last = end;
    }
  }
  ~LegacyAdoption() {
    free(endVertex_);
    free(nextEnd_);
    free(chains_);
    free(stack_);
  }
  LegacyAdoption(const LegacyAdoption&) = delete;
  LegacyAdoption& operator=(const LegacyAdoption&) = delete;

  // Joins the line to the wireframe of the first of its end vertexes that has
  // one, then follows the network from its ends: each legacy line that ends at
  // a vertex reached joins in turn. The depth-first order of a recursion over
  // the network, kept on a work list.
  void AdoptLegacyPolyLine(int64_t line) {
    if (!Join(line)) return;
    PushEnds(line);
    while (stackCount_ > 0) {
      Chain& chain = chains_[stack_[stackCount_ - 1]];
      if (chain.cursor < 0) {
        --stackCount_;
        continue;
      }
      const int64_t end = chain.cursor;
      chain.cursor = nextEnd_[end];
      if (Join(end / 2)) PushEnds(end / 2);
    }
  }

  // Both end vertexes join the wireframe (unless in one already), the line's
  // end stubs name theirs, and each vertex is told of the line.
  void AdoptLegacyPolyLineInto(RescueWireframe* wireframe, int64_t line) {
    RescuePolyLine* polyLine = lines_->items[line];
    AdoptLegacyTrimVertex(wireframe, polyLine->StartStub, endVertex_[2 * line]);
    AdoptLegacyTrimVertex(wireframe, polyLine->EndStub, endVertex_[2 * line + 1]);
    RescueContext* context = RescueWireframeContext(polyLine->Wireframe);
    if (context == nullptr) return;
    // A vertex that is not there has no list to tell.
    for (int64_t end : {2 * line, 2 * line + 1})
      if (endVertex_[end] >= 0)
        vertexes_->items[endVertex_[end]]->PolyLineStubs->Append(new RescuePolyLineStub(context, polyLine));
  }

  void AdoptLegacyTrimEdge(RescueWireframe* wireframe, RescueTrimEdge* edge) {
    const int64_t line = edge->PolyLineStub != nullptr ? linePositions_.Find(edge->PolyLineStub->TargetId) : -1;
    if (line < 0) return;
    RescuePolyLine* polyLine = lines_->items[line];
    if (polyLine->Wireframe == nullptr) Take(wireframe, line);
    edge->PolyLineStub->SetWireframe(polyLine->Wireframe);
    RescueContext* context = RescueWireframeContext(polyLine->Wireframe);
    if (context == nullptr) return;
    OwnCopy(context, &edge->StartStub, &edge->StartOwned, polyLine->StartStub);
    OwnCopy(context, &edge->EndStub, &edge->EndOwned, polyLine->EndStub);
  }

  void AdoptLegacyTrimLoop(RescueWireframe* wireframe, RescueTrimLoop* loop) {
    for (int64_t i = 0; i < loop->TrimEdges->count; ++i) AdoptLegacyTrimEdge(wireframe, loop->TrimEdges->items[i]);
  }

  void AdoptLegacyTrimLoops(RescueWireframe* wireframe, RescuePointerList<RescueTrimLoop>* loops) {
    for (int64_t i = 0; i < loops->count; ++i) AdoptLegacyTrimLoop(wireframe, loops->items[i]);
  }

  // A line no vertex brought in joins the wireframe as it is.
  void Take(RescueWireframe* wireframe, int64_t line) {
    RescuePolyLine* polyLine = lines_->items[line];
    polyLine->Relink(wireframe);
    wireframe->AddPolyLine(polyLine);
    AdoptLegacyPolyLineInto(wireframe, line);
  }

 private:
  struct Chain {
    int64_t first, last, cursor;
  };

  RescueTrimVertexStub* EndStub(int64_t end) const {
    RescuePolyLine* line = lines_->items[end / 2];
    return line == nullptr ? nullptr : end % 2 == 0 ? line->StartStub : line->EndStub;
  }

  // The vertex (at its position; -1 for none) joins the wireframe unless it is in one, and the stub names its wireframe.
  void AdoptLegacyTrimVertex(RescueWireframe* wireframe, RescueTrimVertexStub* stub, int64_t position) {
    if (stub == nullptr || position < 0) return;
    RescueTrimVertex* vertex = vertexes_->items[position];
    if (vertex->Wireframe == nullptr) {
      vertex->Relink(wireframe);
      wireframe->AddTrimVertex(vertex);
    }
    stub->SetWireframe(vertex->Wireframe);
  }

  // The line joins the wireframe of its start vertex, else of its end vertex,
  // when that vertex is in one; false when it is in a wireframe already or cannot join.
  bool Join(int64_t line) {
    RescuePolyLine* polyLine = lines_->items[line];
    if (polyLine == nullptr || polyLine->Wireframe != nullptr) return false;
    for (int64_t end : {2 * line, 2 * line + 1}) {
      const int64_t v = endVertex_[end];
      if (v < 0 || vertexes_->items[v]->Wireframe == nullptr) continue;
      Take(vertexes_->items[v]->Wireframe, line);
      return true;
    }
    return false;
  }

  // The walks of the line's start vertex, then of its end vertex. The poly-line
  // stubs a legacy vertex holds name lines adopted already, so only the ends
  // that name the vertex lead anywhere.
  void PushEnds(int64_t line) {
    for (int64_t end : {2 * line + 1, 2 * line}) {
      const int64_t v = endVertex_[end];
      if (v < 0 || chains_[v].cursor < 0) continue;
      if (stackCount_ == stackCapacity_) {
        const int64_t grown = stackCapacity_ == 0 ? 64 : 2 * stackCapacity_;
        void* slots = realloc(stack_, static_cast<size_t>(grown) * sizeof *stack_);
        if (slots == nullptr) RescueThrow("Out of memory for the line work being adopted.");
        stack_ = static_cast<int64_t*>(slots);
        stackCapacity_ = grown;
      }
      stack_[stackCount_++] = v;
    }
  }

  // The edge's end reference becomes a copy of the line's, owned by the edge.
  static void OwnCopy(RescueContext* context, RescueTrimVertexStub** stub, int16_t* owned,
                      const RescueTrimVertexStub* lineStub) {
    if (lineStub == nullptr) return;
    RescueTrimVertexStub* copy = new RescueTrimVertexStub(context, lineStub);
    if (*owned) delete *stub;
    *stub = copy;
    *owned = 1;
  }

  RescuePointerList<RescuePolyLine>* lines_;
  RescuePointerList<RescueTrimVertex>* vertexes_;
  IdPositions linePositions_;
  int64_t* endVertex_;  // per end, the position of its vertex, or -1
  int64_t* nextEnd_;    // per end, the next end naming the same vertex, or -1
  Chain* chains_;       // per vertex
  int64_t* stack_;      // vertexes whose chains are being walked
  int64_t stackCount_;
  int64_t stackCapacity_;
};

// Moves one queued edge set or trim loop into the wireframe.
void ResolveLink(LegacyAdoption& adoption, const RescuePendingWireframeLink& link, RescueWireframe* wireframe) {
  if (RescueEdgeSet* edgeSet = dynamic_cast<RescueEdgeSet*>(link.Object)) {
    edgeSet->Relink(wireframe);
    wireframe->AddEdgeSet(edgeSet);
    if (link.Stub != nullptr) link.Stub->SetWireframe(wireframe);
    if (link.Owner != nullptr) edgeSet->SetOwner(link.Owner);
    adoption.AdoptLegacyTrimLoops(wireframe, edgeSet->InteriorLoops);
    adoption.AdoptLegacyTrimLoops(wireframe, edgeSet->BoundaryLoops);
  } else if (RescueTrimLoop* loop = dynamic_cast<RescueTrimLoop*>(link.Object)) {
    loop->Relink(wireframe);
    wireframe->AddTrimLoop(loop);
    if (link.Stub != nullptr) link.Stub->SetWireframe(wireframe);
    if (link.Owner != nullptr) loop->SecondValue = link.Owner->Id;
    adoption.AdoptLegacyTrimLoop(wireframe, loop);
  }
}

// Line work no wireframe takes goes, and the stub that named it names nothing.
void DropLink(const RescuePendingWireframeLink& link) {
  if (RescueEdgeSetStub* stub = dynamic_cast<RescueEdgeSetStub*>(link.Stub)) stub->Target = nullptr;
  if (RescueTrimLoopStub* stub = dynamic_cast<RescueTrimLoopStub*>(link.Stub)) stub->Target = nullptr;
  if (link.Stub != nullptr) link.Stub->SetWireframe(nullptr);
  delete link.Object;
}

// What the adoption has not given to a wireframe when it ends, normally or by
// a throw, is deleted with the queue and the legacy lists, never twice: a
// link's object is taken out of it before it moves.
struct LegacyWork {
  RescuePendingWireframeLink* links = nullptr;
  int64_t linkCount = 0;
  std::unique_ptr<RescuePointerList<RescuePolyLine>> lines;
  std::unique_ptr<RescuePointerList<RescueTrimVertex>> vertexes;

  ~LegacyWork() {
    for (int64_t i = 0; i < linkCount; ++i)
      if (links[i].Object != nullptr) DropLink(links[i]);
    free(links);
    Release(lines.get());
    Release(vertexes.get());
  }
  template <typename T>
  static void Release(RescuePointerList<T>* list) {
    if (list == nullptr) return;
    for (int64_t i = 0; i < list->count; ++i)
      if (list->items[i] != nullptr && list->items[i]->Wireframe == nullptr) delete list->items[i];
    list->Clear();
  }
};

// Moves the link's object into the wireframe (or, without one, leaves it to be dropped).
void Resolve(LegacyAdoption& adoption, RescuePendingWireframeLink& link, RescueWireframe* wireframe) {
  if (wireframe == nullptr) return;
  RescuePendingWireframeLink taken = link;
  link.Object = nullptr;
  ResolveLink(adoption, taken, wireframe);
}

}  // namespace

void cSetRescueWireframe::ResolvePendingLinks() {
  if (LegacyPolyLines == nullptr && PendingCount == 0 && AdoptionCount == 0) return;
  // The set gives up the queue and the lists first, so that nothing of them is left to delete twice.
  LegacyWork work;
  work.links = PendingLinks;
  work.linkCount = PendingCount;
  work.lines.reset(LegacyPolyLines);
  work.vertexes.reset(LegacyTrimVertexes);
  PendingLinks = nullptr;
  PendingCapacity = PendingCount = 0;
  std::unique_ptr<RescueEdgeSet*, decltype(&free)> placed(PendingAdoptions, &free);
  const int64_t placedCount = AdoptionCount;
  PendingAdoptions = nullptr;
  AdoptionCount = adoptionCapacity_ = 0;
  LegacyPolyLines = nullptr;
  LegacyTrimVertexes = nullptr;
  LegacyAdoption adoption(work.lines.get(), work.vertexes.get());
  // Each link makes at most one wireframe: room for them all at once.
  Reserve(Count + work.linkCount);

  // Queued line work goes to its owner's wireframe; what has none, to the first wireframe.
  for (int64_t i = 0; i < work.linkCount; ++i)
    Resolve(adoption, work.links[i], ReceivingWireframe(work.links[i].Owner));
  for (int64_t i = 0; i < work.linkCount; ++i)
    if (work.links[i].Object != nullptr) Resolve(adoption, work.links[i], At(0));
  // Edge sets in their wireframes already have their loops adopted there.
  for (int64_t i = 0; i < placedCount; ++i) {
    RescueEdgeSet* edgeSet = placed.get()[i];
    if (edgeSet == nullptr || edgeSet->Wireframe == nullptr) continue;
    adoption.AdoptLegacyTrimLoops(edgeSet->Wireframe, edgeSet->InteriorLoops);
    adoption.AdoptLegacyTrimLoops(edgeSet->Wireframe, edgeSet->BoundaryLoops);
  }

  RescuePointerList<RescuePolyLine>* lines = work.lines.get();
  if (lines != nullptr)
    for (int64_t i = 0; i < lines->count; ++i) adoption.AdoptLegacyPolyLine(i);
  // Line work no owner or vertex took goes to the first wireframe, or with the lists when there is none.
  RescueWireframe* first = At(0);
  if (first == nullptr) return;
  if (lines != nullptr)
    for (int64_t i = 0; i < lines->count; ++i)
      if (lines->items[i] != nullptr && lines->items[i]->Wireframe == nullptr) adoption.Take(first, i);
  RescuePointerList<RescueTrimVertex>* vertexes = work.vertexes.get();
  if (vertexes != nullptr) {
    for (int64_t i = 0; i < vertexes->count; ++i) {
      RescueTrimVertex* vertex = vertexes->items[i];
      if (vertex == nullptr || vertex->Wireframe != nullptr) continue;
      vertex->Relink(first);
      first->AddTrimVertex(vertex);
    }
  }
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
  for (int64_t i = 0; i < FaultIntersections->count; ++i) FaultIntersections->items[i]->UnloadWireframe();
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
  // A read starts from nothing: what one that stopped part way left (queued
  // links whose stubs are gone, legacy lists, wireframes) goes first.
  if (!Wireframes->IsEmpty()) UnloadWireframes();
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
