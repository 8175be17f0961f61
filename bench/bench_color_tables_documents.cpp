// Loading a colour-table file (10^4, 10^5 and 10^6 entries, each with a
// first colour) and a document file (10^3, 10^4 and 10^5 documents, each
// with a name and two strings) in both forms, into fresh and into reused
// memory, by turns with a careful loader of the same bytes (counters ms,
// bound_ms, ratio: the least times): it reads the file with fread and builds
// the same objects (the table's arrays, a colour object with its name per
// colour; a document object with its name, string list and strings), one
// allocation of the library's size per object, and is checked against the
// library's objects (counts and a checksum of every value) before the timing.
// A plain fread of the same bytes is the floor. The files are written by the
// test-side writer into a scratch directory that is removed at the end.
// Counter ns_per_entry: the time per entry or document, which should stay
// flat as the count grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueDocument.h"
#include "RescueModel.h"
#include "SideFileTestHost.h"

namespace {

const std::string& Dir() { return BenchScratch::Dir(); }

modelfile::Model MainModel(bool binary) {
  modelfile::Model m;
  m.form = binary ? modelfile::Form::Binary : modelfile::Form::Text;
  m.name = "Tables";
  m.trailer.codeVersion = "37.0";
  return m;
}

std::string MainPath(bool binary) { return Dir() + (binary ? "/b.bin" : "/t.txt"); }

int64_t TableId(int64_t entries) { return 1000 + entries; }
int64_t DocumentsId(int64_t documents) { return 2000 + documents; }

void WriteOnce(const std::string& path, const std::string& bytes) {
  if (!std::filesystem::exists(path) && !modelfile::WriteBytes(bytes, path)) abort();
}

void MakeColorTableFile(bool binary, int64_t entries) {
  modelfile::ColorTableFile file;
  file.entries.resize(static_cast<size_t>(entries));
  for (int64_t i = 0; i < entries; ++i) {
    modelfile::ColorTableEntry& e = file.entries[static_cast<size_t>(i)];
    e.firstColorFlag = 1;
    e.first = {"c", {0.25f, 0.5f, static_cast<float>(i % 256) / 255}, {}};
    e.firstFlag = 1;
    e.firstValue = static_cast<float>(i);
    e.secondValue = static_cast<float>(i) + 0.5f;
  }
  const std::string path = MainPath(binary) + "." + std::to_string(TableId(entries));
  WriteOnce(path, modelfile::WriteColorTableFile(MainModel(binary), file));
}

void MakeDocumentFile(bool binary, int64_t documents) {
  modelfile::DocumentFile file;
  file.documents.resize(static_cast<size_t>(documents));
  for (int64_t i = 0; i < documents; ++i) {
    modelfile::Document& d = file.documents[static_cast<size_t>(i)];
    d.id = 10000000 + i;
    d.storedValue = i;
    d.nameFlag = 1;
    d.name = "Document " + std::to_string(i);
    d.strings = {"page " + std::to_string(i), "appendix"};
  }
  const std::string path = MainPath(binary) + "." + std::to_string(DocumentsId(documents));
  WriteOnce(path, modelfile::WriteDocumentFile(MainModel(binary), file));
}

// The colour table stands in a context of the main file's form, with a stand-in model.
struct TableSetup {
  RescueContext context;
  SideFileTestHost host{&context};
  std::unique_ptr<RescueColorTable> table;
  explicit TableSetup(bool binary, int64_t entries) {
    context.FileVersion = context.ReadFileVersion = 37;
    host.mainPath = MainPath(binary);
    host.binary = binary;
    const std::string record = std::to_string(TableId(entries)) + "\n0\nEOD\n";
    FILE* f = tmpfile();
    fputs(record.c_str(), f);
    rewind(f);
    table.reset(new RescueColorTable(&context, f));
    fclose(f);
    table->RelinkWithHost(nullptr, &host);
  }
};

// Times each load alone: the unload after it in the same iteration is not counted.
template <typename Load, typename Unload>
void TimeLoads(benchmark::State& state, int64_t entries, Load load, Unload unload) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    load();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unload();
  }
  state.counters["ns_per_entry"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(entries));
}

// The bound: the same bytes read into a fresh buffer of their size with one fread.
void ReadWhole(benchmark::State& state, const std::string& path, int64_t entries) {
  const size_t size = static_cast<size_t>(std::filesystem::file_size(path));
  char* buffer = nullptr;
  TimeLoads(
      state, entries,
      [&] {
        buffer = static_cast<char*>(malloc(size));
        FILE* f = fopen(path.c_str(), "rb");
        if (fread(buffer, 1, size, f) != size) state.SkipWithError("short read");
        fclose(f);
        benchmark::DoNotOptimize(buffer);
      },
      [&] { free(buffer); });
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

// ---- the careful loaders ------------------------------------------------------------------------

struct Color : BenchSized<RescueColor> {
  RescueString* name;
  float components[3];
  ~Color() { delete name; }
};

struct CarefulTable {
  int64_t count = 0;
  Color** first = nullptr;
  Color** second = nullptr;
  int16_t* firstFlags = nullptr;
  float* firstValues = nullptr;
  int16_t* secondFlags = nullptr;
  float* secondValues = nullptr;
  ~CarefulTable() {
    for (int64_t i = 0; i < count; ++i) {
      delete first[i];
      delete second[i];
    }
    for (void* p : {static_cast<void*>(first), static_cast<void*>(second), static_cast<void*>(firstFlags),
                    static_cast<void*>(firstValues), static_cast<void*>(secondFlags), static_cast<void*>(secondValues)})
      free(p);
  }
};

Color* ReadColor(BenchRecordCursor& c) {
  if (c.Int64() == 0) return nullptr;
  auto* color = new Color;
  color->name = BenchNewString(c.Line());
  for (float& component : color->components) component = c.Float();
  c.SkipRecordEnd();
  return color;
}

bool LoadTable(const std::vector<unsigned char>& bytes, bool binary, CarefulTable* t) {
  BenchRecordCursor c(bytes, binary);
  c.SkipHeader(23);
  c.Int32();  // the save counter
  const int64_t n = c.Int64();
  if (n < 0) return false;
  t->first = static_cast<Color**>(calloc(static_cast<size_t>(n), sizeof(Color*)));
  t->second = static_cast<Color**>(calloc(static_cast<size_t>(n), sizeof(Color*)));
  t->firstFlags = static_cast<int16_t*>(malloc(static_cast<size_t>(n) * sizeof(int16_t)));
  t->firstValues = static_cast<float*>(malloc(static_cast<size_t>(n) * sizeof(float)));
  t->secondFlags = static_cast<int16_t*>(malloc(static_cast<size_t>(n) * sizeof(int16_t)));
  t->secondValues = static_cast<float*>(malloc(static_cast<size_t>(n) * sizeof(float)));
  for (int64_t i = 0; i < n && c.ok; ++i) {
    t->count = i + 1;
    t->first[i] = ReadColor(c);
    t->second[i] = ReadColor(c);
    t->firstFlags[i] = c.Flag();
    t->firstValues[i] = c.Float();
    t->secondFlags[i] = c.Flag();
    t->secondValues[i] = c.Float();
  }
  c.SkipRecordEnd();
  return c.ok;
}

template <typename ColorT>
void AddColor(BenchChecksum& sum, const ColorT* color, std::string_view name, const float* components) {
  sum.Add(static_cast<int64_t>(color != nullptr));
  if (color == nullptr) return;
  sum.Add(name);
  for (int k = 0; k < 3; ++k) sum.Add(components[k]);
}

BenchChecksum SumOf(const RescueColorTable& t) {
  BenchChecksum sum;
  sum.Add(t.EntryCount);
  for (int64_t i = 0; i < t.EntryCount; ++i) {
    for (const RescueColor* color : {t.FirstColors[i], t.SecondColors[i]})
      AddColor(sum, color, color ? BenchText(color->Name) : "", color ? color->Components : nullptr);
    sum.Add(t.FirstFlags[i]);
    sum.Add(t.FirstValues[i]);
    sum.Add(t.SecondFlags[i]);
    sum.Add(t.SecondValues[i]);
  }
  return sum;
}

BenchChecksum SumOf(const CarefulTable& t) {
  BenchChecksum sum;
  sum.Add(t.count);
  for (int64_t i = 0; i < t.count; ++i) {
    for (const Color* color : {t.first[i], t.second[i]})
      AddColor(sum, color, color ? BenchText(color->name) : "", color ? color->components : nullptr);
    sum.Add(t.firstFlags[i]);
    sum.Add(t.firstValues[i]);
    sum.Add(t.secondFlags[i]);
    sum.Add(t.secondValues[i]);
  }
  return sum;
}

struct Document : BenchSized<RescueDocument> {
  int64_t id, storedValue;
  RescueString* name;
  RescuePointerList<RescueString>* strings;
  ~Document() {
    delete name;
    delete strings;
  }
};

Document* ReadDocument(BenchRecordCursor& c) {
  auto* d = new Document;
  d->id = c.Int64();
  d->storedValue = c.Int64();
  d->name = c.Int64() == 1 ? BenchNewString(c.StreamString()) : nullptr;
  d->strings = nullptr;
  const int64_t n = c.Int64();
  if (n > 0) d->strings = new RescuePointerList<RescueString>;
  for (int64_t i = 0; i < n && c.ok; ++i) {
    std::string_view text = c.StreamString();
    bool seen = false;
    for (int64_t k = 0; k < d->strings->count && !seen; ++k) seen = BenchText(d->strings->items[k]) == text;
    if (!seen) d->strings->Append(BenchNewString(text));
  }
  c.SkipRecordEnd();
  return d;
}

bool LoadDocuments(const std::vector<unsigned char>& bytes, bool binary, RescuePointerList<Document>* documents) {
  BenchRecordCursor c(bytes, binary);
  c.SkipHeader(20);
  c.Int64();  // the save counter
  const int64_t n = c.Int64();
  documents->Reserve(n);
  for (int64_t i = 0; i < n && c.ok; ++i) documents->Append(ReadDocument(c));
  return c.ok;
}

template <typename StringList>
void AddDocument(BenchChecksum& sum, int64_t id, int64_t value, const RescueString* name, const StringList* strings) {
  sum.Add(id);
  sum.Add(value);
  sum.Add(static_cast<int64_t>(name != nullptr));
  sum.Add(BenchText(name));
  sum.Add(strings != nullptr ? strings->count : -1);
  for (int64_t k = 0; strings != nullptr && k < strings->count; ++k) sum.Add(BenchText(strings->items[k]));
}

BenchChecksum SumOf(const RescueDocumentList& list) {
  BenchChecksum sum;
  sum.Add(list.Count);
  for (int64_t i = 0; i < list.Count; ++i) {
    const RescueDocument* d = list.Documents[i];
    AddDocument(sum, d->Id, d->StoredValue, d->Name, d->Strings);
  }
  return sum;
}

BenchChecksum SumOf(const RescuePointerList<Document>& list) {
  BenchChecksum sum;
  sum.Add(list.count);
  for (int64_t i = 0; i < list.count; ++i) {
    const Document* d = list.items[i];
    AddDocument(sum, d->id, d->storedValue, d->name, d->strings);
  }
  return sum;
}

// ---- loads beside their careful loaders ----------------------------------------------------------

// The load and its bound by turns, after checking they build the same; each
// iteration starts from both freed, in the memory of the benchmark's kind.
template <typename Load, typename Bound, typename Release, typename Sum, typename BoundSum>
void LoadBesideBound(benchmark::State& state, int memory, int64_t entries, Load load, Bound bound, Release release,
                     Sum sum, BoundSum boundSum) {
  BenchUseMemory(memory);
  auto releaseBoth = [&] {
    release();
    BenchReleaseMemory(memory);
    return true;
  };
  releaseBoth();
  if (BenchSameResult(state, load, bound, sum, boundSum)) BenchBesideBound(state, load, bound, BenchNoProbe(), releaseBoth);
  releaseBoth();
  BenchUseMemory(kFreshMemory);
  state.counters["ns_per_entry"] = state.counters["ms"] * 1e6 / static_cast<double>(entries);
  state.SetLabel(BenchMemoryName(memory));
}

void BM_LoadColorTable(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t entries = state.range(1);
  const int memory = static_cast<int>(state.range(2));
  MakeColorTableFile(binary, entries);
  TableSetup setup(binary, entries);
  const std::string path = setup.host.mainPath + "." + std::to_string(TableId(entries));
  std::vector<unsigned char> bytes;
  std::unique_ptr<CarefulTable> careful;
  LoadBesideBound(
      state, memory, entries,
      [&] { return setup.table->ReadSideFile(setup.host.mainPath.c_str(), 0) && setup.table->EntryCount == entries; },
      [&] {
        careful.reset(new CarefulTable);
        return BenchReadFile(path, &bytes) && LoadTable(bytes, binary, careful.get());
      },
      [&] {
        setup.table->Unload();
        careful.reset();
      },
      [&] { return SumOf(*setup.table); }, [&] { return SumOf(*careful); });
}

void BM_FreadColorTable(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t entries = state.range(1);
  MakeColorTableFile(binary, entries);
  ReadWhole(state, MainPath(binary) + "." + std::to_string(TableId(entries)), entries);
}

// One model per form; each iteration loads its document list anew.
RescueModel* DocumentModel(bool binary) {
  static std::map<bool, std::unique_ptr<OpenedModel>> models;
  std::unique_ptr<OpenedModel>& opened = models[binary];
  if (!opened) {
    if (!modelfile::WriteModelFile(MainModel(binary), MainPath(binary))) abort();
    opened = OpenPath(MainPath(binary));
    if (!opened->model) abort();
  }
  return opened->model.get();
}

void BM_LoadDocuments(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t documents = state.range(1);
  const int memory = static_cast<int>(state.range(2));
  MakeDocumentFile(binary, documents);
  RescueModel* model = DocumentModel(binary);
  model->DocumentsId = DocumentsId(documents);
  const std::string path = MainPath(binary) + "." + std::to_string(DocumentsId(documents));
  std::vector<unsigned char> bytes;
  std::unique_ptr<RescuePointerList<Document>> careful;
  LoadBesideBound(
      state, memory, documents, [&] { return model->GetDocumentList()->Count == documents; },
      [&] {
        careful.reset(new RescuePointerList<Document>);
        return BenchReadFile(path, &bytes) && LoadDocuments(bytes, binary, careful.get());
      },
      [&] {
        delete model->DocumentList;
        model->DocumentList = nullptr;
        careful.reset();
      },
      [&] { return SumOf(*model->GetDocumentList()); }, [&] { return SumOf(*careful); });
}

void BM_FreadDocuments(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t documents = state.range(1);
  MakeDocumentFile(binary, documents);
  ReadWhole(state, MainPath(binary) + "." + std::to_string(DocumentsId(documents)), documents);
}

// Loads in both forms and memories; the plain reads in both forms.
void Sizes(benchmark::internal::Benchmark* b, const char* what, std::initializer_list<int64_t> counts, bool load) {
  for (int binary : {1, 0})
    for (int64_t n : counts)
      for (int memory : {kFreshMemory, kReusedMemory}) {
        if (load) b->Args({binary, n, memory});
        else if (memory == kFreshMemory) b->Args({binary, n});
      }
  if (load) b->ArgNames({"binary", what, "memory"})->UseManualTime()->Iterations(10);
  else b->ArgNames({"binary", what})->UseRealTime();
  b->Unit(benchmark::kMillisecond);
}

void TableLoads(benchmark::internal::Benchmark* b) { Sizes(b, "entries", {10000, 100000, 1000000}, true); }
void TableSizes(benchmark::internal::Benchmark* b) { Sizes(b, "entries", {10000, 100000, 1000000}, false); }
void DocumentLoads(benchmark::internal::Benchmark* b) { Sizes(b, "documents", {1000, 10000, 100000}, true); }
void DocumentSizes(benchmark::internal::Benchmark* b) { Sizes(b, "documents", {1000, 10000, 100000}, false); }

BENCHMARK(BM_LoadColorTable)->Apply(TableLoads);
BENCHMARK(BM_FreadColorTable)->Apply(TableSizes);
BENCHMARK(BM_LoadDocuments)->Apply(DocumentLoads);
BENCHMARK(BM_FreadDocuments)->Apply(DocumentSizes);

}  // namespace
