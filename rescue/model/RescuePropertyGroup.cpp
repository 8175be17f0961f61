/*
 * Reads, relinks and writes property groups, the time-step groups inside them, and model property
 * groups that list property groups by id. Each record is read into an empty object, registered in
 * the context's index, and keeps the ids of its members pending. Relink binds a group to its owner
 * and its time steps to the group; a time step resolves its pending property and LGR ids lazily,
 * once, through Resolve, which needs the model that Relink sets. Files before version 11 hold
 * properties directly in the group: they go into a default time step and move to the block unit's
 * first geometry. Writing mirrors the reader's version gates.
 */
#include "RescuePropertyGroup.h"

#include <cstring>

#include "RescueBlock.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueExtensionBlock.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueProperty.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"

namespace {

// Tag of the extension block in a time-step record that holds its LGR pairs; the reader and the
// writer both use it.
const char kLgrBag[] = "lgrBag";

// The least a record takes in a binary file, for the counts that announce them.
int64_t TimeStepRecordBytes(const RescueContext* c) { return 2 * c->IntWidth + 3; }  // id, empty name, count

// Writes the ids alone, with no count before them; a null list writes nothing.
void WriteIds(RescueContext* context, FILE* stream, const RescueIdList* ids) {
  for (int64_t i = 0; ids != nullptr && i < ids->count; ++i) RescueWriteInt64(context, stream, ids->At(i));
}

}  // namespace

// ---- property groups -------------------------------------------------------------------

int64_t RescuePropertyGroupRecordBytes(const RescueContext* context) { return 3 * context->IntWidth + 3; }

// Each pending id is looked up as a property group in the model, and ids that find nothing are
// dropped. The list is then freed and nulled, so a second call does nothing.
void RescueRelinkPropertyGroups(RescueModel* model, RescueIdList** pending, RescueObjectSet* groups) {
  if (*pending == nullptr) return;
  for (int64_t i = 0; i < (*pending)->count; ++i) {
    RescueHistoryObject* group = RescueFindObject(model, R_PROPERTY_GROUP, (*pending)->At(i));
    if (group != nullptr) groups->Add(group);
  }
  delete *pending;
  *pending = nullptr;
}

RescuePropertyGroup::RescuePropertyGroup(RescueContext* context)
    : RescueHistoryObject(context, R_PROPERTY_GROUP),
      GroupName(nullptr),
      OwnerModel(nullptr),
      ParentUnit(nullptr),
      ParentBlockUnit(nullptr),
      OwnerGeobody(nullptr),
      OwnerGeobodyPart(nullptr),
      OwnerSurface(nullptr),
      OwnerDataContainer(nullptr),
      TimeStepGroups(new RescuePointerList<RescueTimeStepGroup>),
      StoredFlag(0),
      Context(context),
      OwnerId(0),
      LegacyProperties(nullptr) {}

// Reads into an empty group, so a throw runs the destructor.
RescuePropertyGroup::RescuePropertyGroup(RescueContext* context, FILE* stream) : RescuePropertyGroup(context) {
  const int32_t v = context->ReadFileVersion;
  ReadId(context, stream);
  GroupName = RescueReadName(context, stream, RescueNameLimit::Characters255);
  if (v >= 21) RescueReadFlag(context, stream, &StoredFlag);
  RescueReadInt64(context, stream, &OwnerId);
  // Before version 11 the record holds properties rather than time steps: a default time step is
  // made (its constructor appends it to TimeStepGroups), and the properties wait in
  // LegacyProperties until the group is relinked to a unit.
  if (v < 11) {
    new RescueTimeStepGroup("Default Group", this);
    LegacyProperties = new RescuePointerList<RescueProperty>;
    LegacyProperties->Read(context, stream, "property group property count", RescuePropertyRecordBytes);
  } else {
    TimeStepGroups->Read(context, stream, "time-step group count", TimeStepRecordBytes(context));
  }
  RescueSkipRecordEnd(context, stream);
  // Registered only once the whole record is read, so a record cut short leaves nothing in the
  // index.
  if (context->PropertyGroupIndex != nullptr) context->PropertyGroupIndex->Insert(this);
}

RescuePropertyGroup::~RescuePropertyGroup() {
  delete GroupName;
  delete TimeStepGroups;
  delete LegacyProperties;
}

int16_t RescuePropertyGroup::IsA(int32_t code) const {
  return code == R_PROPERTY_GROUP ? 1 : RescueHistoryObject::IsA(code);
}

void RescuePropertyGroup::RelinkTimeSteps() { TimeStepGroups->RelinkAll(this); }

// The cast sends the call to the general overload, which takes the R_MODEL case.
void RescuePropertyGroup::Relink(RescueModel* model) { Relink(static_cast<RescueObject*>(model)); }

void RescuePropertyGroup::Relink(RescueObject* owner) {
  if (owner == nullptr) return;
  // Exact type codes pick the case; only the surface case uses IsA, so that any kind of surface
  // matches.
  switch (owner->isA) {
    case R_UNIT: {
      RescueUnit* unit = dynamic_cast<RescueUnit*>(owner);
      if (unit == nullptr) return;
      ParentUnit = unit;
      // For a unit's group, OwnerId is read as the id of a block unit in the unit's model.
      ParentBlockUnit = unit->Model != nullptr ? unit->Model->FindBlockUnit(OwnerId) : nullptr;
      RelinkTimeSteps();
      // The reader always makes a time step for old files, so in practice the count check only
      // guards groups built otherwise.
      if (LegacyProperties != nullptr && TimeStepGroups->count > 0) MoveLegacyProperties(unit->Model);
      return;
    }
    case R_GEOBODY: {
      OwnerGeobody = dynamic_cast<RescueGeobody*>(owner);
      if (OwnerGeobody == nullptr) return;
      OwnerGeobodyPart = OwnerGeobody->Parts->FindById(OwnerId);
      RelinkTimeSteps();
      return;
    }
    case R_MODEL:
      OwnerModel = dynamic_cast<RescueModel*>(owner);
      RelinkTimeSteps();
      return;
    case R_DATA_CONTAINER:
      OwnerDataContainer = dynamic_cast<RescueDataContainer*>(owner);
      RelinkTimeSteps();
      return;
    default:
      // Any kind of surface.
      if (!owner->IsA(R_SURFACE)) return;
      OwnerSurface = dynamic_cast<RescueSurface*>(owner);
      RelinkTimeSteps();
      return;
  }
}

// The old file's properties live in the first time step; the block unit's
// first geometry takes them over (its relink binds them). Without one they
// stay with the group.
void RescuePropertyGroup::MoveLegacyProperties(RescueModel* model) {
  // Each property is added to the first time step. With a geometry, the property is handed to the
  // geometry's list and its slot here is nulled. Without one, the property stays in
  // LegacyProperties and only its values are relinked. AddProperty throws if the property's data
  // container differs from the group's.
  RescueTimeStepGroup* first = TimeStepGroups->items[0];
  RescueGeometry* geometry = ParentBlockUnit != nullptr ? ParentBlockUnit->Geometries->At(0) : nullptr;
  for (int64_t i = 0; i < LegacyProperties->count; ++i) {
    RescueProperty* property = LegacyProperties->items[i];
    if (geometry != nullptr) {
      geometry->Properties->Append(property);
      LegacyProperties->items[i] = nullptr;
    } else {
      property->RelinkValues(model);
    }
    first->AddProperty(property);
  }
  // The list is freed only when every property has moved to the geometry.
  if (geometry == nullptr) return;
  delete LegacyProperties;
  LegacyProperties = nullptr;
}

void RescuePropertyGroup::Write(FILE* stream) {
  RescueContext* c = Context;
  const int32_t w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "Block Unit Property Group");
  RescueWriteInt64(c, stream, Id);
  RescueWriteName(c, stream, GroupName);
  if (w >= 21) RescueWriteFlag(c, stream, StoredFlag);
  // An owner id that found nothing (or was never looked up) goes back as it was read.
  int64_t ownerId = OwnerId;
  // Owners are tried in this order: block unit, geobody part, then data container. A group owned
  // by a surface or a model writes the stored OwnerId.
  if (ParentBlockUnit != nullptr) ownerId = ParentBlockUnit->Id;
  else if (OwnerGeobodyPart != nullptr) ownerId = OwnerGeobodyPart->Id;
  else if (OwnerDataContainer != nullptr) ownerId = OwnerDataContainer->Id;
  RescueWriteInt64(c, stream, ownerId);
  // Properties shared between steps are written once. For example, steps {p1, p2} and {p2, p3}
  // write p1, p2, p3.
  if (w < 11) {
    // Such files hold the properties of every step in one list, each property once.
    RescueBorrowedProperties flat;
    RescueObjectSet listed;
    for (int64_t s = 0; s < TimeStepGroups->count; ++s) {
      RescueTimeStepGroup* step = TimeStepGroups->items[s];
      for (int64_t i = 0; i < step->PropertyCount(); ++i) {
        RescueProperty* property = step->GetProperty(i);
        if (listed.set->Contains(property)) continue;
        listed.Add(property);
        flat.list.Append(property);
      }
    }
    flat.list.WriteAll(c, stream);
  } else {
    TimeStepGroups->WriteAll(c, stream);
  }
  RescueWriteEndOfRecord(c, stream);
}

// ---- time steps --------------------------------------------------------------------------

RescueTimeStepGroup::RescueTimeStepGroup(RescueContext* context)
    : RescueHistoryObject(context, R_TIME_STEP_GROUP),
      TimeStepName(nullptr),
      Group(nullptr),
      Properties(new RescueObjectSet),
      LGRs(new RescueObjectSet),
      StoredFlag(0),
      PendingPropertyIds(nullptr),
      PendingLGRIds(nullptr),
      Model(nullptr),
      Context(context) {}

// Reads into an empty step, so a throw runs the destructor.
RescueTimeStepGroup::RescueTimeStepGroup(RescueContext* context, FILE* stream) : RescueTimeStepGroup(context) {
  ReadId(context, stream);
  TimeStepName = RescueReadName(context, stream, RescueNameLimit::Characters255);
  if (context->ReadFileVersion >= 21) RescueReadFlag(context, stream, &StoredFlag);
  // The property ids stay pending until Resolve, which runs on first use after the relink.
  PendingPropertyIds = RescueReadPendingIds(context, stream, "time-step property count");
  // Only the lgrBag block is read and other tagged blocks are passed over. A second lgrBag
  // replaces the pairs of the first.
  RescueReadRecordEnd(context, stream, [this](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, kLgrBag) != 0) return;
    RescueIdList* pairs = new RescueIdList;
    delete PendingLGRIds;
    PendingLGRIds = pairs;
    // However large the stored count, nothing is read past the block.
    const int64_t count = block.ReadInt64();
    // Each entry is a pair: a root geometry id, then a reference id.
    for (int64_t i = 0; i < count && block.cursor < block.length; ++i) {
      const int64_t rootId = block.ReadInt64();
      const int64_t referenceId = block.ReadInt64();
      pairs->Append(rootId);
      pairs->Append(referenceId);
    }
  });
  if (context->TimeStepGroupIndex != nullptr) context->TimeStepGroupIndex->Insert(this);
}

RescueTimeStepGroup::RescueTimeStepGroup(const char* name, RescuePropertyGroup* group)
    : RescueTimeStepGroup(group->Context) {
  // The new step appends itself to the group's list, so the group owns it from here on.
  TimeStepName = new RescueString(name);
  Group = group;
  group->TimeStepGroups->Append(this);
}

RescueTimeStepGroup::~RescueTimeStepGroup() {
  delete TimeStepName;
  delete Properties;
  delete LGRs;
  delete PendingPropertyIds;
  delete PendingLGRIds;
}

int16_t RescueTimeStepGroup::IsA(int32_t code) const {
  return code == R_TIME_STEP_GROUP ? 1 : RescueHistoryObject::IsA(code);
}

void RescueTimeStepGroup::Relink(RescuePropertyGroup* group) {
  Group = group;
  // Resolve does nothing until this sets Model.
  Model = group != nullptr && group->Context != nullptr ? group->Context->Model : nullptr;
}

// The owner's own list first; a data container's step looks nowhere else.
RescueProperty* RescueTimeStepGroup::FindPendingProperty(int64_t id) const {
  // The owner fields are tried in turn: block unit, geobody part, surface. When none of these is
  // set or none finds the id, the model's geometry properties are searched. Only Resolve calls
  // this, and Resolve has already checked that Model is not null.
  RescueProperty* found = nullptr;
  if (const RescuePropertyGroup* group = Group) {
    if (group->ParentBlockUnit != nullptr) found = group->ParentBlockUnit->FindProperty(id);
    else if (group->OwnerGeobodyPart != nullptr) found = group->OwnerGeobodyPart->FindProperty(id);
    else if (group->OwnerSurface != nullptr) found = group->OwnerSurface->FindProperty(id);
    else if (group->OwnerDataContainer != nullptr) return group->OwnerDataContainer->FindProperty(id);
  }
  return found != nullptr ? found : Model->FindGeometryProperty(id);
}

void RescueTimeStepGroup::Resolve() {
  if (Model == nullptr) return;
  if (PendingPropertyIds != nullptr) {
    // Each property once (the property found for an id is the one of that id);
    // into a set still empty what is found goes in at once, and a property
    // added before the relink is not taken twice.
    const int64_t n = PendingPropertyIds->count;
    // seen is keyed by id, so a repeated id is kept once. For example, ids [5, 7, 5] that are all
    // found give kept = 2.
    RescueBufferHolder<RescueObject*> found(RescueAllocateValues<RescueObject*>(n, "time-step properties"));
    RescueIdTable seen;
    seen.Reserve(n);
    int64_t kept = 0;
    for (int64_t i = 0; i < n; ++i) {
      RescueProperty* property = FindPendingProperty(PendingPropertyIds->At(i));
      if (property != nullptr && seen.Insert(PendingPropertyIds->At(i), property)) found.Get()[kept++] = property;
    }
    // When the set is empty, everything found is appended at once. Otherwise Add is used for each,
    // so a property added before the relink is not taken twice.
    if (Properties->set->count == 0) {
      Properties->AppendNew(found.Get(), kept);
    } else {
      for (int64_t i = 0; i < kept; ++i) Properties->Add(found.Get()[i]);
    }
    delete PendingPropertyIds;
    PendingPropertyIds = nullptr;
  }
  if (PendingLGRIds != nullptr) {
    // Ids are read two at a time. A reference id of 0 names the root geometry itself.
    for (int64_t i = 0; i < PendingLGRIds->count; i += 2) {
      // A pair whose root geometry is not in the model names nothing.
      RescueGeometry* root = Model->FindGeometry(PendingLGRIds->At(i));
      if (root == nullptr) continue;
      const int64_t referenceId = PendingLGRIds->At(i + 1);
      RescueGeometry* lgr = referenceId != 0 ? root->FindLGRByReferenceID(referenceId) : root;
      if (lgr != nullptr) LGRs->Add(lgr);
    }
    delete PendingLGRIds;
    PendingLGRIds = nullptr;
  }
  // Clearing Model makes later calls return at once, so resolution runs at most once for each
  // relink.
  Model = nullptr;
}

// The accessors and Write call Resolve first, so the pending ids are turned into members before
// they are used.
int64_t RescueTimeStepGroup::PropertyCount() {
  Resolve();
  return Properties->set->count;
}

RescueProperty* RescueTimeStepGroup::GetProperty(int64_t index) {
  Resolve();
  if (index < 0 || index >= Properties->set->count) return nullptr;
  return static_cast<RescueProperty*>(Properties->At(index));
}

void RescueTimeStepGroup::AddProperty(RescueProperty* property) {
  Resolve();
  if (property == nullptr) return;
  RescueDataContainer* container = Group != nullptr ? Group->OwnerDataContainer : nullptr;
  // Both sides are null for a group that no data container owns.
  if (property->OwnerDataContainer != container) RescueThrow("Property owner is mismatched to container");
  Properties->Add(property);
}

RescueContext* RescueTimeStepGroup::WriteContext() const {
  // The group's context is used when there is one, and the step's own context otherwise.
  return Group != nullptr && Group->Context != nullptr ? Group->Context : Context;
}

void RescueTimeStepGroup::Write(FILE* stream) {
  Resolve();
  RescueContext* c = WriteContext();
  const int32_t w = c->FileVersion;
  RescueWriteRecordComment(c, stream, "RescueTimeStepGroup");
  RescueWriteInt64(c, stream, Id);
  RescueWriteName(c, stream, TimeStepName);
  if (w >= 21) RescueWriteFlag(c, stream, StoredFlag);
  const int64_t pending = PendingPropertyIds != nullptr ? PendingPropertyIds->count : 0;
  const int64_t members = Properties->set->count;
  // Ids still pending (possible when Resolve had no model) are written before the members. For
  // example, 2 pending and 3 members give a count of 5.
  RescueWriteInt64(c, stream, pending + members);
  WriteIds(c, stream, PendingPropertyIds);
  for (int64_t i = 0; i < members; ++i) RescueWriteInt64(c, stream, Properties->At(i)->Id);
  if (w >= 37) {
    // The count is rounded up, so an odd trailing id still counts as a pair.
    const int64_t pendingPairs = PendingLGRIds != nullptr ? (PendingLGRIds->count + 1) / 2 : 0;
    const int64_t lgrs = LGRs->set->count;
    // The size is 8 bytes for each int64: one for the count and two for each pair, plus one byte.
    // For example, 1 pending pair and 2 LGRs give 8 × 7 + 1 = 57.
    RescueExtensionBlock bag(c, 8 * (1 + 2 * (pendingPairs + lgrs)) + 1);
    bag.AppendInt64(pendingPairs + lgrs);
    for (int64_t i = 0; i < 2 * pendingPairs; ++i) bag.AppendInt64(PendingLGRIds->At(i));
    for (int64_t i = 0; i < lgrs; ++i) {
      RescueGeometry* lgr = static_cast<RescueGeometry*>(LGRs->At(i));
      // Each resolved LGR is written in the reader's pair form: its root geometry's id, then its
      // reference id.
      bag.AppendInt64(lgr->RootGeometry()->Id);
      bag.AppendInt64(lgr->ReferenceID);
    }
    RescueWriteTaggedItem(c, stream, kLgrBag, bag);
  }
  RescueWriteEndOfRecord(c, stream);
}

// ---- model property groups ------------------------------------------------------------------

RescueModelPropertyGroup::RescueModelPropertyGroup(RescueContext* context)
    : RescueHistoryObject(context, R_MODEL_PROPERTY_GROUP),
      Model(nullptr),
      GroupName(nullptr),
      Members(new RescueObjectSet),
      StoredFlag(0),
      PendingMemberIds(nullptr) {}

// Reads into an empty group, so a throw runs the destructor.
RescueModelPropertyGroup::RescueModelPropertyGroup(RescueContext* context, FILE* stream)
    : RescueModelPropertyGroup(context) {
  ReadId(context, stream);
  GroupName = RescueReadName(context, stream, RescueNameLimit::Characters255);
  context->Report(GroupName->text);
  if (context->ReadFileVersion >= 21) RescueReadFlag(context, stream, &StoredFlag);
  // The member ids are resolved into property groups when Relink calls RescueRelinkPropertyGroups.
  PendingMemberIds = RescueReadPendingIds(context, stream, "model property group member count");
  RescueSkipRecordEnd(context, stream);
  if (context->ModelPropertyGroupIndex != nullptr) context->ModelPropertyGroupIndex->Insert(this);
}

RescueModelPropertyGroup::~RescueModelPropertyGroup() {
  delete GroupName;
  delete Members;
  delete PendingMemberIds;
}

int16_t RescueModelPropertyGroup::NameMatches(const char* name) const {
  return GroupName != nullptr ? GroupName->Equals(name) : 0;
}

int16_t RescueModelPropertyGroup::IsA(int32_t code) const {
  return code == R_MODEL_PROPERTY_GROUP ? 1 : RescueHistoryObject::IsA(code);
}

void RescueModelPropertyGroup::Relink(RescueModel* model) {
  Model = model;
  RescueRelinkPropertyGroups(model, &PendingMemberIds, Members);
}

void RescueModelPropertyGroup::Write(FILE* stream) {
  // The context comes from the model that Relink set, not from the record.
  RescueContext* c = RescueModelWriteContext(Model, "model property group");
  const int32_t w = c->FileVersion;
  c->Report(GroupName != nullptr ? GroupName->text : nullptr);
  RescueWriteRecordComment(c, stream, "RescueModelPropertyGroup");
  RescueWriteInt64(c, stream, Id);
  RescueWriteName(c, stream, GroupName);
  if (w >= 21) RescueWriteFlag(c, stream, StoredFlag);
  // Version 19 names only the groups of block units.
  auto written = [w](RescueObject* member) {
    return w != 19 || static_cast<RescuePropertyGroup*>(member)->ParentBlockUnit != nullptr;
  };
  const int64_t n = Members->set->count;
  int64_t count = 0;
  for (int64_t i = 0; i < n; ++i)
    if (written(Members->At(i))) ++count;
  RescueWriteInt64(c, stream, count);
  for (int64_t i = 0; i < n; ++i)
    if (written(Members->At(i))) RescueWriteInt64(c, stream, Members->At(i)->Id);
  RescueWriteEndOfRecord(c, stream);
}
