#include "RescueColorTable.h"

#include <cstdlib>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"

void RescueColorTable::Relink(RescueModel*) {}

// Reads into an empty list, so a throw runs the destructor.
RescueColorTableList::RescueColorTableList(RescueContext* context, FILE* stream)
    : RescueColorTableList(context, int64_t{10}) {
  RescueReadGatedCount(context, stream, "colour tables");
  RescueSkipRecordEnd(context, stream);
}

RescueColorTableList::RescueColorTableList(RescueContext* context, int64_t capacity)
    : RescueObject(context, R_OBJECT), Capacity(0), Count(0), Names(nullptr), Tables(nullptr) {
  Allocate(capacity > 0 ? capacity : 1);
}

void RescueColorTableList::Allocate(int64_t capacity) {
  Names = static_cast<char**>(calloc(static_cast<size_t>(capacity), sizeof *Names));
  Tables = static_cast<RescueColorTable**>(calloc(static_cast<size_t>(capacity), sizeof *Tables));
  if (Names == nullptr || Tables == nullptr) {
    free(Names);
    free(Tables);
    Names = nullptr;
    Tables = nullptr;
    RescueThrowf("Out of memory for a colour-table list of %" PRId64 " entries.", capacity);
  }
  Capacity = capacity;
}

RescueColorTableList::~RescueColorTableList() {
  for (int64_t i = 0; i < Count; ++i) {
    free(Names[i]);
    delete Tables[i];
  }
  free(Names);
  free(Tables);
}

void RescueColorTableList::Relink(RescueModel* model) {
  for (int64_t i = 0; i < Count; ++i)
    if (Tables[i] != nullptr) Tables[i]->Relink(model);
}

const char* RescueColorTableList::NameAt(int64_t index) const {
  return index >= 0 && index < Count ? Names[index] : nullptr;
}

RescueColorTable* RescueColorTableList::TableAt(int64_t index) const {
  return index >= 0 && index < Count ? Tables[index] : nullptr;
}
