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

}  // namespace

RescueModel* RescueOpenModel(RescueContext* context, const char* path) {
  context->NextId = 1;
  context->Model = nullptr;

  RescueString mainPath(path);
  context->NormalizeModelPath(&mainPath, 0, 0);

  int version = context->ProbeModelFile(mainPath.CStr());
  if (version < 4 || version > 37) {
    context->AddError("Model version number is out of range.");
    return nullptr;
  }
  int major = -1, minor = 0;
  context->ReadCodeVersion(mainPath.CStr(), &major, &minor);
  context->CodeVersionMajor = major;
  context->CodeVersionMinor = minor;

  if (context->BinaryFlag) {
    context->File = RescueOpenForReading(mainPath.CStr(), true);
    if (context->File != nullptr) context->ReadStoredWidths(context->File);
  } else {
    context->File = RescueOpenForReading(mainPath.CStr(), false);
  }
  if (context->File == nullptr) {
    context->AddError("Failed to open main model file.");
    return nullptr;
  }

  CreateLoadIndexes(context);
  RescueModel* model = nullptr;
  try {
    model = new RescueModel(context, context->File);
    context->Model = model;
    CloseMainFile(context);

    model->SetMainPath(mainPath.CStr());
    model->BinaryFlag = context->BinaryFlag;
    model->CodeVersionMajor = context->CodeVersionMajor;
    model->CodeVersionMinor = context->CodeVersionMinor;
    model->SaveContextWidths();

    model->Relink();
  } catch (...) {
    // Nothing of a failed open outlives it: the message passes on alone.
    CloseMainFile(context);
    DeleteLoadIndexes(context);
    delete model;
    context->Model = nullptr;
    throw;
  }
  DeleteLoadIndexes(context);
  return model;
}
