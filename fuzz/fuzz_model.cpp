// A model's file set (see SideFilePack.h: the main file, its wireframe file and
// its side files) unpacked into a model directory and opened under one of the
// names a caller may give, then browsed: the document file, the wireframe
// file and every finder.
//
// The mode byte: bit 0 delays property loads, bit 1 geometry loads; bit 2
// names the main file "m.txt" instead of "m.bin"; bits 3 to 5 pick the name
// opened (see kOpenNames). The version byte is not used. The browse reads the
// wireframe data, asks a bounded number of sections for their edge sets and
// writes every geobody and fault intersection to a null sink.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueDocument.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueString.h"
#include "SideFilePack.h"

namespace {

constexpr uint8_t kDelayProperties = 1, kDelayGeometry = 2, kTextName = 4;
// Enough sections to reach every path without the harness's own walk growing with hostile counts.
constexpr int64_t kMaxSections = 16;

// What is appended to the model directory "<scratch>/m" to make the name opened.
struct OpenName {
  const char* suffix;  // "@" stands for the main file's name
  bool normalize;
};
const OpenName kOpenNames[8] = {
    {"/@", true},       {"", true},      {"/", true},         {"/@.wireframe", true},
    {"/@.lock", true},  {"/@.12", true}, {"/@.12.lock", true}, {"/@", false},
};

std::string NameToOpen(uint8_t mode, const std::string& mainName) {
  std::string name = RescueFuzzModelDir();
  for (const char* p = kOpenNames[(mode >> 3) & 7].suffix; *p; ++p) {
    if (*p == '@') name += mainName;
    else name += *p;
  }
  return name;
}

// What a caller does with a model it was given; a refused side file stops
// only its own step.
void Browse(RescueModel* model) {
  RescueFuzzRun([&] {
    delete model->VendorName();
    delete model->UserName();
    model->IJKPreference();
    model->GetLogicalOrder();
    for (int32_t code = 0; code < 90; ++code) RescueFindObject(model, code, 1);
  });
  RescueFuzzRun([&] { model->GetDocumentList()->GetDocument(0); });
  // The tree build asks each section for its edge set once the wireframe data is read.
  RescueFuzzRun([&] {
    model->LoadWireframes();
    for (int64_t i = 0; i < model->Sections->count && i < kMaxSections; ++i) model->Sections->items[i]->GetEdgeSet();
    model->UnloadWireframes();
  });
  FILE* sink = fopen("/dev/null", "wb");
  if (sink == nullptr) return;
  RescueFileCloser closer(sink);
  model->Context->FileVersion = model->ReadFileVersion;
  for (int64_t i = 0; i < model->Geobodies->count; ++i) RescueFuzzRun([&] { model->Geobodies->items[i]->Write(sink); });
  for (int64_t i = 0; i < model->FaultIntersections->count; ++i)
    RescueFuzzRun([&] { model->FaultIntersections->items[i]->Write(sink); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  if (!pack.Unpack(data, size)) return 0;
  RescueFuzzClearDir(RescueFuzzModelDir());
  const std::string mainName = pack.mode & kTextName ? "m.txt" : "m.bin";
  pack.WriteFiles(RescueFuzzModelDir() + "/" + mainName);

  RescueContext context;
  context.DelayPropertyLoad = pack.mode & kDelayProperties ? 1 : 0;
  context.DelayGeometryLoad = pack.mode & kDelayGeometry ? 1 : 0;
  context.NormalizeNames = kOpenNames[(pack.mode >> 3) & 7].normalize ? 1 : 0;
  const std::string name = NameToOpen(pack.mode, mainName);
  RescueModel* model = nullptr;
  RescueFuzzRun([&] { model = RescueOpenModel(&context, name.c_str()); });
  // A failed open must leave nothing behind.
  if (model == nullptr && (context.Model != nullptr || context.File != nullptr || context.PropertyIndex != nullptr))
    abort();
  if (model != nullptr) Browse(model);
  delete model;
  return 0;
}
