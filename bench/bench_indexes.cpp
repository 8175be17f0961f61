// Insert and find n objects in the id index (keyed by id) and the reference
// set (keyed by address), in increasing and in random key order, beside
// std::map and std::unordered_map on the same keys. Arguments: n, random (0/1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "RescueContext.h"
#include "RescueIdIndex.h"
#include "RescueObject.h"
#include "RescueReferenceSet.h"

namespace {

class IdObject : public RescueObject {
 public:
  explicit IdObject(RescueContext* c) : RescueObject(c, R_PROPERTY) {}
};

// n objects with ids 1 .. n, laid out in increasing address order, and the
// order in which a run visits them.
struct Keys {
  RescueContext context;
  std::deque<IdObject> objects;
  std::vector<RescueObject*> order;

  Keys(int64_t n, bool random) {
    for (int64_t i = 0; i < n; ++i) objects.emplace_back(&context);
    std::vector<IdObject*> byAddress;
    for (IdObject& o : objects) byAddress.push_back(&o);
    std::sort(byAddress.begin(), byAddress.end());
    int64_t id = 1;
    for (IdObject* o : byAddress) {
      o->Id = id++;
      order.push_back(o);
    }
    if (random) std::shuffle(order.begin(), order.end(), std::mt19937_64(42));
  }
};

uintptr_t Address(const RescueObject* o) { return reinterpret_cast<uintptr_t>(o); }

void Finish(benchmark::State& state, int64_t n) { state.SetItemsProcessed(state.iterations() * n); }

// ---- by id --------------------------------------------------------------------

void IdIndexInsert(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    RescueIdIndex index;
    for (RescueObject* o : keys.order) index.Insert(o);
    benchmark::DoNotOptimize(index.count);
  }
  Finish(state, state.range(0));
}

void IdIndexFind(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  RescueIdIndex index;
  for (RescueObject* o : keys.order) index.Insert(o);
  for (auto _ : state)
    for (RescueObject* o : keys.order) benchmark::DoNotOptimize(index.FindById(o->Id));
  Finish(state, state.range(0));
}

void MapByIdInsert(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    std::map<int64_t, RescueObject*> map;
    for (RescueObject* o : keys.order) map.emplace(o->Id, o);
    benchmark::DoNotOptimize(map.size());
  }
  Finish(state, state.range(0));
}

void MapByIdFind(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  std::map<int64_t, RescueObject*> map;
  for (RescueObject* o : keys.order) map.emplace(o->Id, o);
  for (auto _ : state)
    for (RescueObject* o : keys.order) benchmark::DoNotOptimize(map.find(o->Id));
  Finish(state, state.range(0));
}

void HashByIdInsert(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    std::unordered_map<int64_t, RescueObject*> map;
    for (RescueObject* o : keys.order) map.emplace(o->Id, o);
    benchmark::DoNotOptimize(map.size());
  }
  Finish(state, state.range(0));
}

void HashByIdFind(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  std::unordered_map<int64_t, RescueObject*> map;
  for (RescueObject* o : keys.order) map.emplace(o->Id, o);
  for (auto _ : state)
    for (RescueObject* o : keys.order) benchmark::DoNotOptimize(map.find(o->Id));
  Finish(state, state.range(0));
}

// ---- by address ---------------------------------------------------------------

void ReferenceSetAdd(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    RescueReferenceSet set;
    for (RescueObject* o : keys.order) set.Add(o);
    benchmark::DoNotOptimize(set.count);
  }
  Finish(state, state.range(0));
}

void ReferenceSetContains(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  RescueReferenceSet set;
  for (RescueObject* o : keys.order) set.Add(o);
  for (auto _ : state)
    for (RescueObject* o : keys.order) benchmark::DoNotOptimize(set.Contains(o));
  Finish(state, state.range(0));
}

void MapByAddressInsert(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    std::map<uintptr_t, RescueObject*> map;
    for (RescueObject* o : keys.order) map.emplace(Address(o), o);
    benchmark::DoNotOptimize(map.size());
  }
  Finish(state, state.range(0));
}

void MapByAddressFind(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  std::map<uintptr_t, RescueObject*> map;
  for (RescueObject* o : keys.order) map.emplace(Address(o), o);
  for (auto _ : state)
    for (RescueObject* o : keys.order) benchmark::DoNotOptimize(map.find(Address(o)));
  Finish(state, state.range(0));
}

void HashByAddressInsert(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    std::unordered_map<uintptr_t, RescueObject*> map;
    for (RescueObject* o : keys.order) map.emplace(Address(o), o);
    benchmark::DoNotOptimize(map.size());
  }
  Finish(state, state.range(0));
}

void HashByAddressFind(benchmark::State& state) {
  Keys keys(state.range(0), state.range(1) != 0);
  std::unordered_map<uintptr_t, RescueObject*> map;
  for (RescueObject* o : keys.order) map.emplace(Address(o), o);
  for (auto _ : state)
    for (RescueObject* o : keys.order) benchmark::DoNotOptimize(map.find(Address(o)));
  Finish(state, state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t random : {0, 1})
    for (int64_t n : {10000, 100000, 1000000}) b->Args({n, random});
  b->ArgNames({"n", "random"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(IdIndexInsert)->Apply(Sizes);
BENCHMARK(MapByIdInsert)->Apply(Sizes);
BENCHMARK(HashByIdInsert)->Apply(Sizes);
BENCHMARK(IdIndexFind)->Apply(Sizes);
BENCHMARK(MapByIdFind)->Apply(Sizes);
BENCHMARK(HashByIdFind)->Apply(Sizes);
BENCHMARK(ReferenceSetAdd)->Apply(Sizes);
BENCHMARK(MapByAddressInsert)->Apply(Sizes);
BENCHMARK(HashByAddressInsert)->Apply(Sizes);
BENCHMARK(ReferenceSetContains)->Apply(Sizes);
BENCHMARK(MapByAddressFind)->Apply(Sizes);
BENCHMARK(HashByAddressFind)->Apply(Sizes);
