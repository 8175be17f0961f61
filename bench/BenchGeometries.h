// The models of the geometry benchmarks: a bare model of the version and
// form, a geometry on a grid of NI x NJ x NK nodes whose columns the
// caller gives, and a model file of one global geometry opened.
#ifndef RESCUE_BENCH_GEOMETRIES_H
#define RESCUE_BENCH_GEOMETRIES_H

#include <cstdint>
#include <memory>
#include <string>

#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueGeometry.h"
#include "RescueModel.h"

inline modelfile::Model BareModel(int64_t version, modelfile::Form form) {
  modelfile::Model m;
  m.version = static_cast<int>(version);
  m.form = form;
  m.name = "Bench";
  m.coordinateSystem.axes[0] = {1, "X", "m", {}};
  m.coordinateSystem.axes[1] = {2, "Y", "m", {}};
  m.coordinateSystem.axes[2] = {3, "Z", "m", {}};
  m.trailer.codeVersion = "37.6";
  return m;
}

// A geometry of NI x NJ x NK nodes; its data is written by the caller.
inline modelfile::Geometry GeometryOn(int64_t id, int64_t ni, int64_t nj, int64_t nk) {
  modelfile::Geometry g;
  g.id = id;
  g.grid.id = id + 1;
  g.grid.axes = {{1, 0, ni, 0, 10, {}}, {2, 0, nj, 0, 10, {}}, {3, 0, nk, 1000, 2, {}}};
  modelfile::GeometryData& d = g.data;
  d.missingValue = -999;
  d.ni = ni;
  d.nj = nj;
  d.nk = nk;
  d.kLayerValues.assign(static_cast<size_t>(nk), 0);
  d.statusCount = ni * nj * nk;
  d.statusWords.assign(static_cast<size_t>(d.statusCount / 16 + 1), 0);
  return g;
}

// The bytes written to the file; a file that cannot be written ends the run.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  if (!modelfile::WriteBytes(bytes, path)) BenchScratch::Fail(path.c_str());
  return true;
}

// A model file opened (keeping no backups), with its one global geometry; a
// file that does not open so ends the run.
struct OpenModel {
  std::unique_ptr<RescueContext> context;
  std::unique_ptr<RescueModel> model;
  explicit OpenModel(const std::string& main) : context(new RescueContext) {
    context->KeepBackups = 0;
    model.reset(RescueOpenModel(context.get(), main.c_str()));
    if (model == nullptr || model->GlobalGeometries->count != 1) BenchScratch::Fail(main.c_str());
  }
  ~OpenModel() { model.reset(); }
  RescueGeometry* Geometry() const { return model->GlobalGeometries->At(0); }
};

#endif
