// The geometry view and node evaluation, each figure beside its bound
// (BenchBesideBound: ms, bound_ms, ratio):
//
// - The view of a loaded geometry with the first-and-last option on
//   (QuorvaneTree::ShowGeometry, the rows into the list included): 1000 x
//   1000 x 100 nodes of z-stacks and 1000 x 1000 x 21 of coordinate lines,
//   each beside the view of a 21 x 21 x 21 geometry of the same kind, which
//   shows the same rows (1,000 cells, 1,000 nodes, 1,000 status rows). The
//   load is timed apart (load_ms, its file's read and objects). Aim: within
//   2x. Needs a display (run under xvfb-run); without one it skips.
// - NodeValues over every node of 200 x 200 x 100 nodes of z-stacks and of
//   empty positions, beside a plain loop that computes the same coordinates
//   from the axes and the z-stacks' arrays (the sums checked equal). Aim:
//   within 3x.
// - The model tree of a geometry whose fault holds 10^3 to 10^6 cell pairs,
//   beside the same build of a fault of one pair. Aim: flat in the pair
//   count. Needs a display (run under xvfb-run); without one it skips.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "BenchBounds.h"
#include "BenchFrames.h"
#include "BenchGeometries.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "PropertyListCtrl.h"
#include "QuorvaneFrame.h"
#include "QuorvaneTree.h"
#include "RescueContext.h"
#include "RescueFaultIntersection.h"
#include "RescueGeometry.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueModel.h"

namespace {

using modelfile::Form;

bool gui = false;

enum ColumnKind { kEmpty = 0, kZStacks = 1, kLines = 2 };

const char* KindName(int kind) { return kind == kZStacks ? "z-stacks" : kind == kLines ? "coordinate lines" : "empty"; }

// A model of one global geometry 130 of NI x NJ x NK nodes whose every
// position holds the kind; each column's values are equal, so its coded body is one run.
std::string WriteModel(int kind, int64_t ni, int64_t nj, int64_t nk) {
  const std::string main = BenchScratch::File(std::string(KindName(kind)) + "-" + std::to_string(ni) + "x" +
                                              std::to_string(nj) + "x" + std::to_string(nk) + ".bin");
  modelfile::Model m = BareModel(37, Form::Binary);
  modelfile::Geometry g = GeometryOn(130, ni, nj, nk);
  modelfile::GeometryData& d = g.data;
  d.columns.resize(static_cast<size_t>(ni * nj));
  for (int64_t slot = 0; slot < ni * nj; ++slot) {
    modelfile::Column& c = d.columns[static_cast<size_t>(slot)];
    const float depth = 500 + static_cast<float>(slot % 997);
    c.kind = kind;
    if (kind == kZStacks) c.values.assign(static_cast<size_t>(nk), depth);
    if (kind == kLines) {
      const float x = 10 * static_cast<float>(slot / nj), y = 10 * static_cast<float>(slot % nj);
      c.top[0] = c.bottom[0] = x;
      c.top[1] = c.bottom[1] = y + 1;
      c.top[2] = depth;
      c.bottom[2] = depth + 40;
      c.innerZ.assign(static_cast<size_t>(nk - 2), depth + 20);
    }
  }
  if (!modelfile::WriteBytes(modelfile::WriteGeometryFile(m, {3, 1, std::move(g.data), true}), main + ".130"))
    BenchScratch::Fail(main.c_str());
  g.data = modelfile::GeometryData();
  m.globalGeometries.push_back(std::move(g));
  if (!modelfile::WriteBytes(modelfile::WriteModelFile(m), main))
    BenchScratch::Fail(main.c_str());
  return main;
}

RescueGeometry* GeometryOf(QuorvaneFrame* frame) { return frame->GetTree()->GetModel()->GlobalGeometries->At(0); }

// ---- the view ------------------------------------------------------------------------------------

void BM_ShowGeometry(benchmark::State& state) {
  if (!gui) {
    state.SkipWithError("no display");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  const int64_t nk = kind == kZStacks ? 100 : 21;
  QuorvaneFrame* large = BenchOpenFrame(WriteModel(kind, 1000, 1000, nk));
  QuorvaneFrame* small = BenchOpenFrame(WriteModel(kind, 21, 21, 21));
  RescueGeometry* geometry = GeometryOf(large);
  RescueGeometry* boundGeometry = GeometryOf(small);
  // The tree's build loaded both; the large one's load is timed once more on its own.
  geometry->Unload();
  const auto t0 = std::chrono::steady_clock::now();
  if (!geometry->Load()) std::abort();
  const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  QuorvaneTree* tree = large->GetTree();
  QuorvaneTree* boundTree = small->GetTree();
  PropertyListCtrl* list = large->GetPropertyList();
  PropertyListCtrl* boundList = small->GetPropertyList();
  BenchBesideBound(
      state,
      [&] {
        tree->ShowGeometry(geometry);
        return list->GetLineCount() == boundList->GetLineCount() && list->GetLineCount() > 3000;
      },
      [&] {
        boundTree->ShowGeometry(boundGeometry);
        return boundList->GetLineCount() > 3000;
      });
  state.counters["load_ms"] = loadSeconds * 1e3;
  state.counters["rows"] = static_cast<double>(list->GetLineCount());
  state.SetLabel(KindName(kind));
  large->Destroy();
  small->Destroy();
  BenchPump();
}
BENCHMARK(BM_ShowGeometry)->Arg(kZStacks)->Arg(kLines)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- node values ---------------------------------------------------------------------------------

void BM_NodeValues(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int64_t ni = 200, nj = 200, nk = 100;
  RescueContext context;
  std::unique_ptr<RescueModel> model(RescueOpenModel(&context, WriteModel(kind, ni, nj, nk).c_str()));
  if (model == nullptr) std::abort();
  RescueGeometry* g = model->GlobalGeometries->At(0);
  g->EnsureLoaded();
  const RescueGridAxis* xAxis = g->Grid->Axis(0);
  const RescueGridAxis* yAxis = g->Grid->Axis(1);
  const RescueGridAxis* zAxis = g->Grid->Axis(2);
  double sum = 0, boundSum = 0;
  BenchBesideBound(
      state,
      [&] {
        sum = 0;
        float x = 0, y = 0, z = 0;
        for (int i = 0; i < ni; ++i)
          for (int j = 0; j < nj; ++j)
            for (int k = 0; k < nk; ++k)
              if (g->NodeValues(i, j, k, &x, &y, &z)) sum += static_cast<double>(x) + y + z;
        return sum == boundSum;
      },
      [&] {
        boundSum = 0;
        for (int64_t i = 0; i < ni; ++i)
          for (int64_t j = 0; j < nj; ++j) {
            const RescueGeometryObject* column = g->Pillars[i * nj + j];
            const float* zs = column != nullptr ? static_cast<const RescueZStack*>(column)->Z : nullptr;
            for (int64_t k = 0; k < nk; ++k) {
              const float x = xAxis->CoordinateAt(i), y = yAxis->CoordinateAt(j);
              const float z = zs != nullptr ? zs[k] : zAxis->CoordinateAt(k);
              boundSum += static_cast<double>(x) + y + z;
            }
          }
        return boundSum != 0;
      });
  state.counters["ns_per_node"] = state.counters["ms"] * 1e6 / static_cast<double>(ni * nj * nk);
  state.SetLabel(KindName(kind));
}
BENCHMARK(BM_NodeValues)->Arg(kZStacks)->Arg(kEmpty)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the tree of a large fault -----------------------------------------------------------------


std::string WriteFaultModel(int64_t pairs) {
  modelfile::Model model = BareModel(37, Form::Binary);
  modelfile::Geometry g = GeometryOn(130, 2, 2, 2);
  g.data.columns.resize(4);
  modelfile::StairSteppedFault fault;
  fault.id = 140;
  fault.ijSurfaceId = 9;
  fault.pairs.resize(static_cast<size_t>(pairs));
  g.data.faults = {fault};
  model.globalGeometries = {g};
  const std::string main = BenchScratch::File("fault-" + std::to_string(pairs) + ".bin");
  WriteFile(main, modelfile::WriteModelFile(model));
  WriteFile(main + ".130", modelfile::WriteGeometryFile(model, {3, 1, g.data, true}));
  return main;
}


void BM_TreeOfAFault(benchmark::State& state) {
  if (!gui) {
    state.SkipWithError("no display");
    return;
  }
  const int64_t pairs = state.range(0);
  QuorvaneFrame* large = BenchOpenFrame(WriteFaultModel(pairs));
  QuorvaneFrame* small = BenchOpenFrame(WriteFaultModel(1));
  QuorvaneTree* tree = large->GetTree();
  QuorvaneTree* boundTree = small->GetTree();
  const size_t nodes = boundTree->GetCount();
  BenchBesideBound(
      state,
      [&] {
        tree->RebuildTree();
        return tree->GetCount() == nodes &&
               tree->GetModel()->GlobalGeometries->At(0)->StairSteppedFaults->At(0)->CellPairCount == pairs;
      },
      [&] {
        boundTree->RebuildTree();
        return boundTree->GetCount() == nodes;
      });
  state.counters["pairs"] = static_cast<double>(pairs);
  large->Destroy();
  small->Destroy();
  BenchPump();
}
BENCHMARK(BM_TreeOfAFault)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return BenchMainWithToolkit(argc, argv, &gui); }
