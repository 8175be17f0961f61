// Writes the example model set: one binary and one text model, each in a model
// directory of its own (<dir>/Example/Example.bin, <dir>/ExampleText/ExampleText.txt),
// so that either directory can be opened by name.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ModelFileWriter.h"

namespace {

using namespace modelfile;

Model ExampleModel(Form form) {
  Model m;
  m.version = 37;
  m.form = form;
  m.saveCounter = 1;
  m.name = form == Form::Binary ? "Example" : "Example Text";

  CoordinateSystem& cs = m.coordinateSystem;
  cs.id = 1;
  cs.name = "ED50 UTM 31N";
  cs.orientation = 0;
  cs.axes[0] = {2, "Easting", "m", {}};
  cs.axes[1] = {3, "Northing", "m", {}};
  cs.axes[2] = {4, "Depth", "m", {}};
  Vertex origin;
  origin.name = "Origin";
  origin.x = 452000.5;
  origin.y = 6780000.25;
  origin.z = 0;
  cs.originVertex.push_back(origin);
  cs.inZone = 31;
  cs.semiMajorAxis = 6378388;
  cs.eccentricityOrSemiMinorAxis = 0.0819918899790298;
  cs.centralLong = 3;
  cs.falseEasting = 500000;
  cs.hasEpsgId = true;
  cs.epsgId = 23031;

  // Top Reservoir, Upper Sand, Intra Shale, Channel Erosion, Lower Sand, Base Reservoir, Late Faulting.
  m.units = {{10, "Upper Sand", 0, 0, 0, 0, 0, {}}, {11, "Lower Sand", 0, 0, 0, 0, 0, {}}};
  m.horizons = {{20, "Top Reservoir", 0, 0, 0, 0, 0, {}},
                {21, "Intra Shale", 0, 0, 0, 0, 0, {}},
                {22, "Base Reservoir", 0, 0, 0, 0, 0, {}}};
  EventDescr erosion;
  erosion.id = 30;
  erosion.name = "Channel Erosion";
  EventDescr faulting;
  faulting.id = 31;
  faulting.name = "Late Faulting";
  m.eventDescriptions = {erosion, faulting};
  m.logicalOrder = {{5, 20}, {4, 10}, {5, 21}, {63, 30}, {4, 11}, {5, 22}, {63, 31}};

  Reservoir reservoir;
  reservoir.id = 40;
  reservoir.name = "Main Reservoir";
  reservoir.objectIds = {10, 11};
  m.reservoirs = {reservoir};

  m.nameValuePairs = {{"Field", "Example Field"}, {"Preferred User Orientation", "IJK"}};

  History creator;
  creator.id = 50;
  creator.changeDescription = "Rescue Creator Record: example model set";
  creator.parsableDescription =
      "<vendor>Quorvane</vendor><version>37.6</version><date>2026-01-15T09:30:00 Z</date><user>example</user>";
  creator.timeStamp = "2026-01-15T09:30:00 Z";
  creator.outputs = {{20, 1}};
  m.histories = {creator};

  m.rotation = 12.5f;
  // Code version 37.6 with both width marks saying 8-byte big-endian integers.
  m.trailer.codeVersion = "37.6";
  m.trailer.runCountMark = 0;
  m.trailer.intMark = 255;
  return m;
}

// Two wireframes: 70 with line work of every element kind in its side file,
// 71 with a record only. Their owners are not among the example's objects.
ModelWireframeFile ExampleWireframeFile(Form form) {
  ModelWireframeFile file;
  file.form = form;
  file.saveCounter = 1;
  file.wireframes = {{70, 7, 80, 2, 2, 1, 1, {}, {}}, {71, 34, 81, 0, 1, 0, 0, {}, {}}};
  return file;
}

WireframeSideFile ExampleLineWork(Form form) {
  WireframeSideFile file;
  file.form = form;
  file.saveCounter = 1;
  FillSampleLineWork(file, 70);
  for (PolyLine& line : file.polyLines) {
    for (PolyLineNode& node : line.nodes) {
      node.x = 452100.5;
      node.y = 6780200.25;
      node.z = 1850;
      node.uvs = {{0.25f, 0.75f, 90, {}}};
      node.bugs = {{3, 0.5f, 91, {}}};
      node.uvts = {{0.5f, 0.5f, 92, 0, {}}};
    }
  }
  file.edgeSets[0].ownerTypeCode = 7;
  file.edgeSets[0].ownerId = 80;
  file.trimLoops[0].loopClass = "Fault trace";
  return file;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && written;
}

bool WriteInModelDirectory(const std::string& dir, const std::string& name, const char* extension,
                           const Model& model) {
  const std::filesystem::path modelDir = std::filesystem::path(dir) / name;
  std::error_code error;
  std::filesystem::create_directories(modelDir, error);
  const std::string path = (modelDir / (name + extension)).string();
  if (error || !WriteModelFile(model, path) ||
      !WriteBytes(path + ".wireframe", WriteModelWireframeFile(ExampleWireframeFile(model.form))) ||
      !WriteBytes(path + ".70", WriteWireframeSideFile(ExampleLineWork(model.form)))) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  bool ok = WriteInModelDirectory(argv[1], "Example", ".bin", ExampleModel(Form::Binary));
  ok = WriteInModelDirectory(argv[1], "ExampleText", ".txt", ExampleModel(Form::Text)) && ok;
  return ok ? 0 : 1;
}
