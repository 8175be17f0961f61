#include <cstdio>

#include "RescueContext.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueString.h"

namespace {

// The eleven per-load indexes, in the context's order.
RescueIdIndex* RescueContext::*const kLoadIndexes[] = {
    &RescueContext::WellborePropertyIndex, &RescueContext::TimeStepGroupIndex, &RescueContext::PropertyIndex,
    &RescueContext::ModelPropertyGroupIndex, &RescueContext::MacroVolumeIndex,  &RescueContext::GridIndex,
    &RescueContext::GeometryIndex,         &RescueContext::GeobodyVolumeIndex, &RescueContext::GeobodyPartIndex,
    &RescueContext::BlockUnitSideIndex,    &RescueContext::PropertyGroupIndex};

void DeleteLoadIndexes(RescueContext* context) {
  for (RescueIdIndex* RescueContext::*index : kLoadIndexes) {
    delete (context->*index);
    context->*index = nullptr;
  }
}

void CreateLoadIndexes(RescueContext* context) {
  for (RescueIdIndex* RescueContext::*index : kLoadIndexes) {
    delete (context->*index);
    context->*index = new RescueIdIndex;
  }
}

void CloseMainFile(RescueContext* context) {
  if (context->File != nullptr) fclose(context->File);
  context->File = nullptr;
}

// However the open ends, the main file is closed and the load indexes go; a
// model that is not handed back goes too and the context forgets it, so that
// nothing of a failed open outlives it and the message passes on alone.
class OpenInProgress {
 public:
  explicit OpenInProgress(RescueContext* context) : context_(context) { CreateLoadIndexes(context); }
  ~OpenInProgress() {
    CloseMainFile(context_);
    DeleteLoadIndexes(context_);
    if (!handedBack_) {
      delete model_;  // a model whose reading threw has torn itself down already
      context_->Model = nullptr;
    }
  }
  OpenInProgress(const OpenInProgress&) = delete;
  OpenInProgress& operator=(const OpenInProgress&) = delete;

  RescueModel* HandBack(RescueModel* model) {
    model_ = model;
    handedBack_ = true;
    return model;
  }
  void Hold(RescueModel* model) { model_ = model; }

 private:
  RescueContext* context_;
  RescueModel* model_ = nullptr;
  bool handedBack_ = false;
};

}  // namespace

RescueModel* RescueOpenModel(RescueContext* context, const char* path) {
  context->NextId = 1;
  context->Model = nullptr;

  RescueString mainPath(path);
  context->NormalizeModelPath(&mainPath, 0, 0);

  // One stream serves the probe, the trailer and the reading.
  FILE* file = RescueOpenForReading(mainPath.CStr(), true);
  int version = file != nullptr ? context->ProbeModelStream(file) : -1;
  if (version < 4 || version > 37) {
    if (file != nullptr) fclose(file);
    context->AddError("Model version number is out of range.");
    return nullptr;
  }
  int major = -1, minor = 0;
  context->ReadStreamCodeVersion(file, &major, &minor);
  context->CodeVersionMajor = major;
  context->CodeVersionMinor = minor;

  if (context->BinaryFlag) {
    context->ReadStoredWidths(file);  // back at the start after it
  } else if (RescueSeek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    context->AddError("Failed to open main model file.");
    return nullptr;
  }
  context->File = file;

  OpenInProgress open(context);
  RescueModel* model = new RescueModel(context, context->File);
  open.Hold(model);
  context->Model = model;
  CloseMainFile(context);

  model->SetMainPath(mainPath.CStr());
  model->BinaryFlag = context->BinaryFlag;
  model->CodeVersionMajor = context->CodeVersionMajor;
  model->CodeVersionMinor = context->CodeVersionMinor;
  model->SaveContextWidths();

  model->Relink();
  return open.HandBack(model);
}
