// A colour-table list and the colour-table files of its tables (see
// SideFilePack.h; the main file holds the list record), unpacked into a
// temporary directory: the list is read in the pack's form and version, each
// table loads its side file, takes a copy of its colours and reads its header
// again, the list is written back under the save policy, and with the rewrite
// bit each table rewrites its side file and loads it once more.
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "SideFilePack.h"
#include "SideFileTestHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  const std::string main = RescueFuzzUnpack(&pack, data, size, "m.bin");
  if (main.empty()) return 0;

  RescueContext c;
  c.KeepBackups = 0;
  SideFileTestHost host(&c, main);
  pack.Apply(&c, &host);
  const bool rewrite = pack.mode & SideFilePack::kRewrite;
  host.loadAllProperties = rewrite ? 1 : 0;

  FILE* f = fopen(main.c_str(), "rb");
  if (!f) return 0;
  std::unique_ptr<RescueColorTableList> list;
  RescueFuzzRun([&] { list.reset(new RescueColorTableList(&c, f)); });
  fclose(f);
  if (!list) return 0;
  for (int64_t i = 0; i < list->Count; ++i) {
    RescueColorTable* table = list->TableAt(i);
    table->RelinkWithHost(nullptr, &host);
    RescueFuzzRun([&] { table->ReadSideFile(main.c_str(), 0); });
    for (int64_t e = 0; e < table->EntryCount; ++e)
      if (table->FirstColors[e] != nullptr) RescueColor copy(*table->FirstColors[e]);
    if (i % 2 == 1) table->Unload();
    RescueFuzzRun([&] { table->ReadSideFile(main.c_str(), 1); });
  }
  FILE* sink = fopen("/dev/null", "wb");
  if (sink) {
    RescueFuzzRun([&] { list->Write(&c, sink); });
    fclose(sink);
  }
  if (rewrite) {
    for (int64_t i = 0; i < list->Count; ++i) {
      RescueColorTable* table = list->TableAt(i);
      if (!table->IsLoaded()) continue;
      RescueFuzzRun([&] { table->WriteSideFile(); });
      RescueFuzzRun([&] { table->ReadSideFile(main.c_str(), 0); });
    }
  }
  return 0;
}
