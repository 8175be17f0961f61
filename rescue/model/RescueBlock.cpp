/*
 * Reads, relinks and writes a model's blocks, the block units inside them, their macro volumes and
 * each volume's sides. Every record is read by a constructor that first builds an empty object.
 * Ids of blocks, units, sections, surfaces and property groups are kept until Relink, which runs
 * down from the block and swaps each id for the object the model finds. Write puts back the found
 * objects' ids, or else the stored ones, in a field order set by the context's file version. Edge
 * sets arrive in one of two ways: inline in records up to version 12, queued at relink; or through
 * the later wireframe pass (UnloadWireframe, ReadWireframe, RelinkWireframe), which must visit
 * volumes in the order the file holds them.
 */
#include "RescueBlock.h"

#include <cinttypes>
#include <memory>

#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTrim.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

// A list of stubs takes the place of the one held, which goes with its stubs.
void ReplaceStubs(RescuePointerList<RescueEdgeSetStub>** list) {
  // The new list is made before the old one is deleted, so if allocation throws, the old list and
  // its stubs are still held and the pointer never dangles.
  RescuePointerList<RescueEdgeSetStub>* fresh = new RescuePointerList<RescueEdgeSetStub>;
  delete *list;
  *list = fresh;
}

// With an IntWidth of 4 this is 12 bytes: the grid record that comes before a block unit in a file
// older than version 18.
int64_t GridRecordBytes(const RescueContext* c) { return 3 * c->IntWidth; }  // its id, orientation and axis count

}  // namespace

// ---- record sizes ------------------------------------------------------------------------------

int64_t RescueBlockUnitSideRecordBytes(const RescueContext* c) {
  // The least size grows with the fields each version adds. At version 10 and IntWidth 4 it is 4
  // plus an inline edge set plus the record end; at 13 to 19 it is 4 plus the end; from 20 the
  // side's id adds another 4.
  const int v = c->ReadFileVersion;
  int64_t n = c->IntWidth;  // the section id, or the count of them
  if (v >= 20) n += c->IntWidth;
  if (v <= 12) n += RescueEdgeSetRecordBytes(c);
  return n + RescueRecordEndBytes(c);
}

// The body: two counts and, to version 12, a third and two presence values.
static int64_t MacroVolumeBodyBytes(const RescueContext* c) {
  // With IntWidth 4 the body is 20 bytes plus the record end up to version 12, and 8 plus the end
  // after that.
  return (c->ReadFileVersion <= 12 ? 5 : 2) * c->IntWidth + RescueRecordEndBytes(c);
}

int64_t RescueMacroVolumeRecordBytes(const RescueContext* c) {
  // The volume's own id stands before the body only from version 20, so at version 20 with
  // IntWidth 4 the least size is 8 + 4 plus the record end.
  return MacroVolumeBodyBytes(c) + (c->ReadFileVersion >= 20 ? c->IntWidth : 0);
}

int64_t RescueBlockUnitRecordBytes(const RescueContext* c) {
  const int v = c->ReadFileVersion;
  const int64_t w = c->IntWidth;
  int64_t n = 6 * w;  // the id, four ids and the property-group count
  // Before version 18 an inline grid and one geometry stand where later files have a geometry
  // count; before version 6 the single volume's body stands where later files have a volume count.
  n += v < 18 ? GridRecordBytes(c) + RescueGeometryRecordBytes(c) : w;
  n += v < 6 ? MacroVolumeBodyBytes(c) : w;
  // A property count is present only from 11 through 27, and a colour presence value from 22. At
  // version 25 with IntWidth 4 the sum is 24 + 4 + 4 + 4 + 4 = 40 bytes plus the record end.
  if (v >= 11 && v <= 27) n += w;
  if (v >= 22) n += w;
  return n + RescueRecordEndBytes(c);
}

int64_t RescueBlockRecordBytes(const RescueContext* c) {
  return 2 * c->IntWidth + 3 + RescueRecordEndBytes(c);  // the id, an empty name and the count
}

// ---- block-unit sides --------------------------------------------------------------------------

RescueBlockUnitSide::RescueBlockUnitSide(RescueContext* context)
    : RescueHistoryObject(context, R_BLOCK_UNIT_SIDE), Section(nullptr), MacroVolume(nullptr),
      EdgeSetStub(nullptr), SectionId(0) {}

// Reads into an empty side, so a throw runs the destructor.
RescueBlockUnitSide::RescueBlockUnitSide(RescueContext* c, FILE* stream) : RescueBlockUnitSide(c) {
  const int v = c->ReadFileVersion;
  if (v >= 20) ReadId(c, stream);
  // The inline edge set is handed to the queue at once with this side as owner; the returned stub
  // is owned here and deleted by the destructor.
  if (v <= 12) EdgeSetStub = RescueQueueEdgeSet(c, c->Model, new RescueEdgeSet(c, stream), this);
  if (v < 5) {
    // A list of section ids, of which the last counts.
    int64_t n = 0;
    RescueReadInt64(c, stream, &n);
    // The stored count is checked against IntWidth bytes per id only when it is positive; a count
    // of 0 or less reads nothing and leaves SectionId at 0.
    if (n > 0) RescueCheckStoredCount(c, stream, n, c->IntWidth, "block unit side section id count");
    // Each read overwrites SectionId, so with ids 4, 7 and 9 stored, the side keeps 9.
    for (int64_t i = 0; i < n; ++i) RescueReadInt64(c, stream, &SectionId);
  } else {
    RescueReadInt64(c, stream, &SectionId);
  }
  // The record end is skipped before the side joins the index, so a record that throws while being
  // read is never indexed.
  RescueSkipRecordEnd(c, stream);
  if (c->BlockUnitSideIndex != nullptr) c->BlockUnitSideIndex->Insert(this);
}

RescueBlockUnitSide::~RescueBlockUnitSide() { delete EdgeSetStub; }

int16_t RescueBlockUnitSide::IsA(int32_t code) const {
  // Returns 1 for its own code and passes every other code to the base, so a side also answers as
  // a history object.
  return code == R_BLOCK_UNIT_SIDE ? 1 : RescueHistoryObject::IsA(code);
}

RescueModel* RescueBlockUnitSide::BlockUnitModel() const {
  // Both links must be set; before the volume is relinked to a block unit this returns null.
  return MacroVolume != nullptr && MacroVolume->BlockUnit != nullptr ? MacroVolume->BlockUnit->GetModel() : nullptr;
}

void RescueBlockUnitSide::Relink(RescueMacroVolume* macroVolume) {
  // The volume is stored first because BlockUnitModel reaches the model through it. With no model
  // the section becomes null, and SectionId is kept for writing.
  MacroVolume = macroVolume;
  RescueModel* model = BlockUnitModel();
  Section = model != nullptr ? model->FindSection(SectionId) : nullptr;
}

void RescueBlockUnitSide::Write(FILE* stream) {
  RescueContext* c = RescueModelWriteContext(BlockUnitModel(), "block unit side");
  const int w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "block unit side");
  if (w >= 20) RescueWriteInt64(c, stream, Id);
  if (w <= 12) WriteInlineEdgeSet(c, stream);
  // Files older than version 5 get a list with the single count 1 and then the id, which the
  // reader takes as its last, and so its only, id.
  if (w < 5) RescueWriteInt64(c, stream, 1);
  // The found section's Id is written when there is one; otherwise the id read from the file goes
  // back unchanged.
  RescueWriteInt64(c, stream, Section != nullptr ? Section->Id : SectionId);
  RescueWriteEndOfRecord(c, stream);
}

// The edge set the stub names; without one, a new empty edge set in the
// block unit's wireframe takes the stub's place (without the wireframe data
// in memory there is nowhere to make it, and an empty record stands in).
void RescueBlockUnitSide::WriteInlineEdgeSet(RescueContext* c, FILE* stream) {
  RescueModel* model = BlockUnitModel();
  // The stub is asked first. A fresh edge set is considered only when there is no stub or the stub
  // finds nothing.
  RescueEdgeSet* edgeSet = EdgeSetStub != nullptr ? EdgeSetStub->GetEdgeSet(model, 1) : nullptr;
  if (edgeSet == nullptr && MacroVolume->BlockUnit->GetWireframe() != nullptr) {
    edgeSet = new RescueEdgeSet(MacroVolume->BlockUnit);
    // The new stub is made before the old one is deleted, so the side never holds a freed stub.
    // The new edge set is then written inline, and the stub keeps naming it.
    RescueEdgeSetStub* stub = new RescueEdgeSetStub(c, edgeSet);
    delete EdgeSetStub;
    EdgeSetStub = stub;
  }
  if (edgeSet != nullptr) edgeSet->Write(c, stream);
  else RescueWriteEmptyEdgeSet(c, stream);
}

RescueEdgeSet* RescueBlockUnitSide::MakeEdgeSet(RescueModel* model) {
  // The edge set is made on the section and owned by this side, and its stub replaces any old one.
  // The result is what the new stub finds, so callers get the same object a later lookup would
  // return.
  RescueEdgeSet* edgeSet = new RescueEdgeSet(Section);
  edgeSet->SetOwner(this);
  RescueEdgeSetStub* stub = new RescueEdgeSetStub(model->Context, edgeSet);
  delete EdgeSetStub;
  EdgeSetStub = stub;
  return EdgeSetStub->GetEdgeSet(model, 1);
}

RescueEdgeSet* RescueBlockUnitSide::GetEdgeSet() {
  RescueModel* model = Section != nullptr ? Section->GetModel() : nullptr;
  // Without a model for the section, or with that model's wireframes not loaded, no edge set is
  // looked up or made.
  if (model == nullptr || !model->WireframesLoaded) return nullptr;
  if (EdgeSetStub == nullptr) return MakeEdgeSet(model);
  RescueEdgeSet* found = EdgeSetStub->GetEdgeSet(model, 1);
  // A stub that finds nothing is replaced rather than kept, so a second call finds the edge set
  // this call made.
  return found != nullptr ? found : MakeEdgeSet(model);
}

void RescueBlockUnitSide::UnloadWireframe() {
  delete EdgeSetStub;
  // Nulling after the delete keeps the destructor and ReadWireframe from deleting the stub a
  // second time.
  EdgeSetStub = nullptr;
}

void RescueBlockUnitSide::ReadWireframe(RescueModel* model, FILE* stream) {
  // The old stub goes first, so the stub read here replaces it instead of leaking; the part ends
  // with its own record end.
  UnloadWireframe();
  EdgeSetStub = RescueReadEdgeSetPart(model, stream, this);
  RescueSkipRecordEnd(model->Context, stream);
}

// ---- macro volumes -----------------------------------------------------------------------------

RescueMacroVolume::RescueMacroVolume(RescueContext* context)
    : RescueHistoryObject(context, R_MACRO_VOLUME), BlockUnit(nullptr),
      Sides(new RescuePointerList<RescueBlockUnitSide>), Sections(new RescueObjectSet),
      FirstHorizonEdgeSetStub(nullptr), SecondHorizonEdgeSetStub(nullptr),
      VolumeEdgeSets(new RescuePointerList<RescueEdgeSetStub>),
      FirstExtraEdgeSets(new RescuePointerList<RescueEdgeSetStub>),
      SecondExtraEdgeSets(new RescuePointerList<RescueEdgeSetStub>), PendingSectionIds(nullptr),
      LegacyEdgeSets(nullptr), LegacyFirstHorizonEdgeSet(nullptr), LegacySecondHorizonEdgeSet(nullptr),
      firstHorizonQueued_(-1), secondHorizonQueued_(-1) {}

// Reads into an empty volume, so a throw runs the destructor.
RescueMacroVolume::RescueMacroVolume(RescueContext* context, FILE* stream) : RescueMacroVolume(context) {
  // Only from version 20 does the record carry the volume's id ahead of the body. ReadBody is
  // shared with block units of files older than version 6, whose one volume stores no id.
  if (context->ReadFileVersion >= 20) ReadId(context, stream);
  ReadBody(context, stream);
}

RescueMacroVolume::RescueMacroVolume(RescueContext* context, RescueBlockUnit* blockUnit)
    : RescueMacroVolume(context) {
  // The block unit is set at once, so Model and SetHorizonEdgeSet work without a Relink.
  BlockUnit = blockUnit;
}

// Edge sets still held here were never handed to the wireframe set.
RescueMacroVolume::~RescueMacroVolume() {
  delete FirstHorizonEdgeSetStub;
  delete SecondHorizonEdgeSetStub;
  // Deleting a pointer list deletes its items as well, which is why Relink and ReadProperties null
  // an item before handing it on.
  delete Sides;
  delete Sections;
  delete VolumeEdgeSets;
  delete FirstExtraEdgeSets;
  delete SecondExtraEdgeSets;
  delete PendingSectionIds;
  delete LegacyEdgeSets;
  delete LegacyFirstHorizonEdgeSet;
  delete LegacySecondHorizonEdgeSet;
}

int16_t RescueMacroVolume::IsA(int32_t code) const {
  return code == R_MACRO_VOLUME ? 1 : RescueHistoryObject::IsA(code);
}

// Up to version 12 the body holds whole edge sets: a list of them and, each
// after its presence value, the two horizons' (files before version 6 too,
// whose one volume of a block unit stores no id and no count).
void RescueMacroVolume::ReadBody(RescueContext* c, FILE* stream) {
  const int v = c->ReadFileVersion;
  // The id list is made before the old one is deleted. The ids wait here until Relink turns them
  // into sections.
  RescueIdList* ids = new RescueIdList;
  delete PendingSectionIds;
  PendingSectionIds = ids;
  ids->ReadCounted(c, stream, "macro volume section id count");
  // The side record's least size is the per-item figure used to check the stored side count.
  Sides->Read(c, stream, "macro volume side count", RescueBlockUnitSideRecordBytes(c));
  if (v <= 12) {
    // The list is made only when first needed, so volumes from version 13 on never allocate it.
    if (LegacyEdgeSets == nullptr) LegacyEdgeSets = new RescuePointerList<RescueEdgeSet>;
    LegacyEdgeSets->Read(c, stream, "macro volume edge set count", RescueEdgeSetRecordBytes(c));
    // Each horizon edge set follows a presence value. An absent one leaves its slot unchanged; a
    // present one replaces, and deletes, any edge set held before.
    for (RescueEdgeSet** slot : {&LegacyFirstHorizonEdgeSet, &LegacySecondHorizonEdgeSet}) {
      if (!RescueReadPresence(c, stream)) continue;
      RescueEdgeSet* edgeSet = new RescueEdgeSet(c, stream);
      delete *slot;
      *slot = edgeSet;
    }
  }
  RescueSkipRecordEnd(c, stream);
  // The volume joins the index only after the whole body, record end included, has been read.
  if (c->MacroVolumeIndex != nullptr) c->MacroVolumeIndex->Insert(this);
}

RescueModel* RescueMacroVolume::Model() const { return BlockUnit != nullptr ? BlockUnit->GetModel() : nullptr; }

void RescueMacroVolume::Relink(RescueBlockUnit* blockUnit) {
  BlockUnit = blockUnit;
  RescueModel* model = Model();
  // Sides are relinked first, with this volume, so each side can reach the model through the
  // BlockUnit that was just set.
  Sides->RelinkAll(this);
  // A set still empty serves as the new one.
  if (Sections->set->count > 0) {
    RescueObjectSet* sections = new RescueObjectSet;
    delete Sections;
    Sections = sections;
  }
  // Ids that match no section of the model, or every id when there is no model, are dropped. The
  // pending list is deleted either way, so a second Relink adds nothing from it.
  for (int64_t i = 0; PendingSectionIds != nullptr && i < PendingSectionIds->count; ++i) {
    RescueSection* section = model != nullptr ? model->FindSection(PendingSectionIds->At(i)) : nullptr;
    if (section != nullptr) Sections->Add(section);
  }
  delete PendingSectionIds;
  PendingSectionIds = nullptr;
  if (LegacyEdgeSets != nullptr) {
    RescueContext* c = model != nullptr ? model->Context : nullptr;
    // The list gives up each edge set before it is queued, so none is held twice.
    std::unique_ptr<RescuePointerList<RescueEdgeSet>> legacy(LegacyEdgeSets);
    LegacyEdgeSets = nullptr;
    for (int64_t i = 0; i < legacy->count; ++i) {
      RescueEdgeSet* edgeSet = legacy->items[i];
      legacy->items[i] = nullptr;
      RescueEdgeSetStub* stub = RescueQueueEdgeSet(c, model, edgeSet, this);
      // When the queue returns a null stub, the edge set is left out of VolumeEdgeSets.
      if (stub != nullptr) VolumeEdgeSets->Append(stub);
    }
  }
  // Each horizon's queue position lands in its own field, so SetHorizonEdgeSet can later release
  // the queued stub.
  QueueHorizonEdgeSet(&LegacyFirstHorizonEdgeSet, &FirstHorizonEdgeSetStub, &firstHorizonQueued_);
  QueueHorizonEdgeSet(&LegacySecondHorizonEdgeSet, &SecondHorizonEdgeSetStub, &secondHorizonQueued_);
}

// An old record's horizon edge set waits in the queue behind the horizon's
// stub, which remembers where (a horizon surface may take its place).
void RescueMacroVolume::QueueHorizonEdgeSet(RescueEdgeSet** legacy, RescueEdgeSetStub** slot, int64_t* queued) {
  // A null legacy slot, which every record from version 13 on leaves, keeps the current stub and
  // its queue position.
  if (*legacy == nullptr) return;
  RescueEdgeSet* edgeSet = *legacy;
  *legacy = nullptr;
  RescueModel* model = Model();
  RescueEdgeSetStub* stub =
      RescueQueueEdgeSet(model != nullptr ? model->Context : nullptr, model, edgeSet, this, queued);
  // The legacy pointer was cleared before queuing, so the destructor cannot delete an edge set the
  // queue now holds. The previous stub is deleted only once the new one exists.
  delete *slot;
  *slot = stub;
}

void RescueMacroVolume::Write(FILE* stream) {
  RescueContext* c = RescueModelWriteContext(Model(), "macro volume");
  const int w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "Macro Volume");
  if (w >= 20) RescueWriteInt64(c, stream, Id);
  WriteBody(c, stream);
}

void RescueMacroVolume::WriteBody(RescueContext* c, FILE* stream) {
  // The field order is section ids, then sides, then (up to version 12) the inline edge sets, the
  // same order ReadBody reads.
  RescueWriteSetIds(c, stream, Sections);
  Sides->WriteAll(c, stream);
  if (c->FileVersion <= 12) WriteInlineEdgeSets(c, stream);
  RescueWriteEndOfRecord(c, stream);
}

// The edge sets the stubs find, each once, then each horizon's after its presence value.
void RescueMacroVolume::WriteInlineEdgeSets(RescueContext* c, FILE* stream) {
  RescueModel* model = Model();
  // The set drops repeats: if two stubs find the same edge set, the count is 1 and it is written
  // once.
  RescueObjectSet found;
  for (int64_t i = 0; i < VolumeEdgeSets->count; ++i) {
    RescueEdgeSet* edgeSet = VolumeEdgeSets->items[i]->GetEdgeSet(model, 1);
    if (edgeSet != nullptr) found.Add(edgeSet);
  }
  // The count is taken after the loop, so stubs that find nothing add neither to the count nor to
  // the records.
  const int64_t n = found.set->count;
  RescueWriteInt64(c, stream, n);
  for (int64_t i = 0; i < n; ++i) static_cast<RescueEdgeSet*>(found.At(i))->Write(c, stream);
  for (RescueEdgeSetStub* stub : {FirstHorizonEdgeSetStub, SecondHorizonEdgeSetStub}) {
    RescueEdgeSet* edgeSet = HorizonEdgeSet(stub);
    // A presence value of 1 or 0 comes before each horizon, the form ReadBody expects.
    RescueWriteInt64(c, stream, edgeSet != nullptr ? 1 : 0);
    if (edgeSet != nullptr) edgeSet->Write(c, stream);
  }
}

RescueEdgeSet* RescueMacroVolume::HorizonEdgeSet(RescueEdgeSetStub* stub) {
  return stub != nullptr ? stub->GetEdgeSet(Model(), 1) : nullptr;
}

RescueEdgeSet* RescueMacroVolume::GetFirstHorizonEdgeSet() { return HorizonEdgeSet(FirstHorizonEdgeSetStub); }

RescueEdgeSet* RescueMacroVolume::GetSecondHorizonEdgeSet() { return HorizonEdgeSet(SecondHorizonEdgeSetStub); }

// A stub that waits in the queue of old line work leaves it before it goes;
// the edge set it named still moves.
void RescueMacroVolume::SetHorizonEdgeSet(RescueEdgeSetStub** slot, int64_t* queued, RescueEdgeSet* edgeSet) {
  RescueModel* model = Model();
  // The throw comes before any change, so a volume without a model keeps its old stub.
  if (model == nullptr) RescueThrow("A macro volume takes a horizon edge set only once its block unit is relinked.");
  RescueEdgeSetStub* stub = new RescueEdgeSetStub(model->Context, edgeSet);
  // The queued stub is released from the wireframe queue before it is deleted, so the queue keeps
  // no pointer to it; -1 then marks the slot as not queued.
  if (*queued >= 0 && *slot != nullptr) model->Wireframes->ReleasePendingStub(*queued, *slot);
  *queued = -1;
  delete *slot;
  *slot = stub;
  // The owner is set last, once the volume holds the new stub.
  edgeSet->SetOwner(this);
}

void RescueMacroVolume::SetFirstHorizonEdgeSet(RescueEdgeSet* edgeSet) {
  SetHorizonEdgeSet(&FirstHorizonEdgeSetStub, &firstHorizonQueued_, edgeSet);
}

void RescueMacroVolume::SetSecondHorizonEdgeSet(RescueEdgeSet* edgeSet) {
  SetHorizonEdgeSet(&SecondHorizonEdgeSetStub, &secondHorizonQueued_, edgeSet);
}

void RescueMacroVolume::UnloadWireframe() {
  delete FirstHorizonEdgeSetStub;
  delete SecondHorizonEdgeSetStub;
  FirstHorizonEdgeSetStub = SecondHorizonEdgeSetStub = nullptr;
  // The positions go back to -1 because the stubs they referred to were just deleted.
  firstHorizonQueued_ = secondHorizonQueued_ = -1;
  // The three lists are replaced with empty ones and every side drops its stub, so ReadWireframe
  // starts from nothing.
  ReplaceStubs(&VolumeEdgeSets);
  ReplaceStubs(&FirstExtraEdgeSets);
  ReplaceStubs(&SecondExtraEdgeSets);
  for (int64_t i = 0; i < Sides->count; ++i) Sides->items[i]->UnloadWireframe();
}

// A horizon's part: an edge set (a stub from version 28) after a presence value of exactly 1.
void RescueMacroVolume::ReadHorizonPart(RescueModel* model, FILE* stream, RescueEdgeSetStub** slot,
                                         int64_t* queued) {
  RescueContext* c = model->Context;
  // The slot is emptied and its position reset first, so an absent part leaves no old stub behind.
  delete *slot;
  *slot = nullptr;
  *queued = -1;
  if (!RescueReadPresence(c, stream)) return;
  // Before version 28 the part is a whole edge set, queued with its position written to *queued;
  // from 28 only a stub is stored, and *queued stays -1.
  if (c->ReadFileVersion < 28) *slot = RescueQueueEdgeSet(c, model, new RescueEdgeSet(c, stream), this, queued);
  else *slot = new RescueEdgeSetStub(c, stream);
}

void RescueMacroVolume::ReadWireframe(RescueModel* model, FILE* stream) {
  RescueContext* c = model->Context;
  const int v = c->ReadFileVersion;
  ReadHorizonPart(model, stream, &FirstHorizonEdgeSetStub, &firstHorizonQueued_);
  ReadHorizonPart(model, stream, &SecondHorizonEdgeSetStub, &secondHorizonQueued_);
  // The reading order must match the file: both horizons, then every side in list order, then the
  // volume's own edge sets and, from version 32, the two extra lists.
  for (int64_t i = 0; i < Sides->count; ++i) Sides->items[i]->ReadWireframe(model, stream);
  if (v >= 17) {
    ReplaceStubs(&VolumeEdgeSets);
    RescueReadEdgeSetPartList(model, stream, this, VolumeEdgeSets, "macro volume edge set count",
                              "macro volume edge set stub count");
  }
  if (v >= 32) {
    ReplaceStubs(&FirstExtraEdgeSets);
    // Each extra stub takes at least two ints in the file, the figure used to check each stored
    // count.
    FirstExtraEdgeSets->Read(c, stream, "macro volume extra edge set count", 2 * c->IntWidth);
    ReplaceStubs(&SecondExtraEdgeSets);
    SecondExtraEdgeSets->Read(c, stream, "macro volume extra edge set count", 2 * c->IntWidth);
  }
  RescueSkipRecordEnd(c, stream);
}

// The edge sets of old files reach their wireframes through the queue; nothing is left to do.
void RescueMacroVolume::RelinkWireframe(RescueModel*) {}

// ---- block units -------------------------------------------------------------------------------

RescueBlockUnit::RescueBlockUnit(RescueContext* context)
    : RescueWireframeOwner(context, R_BLOCK_UNIT), Block(nullptr), Unit(nullptr), FirstHorizonSurface(nullptr),
      SecondHorizonSurface(nullptr), MacroVolumes(new RescuePointerList<RescueMacroVolume>),
      PropertyGroups(new RescueObjectSet), Geometries(new RescuePointerList<RescueGeometry>), BlockId(0),
      UnitId(0), FirstHorizonSurfaceId(0), SecondHorizonSurfaceId(0), PendingPropertyGroupIds(nullptr),
      GeobodyParts(new RescueObjectSet), Color(nullptr) {}

// Reads into an empty block unit, so a throw runs the destructor.
RescueBlockUnit::RescueBlockUnit(RescueContext* c, FILE* stream) : RescueBlockUnit(c) {
  const int v = c->ReadFileVersion;
  // Before version 18 a grid record comes before the block unit. The unique_ptr deletes the grid
  // if anything below throws before the geometry takes it.
  std::unique_ptr<RescueGrid> legacyGrid(v < 18 ? new RescueGrid(c, stream) : nullptr);
  c->Report("Block Unit");
  ReadId(c, stream);
  // The four ids are read in this order and kept until Relink; a horizon surface id of 0 means
  // none is looked up.
  for (int64_t* id : {&BlockId, &UnitId, &FirstHorizonSurfaceId, &SecondHorizonSurfaceId})
    RescueReadInt64(c, stream, id);
  PendingPropertyGroupIds = RescueReadPendingIds(c, stream, "block unit property group count");
  if (v >= 18) {
    Geometries->Read(c, stream, "block unit geometry count", RescueGeometryRecordBytes(c));
  } else {
    // The one geometry takes the grid that came first, which wins over any it read itself.
    RescueGeometry* geometry = new RescueGeometry(c, stream);
    Geometries->Append(geometry);
    // release hands the grid to the geometry, so the unique_ptr no longer deletes it.
    geometry->TakeGrid(c, legacyGrid.release());
    geometry->ParentBlockUnit = this;
  }
  if (v >= 6) {
    MacroVolumes->Read(c, stream, "block unit macro volume count", RescueMacroVolumeRecordBytes(c));
  } else {
    // Before version 6 the one volume is made with the reading context, because a block unit being
    // read has no model yet, and its body is read in place.
    AddMacroVolume(c)->ReadBody(c, stream);
  }
  if (v >= 11 && v <= 27) ReadProperties(c, stream);
  if (v >= 22 && RescueReadPresence(c, stream)) Color = new RescueColor(c, stream);
  RescueSkipRecordEnd(c, stream);
}

// Each property goes to the first geometry that takes it: before version 18
// the one geometry takes them all, from 18 the geometry of the property's
// stored owner id. What none takes goes with the list.
void RescueBlockUnit::ReadProperties(RescueContext* c, FILE* stream) {
  RescuePointerList<RescueProperty> read;
  read.Read(c, stream, "block unit property count", RescuePropertyRecordBytes);
  RescueIdTable byId;
  byId.InsertAll(Geometries);
  for (int64_t i = 0; i < read.count; ++i) {
    // Before version 18 every property goes to geometry 0. From 18 each one is matched by its
    // OwnerGeometryId in the table built from all geometries.
    RescueGeometry* owner = c->ReadFileVersion < 18
                                ? Geometries->At(0)
                                : static_cast<RescueGeometry*>(byId.FindById(read.items[i]->OwnerGeometryId));
    if (owner == nullptr) continue;
    owner->Properties->Append(read.items[i]);
    // Nulling the item keeps the list from deleting a property the geometry now holds; properties
    // left in the list are deleted with it when the method returns.
    read.items[i] = nullptr;
  }
}

RescueBlockUnit::~RescueBlockUnit() {
  delete Geometries;
  delete MacroVolumes;
  delete PropertyGroups;
  delete PendingPropertyGroupIds;
  delete Color;
  // Each detach takes the part out of the set, however many there are.
  while (GeobodyParts->set->count > 0)
    static_cast<RescueGeobodyPart*>(GeobodyParts->At(0))->DetachBlockUnit(this);
  delete GeobodyParts;
}

int16_t RescueBlockUnit::IsA(int32_t code) const {
  return code == R_BLOCK_UNIT ? 1 : RescueWireframeOwner::IsA(code);
}

RescueModel* RescueBlockUnit::GetModel() { return Block != nullptr ? Block->Model : nullptr; }

void RescueBlockUnit::Relink(RescueBlock* block) {
  Block = block;
  RescueModel* model = GetModel();
  // A block unit is only in the set of the unit it names, so it joins the one found without a search.
  RescueUnit* unit = model != nullptr ? model->FindUnit(UnitId) : nullptr;
  // If no unit is found, Unit stays as it was. If a different unit is found, the block unit moves
  // from the old unit's set to the new one.
  if (unit != nullptr && unit != Unit) {
    if (Unit != nullptr) Unit->RemoveBlockUnit(this);
    Unit = unit;
    Unit->AddNewBlockUnit(this);
  }
  // Surfaces are looked up only for nonzero ids, so a stored 0 leaves the pointer untouched.
  if (model != nullptr && FirstHorizonSurfaceId != 0)
    FirstHorizonSurface = model->FindBlockUnitHorizonSurface(FirstHorizonSurfaceId);
  if (model != nullptr && SecondHorizonSurfaceId != 0)
    SecondHorizonSurface = model->FindBlockUnitHorizonSurface(SecondHorizonSurfaceId);
  // Pending property group ids become groups before the volumes and geometries are relinked with
  // this block unit.
  RescueRelinkPropertyGroups(model, &PendingPropertyGroupIds, PropertyGroups);
  MacroVolumes->RelinkAll(this);
  Geometries->RelinkAll(static_cast<RescueObject*>(this));
}

// References that found nothing are written as they were stored.
void RescueBlockUnit::Write(FILE* stream) {
  RescueModel* model = GetModel();
  RescueContext* c = RescueModelWriteContext(model, "block unit");
  const int w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "Block Unit");
  c->Report("Block Unit");
  // Before version 23 a block unit needs a geometry to write. One is made from a fixed default
  // grid, then appended and relinked, so it stays after the write.
  if (Geometries->count == 0 && w < 23) {
    std::unique_ptr<RescueGrid> grid(new RescueGrid(c, 2, 0, 10, 0, 10, 0, 10));
    RescueGeometry* geometry = new RescueGeometry(model, grid.get(), -9999.0f);
    // The grid is released only after the geometry is built, so a throw in the geometry's
    // constructor still deletes it.
    grid.release();
    Geometries->Append(geometry);
    geometry->Relink(static_cast<RescueObject*>(this));
  }
  RescueGeometry* first = Geometries->At(0);
  if (w < 18) {
    // Files older than version 18 need the first geometry's grid ahead of the record; without one
    // the write throws with the block unit's id in the message.
    if (first == nullptr || first->Grid == nullptr)
      RescueThrowf("Block unit %" PRId64 " has no grid to write before its geometry.", Id);
    first->Grid->Write(c, stream);
  }
  RescueWriteInt64(c, stream, Id);
  RescueWriteInt64(c, stream, Block != nullptr ? Block->Id : BlockId);
  RescueWriteInt64(c, stream, Unit != nullptr ? Unit->Id : UnitId);
  RescueWriteInt64(c, stream, FirstHorizonSurface != nullptr ? FirstHorizonSurface->Id : FirstHorizonSurfaceId);
  RescueWriteInt64(c, stream, SecondHorizonSurface != nullptr ? SecondHorizonSurface->Id : SecondHorizonSurfaceId);
  RescueWriteSetIds(c, stream, PropertyGroups);
  if (w >= 15 && w <= 21)
    for (int64_t g = 0; g < Geometries->count; ++g) Geometries->items[g]->SetColorCopy(Color);
  if (w >= 18) Geometries->WriteAll(c, stream);
  else first->Write(stream);
  if (w >= 6) {
    MacroVolumes->WriteAll(c, stream);
  } else if (MacroVolumes->count > 0) {
    MacroVolumes->items[0]->WriteBody(c, stream);
  } else {
    // With no volume, a temporary empty one supplies the body the old format expects in its place.
    RescueMacroVolume empty(c, this);
    empty.WriteBody(c, stream);
  }
  if (w >= 11 && w <= 27) RescueWriteGeometriesProperties(c, stream, Geometries);
  if (w >= 22) {
    RescueWriteInt64(c, stream, Color != nullptr ? 1 : 0);
    if (Color != nullptr) Color->Write(c, stream);
  }
  RescueWriteEndOfRecord(c, stream);
}

int64_t RescueBlockUnit::PropertyCount() const {
  int64_t n = 0;
  // Only each geometry's own Properties list is counted; a block unit without geometries gives 0.
  for (int64_t g = 0; g < Geometries->count; ++g) n += Geometries->items[g]->Properties->count;
  return n;
}

RescueProperty* RescueBlockUnit::FindProperty(int64_t id) const { return RescueFindGeometryProperty(Geometries, id); }

RescueMacroVolume* RescueBlockUnit::AddMacroVolume(RescueContext* context) {
  RescueModel* model = GetModel();
  // A given context wins over the model's. With neither, the throw comes before any volume is
  // made.
  if (context == nullptr && model != nullptr) context = model->Context;
  if (context == nullptr) RescueThrow("A macro volume is made with its block unit's model's context: relink it first.");
  RescueMacroVolume* volume = new RescueMacroVolume(context, this);
  MacroVolumes->Append(volume);
  return volume;
}

void RescueBlockUnit::ResetSurfaceCellBackReferences() {
  for (int64_t g = 0; g < Geometries->count; ++g) Geometries->items[g]->ResetTargetBackReferences();
}

// ---- blocks ------------------------------------------------------------------------------------

RescueBlock::RescueBlock(RescueContext* context)
    : RescueHistoryObject(context, R_BLOCK), BlockName(nullptr), Model(nullptr),
      BlockUnits(new RescuePointerList<RescueBlockUnit>) {}

// Reads into an empty block, so a throw runs the destructor.
RescueBlock::RescueBlock(RescueContext* c, FILE* stream) : RescueBlock(c) {
  ReadId(c, stream);
  // The name is read with a 255-byte limit and passed to Report before the block units are read.
  BlockName = RescueReadName(c, stream, RescueNameLimit::Bytes255);
  c->Report(BlockName->text);
  BlockUnits->Read(c, stream, "block unit count", RescueBlockUnitRecordBytes(c));
  RescueSkipRecordEnd(c, stream);
}

int16_t RescueBlock::NameMatches(const char* name) const { return BlockName != nullptr ? BlockName->Equals(name) : 0; }

int16_t RescueBlock::IsA(int32_t code) const { return code == R_BLOCK ? 1 : RescueHistoryObject::IsA(code); }

RescueBlock::~RescueBlock() {
  delete BlockName;
  delete BlockUnits;
}

void RescueBlock::Relink(RescueModel* model) {
  Model = model;
  // Model is set before the block units are relinked, because each block unit reaches the model
  // through Block->Model.
  BlockUnits->RelinkAll(this);
}

void RescueBlock::Write(FILE* stream) {
  RescueContext* c = RescueModelWriteContext(Model, "block");
  // A block without a name reports null.
  c->Report(BlockName != nullptr ? BlockName->text : nullptr);
  RescueWriteRecordComment(c, stream, "Block");
  RescueWriteInt64(c, stream, Id);
  RescueWriteName(c, stream, BlockName);
  BlockUnits->WriteAll(c, stream);
  RescueWriteEndOfRecord(c, stream);
}

// Every macro volume of every block unit, in order.
template <typename Step>
static void ForEachMacroVolume(RescueBlock* block, Step step) {
  // Units are visited in list order, and each unit's volumes in theirs; ReadWireframe relies on
  // this order to meet each volume's part in the file.
  for (int64_t u = 0; u < block->BlockUnits->count; ++u) {
    RescuePointerList<RescueMacroVolume>* volumes = block->BlockUnits->items[u]->MacroVolumes;
    for (int64_t m = 0; m < volumes->count; ++m) step(volumes->items[m]);
  }
}

void RescueBlock::UnloadWireframe() {
  ForEachMacroVolume(this, [](RescueMacroVolume* volume) { volume->UnloadWireframe(); });
}

void RescueBlock::ReadWireframe(RescueModel* model, FILE* stream) {
  // The lambda captures model and stream by reference, so each volume reads its part from the same
  // stream, one after another.
  ForEachMacroVolume(this, [&](RescueMacroVolume* volume) { volume->ReadWireframe(model, stream); });
}

void RescueBlock::RelinkWireframe(RescueModel* model) {
  ForEachMacroVolume(this, [&](RescueMacroVolume* volume) { volume->RelinkWireframe(model); });
}
