// Helpers for the geometry tests: a model holding global geometries, written
// with their side files into a temporary directory and opened, and the bytes
// of its files.
#ifndef RESCUE_GEOMETRY_TEST_KIT_H
#define RESCUE_GEOMETRY_TEST_KIT_H

#include <memory>
#include <string>

#include "ArrayTestKit.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "PropertyTestKit.h"
#include "RescueGeometry.h"
#include "TestFiles.h"

namespace geometrytest {

inline std::string FileBytes(const std::string& path) { return arraytest::FileText(path); }

// A bare model of the version and form holding the geometries, with the
// stored widths of the trailer given.
inline modelfile::Model ModelWith(int version, modelfile::Form form, std::vector<modelfile::Geometry> geometries,
                                  const std::string& codeVersion = "37.0") {
  modelfile::Model m = BareModel(version, form);
  m.trailer.codeVersion = codeVersion;
  m.globalGeometries = std::move(geometries);
  return m;
}

// A geometry of the id on a grid of NI x NJ x NK nodes (all axes from 0, no
// steps) whose data has every position empty, zero layer values and every
// node active.
inline modelfile::Geometry GeometryOn(int64_t id, int64_t ni, int64_t nj, int64_t nk) {
  modelfile::Geometry g;
  g.id = id;
  g.grid.id = id + 1;
  g.grid.axes = {{0, 0, ni, 0, 0, {}}, {0, 0, nj, 0, 0, {}}, {0, 0, nk, 0, 0, {}}};
  g.data.ni = ni;
  g.data.nj = nj;
  g.data.nk = nk;
  g.data.columns.resize(static_cast<size_t>(ni * nj));
  g.data.kLayerValues.assign(static_cast<size_t>(nk), 0);
  g.data.statusCount = ni * nj * nk;
  g.data.statusWords.assign(static_cast<size_t>(ni * nj * nk / 16 + 1), 0);
  return g;
}

// The model's main file and side files in a directory of their own, opened.
class GeometryFiles {
 public:
  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;

  std::string Main() const { return dir.File(ModelFileName(m)); }
  std::string Side(int64_t id) const { return Main() + "." + std::to_string(id); }
  void WriteSide(int64_t id, const std::string& bytes) const { modelfile::WriteBytes(bytes, Side(id)); }
  void WriteGeometryFile(int64_t id, const modelfile::GeometryFile& file) const {
    WriteSide(id, modelfile::WriteGeometryFile(m, file));
  }
  // Writes the main file and, for each geometry from version 14, its data as
  // "<main>.<id>" (counter 4), then opens it with the delays given.
  RescueModel* Open(const modelfile::Model& model, int16_t delayProperty = 1, int16_t delayGeometry = 1,
                    bool sideFiles = true) {
    m = model;
    modelfile::WriteModelFile(m, Main());
    if (sideFiles && m.version >= 14)
      for (const modelfile::Geometry& g : m.globalGeometries) WriteData(g);
    opened = OpenPath(Main(), delayProperty, delayGeometry);
    return opened->model.get();
  }
  RescueModel* model() const { return opened->model.get(); }
  RescueContext* context() const { return opened->context.get(); }
  RescueGeometry* Global(int64_t i) const { return model()->GlobalGeometries->At(i); }
  std::string ErrorText() const { return opened->ErrorText(); }

 private:
  void WriteData(const modelfile::Geometry& g) const {
    modelfile::GeometryFile file;
    file.saveCounter = 4;
    file.data = g.data;
    WriteGeometryFile(g.id, file);
    for (const modelfile::Geometry& lgr : g.lgrs) WriteData(lgr);
  }
};

}  // namespace geometrytest

#endif
