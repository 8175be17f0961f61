// Relinking 10^4, 10^5 and 10^6 surface cells against 10^2, 10^3 and 10^4 IJ
// surfaces (the load of the file that holds them), beside a careful loader
// reading the same records and joining each cell to its IJ surface through a
// hash map (BenchBesideBound: ms, bound_ms, ratio). Aim: linear (ns_per_cell
// flat).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchBounds.h"
#include "BenchGeometries.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescueReferenceSet.h"
#include "RescueSurface.h"

namespace {

using modelfile::Form;

// ---- relinking surface cells -------------------------------------------------------------------

constexpr int64_t kFirstIJ = 1000000;

// m sections of one IJ surface each, and a geometry whose data holds n cells on them in turn.
std::string WriteCellModel(int64_t n, int64_t m) {
  // Each section holds one IJ surface whose id steps by 4 from kFirstIJ, with its grid and nodes
  // at the next two ids, so no two surfaces' ids meet.
  modelfile::Model model = BareModel(37, Form::Binary);
  for (int64_t s = 0; s < m; ++s) {
    modelfile::Section section;
    section.id = 500000 + s;
    section.name = "S";
    modelfile::IJSurface ij;
    ij.id = kFirstIJ + 4 * s;
    ij.grid.id = ij.id + 1;
    ij.nodes.id = ij.id + 2;
    section.surface.ijSurfaces = {ij};
    model.sections.push_back(section);
  }
  modelfile::Geometry g = GeometryOn(130, 1, 1, 1);
  g.data.columns.resize(1);
  // Cells go to the surfaces in turn: cell c names the surface of section c % m, so with m = 100,
  // cell 250 names kFirstIJ + 200.
  for (int64_t c = 0; c < n; ++c) g.data.surfaceCells.push_back({kFirstIJ + 4 * (c % m), c, c + 1, 0, 0, {}, {}});
  model.globalGeometries = {g};
  const std::string main = BenchScratch::File("cells-" + std::to_string(n) + ".bin");
  WriteFile(main, modelfile::WriteModelFile(model));
  WriteFile(main + ".130", modelfile::WriteGeometryFile(model, {3, 1, g.data, true}));
  return main;
}

// The bound's cell holds the record's surface id, its next two values and a fourth value narrowed
// to 32 bits; set points at the list of cells joined to that surface.
struct BoundCell : BenchSized<RescueSurfaceCell> {
  int64_t ij = 0, first = 0, second = 0;
  int32_t value = 0;
  std::vector<BoundCell*>* set = nullptr;
};

void BM_RelinkSurfaceCells(benchmark::State& state) {
  const int64_t n = state.range(0), m = state.range(1);
  const std::string main = WriteCellModel(n, m);
  OpenModel open(main);
  RescueGeometry* g = open.Geometry();
  std::vector<unsigned char> bytes;
  std::unordered_map<int64_t, std::vector<BoundCell*>> sets;
  // Every surface's key exists before timing, so the bound's join only looks up and never inserts.
  for (int64_t s = 0; s < m; ++s) sets[kFirstIJ + 4 * s];
  std::vector<BoundCell*> cells;
  // Frees the bound's cells and empties each list but keeps every key.
  auto clear = [&] {
    for (BoundCell* cell : cells) delete cell;
    cells.clear();
    for (auto& entry : sets) entry.second.clear();
  };
  BenchBesideBound(
      state,
      [&] {
        if (g->Load() != 1 || g->SurfaceCells->count != n) return false;
        // The last cell having its surface shows that the relink reached the end of the list.
        return g->SurfaceCells->At(n - 1)->IJSurface != nullptr;
      },
      [&] {
        if (!BenchReadFile(main + ".130", &bytes)) return false;
        BenchRecordCursor c(bytes, true);
        c.SkipHeader(20);
        c.Int32();
        c.Float();
        c.Int64();
        c.Int64();
        c.Int64();
        c.Int64();  // the empty position
        const int64_t count = c.Int64();
        cells.reserve(static_cast<size_t>(count));
        // A failed read stops the loop, and the count check below then fails the run.
        for (int64_t i = 0; i < count && c.ok; ++i) {
          BoundCell* cell = new BoundCell;
          cell->ij = c.Int64();
          cell->first = c.Int64();
          cell->second = c.Int64();
          cell->value = static_cast<int32_t>(c.Int64());
          c.Int64();
          c.SkipRecordEnd();
          // A cell naming no known surface keeps a null set but stays in cells, so that clear
          // still frees it.
          const auto found = sets.find(cell->ij);
          if (found != sets.end()) {
            cell->set = &found->second;
            found->second.push_back(cell);
          }
          cells.push_back(cell);
        }
        return c.ok && static_cast<int64_t>(cells.size()) == n;
      },
      BenchNoProbe(),
      [&] {
        // Undoes both loads, so each timed run starts from nothing.
        g->Unload();
        clear();
        return true;
      });
  g->Unload();
  clear();
  // For example, 50 ms over 10^5 cells gives 500 ns per cell; a flat value across sizes means the
  // relink is linear.
  state.counters["ns_per_cell"] = state.counters["ms"] * 1e6 / static_cast<double>(n);
}
// Each size keeps 100 cells per IJ surface, so only the scale changes.
BENCHMARK(BM_RelinkSurfaceCells)
    ->ArgNames({"cells", "ij_surfaces"})
    ->Args({10000, 100})
    ->Args({100000, 1000})
    ->Args({1000000, 10000})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
