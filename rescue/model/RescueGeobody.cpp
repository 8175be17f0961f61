/*
 * Reads, relinks and writes the geobody hierarchy: a geobody holds property groups and parts, a
 * part holds geometries and volumes, and a volume holds geobody surfaces. The reading constructors
 * set the back-pointers (surface to volume, volume to part, part to geobody, geobody to the
 * context's model) at once, so the model wireframe file can be read before Relink. Relink later
 * resolves the stored ids of property groups, block units and surface targets against the model.
 * Write finds the model through that chain of back-pointers and shapes each record by the file
 * version. The wireframe calls walk every volume of every part.
 */
#include "RescueGeobody.h"

#include <memory>

#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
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
#include "RescueTrim.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

// The least each record takes in a binary file, for the counts that announce them.
int64_t SurfaceRecordBytes(const RescueContext* c) { return 4 * c->IntWidth + RescueRecordEndBytes(c); }
// The id and the surface count, plus the record end.
int64_t VolumeRecordBytes(const RescueContext* c) { return 2 * c->IntWidth + RescueRecordEndBytes(c); }
// The id, the four counts, the property count before version 28 and the colour flag from 22.
int64_t PartRecordBytes(const RescueContext* c) {
  // For example, version 27 gives 5 + 1 + 1 = 7 integers, version 30 gives 5 + 0 + 1 = 6, and
  // version 20 gives 5 + 1 + 0 = 6.
  const int v = c->ReadFileVersion;
  return (5 + (v < 28 ? 1 : 0) + (v >= 22 ? 1 : 0)) * c->IntWidth + RescueRecordEndBytes(c);
}

}  // namespace

int64_t RescueGeobodyRecordBytes(const RescueContext* context) { return 4 * context->IntWidth + RescueRecordEndBytes(context); }

// ---- geobody surfaces --------------------------------------------------------------------------

RescueGeobodySurface::RescueGeobodySurface(RescueContext* context)
    : RescueObject(context, R_GEOBODY_SURFACE), EdgeSetStub(nullptr), Target(nullptr), Volume(nullptr), StoredInt(0),
      TargetId(0), TargetType(0) {}

RescueGeobodySurface::RescueGeobodySurface(RescueContext* context, FILE* stream) : RescueGeobodySurface(context) {
  ReadId(context, stream);
  // The record holds the target's type code, then its id, then a carried integer; the type and the
  // carried integer keep only the low 32 bits of what is stored.
  TargetType = RescueReadInt64Low32(context, stream);
  RescueReadInt64(context, stream, &TargetId);
  StoredInt = RescueReadInt64Low32(context, stream);
  RescueSkipRecordEnd(context, stream);
}

RescueGeobodySurface::~RescueGeobodySurface() { delete EdgeSetStub; }

// Null until the surface has a volume; beyond that it depends on the part's and the geobody's
// back-pointers.
RescueModel* RescueGeobodySurface::GetModel() const { return Volume != nullptr ? Volume->GetModel() : nullptr; }

void RescueGeobodySurface::Relink(RescueGeobodyVolume* volume) {
  Volume = volume;
  // Target stays null when no object of that type and id is found; Write then falls back on
  // TargetType and TargetId.
  Target = RescueFindObject(GetModel(), TargetType, TargetId);
}

void RescueGeobodySurface::Write(FILE* stream) {
  RescueContext* c = RescueModelWriteContext(GetModel(), "geobody surface");
  RescueWriteRecordComment(c, stream, "RescueGeobodySurface");
  RescueWriteInt64(c, stream, Id);
  // A resolved target supplies its current type code and id; otherwise the stored values are
  // written back unchanged.
  RescueWriteInt64(c, stream, Target != nullptr ? Target->isA : TargetType);
  RescueWriteInt64(c, stream, Target != nullptr ? Target->Id : TargetId);
  RescueWriteInt64(c, stream, StoredInt);
  RescueWriteEndOfRecord(c, stream);
}

void RescueGeobodySurface::UnloadWireframe() {
  delete EdgeSetStub;
  // Reset so that the destructor and a later ReadWireframe do not delete the stub a second time.
  EdgeSetStub = nullptr;
}

void RescueGeobodySurface::ReadWireframe(RescueModel* model, FILE* stream) {
  // Unloading first keeps a reread from leaking the previous stub.
  UnloadWireframe();
  EdgeSetStub = RescueReadEdgeSetPart(model, stream, this);
}

// ---- volumes -------------------------------------------------------------------------------------

RescueGeobodyVolume::RescueGeobodyVolume(RescueContext* context)
    : RescueHistoryObject(context, R_GEOBODY_VOLUME), Part(nullptr),
      Surfaces(new RescuePointerList<RescueGeobodySurface>), EdgeSetStubs(new RescuePointerList<RescueEdgeSetStub>) {}

// Reads into an empty volume, so a throw runs the destructor.
RescueGeobodyVolume::RescueGeobodyVolume(RescueContext* context, FILE* stream) : RescueGeobodyVolume(context) {
  ReadId(context, stream);
  // The least record size goes with the announced count.
  Surfaces->Read(context, stream, "geobody surface count", SurfaceRecordBytes(context));
  // The surfaces know their volume at once: the wireframe file may be read before the geobodies are relinked.
  for (int64_t i = 0; i < Surfaces->count; ++i) Surfaces->items[i]->Volume = this;
  // Registration happens only when the context keeps a volume index.
  if (context->GeobodyVolumeIndex != nullptr) context->GeobodyVolumeIndex->Insert(this);
  RescueSkipRecordEnd(context, stream);
}

RescueGeobodyVolume::~RescueGeobodyVolume() {
  delete Surfaces;
  delete EdgeSetStubs;
}

int16_t RescueGeobodyVolume::IsA(int32_t code) const {
  return code == R_GEOBODY_VOLUME ? 1 : RescueHistoryObject::IsA(code);
}

RescueModel* RescueGeobodyVolume::GetModel() const { return Part != nullptr ? Part->GetModel() : nullptr; }

void RescueGeobodyVolume::Relink(RescueGeobodyPart* part) {
  Part = part;
  // Each surface gets this volume as its owner and resolves its target.
  Surfaces->RelinkAll(this);
}

void RescueGeobodyVolume::Write(FILE* stream) {
  RescueContext* c = RescueModelWriteContext(GetModel(), "geobody volume");
  RescueWriteRecordComment(c, stream, "RescueGeobodyVolume");
  RescueWriteInt64(c, stream, Id);
  Surfaces->WriteAll(c, stream);
  RescueWriteEndOfRecord(c, stream);
}

void RescueGeobodyVolume::UnloadWireframe() {
  EdgeSetStubs->DeleteAll();
  for (int64_t i = 0; i < Surfaces->count; ++i) Surfaces->items[i]->UnloadWireframe();
}

void RescueGeobodyVolume::ReadWireframe(RescueModel* model, FILE* stream) {
  // The volume's edge sets come first, then one part per surface in list order; this order must
  // mirror the wireframe file.
  RescueReadEdgeSetPartList(model, stream, this, EdgeSetStubs, "geobody volume edge set count",
                            "geobody volume edge set stub count");
  for (int64_t i = 0; i < Surfaces->count; ++i) Surfaces->items[i]->ReadWireframe(model, stream);
}

void RescueGeobodyVolume::RelinkWireframe(RescueModel* model) {
  for (int64_t i = 0; i < Surfaces->count; ++i) Surfaces->items[i]->RelinkWireframe(model);
}

// ---- parts ----------------------------------------------------------------------------------------

RescueGeobodyPart::RescueGeobodyPart(RescueContext* context)
    : RescueHistoryObject(context, R_GEOBODY_PART), Geobody(nullptr),
      Volumes(new RescuePointerList<RescueGeobodyVolume>), PropertyGroups(new RescueObjectSet),
      Geometries(new RescuePointerList<RescueGeometry>), PendingPropertyGroupIds(nullptr),
      BlockUnits(new RescueObjectSet), PendingBlockUnitIds(nullptr), Color(nullptr) {}

// Reads into an empty part, so a throw runs the destructor.
RescueGeobodyPart::RescueGeobodyPart(RescueContext* context, FILE* stream) : RescueGeobodyPart(context) {
  const int v = context->ReadFileVersion;
  context->Report("Geobody Part");
  ReadId(context, stream);
  // Held as ids until Relink resolves them into PropertyGroups.
  PendingPropertyGroupIds = RescueReadPendingIds(context, stream, "geobody part property group count");
  Geometries->Read(context, stream, "geobody part geometry count", RescueGeometryRecordBytes(context));
  Volumes->Read(context, stream, "geobody volume count", VolumeRecordBytes(context));
  // Set now, so GetModel works from a volume before the part is relinked.
  for (int64_t i = 0; i < Volumes->count; ++i) Volumes->items[i]->Part = this;
  // Before version 28 the properties sit in the part record, each naming its owner geometry by id.
  if (v < 28) {
    // Each property goes to the first geometry it names; one naming none goes with the list.
    RescuePointerList<RescueProperty> properties;
    properties.Read(context, stream, "geobody part property count", RescuePropertyRecordBytes);
    for (int64_t i = 0; i < properties.count; ++i) {
      RescueProperty* property = properties.items[i];
      RescueGeometry* geometry = Geometries->FindById(property->OwnerGeometryId);
      if (geometry == nullptr) continue;
      geometry->Properties->Append(property);
      // Clearing the slot hands the property to the geometry, so the local list's destruction
      // leaves it alone.
      properties.items[i] = nullptr;
    }
  }
  PendingBlockUnitIds = RescueReadPendingIds(context, stream, "geobody part block unit count");
  // From version 22 a presence flag comes before the optional colour; Write emits the same pair.
  if (v >= 22 && RescueReadPresence(context, stream)) Color = new RescueColor(context, stream);
  if (context->GeobodyPartIndex != nullptr) context->GeobodyPartIndex->Insert(this);
  RescueSkipRecordEnd(context, stream);
}

RescueGeobodyPart::~RescueGeobodyPart() {
  delete Geometries;
  delete Volumes;
  delete PropertyGroups;
  delete PendingPropertyGroupIds;
  while (BlockUnits->set->count > 0) DetachBlockUnit(static_cast<RescueBlockUnit*>(BlockUnits->At(0)));
  delete BlockUnits;
  delete PendingBlockUnitIds;
  delete Color;
}

int16_t RescueGeobodyPart::IsA(int32_t code) const {
  return code == R_GEOBODY_PART ? 1 : RescueHistoryObject::IsA(code);
}

RescueModel* RescueGeobodyPart::GetModel() const { return Geobody != nullptr ? Geobody->GetModel() : nullptr; }

void RescueGeobodyPart::Relink(RescueGeobody* geobody) {
  Geobody = geobody;
  RescueModel* model = GetModel();
  // Resolves the pending property group ids against the model into PropertyGroups.
  RescueRelinkPropertyGroups(model, &PendingPropertyGroupIds, PropertyGroups);
  Volumes->RelinkAll(this);
  Geometries->RelinkAll(static_cast<RescueObject*>(this));
  if (PendingBlockUnitIds != nullptr) {
    // The model check sits in the loop condition: without a model no id is resolved.
    for (int64_t i = 0; model != nullptr && i < PendingBlockUnitIds->count; ++i) {
      RescueBlockUnit* blockUnit = model->FindBlockUnit(PendingBlockUnitIds->At(i));
      // Ids with no matching block unit are skipped.
      if (blockUnit == nullptr) continue;
      // Both sides of the link are set; DetachBlockUnit undoes both.
      BlockUnits->Add(blockUnit);
      blockUnit->GeobodyParts->Add(this);
    }
    delete PendingBlockUnitIds;
    PendingBlockUnitIds = nullptr;
  }
  // Files 15 to 21 keep the colour in the first geometry's data, which gives
  // it to this part whenever it is read (a geometry loaded by its relink has).
}

void RescueGeobodyPart::Write(FILE* stream) {
  RescueModel* model = GetModel();
  RescueContext* c = RescueModelWriteContext(model, "geobody part");
  const int w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "RescueGeobodyPart");
  if (Geometries->count == 0 && w < 23) {
    // The grid is held by unique_ptr until the geometry exists, so a throw while building the
    // geometry still frees it; after that the geometry takes it over.
    std::unique_ptr<RescueGrid> grid(new RescueGrid(c, 2, 0, 10, 0, 10, 0, 10));
    RescueGeometry* geometry = new RescueGeometry(model, grid.get(), -9999.0f);
    grid.release();
    geometry->ParentGeobodyPart = this;
    // The placeholder geometry stays in the part after the write.
    Geometries->Append(geometry);
  }
  RescueWriteInt64(c, stream, Id);
  RescueWriteSetIds(c, stream, PropertyGroups);
  if (w >= 15 && w <= 21)
    for (int64_t g = 0; g < Geometries->count; ++g) Geometries->items[g]->SetColorCopy(Color);
  Geometries->WriteAll(c, stream);
  Volumes->WriteAll(c, stream);
  // Below version 28 the properties are written at part level, to match the reading constructor.
  if (w < 28) RescueWriteGeometriesProperties(c, stream, Geometries);
  RescueWriteSetIds(c, stream, BlockUnits);
  // The presence flag is 1 with a colour and 0 without; the colour record follows only for 1.
  if (w >= 22) {
    RescueWriteInt64(c, stream, Color != nullptr ? 1 : 0);
    if (Color != nullptr) Color->Write(c, stream);
  }
  RescueWriteEndOfRecord(c, stream);
}

RescueProperty* RescueGeobodyPart::FindProperty(int64_t id) const {
  return RescueFindGeometryProperty(Geometries, id);
}

void RescueGeobodyPart::DetachBlockUnit(RescueBlockUnit* blockUnit) {
  // A null block unit is ignored.
  if (blockUnit == nullptr) return;
  blockUnit->GeobodyParts->Remove(this);
  BlockUnits->Remove(blockUnit);
}

// ---- geobodies ------------------------------------------------------------------------------------

RescueGeobody::RescueGeobody(RescueContext* context)
    : RescueWireframeOwner(context, R_GEOBODY), Name(nullptr), Model(nullptr),
      PropertyGroups(new RescuePointerList<RescuePropertyGroup>), Parts(new RescuePointerList<RescueGeobodyPart>) {}

// Reads into an empty geobody, so a throw runs the destructor.
RescueGeobody::RescueGeobody(RescueContext* context, FILE* stream) : RescueGeobody(context) {
  // The model and the parts' back-pointers are known at once: the wireframe
  // file may be read before the geobodies are relinked.
  Model = context->Model;
  ReadId(context, stream);
  // The record runs: id, name, property groups, parts, record end.
  Name = new RescueString(context, stream);
  PropertyGroups->Read(context, stream, "geobody property group count", RescuePropertyGroupRecordBytes(context));
  Parts->Read(context, stream, "geobody part count", PartRecordBytes(context));
  // Set now so the parts reach the model before Relink.
  for (int64_t i = 0; i < Parts->count; ++i) Parts->items[i]->Geobody = this;
  RescueSkipRecordEnd(context, stream);
}

RescueGeobody::~RescueGeobody() {
  delete Name;
  delete PropertyGroups;
  delete Parts;
}

// A geobody without a name matches nothing.
int16_t RescueGeobody::NameMatches(const char* name) const { return Name != nullptr ? Name->Equals(name) : 0; }

int16_t RescueGeobody::IsA(int32_t code) const { return code == R_GEOBODY ? 1 : RescueWireframeOwner::IsA(code); }

void RescueGeobody::Relink(RescueModel* model) {
  Model = model;
  // The cast passes this geobody to each property group as a plain RescueObject owner.
  PropertyGroups->RelinkAll(static_cast<RescueObject*>(this));
  Parts->RelinkAll(this);
}

void RescueGeobody::Write(FILE* stream) {
  RescueContext* c = RescueModelWriteContext(Model, "geobody");
  RescueWriteRecordComment(c, stream, "RescueGeobody");
  RescueWriteInt64(c, stream, Id);
  RescueWriteStreamString(c, stream, Name);
  PropertyGroups->WriteAll(c, stream);
  Parts->WriteAll(c, stream);
  RescueWriteEndOfRecord(c, stream);
}

namespace {

// The step of every volume of every part, in order.
template <typename Step>
void ForEachVolume(RescuePointerList<RescueGeobodyPart>* parts, Step step) {
  // Parts in list order, then each part's volumes in list order; ReadWireframe depends on this
  // order matching the wireframe file.
  for (int64_t p = 0; p < parts->count; ++p) {
    RescuePointerList<RescueGeobodyVolume>* volumes = parts->items[p]->Volumes;
    for (int64_t i = 0; i < volumes->count; ++i) step(volumes->items[i]);
  }
}

}  // namespace

void RescueGeobody::UnloadWireframe() {
  ForEachVolume(Parts, [](RescueGeobodyVolume* volume) { volume->UnloadWireframe(); });
}

void RescueGeobody::ReadWireframe(RescueModel* model, FILE* stream) {
  // Each volume reads its own edge sets and its surfaces' parts from the same stream, one volume
  // after another.
  ForEachVolume(Parts, [&](RescueGeobodyVolume* volume) { volume->ReadWireframe(model, stream); });
}

void RescueGeobody::RelinkWireframe(RescueModel* model) {
  ForEachVolume(Parts, [&](RescueGeobodyVolume* volume) { volume->RelinkWireframe(model); });
}
