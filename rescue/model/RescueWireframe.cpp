/*
 * Keeps a wireframe's poly lines, trim vertexes, edge sets and trim loops, which live in a side
 * file found from the main path and are read on demand. A wireframe read from the main file holds
 * only its owner's type code and id and four stored counts. Those counts answer queries until Load
 * reads the side file body, and after that the lists answer them. Relink ties a read wireframe to
 * its owner, and an owner's GetWireframe makes a new empty one when the model's wireframes are
 * loaded. Searches use id indexes that are built the first time they are needed or after each body
 * read, and adds keep them current.
 */
#include "RescueWireframe.h"

#include "RescueContext.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescuePolyLine.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueTrim.h"
#include "RescueWireframeSet.h"

const RescueSideFileKind RescueWireframeFileKind = {"Rescue Wireframe File", 0, "Not a Rescue Wireframe File:",
                                                    nullptr, 0};

namespace {

template <typename T>
T* FindIn(RescueIdIndex*& index, const RescuePointerList<T>* list, int64_t id) {
  // The first search builds the index from the whole list. Elements appended later are findable
  // only because AppendIndexed inserts them.
  if (index == nullptr) {
    index = new RescueIdIndex;
    index->InsertAll(list);
  }
  // The found object is cast to T without a check.
  return static_cast<T*>(index->FindById(id));
}

template <typename T>
void AppendIndexed(RescuePointerList<T>* list, RescueIdIndex* index, T* element) {
  list->Append(element);
  // With no index yet, nothing is inserted. The first search later builds the index from the list,
  // which already holds the element.
  if (index != nullptr) index->Insert(element);
}

}  // namespace

// ---- owners ------------------------------------------------------------------------------------

RescueWireframeOwner::RescueWireframeOwner(RescueContext* context, int32_t typeCode)
    : RescueHistoryObject(context, typeCode), Wireframe(nullptr) {}

int16_t RescueWireframeOwner::IsA(int32_t code) const {
  return code == R_WIREFRAME_OWNER ? 1 : RescueHistoryObject::IsA(code);
}

RescueWireframe* RescueWireframeOwner::GetWireframe() {
  RescueModel* model = GetModel();
  // When wireframes are not loaded, the cached pointer is cleared and null is returned, even for
  // an owner that had a wireframe.
  if (model == nullptr || !model->WireframesLoaded) {
    Wireframe = nullptr;
    return nullptr;
  }
  // The new wireframe sets owner->Wireframe in its constructor, so the result is not kept here.
  if (Wireframe == nullptr) new RescueWireframe(model, this);
  return Wireframe;
}

// ---- construction ------------------------------------------------------------------------------

RescueWireframe::RescueWireframe(RescueContext* context)
    : RescueHistoryObject(context, R_WIREFRAME), Model(nullptr), Owner(nullptr), PolyLines(nullptr),
      TrimVertexes(nullptr), EdgeSets(nullptr), TrimLoops(nullptr), SaveCounter(0), Loaded(0), Modified(0),
      Stamp(0), OwnerTypeCode(0), OwnerId(0), StoredTrimVertexCount(0), StoredPolyLineCount(0),
      StoredEdgeSetCount(0), StoredTrimLoopCount(0), Values(), ElementSearches(0), polyLineIndex_(nullptr),
      trimVertexIndex_(nullptr), edgeSetIndex_(nullptr) {
  // The lists always exist, even on an unloaded wireframe, so counts and appends never find them
  // null.
  MakeLists();
}

RescueWireframe::RescueWireframe(RescueContext* context, FILE* stream) : RescueWireframe(context) {
  ReadId(context, stream);
  RescueReadInt64(context, stream, &OwnerTypeCode);
  RescueReadInt64(context, stream, &OwnerId);
  RescueReadInt64(context, stream, &StoredTrimVertexCount);
  RescueReadInt64(context, stream, &StoredPolyLineCount);
  RescueReadInt64(context, stream, &StoredEdgeSetCount);
  RescueReadInt64(context, stream, &StoredTrimLoopCount);
  // The stored floats appear from version 29, and a record end from version 37.
  if (context->ReadFileVersion > 28)
    for (float& value : Values) RescueReadFloat(context, stream, &value);
  if (context->ReadFileVersion > 36) RescueSkipRecordEnd(context, stream);
}

RescueWireframe::RescueWireframe(RescueModel* model, RescueWireframeOwner* owner)
    : RescueWireframe(model->Context) {
  Model = model;
  Owner = owner;
  // The owner's code and id are kept, so the owner can be found again the way Relink finds it.
  OwnerTypeCode = owner->isA;
  OwnerId = owner->Id;
  // A new wireframe counts as loaded and modified, so its empty lists are taken as its content.
  Loaded = 1;
  Modified = 1;
  model->Wireframes->Add(this);
  owner->Wireframe = this;
}

RescueWireframe::~RescueWireframe() {
  DeleteLists();
  DropIndexes();
}

void RescueWireframe::MakeLists() {
  PolyLines = new RescuePointerList<RescuePolyLine>;
  TrimVertexes = new RescuePointerList<RescueTrimVertex>;
  EdgeSets = new RescuePointerList<RescueEdgeSet>;
  TrimLoops = new RescuePointerList<RescueTrimLoop>;
}

void RescueWireframe::DeleteLists() {
  delete PolyLines;
  PolyLines = nullptr;
  delete TrimVertexes;
  TrimVertexes = nullptr;
  delete EdgeSets;
  EdgeSets = nullptr;
  delete TrimLoops;
  TrimLoops = nullptr;
}

int16_t RescueWireframe::IsA(int32_t code) const {
  return code == R_WIREFRAME ? 1 : RescueHistoryObject::IsA(code);
}

void RescueWireframe::Relink(RescueModel* model) {
  Model = model;
  // The owner is looked up by the stored type code and id. A missing object, or one that is not a
  // wireframe owner, leaves Owner unchanged.
  RescueHistoryObject* found = RescueFindObject(model, static_cast<int32_t>(OwnerTypeCode), OwnerId);
  RescueWireframeOwner* owner =
      found != nullptr && found->IsA(R_WIREFRAME_OWNER) ? dynamic_cast<RescueWireframeOwner*>(found) : nullptr;
  if (owner == nullptr) return;
  Owner = owner;
  owner->Wireframe = this;
}

// ---- counts and elements -----------------------------------------------------------------------

int64_t RescueWireframe::PolyLineCount() const { return Loaded ? PolyLines->count : StoredPolyLineCount; }
// Each count comes from its list once the wireframe is loaded, and from the count stored in the
// main record before that.
int64_t RescueWireframe::TrimVertexCount() const { return Loaded ? TrimVertexes->count : StoredTrimVertexCount; }
int64_t RescueWireframe::EdgeSetCount() const { return Loaded ? EdgeSets->count : StoredEdgeSetCount; }
int64_t RescueWireframe::TrimLoopCount() const { return Loaded ? TrimLoops->count : StoredTrimLoopCount; }

void RescueWireframe::EnsureLoadedForAdd() {
  // A loaded wireframe keeps its lists exactly as they are.
  if (Loaded) return;
  // What this wireframe is given must survive: a failed load still leaves it
  // loaded, so no stub's load replaces its lists later.
  if (!Load()) Loaded = 1;
}

void RescueWireframe::AddPolyLine(RescuePolyLine* polyLine) {
  EnsureLoadedForAdd();
  AppendIndexed(PolyLines, polyLineIndex_, polyLine);
  Modified = 1;
}

void RescueWireframe::AddTrimVertex(RescueTrimVertex* trimVertex) {
  EnsureLoadedForAdd();
  AppendIndexed(TrimVertexes, trimVertexIndex_, trimVertex);
  Modified = 1;
}

void RescueWireframe::AddEdgeSet(RescueEdgeSet* edgeSet) {
  EnsureLoadedForAdd();
  AppendIndexed(EdgeSets, edgeSetIndex_, edgeSet);
  Modified = 1;
}

void RescueWireframe::AddTrimLoop(RescueTrimLoop* trimLoop) {
  EnsureLoadedForAdd();
  // Trim loops have no index, so only the list grows.
  TrimLoops->Append(trimLoop);
  Modified = 1;
}

RescuePolyLine* RescueWireframe::FindPolyLine(int64_t id) {
  // Counts every search, whether or not it finds anything.
  ++ElementSearches;
  return FindIn(polyLineIndex_, PolyLines, id);
}

RescueTrimVertex* RescueWireframe::FindTrimVertex(int64_t id) {
  ++ElementSearches;
  return FindIn(trimVertexIndex_, TrimVertexes, id);
}

RescueEdgeSet* RescueWireframe::FindEdgeSet(int64_t id) {
  ++ElementSearches;
  return FindIn(edgeSetIndex_, EdgeSets, id);
}

void RescueWireframe::DropIndexes() {
  delete polyLineIndex_;
  delete trimVertexIndex_;
  delete edgeSetIndex_;
  polyLineIndex_ = trimVertexIndex_ = edgeSetIndex_ = nullptr;
}

void RescueWireframe::IndexElements() {
  // Dropped first, so rebuilding does not leave the old indexes behind.
  DropIndexes();
  polyLineIndex_ = new RescueIdIndex;
  polyLineIndex_->InsertAll(PolyLines);
  trimVertexIndex_ = new RescueIdIndex;
  trimVertexIndex_->InsertAll(TrimVertexes);
  edgeSetIndex_ = new RescueIdIndex;
  edgeSetIndex_->InsertAll(EdgeSets);
}

// ---- the side file -----------------------------------------------------------------------------

void RescueWireframe::Unload() {
  // The indexes go before the lists they point into.
  DropIndexes();
  DeleteLists();
  MakeLists();
  // Stamp rises on every unload and on every completed body read.
  ++Stamp;
  Loaded = 0;
  Modified = 0;
}

int16_t RescueWireframe::Load() {
  // A loaded wireframe is unloaded first, so any additions that were never saved are dropped
  // before the read.
  if (Loaded) Unload();
  // Without a model or a main path, the wireframe stays unloaded and 0 is returned.
  if (Model == nullptr || Model->MainPath == nullptr) return 0;
  RescueContext* c = Model->Context;
  // Loads happen in the middle of other reads (the relink pass, a view):
  // whatever the side file's header says, the caller's settings come back.
  RescueContextScope scope(c);
  RescueUseHostVersions(c, Model);
  int16_t read = ReadSideFile(Model->MainPath, 0);
  if (read) Modified = 0;
  return read;
}

int16_t RescueWireframe::ReadSideFile(const char* mainPath, int16_t headerOnly) {
  if (Model == nullptr || mainPath == nullptr) return 0;
  RescueContext* c = Model->Context;
  // The model's integer widths are restored before the side file header is read.
  Model->RestoreContextWidths();
  RescueString path;
  // The side file's path is built from the main path and this wireframe's id.
  RescueSideFilePath(&path, mainPath, Id);
  return RescueReadSideFile(path.CStr(), [&]() -> int16_t {
    int version = 0;
    FILE* stream = RescueOpenSideFile(c, path.CStr(), RescueWireframeFileKind, &version, nullptr);
    if (stream == nullptr) return 0;
    RescueFileCloser closer(stream);
    // The body is read with the side file's own version. Only Load restores the caller's version
    // afterward, through its scope.
    c->ReadFileVersion = version;
    if (headerOnly) {
      // A header-only read takes just the save counter and leaves the lists, Loaded and Modified
      // as they were.
      RescueReadInt64(c, stream, &SaveCounter);
      return 1;
    }
    ReadData(Model, stream);
    Loaded = 1;
    Modified = 0;
    return 1;
  });
}

namespace {

// A body that stops part way leaves no half-read lists behind: they go as in an unload.
class BodyReadGuard {
 public:
  explicit BodyReadGuard(RescueWireframe* wireframe) : wireframe_(wireframe) {}
  ~BodyReadGuard() {
    // Unloads unless Done was called, so a throw anywhere in the body empties the lists and leaves
    // Loaded at 0.
    if (wireframe_ != nullptr) wireframe_->Unload();
  }
  void Done() { wireframe_ = nullptr; }
  BodyReadGuard(const BodyReadGuard&) = delete;
  BodyReadGuard& operator=(const BodyReadGuard&) = delete;

 private:
  RescueWireframe* wireframe_;
};

}  // namespace

void RescueWireframe::ReadData(RescueModel* model, FILE* stream) {
  RescueContext* c = model->Context;
  // A model given here is kept only when none was set.
  if (Model == nullptr) Model = model;
  // The old indexes are dropped before the lists are refilled.
  DropIndexes();
  BodyReadGuard guard(this);
  RescueReadInt64(c, stream, &SaveCounter);
  c->Report("Poly Lines");
  // The four lists are read in a fixed order, and each announced count is checked against that
  // kind's minimum record size.
  PolyLines->Read(c, stream, "poly line count", RescuePolyLineRecordBytes(c));
  c->Report("Trim Vertexes");
  TrimVertexes->Read(c, stream, "trim vertex count", RescueTrimVertexRecordBytes(c));
  c->Report("Edge Sets");
  EdgeSets->Read(c, stream, "edge set count", RescueEdgeSetRecordBytes(c));
  c->Report("Trim Loops");
  TrimLoops->Read(c, stream, "trim loop count", RescueTrimLoopRecordBytes(c));
  if (c->ReadFileVersion > 36) RescueSkipRecordEnd(c, stream);
  // Every element is relinked to this wireframe only after all four lists are in, and before the
  // indexes are built.
  PolyLines->RelinkAll(this);
  TrimVertexes->RelinkAll(this);
  EdgeSets->RelinkAll(this);
  TrimLoops->RelinkAll(this);
  // The indexes are rebuilt from the full lists, so any stale entries are gone.
  IndexElements();
  ++Stamp;
  // Reached only when every read and relink has returned, so any throw before this point unloads.
  guard.Done();
}
