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

// The loaders' objects carry the library's field names, so that one checksum
// walker serves the library's objects and the loader's.
struct Color : BenchSized<RescueColor> {
  RescueString* Name;
  float Components[3];
  ~Color() { delete Name; }
};

struct CarefulTable {
  int64_t EntryCount = 0;
  Color** FirstColors = nullptr;
  Color** SecondColors = nullptr;
  int16_t* FirstFlags = nullptr;
  float* FirstValues = nullptr;
  int16_t* SecondFlags = nullptr;
  float* SecondValues = nullptr;
  ~CarefulTable() {
    for (int64_t i = 0; i < EntryCount; ++i) {
      delete FirstColors[i];
      delete SecondColors[i];
    }
    for (void* p : {static_cast<void*>(FirstColors), static_cast<void*>(SecondColors), static_cast<void*>(FirstFlags),
                    static_cast<void*>(FirstValues), static_cast<void*>(SecondFlags), static_cast<void*>(SecondValues)})
      free(p);
  }
};

Color* ReadColor(BenchRecordCursor& c) {
  if (c.Int64() == 0) return nullptr;
  auto* color = new Color;
  color->Name = BenchNewString(c.Line());
  for (float& component : color->Components) component = c.Float();
  c.SkipRecordEnd();
  return color;
}

template <typename T>
T* Values(int64_t n, bool zeroed) {
  return static_cast<T*>(zeroed ? calloc(static_cast<size_t>(n), sizeof(T)) : malloc(static_cast<size_t>(n) * sizeof(T)));
}

bool LoadTable(const std::vector<unsigned char>& bytes, bool binary, CarefulTable* t) {
  BenchRecordCursor c(bytes, binary);
  c.SkipHeader(23);
  c.Int32();  // the save counter
  const int64_t n = c.Int64();
  if (n < 0) return false;
  t->FirstColors = Values<Color*>(n, true);
  t->SecondColors = Values<Color*>(n, true);
  t->FirstFlags = Values<int16_t>(n, false);
  t->FirstValues = Values<float>(n, false);
  t->SecondFlags = Values<int16_t>(n, false);
  t->SecondValues = Values<float>(n, false);
  for (int64_t i = 0; i < n && c.ok; ++i) {
    t->EntryCount = i + 1;
    t->FirstColors[i] = ReadColor(c);
    t->SecondColors[i] = ReadColor(c);
    t->FirstFlags[i] = c.Flag();
    t->FirstValues[i] = c.Float();
    t->SecondFlags[i] = c.Flag();
    t->SecondValues[i] = c.Float();
  }
  c.SkipRecordEnd();
  return c.ok;
}

template <typename Table>
BenchChecksum TableSum(const Table& t) {
  BenchChecksum sum;
  sum.Add(t.EntryCount);
  for (int64_t i = 0; i < t.EntryCount; ++i) {
    for (const auto* color : {t.FirstColors[i], t.SecondColors[i]}) {
      sum.Add(static_cast<int64_t>(color != nullptr));
      if (color == nullptr) continue;
      sum.Add(BenchText(color->Name));
      for (float component : color->Components) sum.Add(component);
    }
    sum.Add(t.FirstFlags[i]);
    sum.Add(t.FirstValues[i]);
    sum.Add(t.SecondFlags[i]);
    sum.Add(t.SecondValues[i]);
  }
  return sum;
}

struct Document : BenchSized<RescueDocument> {
  int64_t Id, StoredValue;
  RescueString* Name;
  RescuePointerList<RescueString>* Strings;
  ~Document() {
    delete Name;
    delete Strings;
  }
};

// The list of the library's size: its count, then the document slots.
struct CarefulDocuments : BenchSized<RescueDocumentList> {
  int64_t Count = 0;
  Document** Documents = nullptr;
  ~CarefulDocuments() {
    for (int64_t i = 0; i < Count; ++i) delete Documents[i];
    free(Documents);
  }
};

Document* ReadDocument(BenchRecordCursor& c) {
  auto* d = new Document;
  d->Id = c.Int64();
  d->StoredValue = c.Int64();
  d->Name = c.Int64() == 1 ? BenchNewStreamString(c) : nullptr;
  d->Strings = nullptr;
  const int64_t n = c.Int64();
  if (n > 0) d->Strings = new RescuePointerList<RescueString>;
  for (int64_t i = 0; i < n && c.ok; ++i) {
    RescueString* text = BenchNewStreamString(c);
    bool seen = false;
    for (int64_t k = 0; k < d->Strings->count && !seen; ++k)
      seen = BenchText(d->Strings->items[k]) == BenchText(text);
    if (seen) delete text;
    else d->Strings->Append(text);
  }
  c.SkipRecordEnd();
  return d;
}

bool LoadDocuments(const std::vector<unsigned char>& bytes, bool binary, CarefulDocuments* list) {
  BenchRecordCursor c(bytes, binary);
  c.SkipHeader(20);
  c.Int64();  // the save counter
  const int64_t n = c.Int64();
  if (n < 0) return false;
  list->Documents = Values<Document*>(n, false);
  for (int64_t i = 0; i < n && c.ok; ++i) list->Documents[list->Count++] = ReadDocument(c);
  return c.ok;
}

template <typename List>
BenchChecksum DocumentSum(const List& list) {
  BenchChecksum sum;
  sum.Add(list.Count);
  for (int64_t i = 0; i < list.Count; ++i) {
    const auto* d = list.Documents[i];
    sum.Add(d->Id);
    sum.Add(d->StoredValue);
    sum.Add(static_cast<int64_t>(d->Name != nullptr));
    sum.Add(BenchText(d->Name));
    sum.Add(d->Strings != nullptr ? d->Strings->count : -1);
    for (int64_t k = 0; d->Strings != nullptr && k < d->Strings->count; ++k) sum.Add(BenchText(d->Strings->items[k]));
  }
  return sum;
}

// ---- loads beside their careful loaders ----------------------------------------------------------

template <typename Load, typename Bound, typename Release, typename Sum, typename BoundSum>
void LoadBesideBound(benchmark::State& state, int memory, int64_t entries, Load load, Bound bound, Release release,
                     Sum sum, BoundSum boundSum) {
  BenchLoadBesideBound(state, memory, load, bound, release, sum, boundSum);
  state.counters["ns_per_entry"] = state.counters["ms"] * 1e6 / static_cast<double>(entries);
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
      [&] { return TableSum(*setup.table); }, [&] { return TableSum(*careful); });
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
  std::unique_ptr<CarefulDocuments> careful;
  LoadBesideBound(
      state, memory, documents, [&] { return model->GetDocumentList()->Count == documents; },
      [&] {
        careful.reset(new CarefulDocuments);
        return BenchReadFile(path, &bytes) && LoadDocuments(bytes, binary, careful.get());
      },
      [&] {
        delete model->DocumentList;
        model->DocumentList = nullptr;
        careful.reset();
      },
      [&] { return DocumentSum(*model->GetDocumentList()); }, [&] { return DocumentSum(*careful); });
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
