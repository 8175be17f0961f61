/*
 * Fills the model's document list from the side file named by its id. The loading constructor
 * first moves the context's next id past the stored id and then calls Load. Load opens "<source or
 * main path>.<id>" in the form the context currently holds, skips the header, and reads the save
 * counter and then the gated count. When there is no path or the file does not open, the list
 * stays empty and SaveCounter stays 0.
 */
#include "RescueDocumentList.h"

#include <cstdlib>

#include "RescueContext.h"
#include "RescueModel.h"
#include "RescuePlaceholders.h"
#include "RescuePlatform.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

RescueDocumentList::RescueDocumentList(RescueModel* model)
    : RescueHistoryObject(model->Context, R_DOCUMENT_LIST), SaveCounter(0), Count(0), Capacity(10),
      Documents(nullptr), Model(model) {}

RescueDocumentList::RescueDocumentList(RescueModel* model, int64_t id)
    : RescueHistoryObject(model->Context, R_DOCUMENT_LIST), SaveCounter(0), Count(0), Capacity(10),
      Documents(nullptr), Model(model) {
  RescueContext* context = model->Context;
  Id = id;
  // Example: id 57 with NextId 40 sets NextId to 58, so later new ids pass the stored one.
  // INT64_MAX is left alone because adding 1 would overflow.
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
  // The context's BinaryFlag decides both the open mode and which header is skipped below.
  FILE* stream = RescueOpenForReading(path.CStr(), context->BinaryFlag != 0);
  if (stream == nullptr) return;
  RescueFileCloser closer(stream);
  if (context->BinaryFlag) {
    // The binary header is 21 fixed bytes, while the text header is a single line of at most 255
    // characters.
    uint8_t header[21];  // the version and the title, neither of which is used
    RescueReadBytes(context, stream, header, sizeof header);
  } else {
    char line[255];
    RescueReadLineOrThrow(context, stream, line, sizeof line);
  }
  RescueReadInt64(context, stream, &SaveCounter);
  RescueReadGatedCount(context, stream, "documents");
}
