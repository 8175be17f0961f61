// Loading a colour-table file (10^4, 10^5 and 10^6 entries, each with a
// first colour) and a document file (10^3, 10^4 and 10^5 documents, each
// with a name and two strings) in both forms, beside a plain fread of the
// same bytes. The files are written by the test-side writer into a scratch
// directory that is removed at the end. Counter ns_per_entry: the time per
// entry or document, which should stay flat as the count grows; only the
// load is timed, not the unload after it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

void BM_LoadColorTable(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t entries = state.range(1);
  MakeColorTableFile(binary, entries);
  TableSetup setup(binary, entries);
  TimeLoads(
      state, entries,
      [&] {
        if (!setup.table->ReadSideFile(setup.host.mainPath.c_str(), 0) || setup.table->EntryCount != entries)
          state.SkipWithError("load failed");
      },
      [&] { setup.table->Unload(); });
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
  MakeDocumentFile(binary, documents);
  RescueModel* model = DocumentModel(binary);
  model->DocumentsId = DocumentsId(documents);
  TimeLoads(
      state, documents, [&] {
        if (model->GetDocumentList()->Count != documents) state.SkipWithError("load failed");
      },
      [&] {
        delete model->DocumentList;
        model->DocumentList = nullptr;
      });
}

void BM_FreadDocuments(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t documents = state.range(1);
  MakeDocumentFile(binary, documents);
  ReadWhole(state, MainPath(binary) + "." + std::to_string(DocumentsId(documents)), documents);
}

void TableSizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {10000, 100000, 1000000}) b->Args({binary, n});
  b->ArgNames({"binary", "entries"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void DocumentSizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {1000, 10000, 100000}) b->Args({binary, n});
  b->ArgNames({"binary", "documents"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LoadColorTable)->Apply(TableSizes);
BENCHMARK(BM_FreadColorTable)->Apply(TableSizes);
BENCHMARK(BM_LoadDocuments)->Apply(DocumentSizes);
BENCHMARK(BM_FreadDocuments)->Apply(DocumentSizes);

}  // namespace
