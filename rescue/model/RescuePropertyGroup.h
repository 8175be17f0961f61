// Property groups with their time steps, and model property groups. A group
// belongs to one owner and holds time steps; a time step names properties
// (and refinement geometries) by id until its first use resolves them; a
// model property group gathers groups of the whole model.
#ifndef RESCUE_PROPERTY_GROUP_H
#define RESCUE_PROPERTY_GROUP_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueBlockUnit;
class RescueContext;
class RescueDataContainer;
class RescueGeobody;
class RescueGeobodyPart;
class RescueIdList;
class RescueModel;
class RescueObjectSet;
class RescueProperty;
class RescueString;
class RescueSurface;
class RescueTimeStepGroup;
class RescueUnit;

// The least a property-group record takes in a binary file (its id, an empty
// name, the owner id and a list count), for the counts that announce them.
int64_t RescuePropertyGroupRecordBytes(const RescueContext* context);

// The groups a record named by id join the set, each one the model holds; the
// pending list goes (null: the record named none).
void RescueRelinkPropertyGroups(RescueModel* model, RescueIdList** pending, RescueObjectSet* groups);

class RescuePropertyGroup : public RescueHistoryObject {
 public:
  RescueString* GroupName;  // owned
  RescueModel* OwnerModel;
  RescueUnit* ParentUnit;
  RescueBlockUnit* ParentBlockUnit;  // unit owners: the block unit OwnerId names
  RescueGeobody* OwnerGeobody;
  RescueGeobodyPart* OwnerGeobodyPart;
  RescueSurface* OwnerSurface;
  RescueDataContainer* OwnerDataContainer;
  RescuePointerList<RescueTimeStepGroup>* TimeStepGroups;  // owned
  int16_t StoredFlag;  // carried
  RescueContext* Context;
  int64_t OwnerId;
  // Files before version 11: the group's own properties, in its "Default
  // Group" time step too. The group owns them until its relink hands them to
  // its block unit's first geometry; without one it keeps them.
  RescuePointerList<RescueProperty>* LegacyProperties;

  RescuePropertyGroup(RescueContext* context, FILE* stream);  // reading constructor; type code 10
  ~RescuePropertyGroup() override;
  int16_t IsA(int32_t code) const override;  // 10, then the history object
  // Relinked by its owner: a unit, a surface, the model or a data container.
  // Any other owner leaves it as it is.
  void Relink(RescueObject* owner);
  void Relink(RescueModel* model) override;
  // The record, with the group's context.
  virtual void Write(FILE* stream);

 private:
  explicit RescuePropertyGroup(RescueContext* context);  // empty, for the reading constructor
  void RelinkTimeSteps();
  void MoveLegacyProperties(RescueModel* model);
};

class RescueTimeStepGroup : public RescueHistoryObject {
 public:
  RescueString* TimeStepName;  // owned
  RescuePropertyGroup* Group;  // not owned
  RescueObjectSet* Properties;  // members not owned
  RescueObjectSet* LGRs;        // refinement geometries; members not owned
  int16_t StoredFlag;           // carried
  RescueIdList* PendingPropertyIds;  // null when none wait
  RescueIdList* PendingLGRIds;       // pairs (root geometry id, refinement reference id); null when none wait
  // Set by Relink; while it is set the pending ids wait for their first use.
  RescueModel* Model;
  RescueContext* Context;  // of the read, or of the group it was made for

  RescueTimeStepGroup(RescueContext* context, FILE* stream);  // reading constructor
  // A new empty step of the group, appended to its TimeStepGroups.
  RescueTimeStepGroup(const char* name, RescuePropertyGroup* group);
  ~RescueTimeStepGroup() override;
  int16_t IsA(int32_t code) const override;  // 46, then the history object
  void Relink(RescuePropertyGroup* group);
  using RescueHistoryObject::Relink;

  // Each resolves the pending ids first.
  int64_t PropertyCount();
  RescueProperty* GetProperty(int64_t index);
  // Throws "Property owner is mismatched to container" for a property of
  // another data container than the group's.
  void AddProperty(RescueProperty* property);
  // The record with the group's context; ids that never could be resolved
  // (no relink yet) are written as they were read.
  virtual void Write(FILE* stream);

 private:
  explicit RescueTimeStepGroup(RescueContext* context);  // empty, for the other constructors
  void Resolve();
  RescueProperty* FindPendingProperty(int64_t id) const;
  RescueContext* WriteContext() const;
};

class RescueModelPropertyGroup : public RescueHistoryObject {
 public:
  RescueModel* Model;
  RescueString* GroupName;  // owned
  RescueObjectSet* Members;  // property groups; not owned
  int16_t StoredFlag;  // carried
  RescueIdList* PendingMemberIds;  // until Relink

  RescueModelPropertyGroup(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueModelPropertyGroup() override;
  int16_t NameMatches(const char* name) const override;  // GroupName
  int16_t IsA(int32_t code) const override;              // 45, then the history object
  // Resolves the members through the model's load indexes, so it runs while the model is opened.
  void Relink(RescueModel* model) override;
  // The record, with the model's context.
  virtual void Write(FILE* stream);

 private:
  explicit RescueModelPropertyGroup(RescueContext* context);  // empty, for the reading constructor
};

#endif
