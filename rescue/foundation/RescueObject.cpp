/*
 * Gives each object a 64-bit id from the context's counter. It links histories to the objects they
 * take in and give out, and to their parent and child histories. A history read from a stream
 * first keeps its parent, input and output ids in lists; Relink resolves them through the finder
 * registered for its model and links both sides, and the destructors undo those links from either
 * side. A process-wide array pairs each model with its finder, and RescueFindObjectThrough sends a
 * type code either to that finder or to the context's per-kind load index.
 */
#include "RescueObject.h"

#include <cstdlib>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"

// ---- RescueObject -------------------------------------------------------------

RescueObject::RescueObject(RescueContext* context, int32_t typeCode) : isA(typeCode), Id(0) {
  // The counter stops short of the largest id so that taking one never overflows.
  if (context->NextId == INT64_MAX) RescueThrow("No object ids are left in this model.");
  // With NextId at 5, the object gets id 5 and NextId becomes 6.
  Id = context->NextId++;
}

RescueObject::~RescueObject() = default;

int16_t RescueObject::NameMatches(const char*) const { return 0; }

// Each class answers 1 for its own code and passes other codes to its base, so a history answers 1
// for R_HISTORY, R_HISTORY_OBJECT and R_OBJECT.
int16_t RescueObject::IsA(int32_t code) const { return code == R_OBJECT ? 1 : 0; }

void RescueObject::Relink(RescueModel*) {}

// The constructor already drew an id from NextId; the stored id replaces it.
void RescueObject::ReadId(RescueContext* context, FILE* stream) {
  int64_t id = 0;
  RescueReadInt64(context, stream, &id);
  Id = id;
  // An id equal to NextId must move the counter too, or the next object made
  // from it would share this id (and its side-file name).
  if (id == INT64_MAX)
    RescueThrowf("Damaged file at byte %" PRId64 ": the object id %" PRId64 " leaves no room for further ids.",
                 RescueTell(stream), id);
  // With NextId at 10, reading id 42 moves the counter to 43; reading id 3 leaves it at 10.
  RescueMoveNextIdPast(context, id);
}

void RescueMoveNextIdPast(RescueContext* context, int64_t id) {
  // The check id < INT64_MAX keeps id + 1 from overflowing.
  if (id >= context->NextId && id < INT64_MAX) context->NextId = id + 1;
}

// ---- RescueHistoryObject --------------------------------------------------------

RescueHistoryObject::RescueHistoryObject(RescueContext* context, int32_t typeCode)
    : RescueObject(context, typeCode), InputHistories(nullptr), OutputHistories(nullptr) {}

RescueHistoryObject::~RescueHistoryObject() {
  if (InputHistories != nullptr) {
    // Each pass takes the first history and unlinks both sides, so the set shrinks until it is
    // empty.
    while (InputHistories->set->count > 0) {
      RescueHistory* history = static_cast<RescueHistory*>(InputHistories->At(0));
      // DetachInput also takes this object out of the history's Inputs, so the history keeps no
      // pointer to it.
      history->DetachInput(this);
      InputHistories->Remove(history);
    }
    delete InputHistories;
    InputHistories = nullptr;
  }
  if (OutputHistories != nullptr) {
    while (OutputHistories->set->count > 0) {
      RescueHistory* history = static_cast<RescueHistory*>(OutputHistories->At(0));
      history->DetachOutput(this);
      OutputHistories->Remove(history);
    }
    delete OutputHistories;
    OutputHistories = nullptr;
  }
}

int16_t RescueHistoryObject::IsA(int32_t code) const {
  return code == R_HISTORY_OBJECT ? 1 : RescueObject::IsA(code);
}

void RescueHistoryObject::AddInputHistory(RescueHistory* history) {
  // The set is made on the first link; a null set stands for none.
  if (InputHistories == nullptr) InputHistories = new RescueObjectSet;
  InputHistories->Add(history);
}

void RescueHistoryObject::AddOutputHistory(RescueHistory* history) {
  if (OutputHistories == nullptr) OutputHistories = new RescueObjectSet;
  OutputHistories->Add(history);
}

void RescueHistoryObject::RemoveInputHistory(RescueHistory* history) {
  if (InputHistories != nullptr) InputHistories->Remove(history);
}

void RescueHistoryObject::RemoveOutputHistory(RescueHistory* history) {
  if (OutputHistories != nullptr) OutputHistories->Remove(history);
}

// ---- RescueHistory ----------------------------------------------------------------

namespace {

// Inputs and outputs are stored as (type code, id) pairs after their count.
void ReadReferencePairs(RescueContext* context, FILE* stream, RescueIdList* codes, RescueIdList* ids,
                        const char* what) {
  // Each pair fills index i of both lists, so codes->At(i) is the type code of ids->At(i).
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  if (n <= 0) return;
  // Each pair takes two integers of IntWidth bytes; the width is widened before it is doubled.
  RescueCheckStoredCount(context, stream, n, 2 * static_cast<int64_t>(context->IntWidth), what);
  codes->Reserve(n);
  ids->Reserve(n);
  for (int64_t i = 0; i < n; ++i) {
    int64_t value = 0;
    RescueReadInt64(context, stream, &value);
    codes->Append(value);
    RescueReadInt64(context, stream, &value);
    ids->Append(value);
  }
}

// A null set writes a count of 0. With type codes the layout is what ReadReferencePairs reads;
// without them it is what ReadCounted reads.
void WriteMembers(RescueContext* context, FILE* stream, RescueObjectSet* set, bool withTypeCodes) {
  int64_t n = set != nullptr ? set->set->count : 0;
  RescueWriteInt64(context, stream, n);
  for (int64_t i = 0; i < n; ++i) {
    RescueObject* member = set->At(i);
    if (withTypeCodes) RescueWriteInt64(context, stream, member->isA);
    RescueWriteInt64(context, stream, member->Id);
  }
}

}  // namespace

// Reading delegates to a constructor that makes the history empty, so a throw
// while reading runs the destructor; nothing links to a history that is still
// being read.
RescueHistory::RescueHistory(RescueContext* context)
    : RescueHistoryObject(context, R_HISTORY), ChangeDescription(nullptr), ParsableDescription(nullptr),
      TimeStamp(nullptr), Inputs(nullptr), Outputs(nullptr), Parents(nullptr), Children(nullptr), Model(nullptr),
      ParentIds(nullptr), InputTypeCodes(nullptr), InputIds(nullptr), OutputTypeCodes(nullptr), OutputIds(nullptr) {}

// The sets and lists are made before any read, so after a throw the destructor walks empty sets,
// and RelinkThrough can add to them. The order of the reads must match Write(RescueContext*,
// FILE*).
RescueHistory::RescueHistory(RescueContext* context, FILE* stream) : RescueHistory(context) {
  Inputs = new RescueObjectSet;
  Outputs = new RescueObjectSet;
  Parents = new RescueObjectSet;
  Children = new RescueObjectSet;
  ParentIds = new RescueIdList;
  InputTypeCodes = new RescueIdList;
  InputIds = new RescueIdList;
  OutputTypeCodes = new RescueIdList;
  OutputIds = new RescueIdList;
  ReadId(context, stream);
  ChangeDescription = new RescueString(context, stream);
  ParsableDescription = new RescueString(context, stream);
  TimeStamp = new RescueString(context, stream);
  ParentIds->ReadCounted(context, stream, "history parent count");
  ReadReferencePairs(context, stream, InputTypeCodes, InputIds, "history input count");
  ReadReferencePairs(context, stream, OutputTypeCodes, OutputIds, "history output count");
  RescueSkipRecordEnd(context, stream);
}

// Deleting a null pointer does nothing, so a history that was never read is torn down the same
// way.
RescueHistory::~RescueHistory() {
  delete ChangeDescription;
  delete ParsableDescription;
  delete TimeStamp;
  if (Inputs != nullptr) {
    // Removing this history from the input's set leaves Inputs unchanged, so a walk by index sees
    // each input once.
    for (int64_t i = 0; i < Inputs->set->count; ++i)
      static_cast<RescueHistoryObject*>(Inputs->At(i))->RemoveInputHistory(this);
    delete Inputs;
    Inputs = nullptr;
  }
  if (Outputs != nullptr) {
    for (int64_t i = 0; i < Outputs->set->count; ++i)
      static_cast<RescueHistoryObject*>(Outputs->At(i))->RemoveOutputHistory(this);
    delete Outputs;
    Outputs = nullptr;
  }
  // A history that is its own parent is also its own child: the sets are
  // nulled as they go, and each side is checked before it is touched.
  if (Parents != nullptr) {
    for (int64_t i = 0; i < Parents->set->count; ++i) {
      RescueHistory* parent = static_cast<RescueHistory*>(Parents->At(i));
      if (parent->Children != nullptr) parent->Children->Remove(this);
    }
    delete Parents;
    Parents = nullptr;
  }
  if (Children != nullptr) {
    for (int64_t i = 0; i < Children->set->count; ++i) {
      RescueHistory* child = static_cast<RescueHistory*>(Children->At(i));
      if (child->Parents != nullptr) child->Parents->Remove(this);
    }
    delete Children;
    Children = nullptr;
  }
  delete ParentIds;
  delete InputTypeCodes;
  delete InputIds;
  delete OutputTypeCodes;
  delete OutputIds;
}

int16_t RescueHistory::IsA(int32_t code) const { return code == R_HISTORY ? 1 : RescueHistoryObject::IsA(code); }

// Model is kept so that Write(FILE*) can later reach the context through the model's finder.
void RescueHistory::Relink(RescueModel* model) {
  Model = model;
  RelinkThrough(RescueModelFinder(model));
}

void RescueHistory::RelinkThrough(RescueObjectFinder* finder) {
  // Ids that match no history are skipped; each parent found is linked in both directions.
  if (ParentIds != nullptr && finder != nullptr) {
    for (int64_t i = 0; i < ParentIds->count; ++i) {
      RescueHistory* parent = finder->FindHistory(ParentIds->At(i));
      if (parent == nullptr) continue;
      Parents->Add(parent);
      parent->Children->Add(this);
    }
  }
  if (InputIds != nullptr) {
    for (int64_t i = 0; i < InputIds->count; ++i) {
      RescueHistoryObject* input =
          RescueFindObjectThrough(finder, static_cast<int32_t>(InputTypeCodes->At(i)), InputIds->At(i));
      if (input == nullptr) continue;
      Inputs->Add(input);
      input->AddInputHistory(this);
    }
  }
  if (OutputIds != nullptr) {
    for (int64_t i = 0; i < OutputIds->count; ++i) {
      RescueHistoryObject* output =
          RescueFindObjectThrough(finder, static_cast<int32_t>(OutputTypeCodes->At(i)), OutputIds->At(i));
      if (output == nullptr) continue;
      Outputs->Add(output);
      output->AddOutputHistory(this);
    }
  }
  // The pending lists go once they are resolved, so a second Relink links nothing more.
  delete ParentIds;
  delete InputTypeCodes;
  delete InputIds;
  delete OutputTypeCodes;
  delete OutputIds;
  ParentIds = InputTypeCodes = InputIds = OutputTypeCodes = OutputIds = nullptr;
}

void RescueHistory::Write(FILE* stream) {
  RescueObjectFinder* finder = RescueModelFinder(Model);
  RescueContext* context = finder != nullptr ? finder->FinderContext() : nullptr;
  // The context comes only from the finder registered for Model, so the history must be relinked
  // and its model registered first.
  if (context == nullptr) RescueThrow("A history is written with its model's context: relink it with its model first.");
  Write(context, stream);
}

// Fields go out in the order the reading constructor takes them: the id, three strings, the
// parents, then the inputs and outputs with their type codes.
void RescueHistory::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "RescueHistory");
  RescueWriteInt64(context, stream, Id);
  RescueWriteStreamString(context, stream, ChangeDescription);
  RescueWriteStreamString(context, stream, ParsableDescription);
  RescueWriteStreamString(context, stream, TimeStamp);
  WriteMembers(context, stream, Parents, false);
  WriteMembers(context, stream, Inputs, true);
  WriteMembers(context, stream, Outputs, true);
  RescueWriteEndOfRecord(context, stream);
}

// Both sides are cut: the object leaves Inputs, and this history leaves the object's input
// histories.
void RescueHistory::DetachInput(RescueHistoryObject* object) {
  if (object == nullptr) return;
  if (Inputs != nullptr) Inputs->Remove(object);
  object->RemoveInputHistory(this);
}

void RescueHistory::DetachOutput(RescueHistoryObject* object) {
  if (object == nullptr) return;
  if (Outputs != nullptr) Outputs->Remove(object);
  object->RemoveOutputHistory(this);
}

// ---- the dispatcher -----------------------------------------------------------------

namespace {

// The living models and their finders. A program holds a model or two, so a
// short array searched in order is all it takes.
struct ModelFinderEntry {
  RescueModel* model;
  RescueObjectFinder* finder;
};
// The array grows by four entries at a time and is freed when its last entry goes.
ModelFinderEntry* gModelFinders = nullptr;
size_t gModelFinderCount = 0;
size_t gModelFinderCapacity = 0;

}  // namespace

// A linear search; it returns null for a null or unregistered model.
RescueObjectFinder* RescueModelFinder(RescueModel* model) {
  if (model == nullptr) return nullptr;
  for (size_t i = 0; i < gModelFinderCount; ++i)
    if (gModelFinders[i].model == model) return gModelFinders[i].finder;
  return nullptr;
}

// A non-null finder replaces the model's entry or adds one; a null finder removes the model's
// entry.
void RescueRegisterModelFinder(RescueModel* model, RescueObjectFinder* finder) {
  if (model == nullptr) return;
  for (size_t i = 0; i < gModelFinderCount; ++i) {
    if (gModelFinders[i].model != model) continue;
    if (finder != nullptr) {
      gModelFinders[i].finder = finder;
    } else {
      // The last entry moves into the gap, so the order of entries is not kept.
      gModelFinders[i] = gModelFinders[--gModelFinderCount];
      if (gModelFinderCount == 0) {
        free(gModelFinders);
        gModelFinders = nullptr;
        gModelFinderCapacity = 0;
      }
    }
    return;
  }
  // Removing a model that has no entry does nothing.
  if (finder == nullptr) return;
  if (gModelFinderCount == gModelFinderCapacity) {
    size_t capacity = gModelFinderCapacity + 4;
    void* grown = realloc(gModelFinders, capacity * sizeof(ModelFinderEntry));
    if (grown == nullptr) RescueThrow("Out of memory for the model's finder.");
    gModelFinders = static_cast<ModelFinderEntry*>(grown);
    gModelFinderCapacity = capacity;
  }
  gModelFinders[gModelFinderCount++] = {model, finder};
}

namespace {

// These codes are answered by the finder's FindModelObject; other codes go to a load index.
bool IsModelBacked(int32_t code) {
  switch (code) {
    case R_MODEL:
    case R_BLOCK:
    case R_UNIT:
    case R_HORIZON:
    case R_SECTION:
    case R_BLOCK_UNIT:
    case R_BLOCK_UNIT_HORIZON_SURFACE:
    case R_WELLBORE:
    case R_COORDINATE_SYSTEM:
    case R_SURFACE:
    case R_REFERENCE_SURFACE:
    case R_LOOKUP:
    case R_HISTORY:
    case R_GEOBODY:
    case R_IJ_SURFACE:
    case R_EVENT_DESCR:
    case R_FAULT_INTERSECTION:
    case R_WIREFRAME:
      return true;
    default:
      return false;
  }
}

// The load index of an index-backed code; null for other codes and once the open is over.
RescueIdIndex* LoadIndexFor(RescueContext* context, int32_t code) {
  switch (code) {
    case R_BLOCK_UNIT_SIDE: return context->BlockUnitSideIndex;
    case R_PROPERTY: return context->PropertyIndex;
    case R_PROPERTY_GROUP: return context->PropertyGroupIndex;
    case R_WELLBORE_PROPERTY: return context->WellborePropertyIndex;
    case R_GRID: return context->GridIndex;
    case R_GEOMETRY: return context->GeometryIndex;
    case R_MACRO_VOLUME: return context->MacroVolumeIndex;
    case R_MODEL_PROPERTY_GROUP: return context->ModelPropertyGroupIndex;
    case R_TIME_STEP_GROUP: return context->TimeStepGroupIndex;
    case R_GEOBODY_PART: return context->GeobodyPartIndex;
    case R_GEOBODY_VOLUME: return context->GeobodyVolumeIndex;
    default: return nullptr;
  }
}

}  // namespace

RescueHistoryObject* RescueFindObject(RescueModel* model, int32_t code, int64_t id) {
  return RescueFindObjectThrough(RescueModelFinder(model), code, id);
}

RescueHistoryObject* RescueFindObjectThrough(RescueObjectFinder* finder, int32_t code, int64_t id) {
  if (finder == nullptr) return nullptr;
  RescueObject* found = nullptr;
  // Model-backed codes ask the finder, other codes ask the context's load index, and a code with
  // no index finds nothing.
  if (IsModelBacked(code)) {
    found = finder->FindModelObject(code, id);
  } else {
    RescueContext* context = finder->FinderContext();
    RescueIdIndex* index = context != nullptr ? LoadIndexFor(context, code) : nullptr;
    if (index != nullptr) found = index->FindById(id);
  }
  if (found == nullptr) return nullptr;
  // The registered objects hold vertices too, which are no history objects.
  if (code == R_COORDINATE_SYSTEM && found->isA != R_COORDINATE_SYSTEM) return nullptr;
  // dynamic_cast answers null for a found object that is not a history object.
  return dynamic_cast<RescueHistoryObject*>(found);
}
