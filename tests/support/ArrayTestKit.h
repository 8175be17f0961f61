// Fixtures for the value-array and triplet tests: a model directory with a
// stand-in model, grids of given axes, and records read from text; and the
// helpers the value-array test files share.
#ifndef RESCUE_ARRAY_TEST_KIT_H
#define RESCUE_ARRAY_TEST_KIT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "RescueArray.h"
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

// Found by argument lookup, so they stand beside the types.
inline bool operator==(const RescueFloatPair& a, const RescueFloatPair& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RescueFloatTriple& a, const RescueFloatTriple& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline std::ostream& operator<<(std::ostream& o, const RescueFloatPair& v) { return o << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& o, const RescueFloatTriple& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// The value-array tests, in files by theme, share one fixture and these helpers.
namespace arraytest {

inline std::string Record(int64_t id, const std::string& null, int cellCentered = 0) {
  return "pressure\nPRESSURE\nbar\n" + std::to_string(cellCentered) + "\n" + std::to_string(id) + "\nEOD\n" + null + "\n";
}

template <typename A, typename T>
void SetValues(A* array, const std::vector<T>& values) {
  free(array->Values);
  array->Values = static_cast<T*>(malloc(values.size() * sizeof(T) + 1));
  if (!values.empty()) memcpy(array->Values, values.data(), values.size() * sizeof(T));
  array->ValueLength = static_cast<int64_t>(values.size());
}

template <typename A>
auto Held(const A* array) {
  using T = std::remove_pointer_t<decltype(array->Values)>;
  return std::vector<T>(array->Values, array->Values + (array->Values ? array->ValueLength : 0));
}

inline std::string FileText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

inline const Bytes kTitle = Text("Rescue Property File");

class ArrayTest : public SideFileFixture {};

}  // namespace arraytest

#endif
