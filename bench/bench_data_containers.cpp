// Data containers:
// - BM_ResolveTimeStep: the first use of a time step that names n property
//   ids (in random order) of a container of n properties (10^4, 10^5, 10^6),
//   which builds the container's index and resolves every id, beside
//   building a std::unordered_map over the same ids (bound_ms). Aim: within
//   2x of the map, and ns_per_id flat as n grows.
// - BM_LoadContainers: loading a container file of 10^3, 10^4 and 10^5
//   containers of 10 properties each in both forms, beside a plain fread of
//   the same bytes. Aim: ns_per_property flat as the count grows.
// Each iteration starts from a list loaded (or freed) untimed. The files are
// written by the test-side writer into a scratch directory removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "PropertyTestKit.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueIdList.h"
#include "RescueModel.h"
#include "RescuePropertyGroup.h"

namespace {

constexpr int64_t kFirstPropertyId = 1000000;

modelfile::Model MainModel(bool binary) { return BareModel(37, binary ? modelfile::Form::Binary : modelfile::Form::Text); }

std::string MainPath(bool binary) { return BenchScratch::File(binary ? "m.bin" : "m.txt"); }

// One opened model per form, for the whole run.
RescueModel* Model(bool binary) {
  static std::map<bool, std::unique_ptr<OpenedModel>> models;
  std::unique_ptr<OpenedModel>& opened = models[binary];
  if (!opened) {
    if (!modelfile::WriteModelFile(MainModel(binary), MainPath(binary))) BenchScratch::Fail("main file");
    opened = OpenPath(MainPath(binary));
    if (!opened->model) BenchScratch::Fail("open");
  }
  return opened->model.get();
}

// A property of the container's form with an unnamed float array.
modelfile::Property BenchProperty(int64_t id) {
  modelfile::Property p;
  p.id = id;
  p.ownerKind = 4;
  p.array.id = id + 1;
  return p;
}

void WriteOnce(bool binary, int64_t id, const std::function<modelfile::DataContainerFile()>& make) {
  const std::string path = MainPath(binary) + "." + std::to_string(id);
  if (std::filesystem::exists(path)) return;
  if (!modelfile::WriteBytes(modelfile::WriteDataContainerFile(MainModel(binary), make()), path))
    BenchScratch::Fail("container file");
}

// ---- resolution ---------------------------------------------------------------------------------

// One container of n properties and one group whose step names every one of them, shuffled.
int64_t ResolutionFile(int64_t n) {
  const int64_t id = 100 + n;
  WriteOnce(true, id, [n] {
    modelfile::DataContainer container = SampleContainer();
    container.properties.reserve(static_cast<size_t>(n));
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < n; ++i) {
      container.properties.push_back(BenchProperty(kFirstPropertyId + 2 * i));
      ids.push_back(kFirstPropertyId + 2 * i);
    }
    std::shuffle(ids.begin(), ids.end(), std::mt19937_64(7));
    modelfile::PropertyGroup group;
    group.id = 50;
    group.timeSteps = {{51, "All", 0, ids, std::nullopt, {}}};
    container.groups = {group};
    modelfile::DataContainerFile file;
    file.containers = {container};
    return file;
  });
  return id;
}

void BM_ResolveTimeStep(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int64_t id = ResolutionFile(n);
  RescueModel* model = Model(true);
  std::unique_ptr<RescueDataContainerList> list;
  RescueTimeStepGroup* step = nullptr;
  std::vector<std::pair<int64_t, RescueProperty*>> entries;
  std::unordered_map<int64_t, RescueProperty*> map;
  auto prepare = [&] {
    list.reset();
    map = {};
    list.reset(new RescueDataContainerList(model, id));
    if (list->Containers->count != 1) return false;
    RescueDataContainer* container = list->Containers->At(0);
    step = container->PropertyGroups->At(0)->TimeStepGroups->At(0);
    // The same ids in the step's order, with the properties they name.
    entries.clear();
    for (int64_t i = 0; i < step->PendingPropertyIds->count; ++i) {
      const int64_t pid = step->PendingPropertyIds->At(i);
      entries.emplace_back(pid, container->Properties->At((pid - kFirstPropertyId) / 2));
    }
    return true;
  };
  BenchBesideBound(
      state, [&] { return step->PropertyCount() == n; },
      [&] {
        for (const auto& e : entries) map.emplace(e.first, e.second);
        benchmark::DoNotOptimize(map.size());
        return static_cast<int64_t>(map.size()) == n;
      },
      BenchNoProbe(), prepare);
  state.counters["ns_per_id"] = state.counters["ms"] * 1e6 / static_cast<double>(n);
}

// ---- loading ------------------------------------------------------------------------------------------

int64_t LoadFile(bool binary, int64_t containers) {
  const int64_t id = 200 + containers;
  WriteOnce(binary, id, [containers] {
    modelfile::DataContainerFile file;
    file.containers.reserve(static_cast<size_t>(containers));
    for (int64_t c = 0; c < containers; ++c) {
      modelfile::DataContainer container = SampleContainer();
      for (int64_t p = 0; p < 10; ++p) container.properties.push_back(BenchProperty(kFirstPropertyId + 10 * c + p));
      file.containers.push_back(std::move(container));
    }
    return file;
  });
  return id;
}

void BM_LoadContainers(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t containers = state.range(1);
  const int64_t id = LoadFile(binary, containers);
  RescueModel* model = Model(binary);
  const std::string path = MainPath(binary) + "." + std::to_string(id);
  const size_t size = static_cast<size_t>(std::filesystem::file_size(path));
  std::unique_ptr<RescueDataContainerList> list;
  std::vector<char> buffer;
  BenchBesideBound(
      state,
      [&] {
        list.reset(new RescueDataContainerList(model, id));
        return list->Containers->count == containers;
      },
      [&] {
        buffer.resize(size);
        FILE* f = fopen(path.c_str(), "rb");
        const bool read = f != nullptr && fread(buffer.data(), 1, size, f) == size;
        if (f != nullptr) fclose(f);
        benchmark::DoNotOptimize(buffer.data());
        return read;
      },
      BenchNoProbe(),
      [&] {
        list.reset();
        buffer = {};
        return true;
      });
  state.counters["ns_per_property"] = state.counters["ms"] * 1e6 / static_cast<double>(10 * containers);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

BENCHMARK(BM_ResolveTimeStep)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("ids")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void LoadSizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {1000, 10000, 100000}) b->Args({binary, n});
  b->ArgNames({"binary", "containers"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

BENCHMARK(BM_LoadContainers)->Apply(LoadSizes);

}  // namespace
