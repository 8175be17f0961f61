// The models of the geometry benchmarks: a bare model of the version and
// form, and a geometry on a grid of NI x NJ x NK nodes whose columns the
// caller gives.
#ifndef RESCUE_BENCH_GEOMETRIES_H
#define RESCUE_BENCH_GEOMETRIES_H

#include <cstdint>

#include "ModelFileWriter.h"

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

#endif
