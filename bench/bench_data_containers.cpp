// Data containers:
// - BM_ResolveTimeStep: the first use of a time step that names n property
//   ids (in random order) of a container of n properties (10^4, 10^5, 10^6),
//   which builds the container's index and resolves every id, beside
//   building a std::unordered_map over the same ids (bound_ms). Aim: within
//   2x of the map, and ns_per_id flat as n grows.
// - BM_LoadContainers: loading a container file of 10^3, 10^4 and 10^5
//   containers of 10 properties each in both forms, into fresh and into
//   reused memory, by turns with a careful loader of the same bytes: it reads
//   the file with fread and builds the same objects (container, grid and its
//   axes, name/value bag and its texts, properties and their arrays with their
//   three names), one allocation of the library's size per object, with the
//   same back links, and is checked against the library's objects (counts and
//   a checksum of every value) before the timing. BM_FreadContainers, a plain
//   read of the same bytes, is the floor. Aim: ns_per_property flat as the
//   count grows.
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
#include "RescueArray.h"
#include "RescueDataContainer.h"
#include "RescueGrid.h"
#include "RescueIdList.h"
#include "RescueModel.h"
#include "RescueNameValueBag.h"
#include "RescueProperty.h"
#include "RescuePropertyGroup.h"

namespace {

// Resolution properties take the ids kFirstPropertyId + 2 i, so their arrays (id + 1) get the odd
// ids in between. Load properties take kFirstPropertyId + 10 c + p instead, for container c and
// property p.
constexpr int64_t kFirstPropertyId = 1000000;

// Both the main file and every container file are written from this description, so a container
// file always has the same form as the model that loads it.
modelfile::Model MainModel(bool binary) { return BareModel(37, binary ? modelfile::Form::Binary : modelfile::Form::Text); }

std::string MainPath(bool binary) { return BenchScratch::File(binary ? "m.bin" : "m.txt"); }

// One opened model per form, for the whole run.
RescueModel* Model(bool binary) {
  // The map is keyed by form, so at most two models are written and opened, and they stay open
  // until the program exits. The first call for a form writes the main file before opening it; a
  // failed write or open stops the run through BenchScratch::Fail.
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
  // This is the owner kind that ReadProperty accepts; any other value makes the careful loader
  // refuse the property.
  p.ownerKind = 4;
  // The array's id is one past the property's: property 1000002 gets array 1000003.
  p.array.id = id + 1;
  return p;
}

void WriteOnce(bool binary, int64_t id, const std::function<modelfile::DataContainerFile()>& make) {
  const std::string path = MainPath(binary) + "." + std::to_string(id);
  // An existing file is kept, so later runs with the same id skip make() and the write entirely;
  // the id alone decides the name, as in "m.bin.10100".
  if (std::filesystem::exists(path)) return;
  if (!modelfile::WriteBytes(modelfile::WriteDataContainerFile(MainModel(binary), make()), path))
    BenchScratch::Fail("container file");
}

// ---- resolution ---------------------------------------------------------------------------------

// One container of n properties and one group whose step names every one of them, shuffled.
int64_t ResolutionFile(int64_t n) {
  // For example, n = 10^4 gives id 10100. The resolution file is always written in binary form.
  const int64_t id = 100 + n;
  WriteOnce(true, id, [n] {
    modelfile::DataContainer container = SampleContainer();
    container.properties.reserve(static_cast<size_t>(n));
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < n; ++i) {
      container.properties.push_back(BenchProperty(kFirstPropertyId + 2 * i));
      ids.push_back(kFirstPropertyId + 2 * i);
    }
    // The fixed seed gives the same shuffled order on every run, and that order is not the
    // container's own order.
    std::shuffle(ids.begin(), ids.end(), std::mt19937_64(7));
    modelfile::PropertyGroup group;
    group.id = 50;
    // The group has a single time step whose id list is the shuffled ids, so the step names all n
    // properties.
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
  // Runs untimed before each turn. It drops the previous list and empties the map, so every timed
  // resolution is a first use and the map is built from empty. It returns false unless the file
  // gave exactly one container.
  auto prepare = [&] {
    list.reset();
    map = {};
    list.reset(new RescueDataContainerList(model, id));
    if (list->Containers->count != 1) return false;
    RescueDataContainer* container = list->Containers->At(0);
    step = container->PropertyGroups->At(0)->TimeStepGroups->At(0);
    // The same ids in the step's order, with the properties they name.
    entries.clear();
    // The pending ids are read before the timing, in the step's order. Each id's property index is
    // recovered from the id: pid 1000010 gives (1000010 - 1000000) / 2 = 5.
    for (int64_t i = 0; i < step->PendingPropertyIds->count; ++i) {
      const int64_t pid = step->PendingPropertyIds->At(i);
      entries.emplace_back(pid, container->Properties->At((pid - kFirstPropertyId) / 2));
    }
    return true;
  };
  // The figure passes only when the step reports all n properties. The bound inserts the same n
  // pairs, in the same order, into the emptied map, and DoNotOptimize keeps that work from being
  // dropped.
  BenchBesideBound(
      state, [&] { return step->PropertyCount() == n; },
      [&] {
        for (const auto& e : entries) map.emplace(e.first, e.second);
        benchmark::DoNotOptimize(map.size());
        return static_cast<int64_t>(map.size()) == n;
      },
      BenchNoProbe(), prepare);
  // The conversion is ms × 10^6 / n; for example, 5 ms over 10^4 ids gives 500 ns per id.
  state.counters["ns_per_id"] = state.counters["ms"] * 1e6 / static_cast<double>(n);
}

// ---- loading ------------------------------------------------------------------------------------------

int64_t LoadFile(bool binary, int64_t containers) {
  // For example, 1000 containers give id 1200. Each form has its own file, because the path starts
  // from that form's main path.
  const int64_t id = 200 + containers;
  WriteOnce(binary, id, [containers] {
    modelfile::DataContainerFile file;
    file.containers.reserve(static_cast<size_t>(containers));
    for (int64_t c = 0; c < containers; ++c) {
      modelfile::DataContainer container = SampleContainer();
      // Property p of container c gets the id kFirstPropertyId + 10 c + p, so property 3 of
      // container 2 is 1000023, and no id repeats across containers.
      for (int64_t p = 0; p < 10; ++p) container.properties.push_back(BenchProperty(kFirstPropertyId + 10 * c + p));
      file.containers.push_back(std::move(container));
    }
    return file;
  });
  return id;
}

// ---- the careful loader -------------------------------------------------------------------------------

struct Axis : BenchSized<RescueGridAxis> {
  // ReadGrid fills these in the order they are declared.
  int64_t coordinateAxisId, lowBound, count;
  float origin, step;
};
struct Grid : BenchSized<RescueGrid> {
  int64_t id;
  int32_t orientation;
  // Owned by the grid and deleted with it.
  RescuePointerList<Axis>* axes;
  ~Grid() { delete axes; }
};
struct Bag : BenchSized<RescueNameValueBag> {
  // Both arrays come from calloc and hold at least ten slots. Slots past count stay null, and the
  // destructor frees the arrays with free to match that allocation.
  RescueString** keys;
  RescueString** values;
  int64_t count;
  ~Bag() {
    for (int64_t i = 0; i < count; ++i) {
      delete keys[i];
      delete values[i];
    }
    free(keys);
    free(values);
  }
};
struct Array : BenchSized<RescueArrayFloat> {
  RescueString* name;
  RescueString* type;
  RescueString* unit;
  int16_t cellCentered;
  int64_t id;
  float nullValue;
  // A back link to the owning container's grid; it is not deleted with the array.
  const Grid* grid;
  ~Array() {
    delete name;
    delete type;
    delete unit;
  }
};
struct Container;
struct Property : BenchSized<RescueProperty> {
  int64_t id;
  int16_t storedFlag;
  int32_t gridLocation;
  Array* array;
  // A back link only; the destructor deletes just the array.
  const Container* owner;
  ~Property() { delete array; }
};
struct Container : BenchSized<RescueDataContainer> {
  Grid* grid;
  Bag* bag;
  RescuePointerList<Property>* properties;
  // LoadContainers refuses any file whose group count is not zero, so this list stays empty and is
  // summed as a count of 0.
  RescuePointerList<Property>* groups;  // the files hold none
  ~Container() {
    delete grid;
    delete bag;
    delete properties;
    delete groups;
  }
};

Grid* ReadGrid(BenchRecordCursor& c) {
  // Braced initialisers are evaluated left to right, so the id is read before the orientation and
  // axis count that follow.
  auto* grid = new Grid{{}, c.Int64(), 0, new RescuePointerList<Axis>};
  grid->orientation = static_cast<int32_t>(c.Int64());
  const int64_t n = c.Int64();
  grid->axes->Reserve(n);
  // The loop stops at the first failed read; the cursor's ok flag then carries the failure out to
  // LoadContainers.
  for (int64_t i = 0; i < n && c.ok; ++i) {
    auto* axis = new Axis;
    axis->coordinateAxisId = c.Int64();
    axis->lowBound = c.Int64();
    axis->count = c.Int64();
    axis->origin = c.Float();
    axis->step = c.Float();
    // Each axis ends its own record, and the grid record ends after its last axis.
    c.SkipRecordEnd();
    grid->axes->Append(axis);
  }
  c.SkipRecordEnd();
  return grid;
}

Bag* ReadBag(BenchRecordCursor& c) {
  // A negative count is read as zero. There are at least ten slots, so n = 3 gives 10 slots and n
  // = 25 gives 25.
  const int64_t n = std::max<int64_t>(c.Int64(), 0);
  const size_t slots = static_cast<size_t>(std::max<int64_t>(n, 10));
  auto* bag = new Bag{{}, static_cast<RescueString**>(calloc(slots, sizeof(RescueString*))),
                      static_cast<RescueString**>(calloc(slots, sizeof(RescueString*))), 0};
  for (int64_t i = 0; i < n && c.ok; ++i) {
    bag->keys[i] = BenchNewString(c.StreamString());
    bag->values[i] = BenchNewString(c.StreamString());
    // The count grows one pair at a time, so if a read fails midway the destructor deletes only
    // the strings that were made.
    bag->count = i + 1;
  }
  return bag;
}

// A data-container property with an unnamed float array and no colour table.
Property* ReadProperty(BenchRecordCursor& c, Container* owner) {
  // The id is read first because of left-to-right braced initialisation. The owner link is set
  // before any check, and the array stays null until the property passes the check.
  auto* property = new Property{{}, c.Int64(), 0, 0, nullptr, owner};
  property->storedFlag = c.Flag();
  const int64_t ownerKind = c.Int64();
  property->gridLocation = static_cast<int32_t>(c.Int64());
  // Because of short-circuit evaluation, the array type is read only when the owner kind matches.
  // Either mismatch deletes the property and returns null.
  if (ownerKind != 4 || c.Int64() != R_ARRAY_FLOAT) {
    delete property;
    return nullptr;
  }
  auto* array = new Array;
  property->array = array;
  array->name = BenchNewString(c.Line());
  array->type = BenchNewString(c.Line());
  array->unit = BenchNewString(c.Line());
  array->cellCentered = c.Flag();
  array->id = c.Int64();
  c.SkipRecordEnd();
  array->nullValue = c.Float();
  // This needs the owner's grid to be read already; LoadContainers reads the grid before any
  // property.
  array->grid = owner->grid;
  // A value of 1 here is refused like the other cases: the property is deleted together with its
  // new array.
  if (c.Int64() == 1) {
    delete property;
    return nullptr;
  }
  c.SkipRecordEnd();
  return property;
}

bool LoadContainers(const std::vector<unsigned char>& bytes, bool binary, RescuePointerList<Container>* list) {
  BenchRecordCursor c(bytes, binary);
  // The header, the save counter and then the container count are read in the order the file holds
  // them; only the count is kept.
  c.SkipHeader(26);
  c.Int64();  // the save counter
  const int64_t n = c.Int64();
  list->Reserve(n);
  for (int64_t i = 0; i < n && c.ok; ++i) {
    // The container is appended before its parts are read, so it is still reachable from the list
    // when a later read returns false.
    auto* container = new Container{{}, nullptr, nullptr, new RescuePointerList<Property>, new RescuePointerList<Property>};
    list->Append(container);
    container->grid = ReadGrid(c);
    container->bag = ReadBag(c);
    const int64_t properties = c.Int64();
    container->properties->Reserve(properties);
    for (int64_t p = 0; p < properties && c.ok; ++p) {
      Property* property = ReadProperty(c, container);
      // One refused property fails the whole load, which fails the comparison with the library's
      // load.
      if (property == nullptr) return false;
      container->properties->Append(property);
    }
    // The group count that follows the properties must be zero; anything else fails the load.
    if (c.Int64() != 0) return false;
  }
  // A loop cut short by a failed read returns false here even though each step returned normally.
  return c.ok;
}

// ---- the same checksum over both ---------------------------------------------------------------------

template <typename AxisT>
void AddAxis(BenchChecksum& sum, const AxisT& a) {
  // Both checksums add these five axis fields, in this order, through this one function.
  sum.Add(a.coordinateAxisId);
  sum.Add(a.lowBound);
  sum.Add(a.count);
  sum.Add(a.origin);
  sum.Add(a.step);
}

// Every Add here must match the careful loader's SumOf field for field and in the same order;
// otherwise the checksums differ even when the objects agree.
BenchChecksum SumOf(const RescueDataContainerList& list) {
  BenchChecksum sum;
  sum.Add(list.Containers->count);
  for (int64_t i = 0; i < list.Containers->count; ++i) {
    const RescueDataContainer* c = list.Containers->items[i];
    sum.Add(c->Grid->Id);
    sum.Add(c->Grid->Orientation);
    sum.Add(c->Grid->Axes->count);
    for (int64_t a = 0; a < c->Grid->Axes->count; ++a) {
      const RescueGridAxis* axis = c->Grid->Axes->items[a];
      // The library's axis is copied into an Axis so that AddAxis sees the same field names on
      // both sides.
      AddAxis(sum, Axis{{}, axis->CoordinateSystemAxisId, axis->LowBound, axis->Count, axis->Origin, axis->Step});
    }
    sum.Add(c->NameValuePairs->count);
    for (int64_t k = 0; k < c->NameValuePairs->count; ++k) {
      sum.Add(BenchText(c->NameValuePairs->keys[k]));
      sum.Add(BenchText(c->NameValuePairs->values[k]));
    }
    sum.Add(c->Properties->count);
    for (int64_t p = 0; p < c->Properties->count; ++p) {
      const RescueProperty* property = c->Properties->items[p];
      // The cast gives null for any array that is not a float array. The flag below then adds 0
      // and the array's fields are skipped.
      const RescueArrayFloat* array = dynamic_cast<const RescueArrayFloat*>(property->ValueArray);
      sum.Add(property->Id);
      sum.Add(property->StoredFlag);
      sum.Add(property->GridLocation);
      // One flag covers both the back link and the array type. The careful side adds only its
      // owner test, because every careful property holds a float array.
      sum.Add(static_cast<int64_t>(property->OwnerDataContainer == c && array != nullptr));
      if (array == nullptr) continue;
      sum.Add(BenchText(array->PropertyName));
      sum.Add(BenchText(array->PropertyType));
      sum.Add(BenchText(array->UnitOfMeasure));
      sum.Add(array->CellCentered);
      sum.Add(array->Id);
      sum.Add(array->NullValue);
      // Adds 1 when the array's grid is the container's own grid.
      sum.Add(static_cast<int64_t>(array->Grid == c->Grid));
    }
    sum.Add(c->PropertyGroups->count);
  }
  return sum;
}

BenchChecksum SumOf(const RescuePointerList<Container>& list) {
  BenchChecksum sum;
  sum.Add(list.count);
  for (int64_t i = 0; i < list.count; ++i) {
    const Container* c = list.items[i];
    sum.Add(c->grid->id);
    sum.Add(c->grid->orientation);
    sum.Add(c->grid->axes->count);
    for (int64_t a = 0; a < c->grid->axes->count; ++a) AddAxis(sum, *c->grid->axes->items[a]);
    sum.Add(c->bag->count);
    for (int64_t k = 0; k < c->bag->count; ++k) {
      sum.Add(BenchText(c->bag->keys[k]));
      sum.Add(BenchText(c->bag->values[k]));
    }
    sum.Add(c->properties->count);
    for (int64_t p = 0; p < c->properties->count; ++p) {
      const Property* property = c->properties->items[p];
      const Array* array = property->array;
      sum.Add(property->id);
      sum.Add(property->storedFlag);
      sum.Add(property->gridLocation);
      sum.Add(static_cast<int64_t>(property->owner == c));
      sum.Add(BenchText(array->name));
      sum.Add(BenchText(array->type));
      sum.Add(BenchText(array->unit));
      sum.Add(array->cellCentered);
      sum.Add(array->id);
      sum.Add(array->nullValue);
      sum.Add(static_cast<int64_t>(array->grid == c->grid));
    }
    sum.Add(c->groups->count);
  }
  return sum;
}

// ---- the load beside its careful loader --------------------------------------------------------------

void BM_LoadContainers(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t containers = state.range(1);
  const int memory = static_cast<int>(state.range(2));
  // The container file is written before the model is opened; a first call to Model also writes
  // the main file.
  const int64_t id = LoadFile(binary, containers);
  RescueModel* model = Model(binary);
  const std::string path = MainPath(binary) + "." + std::to_string(id);
  std::unique_ptr<RescueDataContainerList> list;
  std::unique_ptr<RescuePointerList<Container>> careful;
  std::vector<unsigned char> bytes;
  // This is the timed library load. It succeeds only when every container written comes back.
  auto load = [&] {
    list.reset(new RescueDataContainerList(model, id));
    return list->Containers->count == containers;
  };
  // The careful side's time includes its own read of the file. The byte buffer is kept from one
  // turn to the next.
  auto bound = [&] {
    careful.reset(new RescuePointerList<Container>);
    return BenchReadFile(path, &bytes) && LoadContainers(bytes, binary, careful.get());
  };
  // Untimed between turns. It frees both loaders' objects before applying the memory mode, then
  // reports success.
  auto release = [&] {
    list.reset();
    careful.reset();
    BenchReleaseMemory(memory);
    return true;
  };
  BenchUseMemory(memory);
  release();
  // The timing runs only when both loads give equal checksums, so a disagreement leaves
  // BenchBesideBound unrun.
  if (BenchSameResult(state, load, bound, [&] { return SumOf(*list); }, [&] { return SumOf(*careful); }))
    BenchBesideBound(state, load, bound, BenchNoProbe(), release);
  release();
  // Whatever the memory argument was, the run ends with kFreshMemory in place.
  BenchUseMemory(kFreshMemory);
  // The conversion is ms × 10^6 / (10 × containers); for example, 20 ms over 1000 containers gives
  // 2000 ns per property.
  state.counters["ns_per_property"] = state.counters["ms"] * 1e6 / static_cast<double>(10 * containers);
  // Taken from the careful loader's last read; it stays 0 if that loader never read the file.
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.SetLabel(BenchMemoryName(memory));
}

// The floor: one fread of the same bytes into a buffer kept from one read to the next.
void BM_FreadContainers(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t containers = state.range(1);
  const std::string path = MainPath(binary) + "." + std::to_string(LoadFile(binary, containers));
  std::vector<unsigned char> bytes;
  // The vector is reused, so after the first read only the bytes are read again.
  for (auto _ : state) {
    if (!BenchReadFile(path, &bytes)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// Three sizes, each run five times, timed by hand and reported in milliseconds.
BENCHMARK(BM_ResolveTimeStep)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("ids")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// This gives twelve cases: binary first, three sizes each, and fresh then reused memory for each
// size.
void LoadSizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {1000, 10000, 100000})
      for (int memory : {kFreshMemory, kReusedMemory}) b->Args({binary, n, memory});
  b->ArgNames({"binary", "containers", "memory"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
}

// Six cases timed by the wall clock. With no fixed count set, the library chooses the number of
// iterations.
void ReadSizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {1000, 10000, 100000}) b->Args({binary, n});
  b->ArgNames({"binary", "containers"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LoadContainers)->Apply(LoadSizes);
BENCHMARK(BM_FreadContainers)->Apply(ReadSizes);

}  // namespace
