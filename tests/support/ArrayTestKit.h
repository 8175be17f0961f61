// Fixtures for the value-array and triplet tests: a model directory with a
// stand-in model, grids of given axes, and records read from text.
#ifndef RESCUE_ARRAY_TEST_KIT_H
#define RESCUE_ARRAY_TEST_KIT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RescueContext.h"
#include "RescueGrid.h"
#include "RescueSideFile.h"
#include "RescueString.h"
#include "SideFileTestHost.h"
#include "TestFiles.h"

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The end-marker record of a binary side file.
inline Bytes BinaryMarker() { return Cat({HexBytes("00 16"), Text("abracadabra jump jump"), HexBytes("00")}); }

class SideFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    c.FileVersion = 37;
    c.ReadFileVersion = 37;
    host.mainPath = dir.File("m.bin");
  }

  // A grid of the given (low bound, count) axes, owned by the fixture.
  RescueGrid* MakeGrid(std::vector<std::pair<int64_t, int64_t>> axes) {
    grids.emplace_back(new RescueGrid(&c, 0, axes[0].first, axes[0].second));
    RescueGrid* grid = grids.back().get();
    for (size_t a = 1; a < axes.size(); ++a)
      grid->Axes->Append(new RescueGridAxis(&c, grid, axes[a].first, axes[a].second));
    return grid;
  }

  // Reads a record of class T from text lines, at the given file version.
  template <typename T>
  std::unique_ptr<T> ReadText(const std::string& text, int32_t version = 37) {
    TempStream s(text);
    int16_t binary = c.BinaryFlag;
    int32_t read = c.ReadFileVersion;
    c.BinaryFlag = 0;
    c.ReadFileVersion = version;
    std::unique_ptr<T> object(new T(&c, s.get()));
    c.BinaryFlag = binary;
    c.ReadFileVersion = read;
    return object;
  }

  std::string SidePath(int64_t id) { return host.mainPath + "." + std::to_string(id); }
  std::string ErrorText() { return c.ErrorText ? c.ErrorText->CStr() : ""; }

  TempDir dir;
  RescueContext c;
  SideFileTestHost host{&c};
  std::vector<std::unique_ptr<RescueGrid>> grids;
};

#endif
