// A stand-in for the model on the side-file seam, for tests, fuzzing and
// benchmarks: the paths, form, versions and flags a model would hold.
#ifndef RESCUE_SIDE_FILE_TEST_HOST_H
#define RESCUE_SIDE_FILE_TEST_HOST_H

#include <string>

#include "RescueContext.h"
#include "RescueSideFile.h"

// Each Host getter answers the field a test set. The defaults describe a binary file of read
// version 37, code version 37.0, with 8-byte widths, both swap flags set and the 32-bit limit on.
class SideFileTestHost : public RescueSideFileHost {
 public:
  RescueContext* context;
  std::string mainPath;
  std::string sourcePath;
  int16_t binary = 1;
  int32_t readFileVersion = 37;
  int32_t codeMajor = 37;
  int32_t codeMinor = 0;
  int16_t loadAllProperties = 0;
  int16_t loadAllGeometry = 0;
  int16_t limit32Bit = 1;
  int32_t runCountWidth = 8;
  int16_t runCountSwap = 1;
  int32_t intWidth = 8;
  int16_t intSwap = 1;
  RescueCoordinateSystem* coordinateSystem = nullptr;
  RescueSideFileSet files;

  explicit SideFileTestHost(RescueContext* c, std::string main = std::string()) : context(c), mainPath(std::move(main)) {}

  // The host's limit32Bit is copied into the context only when applyLimit is nonzero; otherwise
  // the context keeps its own Limit32Bit.
  RescueContext* ContextForWrite(int16_t applyLimit) override {
    if (applyLimit) context->Limit32Bit = limit32Bit;
    return context;
  }
  // Writes the host's four width and swap fields into the shared context, replacing whatever an
  // earlier read or write left there.
  void RestoreContextWidths() override {
    context->RunCountWidth = runCountWidth;
    context->RunCountSwap = runCountSwap;
    context->IntWidth = intWidth;
    context->IntSwap = intSwap;
  }
  // Backups and deletions are kept in the host's own file set, where a test can inspect them.
  void BackUpFile(const char* path) override { files.BackUpFile(context, path); }
  void QueueFileForDeletion(const char* path) override { files.QueueFileForDeletion(path); }
  RescueContext* HostContext() override { return context; }
  // An empty path is answered as null, so a test can leave mainPath or sourcePath empty to act as
  // a model without that file.
  const char* HostMainPath() override { return mainPath.empty() ? nullptr : mainPath.c_str(); }
  const char* HostSourcePath() override { return sourcePath.empty() ? nullptr : sourcePath.c_str(); }
  int16_t HostBinaryFlag() override { return binary; }
  int32_t HostReadFileVersion() override { return readFileVersion; }
  int32_t HostCodeVersionMajor() override { return codeMajor; }
  int32_t HostCodeVersionMinor() override { return codeMinor; }
  int16_t HostLoadAllProperties() override { return loadAllProperties; }
  int16_t HostLoadAllGeometry() override { return loadAllGeometry; }
  RescueCoordinateSystem* HostCoordinateSystem() override { return coordinateSystem; }
};

#endif
