/*
 * A minimal object and history layer. Every object takes its id from the context's counter, and
 * ReadId keeps that counter above any id it reads. IsA answers by walking up the class chain. The
 * history hooks do nothing, building a history from a stream always throws, and object lookups
 * find nothing.
 */
#include "RescueObject.h"

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"

// The id is the counter's value before the increment, so a context at 5 gives the object id 5 and
// moves on to 6.
RescueObject::RescueObject(RescueContext* context, int32_t typeCode) : isA(typeCode), Id(context->NextId++) {}
RescueObject::~RescueObject() = default;
int16_t RescueObject::NameMatches(const char*) const { return 0; }
int16_t RescueObject::IsA(int32_t code) const { return code == R_OBJECT ? 1 : 0; }
void RescueObject::Relink(RescueModel*) {}

// This replaces the id taken at construction. Reading 40 when NextId is 7 raises NextId to 41,
// while reading an id below the counter leaves it alone, so later objects never reuse an id that
// was read.
void RescueObject::ReadId(RescueContext* context, FILE* stream) {
  RescueReadInt64(context, stream, &Id);
  if (Id >= context->NextId) context->NextId = Id + 1;
}

RescueHistoryObject::RescueHistoryObject(RescueContext* context, int32_t typeCode)
    : RescueObject(context, typeCode), InputHistories(nullptr), OutputHistories(nullptr) {}
RescueHistoryObject::~RescueHistoryObject() = default;
// This matches R_HISTORY_OBJECT itself, then defers to the base, which matches R_OBJECT.
int16_t RescueHistoryObject::IsA(int32_t code) const { return code == R_HISTORY_OBJECT ? 1 : RescueObject::IsA(code); }
void RescueHistoryObject::AddInputHistory(RescueHistory*) {}
void RescueHistoryObject::AddOutputHistory(RescueHistory*) {}
void RescueHistoryObject::RemoveInputHistory(RescueHistory*) {}
void RescueHistoryObject::RemoveOutputHistory(RescueHistory*) {}

RescueHistory::RescueHistory(RescueContext* context, FILE* stream)
    : RescueHistoryObject(context, R_HISTORY), ChangeDescription(nullptr), ParsableDescription(nullptr),
      TimeStamp(nullptr), Inputs(nullptr), Outputs(nullptr), Parents(nullptr), Children(nullptr), Model(nullptr),
      ParentIds(nullptr), InputTypeCodes(nullptr), InputIds(nullptr), OutputTypeCodes(nullptr), OutputIds(nullptr) {
  // The members are set to null first and then construction throws, so no history object ever
  // comes out of a stream here.
  RescueThrow("Reading histories is not available yet.");
}
RescueHistory::~RescueHistory() = default;
int16_t RescueHistory::IsA(int32_t code) const { return code == R_HISTORY ? 1 : RescueHistoryObject::IsA(code); }
void RescueHistory::Relink(RescueModel* model) { Model = model; }
void RescueHistory::Write(FILE*) {}
void RescueHistory::DetachInput(RescueHistoryObject*) {}
void RescueHistory::DetachOutput(RescueHistoryObject*) {}

// As a weak symbol, this null-returning finder gives way to any strong definition linked into the
// same program.
__attribute__((weak)) RescueObjectFinder* RescueModelFinder(RescueModel*) { return nullptr; }

// This returns null for every model, type code and id.
RescueHistoryObject* RescueFindObject(RescueModel*, int32_t, int64_t) { return nullptr; }
