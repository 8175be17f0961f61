// Arbitrary bytes opened as a model from a file in a temporary directory. The
// first byte picks the delay options; when the rest holds the marker below,
// the bytes after it become the model's wireframe file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueDocument.h"
#include "RescueModel.h"
#include "RescueString.h"

namespace {

const char kWireframeMarker[] = "\n=wireframe=\n";

const std::string& ScratchDir() {
  static std::string path = [] {
    char pattern[] = "/tmp/rescue-fuzz-model-XXXXXX";
    char* dir = mkdtemp(pattern);
    return std::string(dir ? dir : "/tmp");
  }();
  return path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* out = fopen(path.c_str(), "wb");
  if (!out) return;
  fwrite(data, 1, size, out);
  fclose(out);
}

// What a caller does with a model it was given.
void Browse(RescueModel* model) {
  delete model->VendorName();
  delete model->UserName();
  model->IJKPreference();
  model->GetLogicalOrder();
  for (int32_t code = 0; code < 90; ++code) RescueFindObject(model, code, 1);
  model->GetDocumentList();
  model->LoadWireframes();
  model->UnloadWireframes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const uint8_t* body = data + 1;
  size_t modelSize = size - 1;
  const std::string path = ScratchDir() + "/model.bin";
  const std::string wireframe = path + ".wireframe";
  remove(wireframe.c_str());
  const void* marker = memmem(body, modelSize, kWireframeMarker, sizeof kWireframeMarker - 1);
  if (marker != nullptr) {
    size_t at = static_cast<const uint8_t*>(marker) - body;
    size_t skip = at + sizeof kWireframeMarker - 1;
    WriteFile(wireframe, body + skip, modelSize - skip);
    modelSize = at;
  }
  WriteFile(path, body, modelSize);

  RescueContext context;
  context.DelayPropertyLoad = options & 1;
  context.DelayGeometryLoad = (options >> 1) & 1;
  RescueModel* model = nullptr;
  RescueFuzzRun([&] { model = RescueOpenModel(&context, path.c_str()); });
  // A failed open must leave nothing behind.
  if (model == nullptr && (context.Model != nullptr || context.File != nullptr || context.PropertyIndex != nullptr))
    abort();
  if (model != nullptr) RescueFuzzRun([&] { Browse(model); });
  delete model;
  return 0;
}
