// Seeds for fuzz_color_table: colour-table lists and the side files of their
// loaded tables, written by the library's own writers at several versions in
// both forms.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "SideFilePack.h"
#include "SideFileTestHost.h"

namespace {

// Reads a record of class T from text lines of version 37 with the context, which keeps its form.
template <typename T>
T* ReadText(RescueContext* c, const std::string& text) {
  FILE* f = tmpfile();
  if (!f) return nullptr;
  fputs(text.c_str(), f);
  rewind(f);
  const int16_t binary = c->BinaryFlag;
  const int32_t version = c->ReadFileVersion;
  c->BinaryFlag = 0;
  c->ReadFileVersion = 37;
  T* record = nullptr;
  try {
    record = new T(c, f);
  } catch (const char*) {
  }
  c->BinaryFlag = binary;
  c->ReadFileVersion = version;
  fclose(f);
  return record;
}

// Entries with and without colours, the second colour of every third entry present.
void Fill(RescueContext* c, RescueColorTable* table, int64_t n) {
  table->FirstColors = static_cast<RescueColor**>(calloc(n, sizeof(RescueColor*)));
  table->SecondColors = static_cast<RescueColor**>(calloc(n, sizeof(RescueColor*)));
  table->FirstFlags = static_cast<int16_t*>(calloc(n, sizeof(int16_t)));
  table->SecondFlags = static_cast<int16_t*>(calloc(n, sizeof(int16_t)));
  table->FirstValues = static_cast<float*>(calloc(n, sizeof(float)));
  table->SecondValues = static_cast<float*>(calloc(n, sizeof(float)));
  table->EntryCount = table->EntryCapacity = n;
  for (int64_t e = 0; e < n; ++e) {
    if (e % 2 == 0) table->FirstColors[e] = ReadText<RescueColor>(c, "Tone " + std::to_string(e) + "\n0.25\n0.5\n1\nEOD\n");
    if (e % 3 == 2) table->SecondColors[e] = ReadText<RescueColor>(c, "\n0\n0\n0\nEOD\n");
    table->FirstFlags[e] = static_cast<int16_t>(e % 2);
    table->FirstValues[e] = static_cast<float>(e) * 0.5f;
    table->SecondFlags[e] = 1;
    table->SecondValues[e] = static_cast<float>(e) + 1;
  }
  table->Loaded = 1;
}

std::vector<uint8_t> MakeSeed(const std::string& dir, uint8_t mode, int version) {
  SideFilePack pack;
  pack.mode = mode;
  pack.version = version;
  RescueContext c;
  const std::string main = dir + "/m.bin";
  SideFileTestHost host(&c, main);
  pack.Apply(&c, &host);
  c.KeepBackups = 0;
  c.DelayPropertyLoad = 0;  // loaded tables rewrite their side files with the list
  // Three tables, the last one not loaded, so it has no side file.
  std::unique_ptr<RescueColorTableList> list(
      ReadText<RescueColorTableList>(&c, "3\n4\nWarm\n95\n2\nEOD\n4\nCold\n96\n0\nEOD\n0\n\n97\n1\nEOD\nEOD\n"));
  if (!list) return {};
  for (int64_t i = 0; i < list->Count; ++i) list->TableAt(i)->RelinkWithHost(nullptr, &host);
  Fill(&c, list->TableAt(0), 5);
  Fill(&c, list->TableAt(1), 1);
  FILE* f = fopen(main.c_str(), "wb");
  if (!f) return {};
  list->Write(&c, f);
  fclose(f);
  pack.main = RescueReadSeedSource(main);
  for (int64_t id : {95, 96}) {
    const std::string path = main + "." + std::to_string(id);
    if (access(path.c_str(), F_OK) == 0) pack.sideFiles.emplace_back(id, RescueReadSeedSource(path));
    unlink(path.c_str());
  }
  unlink(main.c_str());
  return pack.Pack();
}

int WriteColorTableSeeds(const std::string& targetDir) {
  const std::string scratch = RescueFuzzScratchDir();
  int written = 0;
  const uint8_t forms[] = {0, SideFilePack::kBinary, SideFilePack::kBinary | SideFilePack::kNarrow,
                           SideFilePack::kBinary | SideFilePack::kUnswapped};
  for (int version : {37, 20, 14}) {
    for (uint8_t form : forms) {
      for (uint8_t rewrite : {uint8_t(0), SideFilePack::kRewrite}) {
        const uint8_t mode = form | rewrite;
        try {
          std::vector<uint8_t> seed = MakeSeed(scratch, mode, version);
          if (!seed.empty())
            written += RescueWriteSeedFile(targetDir, "v" + std::to_string(version) + "-mode" + std::to_string(mode), seed);
        } catch (const char* message) {
          fprintf(stderr, "colour-table seed not written: %s\n", message);
        }
      }
    }
  }
  return written;
}

RescueSeedRegistration registration("fuzz_color_table", WriteColorTableSeeds);

}  // namespace
