// A main model file and its document file (see SideFilePack.h): the model is
// opened, its document list loaded from the side file the main file names
// (or, when it names none, the first one packed) and every document walked.
// Bit 0 of the mode leaves the context in the other form before the list is
// read, as a side file read before it would.
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueDocument.h"
#include "RescueModel.h"
#include "RescueString.h"
#include "SideFilePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  const std::string main = RescueFuzzUnpack(&pack, data, size, "model.bin");
  if (main.empty()) return 0;

  RescueContext context;
  RescueModel* model = nullptr;
  RescueFuzzRun([&] { model = RescueOpenModel(&context, main.c_str()); });
  if (model == nullptr) return 0;
  if (model->DocumentsId == 0 && !pack.sideFiles.empty()) model->DocumentsId = pack.sideFiles.front().first;
  if (pack.mode & SideFilePack::kBinary) context.BinaryFlag = context.BinaryFlag ? 0 : 1;
  RescueFuzzRun([&] {
    RescueDocumentList* list = model->GetDocumentList();
    for (int64_t i = 0; i < list->Count; ++i) {
      RescueDocument* document = list->GetDocument(i);
      const RescueString* name = document->DocumentName();
      if (name != nullptr) name->Length();
      if (document->Strings != nullptr) document->Strings->AddUnique("probe");
    }
  });
  delete model;
  return 0;
}
