#include "RescueDocument.h"

#include <cstdlib>

#include "RescueContext.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

const RescueSideFileKind kDocumentFile = {"Rescue Document File", 0, nullptr, nullptr, 0};

}  // namespace

RescueDocumentList::RescueDocumentList(RescueModel* model)
    : RescueHistoryObject(model->Context, R_DOCUMENT_LIST), SaveCounter(0), Count(0), Capacity(10),
      Documents(nullptr), Model(model) {}

// Loads into an empty list, so a throw runs the destructor.
RescueDocumentList::RescueDocumentList(RescueModel* model, int64_t id) : RescueDocumentList(model) {
  RescueContext* context = model->Context;
  Id = id;
  if (id >= context->NextId && id < INT64_MAX) context->NextId = id + 1;
  Load();
}

RescueDocumentList::~RescueDocumentList() {
  for (int64_t i = 0; i < Count; ++i) delete Documents[i];
  free(Documents);
}

RescueDocument* RescueDocumentList::GetDocument(int64_t index) const {
  return index >= 0 && index < Count ? Documents[index] : nullptr;
}

void RescueDocumentList::Load() {
  RescueContext* context = Model->Context;
  const char* base = Model->SourcePath != nullptr ? Model->SourcePath : Model->MainPath;
  if (base == nullptr) return;
  RescueString path;
  RescueSideFilePath(&path, base, Id);
  // Neither the title nor the version is tested or used.
  int version = 0;
  FILE* stream = RescueOpenSideFileInForm(context, path.CStr(), kDocumentFile, &version);
  if (stream == nullptr) return;
  RescueFileCloser closer(stream);
  RescueReadInt64(context, stream, &SaveCounter);
  RescueReadGatedCount(context, stream, "documents");
}
