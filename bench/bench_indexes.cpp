// Insert and find n objects in the id index (keyed by id) and the reference
// set (keyed by address), in increasing and in random key order, beside
// std::map and std::unordered_map on the same keys. Arguments: n, random (0/1).
//
// BM_ListAppend: n appends (10^4 to 10^7) to each of two pointer lists or two
// id lists at once, as a reader fills a record's lists, with a small
// allocation before each append (the element it holds), beside the same
// appends to two std::vector, by turns in each iteration into the same
// memory, both fresh and reused memory as BenchBounds.h tells them (counters
// ms, bound_ms, ratio: the least times; ns_per_append).
// Aim: within 2x of std::vector, and ns_per_append flat as n grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "BenchBounds.h"
#include "RescueContext.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueObject.h"
#include "RescuePointerList.h"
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

// ---- growing lists ---------------------------------------------------------------

// The small block each append is given before it, freed after the step.
struct Element {
  int64_t value[2];
};

// The two lists of a step; the pointer lists only borrow their elements.
template <typename List>
struct TwoLists {
  List a, b;
  ~TwoLists() {
    if constexpr (std::is_same_v<List, RescuePointerList<Element>>) {
      a.Clear();
      b.Clear();
    }
  }
};

// n appends to each of two lists at once, each after a small allocation; the
// blocks are freed after the step.
template <typename Append>
bool AppendPairs(int64_t n, std::vector<Element*>& blocks, Append append) {
  blocks.clear();
  for (int64_t i = 0; i < n; ++i) {
    for (int side = 0; side < 2; ++side) {
      Element* e = new Element{{i, side}};
      blocks.push_back(e);
      append(side, e);
    }
  }
  return true;
}

void BM_ListAppend(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool ids = state.range(1) != 0;
  const int memory = static_cast<int>(state.range(2));
  BenchUseMemory(memory);
  std::vector<Element*> blocks;
  blocks.reserve(static_cast<size_t>(2 * n));
  auto freeBlocks = [&] {
    for (Element* e : blocks) delete e;
    blocks.clear();
  };
  auto library = [&] {
    bool ok;
    if (ids) {
      TwoLists<RescueIdList> lists;
      ok = AppendPairs(n, blocks, [&](int side, Element* e) { (side ? lists.b : lists.a).Append(e->value[0]); });
      ok = ok && lists.a.count == n && lists.b.At(n - 1) == n - 1;
    } else {
      TwoLists<RescuePointerList<Element>> lists;
      ok = AppendPairs(n, blocks, [&](int side, Element* e) { (side ? lists.b : lists.a).Append(e); });
      ok = ok && lists.a.count == n && lists.b.At(n - 1)->value[1] == 1;
    }
    freeBlocks();
    return ok;
  };
  auto bound = [&] {
    bool ok;
    if (ids) {
      std::vector<int64_t> a, b;
      ok = AppendPairs(n, blocks, [&](int side, Element* e) { (side ? b : a).push_back(e->value[0]); });
      ok = ok && static_cast<int64_t>(a.size()) == n;
    } else {
      std::vector<Element*> a, b;
      ok = AppendPairs(n, blocks, [&](int side, Element* e) { (side ? b : a).push_back(e); });
      ok = ok && static_cast<int64_t>(a.size()) == n;
    }
    freeBlocks();
    return ok;
  };
  auto release = [&] {
    BenchReleaseMemory(memory);
    return true;
  };
  BenchBesideBound(state, library, bound, BenchNoProbe(), release);
  state.counters["ns_per_append"] = state.counters["ms"] * 1e6 / static_cast<double>(2 * n);
  state.SetLabel(std::string(ids ? "id lists, " : "pointer lists, ") + BenchMemoryName(memory));
  BenchUseMemory(kFreshMemory);
}

void ListSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "ids", "memory"})->Unit(benchmark::kMillisecond)->UseManualTime();
  for (int64_t memory : {kFreshMemory, kReusedMemory})
    for (int64_t ids : {0, 1})
      for (int64_t n : {10000, 100000, 1000000, 10000000}) b->Args({n, ids, memory});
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
BENCHMARK(BM_ListAppend)->Apply(ListSizes);
