/*
 * Reads and writes lookup records: a named list of items, each a translation text or a table of
 * float pairs. The lookup reads each item after its type code and writes the same code before each
 * item's record; an empty entry is written as code 0 with no record and read back as empty. Write
 * takes its context from the model that Relink stored, so Relink must run first.
 */
#include "RescueLookup.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueString.h"

// ---- items ----------------------------------------------------------------------------

RescueLookupItem::RescueLookupItem(RescueContext* context, int32_t typeCode) : RescueObject(context, typeCode) {}

// Answers only for the item and object codes, without asking a base class.
int16_t RescueLookupItem::IsA(int32_t code) const { return code == R_LOOKUP_ITEM || code == R_OBJECT; }

RescueLookupString::RescueLookupString(RescueContext* context)
    : RescueLookupItem(context, R_LOOKUP_STRING), Translation(nullptr) {}

// Reads into an empty item, so a throw runs the destructor.
RescueLookupString::RescueLookupString(RescueContext* context, FILE* stream) : RescueLookupString(context) {
  // Id, then a name of at most 255 characters, then the rest of the record is skipped.
  ReadId(context, stream);
  Translation = RescueReadName(context, stream, RescueNameLimit::Characters255);
  RescueSkipRecordEnd(context, stream);
}

RescueLookupString::~RescueLookupString() { delete Translation; }

int16_t RescueLookupString::IsA(int32_t code) const {
  return code == R_LOOKUP_STRING ? 1 : RescueLookupItem::IsA(code);
}

void RescueLookupString::Write(RescueContext* context, FILE* stream) {
  // Fields are written in the order the reading constructor takes them.
  RescueWriteRecordComment(context, stream, "Lookup String");
  RescueWriteInt64(context, stream, Id);
  RescueWriteName(context, stream, Translation);
  RescueWriteEndOfRecord(context, stream);
}

RescueLookupTable::RescueLookupTable(RescueContext* context)
    : RescueLookupItem(context, R_LOOKUP_TABLE), Translation(nullptr), Rows(0) {}

RescueLookupTable::RescueLookupTable(RescueContext* context, FILE* stream) : RescueLookupTable(context) {
  ReadId(context, stream);
  int64_t rows = 0;
  RescueReadInt64(context, stream, &rows);
  // Each row is two floats.
  RescueCheckStoredCount(context, stream, rows, 8, "lookup table row count");
  // Keeps 2 * rows, the float count of the allocation and read, from overflowing int64.
  if (rows > INT64_MAX / 2) RescueThrowf("A lookup table of %" PRId64 " rows is too large.", rows);
  if (rows != 0) {
    RescueBufferHolder<float> values(RescueAllocateValues<float>(2 * rows, "lookup table values"));
    RescueReadRunLengthFloats(context, stream, values.Get(), 2 * rows, 0);
    // Translation takes the buffer only after the read filled it, so a throw leaves it null; zero
    // rows leave it null too.
    Translation = values.Release();
  }
  Rows = rows;
  RescueSkipRecordEnd(context, stream);
}

RescueLookupTable::~RescueLookupTable() { free(Translation); }

int16_t RescueLookupTable::IsA(int32_t code) const { return code == R_LOOKUP_TABLE ? 1 : RescueLookupItem::IsA(code); }

void RescueLookupTable::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "Lookup Table");
  RescueWriteInt64(context, stream, Id);
  RescueWriteInt64(context, stream, Rows);
  // With no values only the row count is written.
  if (Translation != nullptr) RescueWriteRunLengthFloats(context, stream, Translation, 2 * Rows, 0);
  RescueWriteEndOfRecord(context, stream);
}

// ---- the lookup --------------------------------------------------------------------------

RescueLookup::RescueLookup(RescueContext* context)
    : RescueHistoryObject(context, R_LOOKUP), LookupName(nullptr), Model(nullptr), ItemCount(0), Items(nullptr) {}

// Reads into an empty lookup, so a throw runs the destructor.
RescueLookup::RescueLookup(RescueContext* context, FILE* stream) : RescueLookup(context) {
  ReadId(context, stream);
  LookupName = RescueReadName(context, stream, RescueNameLimit::Characters255);
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  // An entry takes at least its type code.
  RescueCheckStoredCount(context, stream, count, context->IntWidth, "lookup item count");
  if (count > 0) {
    // Slots are zeroed and ItemCount set before any item is read, so an unknown code leaves a null
    // entry and the destructor, on a throw part way, deletes read items and nulls alike.
    Items = RescueAllocateValues<RescueLookupItem*>(count, "lookup items");
    memset(Items, 0, static_cast<size_t>(count) * sizeof *Items);
    ItemCount = count;
  }
  for (int64_t i = 0; i < count; ++i) {
    int64_t code = 0;
    RescueReadInt64(context, stream, &code);
    // Any other code is an empty entry with nothing more stored for it.
    if (code == R_LOOKUP_STRING) Items[i] = new RescueLookupString(context, stream);
    else if (code == R_LOOKUP_TABLE) Items[i] = new RescueLookupTable(context, stream);
  }
  RescueSkipRecordEnd(context, stream);
}

RescueLookup::~RescueLookup() {
  delete LookupName;
  for (int64_t i = 0; i < ItemCount; ++i) delete Items[i];
  free(Items);
}

int16_t RescueLookup::NameMatches(const char* name) const {
  // A lookup without a name matches nothing.
  return LookupName != nullptr ? LookupName->Equals(name) : 0;
}

int16_t RescueLookup::IsA(int32_t code) const { return code == R_LOOKUP ? 1 : RescueHistoryObject::IsA(code); }

void RescueLookup::Relink(RescueModel* model) { Model = model; }

RescueLookupItem* RescueLookup::GetLookupItem(int64_t index) const {
  return index >= 0 && index < ItemCount ? Items[index] : nullptr;
}

void RescueLookup::Write(FILE* stream) {
  // The context comes from the model Relink stored.
  RescueContext* context = RescueModelWriteContext(Model, "lookup");
  RescueWriteRecordComment(context, stream, "Lookup");
  RescueWriteInt64(context, stream, Id);
  RescueWriteName(context, stream, LookupName);
  RescueWriteInt64(context, stream, ItemCount);
  for (int64_t i = 0; i < ItemCount; ++i) {
    RescueLookupItem* item = Items[i];
    // A null entry is written as code 0, which reading turns back into an empty entry.
    RescueWriteInt64(context, stream, item != nullptr ? item->isA : 0);
    if (item != nullptr) item->Write(context, stream);
  }
  RescueWriteEndOfRecord(context, stream);
}
