// Helpers for the block tests: the sample model of a version opened from a
// directory of its own with its side files, and the text of a name.
#ifndef RESCUE_BLOCK_TEST_KIT_H
#define RESCUE_BLOCK_TEST_KIT_H

#include <memory>
#include <string>
#include <utility>

#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RecordTestKit.h"
#include "RescueBlock.h"
#include "RescueModel.h"
#include "RescueString.h"
#include "TestFiles.h"

namespace blocktest {

inline const char* Text(const RescueString* s) { return s != nullptr && s->text != nullptr ? s->text : "(null)"; }

// The sample model of a version opened from its directory, with its side files.
struct OpenedSample {
  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;

  OpenedSample(modelfile::Model sample, int16_t delayGeometry = 1) : m(std::move(sample)) {
    const std::string path = dir.File(ModelFileName(m));
    modelfile::WriteModelFile(m, path);
    WriteSampleSideFiles(dir, m);
    opened = OpenPath(path, 1, delayGeometry);
    model = opened->model.get();
  }
  RescueContext* Context() const { return opened->context.get(); }
  RescueBlockUnit* Unit(int64_t id) const { return model->FindBlockUnit(id); }
  template <typename Write>
  std::string Written(int version, Write write) const {
    return recordtest::Written(Context(), m.form == modelfile::Form::Binary, version, write);
  }
};

}  // namespace blocktest

#endif
