// The model that hosts fuzz_side_files' records when the pack's mode asks for
// one (SideFilePack::kModelHost): a small main file of the pack's version and
// form whose trailer stores the pack's integer widths, with a coordinate
// system whose axes the records' grid axes can name. The harness opens it as a
// real model and relinks the records through it; the seed writer does the same.
#ifndef RESCUE_FUZZ_HOST_MODEL_H
#define RESCUE_FUZZ_HOST_MODEL_H

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "ModelFileWriter.h"
#include "SideFilePack.h"

// The ids of the host model's X, Y and Z axes.
constexpr int64_t kRescueFuzzHostAxisIds[3] = {51, 52, 53};

// The main file's bytes, or an empty string for a form and version that no
// main file has (text at version 11).
inline const std::string& RescueFuzzHostModel(uint8_t mode, int version) {
  static std::map<int, std::string> made;
  const bool binary = mode & SideFilePack::kBinary;
  const bool narrow = mode & SideFilePack::kNarrow;
  const bool unswapped = mode & SideFilePack::kUnswapped;
  const int key = version << 3 | (binary ? 1 : 0) | (narrow ? 2 : 0) | (unswapped ? 4 : 0);
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  std::string& bytes = made[key];
  if (version == 11 && !binary) return bytes;

  modelfile::Model m;
  m.version = version;
  m.form = binary ? modelfile::Form::Binary : modelfile::Form::Text;
  m.name = "Host";
  m.coordinateSystem.id = 50;
  m.coordinateSystem.name = "Local";
  const char* names[3] = {"X", "Y", "Z"};
  for (int a = 0; a < 3; ++a) {
    m.coordinateSystem.axes[a].id = kRescueFuzzHostAxisIds[a];
    m.coordinateSystem.axes[a].name = names[a];
    m.coordinateSystem.axes[a].unitOfMeasure = "m";
  }
  // The trailer's marks say how the integers are stored: 1 four bytes, 0
  // eight, both byte-swapped; 4 not swapped, four bytes when the companion is set.
  m.trailer.codeVersion = "37.0";
  const uint8_t mark = unswapped ? 4 : narrow ? 1 : 0;
  const uint8_t companion = unswapped && narrow ? 1 : 0;
  m.trailer.runCountMark = m.trailer.intMark = mark;
  m.trailer.runCountCompanion = m.trailer.intCompanion = companion;
  try {
    bytes = modelfile::WriteModelFile(m);
  } catch (const std::exception&) {
    bytes.clear();
  }
  return bytes;
}

#endif
