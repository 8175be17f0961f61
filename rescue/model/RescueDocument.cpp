#include "RescueDocument.h"

#include <cstdlib>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

const RescueSideFileKind kDocumentFile = {"Rescue Document File", 0, nullptr, nullptr, 0};

// Document records end with tagged items whatever the main file's version.
void SkipTaggedItems(RescueContext* context, FILE* stream) {
  char tag[255];
  while (RescueReadNextTag(context, stream, tag)) RescueExtensionBlock block(context, stream);
}

}  // namespace

// ---- documents ---------------------------------------------------------------------------

RescueDocument::RescueDocument(RescueModel* model)
    : RescueHistoryObject(model->Context, R_DOCUMENT), Model(model), Name(nullptr), Strings(nullptr),
      StoredValue(0) {}

// Reads into an empty document, so a throw runs the destructor.
RescueDocument::RescueDocument(RescueModel* model, FILE* stream) : RescueDocument(model) {
  RescueContext* context = model->Context;
  ReadId(context, stream);
  RescueReadInt64(context, stream, &StoredValue);
  int64_t hasName = 0;
  RescueReadInt64(context, stream, &hasName);
  if (hasName == 1) Name = new RescueString(context, stream);
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  // A string takes at least its length.
  RescueCheckStoredCount(context, stream, count, context->IntWidth, "document string count");
  if (count > 0) {
    Strings = new RescuePointerList<RescueString>;
    // A string of length 0 is the empty text.
    for (int64_t i = 0; i < count; ++i) Strings->AdoptUnique(new RescueString(context, stream));
  }
  SkipTaggedItems(context, stream);
}

RescueDocument::~RescueDocument() {
  delete Name;
  delete Strings;
}

// ---- the list -------------------------------------------------------------------------------

RescueDocumentList::RescueDocumentList(RescueModel* model)
    : RescueHistoryObject(model->Context, R_DOCUMENT_LIST), SaveCounter(0), Count(0), Capacity(10),
      Documents(nullptr), Model(model) {}

// Loads into an empty list, so a throw runs the destructor.
RescueDocumentList::RescueDocumentList(RescueModel* model, int64_t id) : RescueDocumentList(model) {
  Id = id;
  RescueMoveNextIdPast(model->Context, id);
  Load();
}

RescueDocumentList::~RescueDocumentList() {
  DeleteDocuments();
  free(Documents);
}

void RescueDocumentList::DeleteDocuments() {
  for (int64_t i = 0; i < Count; ++i) delete Documents[i];
  Count = 0;
}

RescueDocument* RescueDocumentList::GetDocument(int64_t index) const {
  return index >= 0 && index < Count ? Documents[index] : nullptr;
}

void RescueDocumentList::Reserve(int64_t n) {
  if (Documents != nullptr && n <= Capacity) return;
  int64_t capacity = Capacity;
  while (capacity < n) capacity += 10;
  RescueDocument** grown = static_cast<RescueDocument**>(
      realloc(Documents, static_cast<size_t>(capacity) * sizeof *Documents));
  if (grown == nullptr) RescueThrow("Out of memory for the document list.");
  Documents = grown;
  Capacity = capacity;
}

void RescueDocumentList::Append(RescueDocument* document) { Documents[Count++] = document; }

void RescueDocumentList::Load() {
  RescueContext* context = Model->Context;
  const char* base = RescueSideFileSourceBase(Model);
  if (base == nullptr) return;
  RescueString path;
  RescueSideFilePath(&path, base, Id);
  // Read in the main file's form, whatever a side file read before it left in the context.
  RescueContextFormGuard guard(context);
  context->BinaryFlag = Model->BinaryFlag;
  // Neither the title nor the version is tested or used.
  RescueReadSideFile(path.CStr(), [&] {
    int version = 0;
    FILE* stream = RescueOpenSideFileInForm(context, path.CStr(), kDocumentFile, &version);
    if (stream == nullptr) return;
    RescueFileCloser closer(stream);
    RescueReadInt64(context, stream, &SaveCounter);
    DeleteDocuments();
    int64_t count = 0;
    RescueReadInt64(context, stream, &count);
    // A document takes at least its id, value, name flag, string count and "EOD".
    RescueCheckStoredCount(context, stream, count, 4 * context->IntWidth + 6, "document count");
    // The room the array would reach growing by 10 a document at a time, taken at once.
    Reserve(count);
    for (int64_t i = 0; i < count; ++i) Append(new RescueDocument(Model, stream));
  });
}
