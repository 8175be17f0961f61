// A model and the data-container files its holders name (see SideFilePack.h:
// tag 0 the main file, tag 1 each side file with its id), unpacked into a
// temporary directory. The model is opened; each side file is loaded as a
// data-container list, first through the holders' item "properties", then
// directly; every property is looked up in its container, every time step
// resolved and walked, and the list written to nowhere. With the rewrite bit
// the model loads all properties (so the item loads the list and the arrays
// their files), and each list rewrites its side file and loads it once more.
// A list whose grids are large is only read and walked.
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueModel.h"
#include "RescuePropertyGroup.h"
#include "SideFilePack.h"

namespace {

void Browse(RescueDataContainerList* list, FILE* sink) {
  for (int64_t i = 0; i < list->Containers->count; ++i) {
    RescueDataContainer* container = list->Containers->At(i);
    for (int64_t p = 0; p < container->Properties->count; ++p) {
      RescueProperty* property = container->Properties->At(p);
      if (container->FindProperty(property->Id) == nullptr) abort();  // the first of that id at least
      property->NameMatches("poro");
    }
    for (int64_t g = 0; g < container->PropertyGroups->count; ++g) {
      RescuePropertyGroup* group = container->PropertyGroups->At(g);
      for (int64_t s = 0; s < group->TimeStepGroups->count; ++s) {
        RescueTimeStepGroup* step = group->TimeStepGroups->At(s);
        const int64_t n = step->PropertyCount();
        for (int64_t k = 0; k < n; ++k)
          if (step->GetProperty(k) == nullptr) abort();
      }
    }
  }
  if (sink != nullptr) RescueFuzzRun([&] { list->WriteData(sink); });
}

bool GridsAreSmall(const RescueDataContainerList* list) {
  for (int64_t i = 0; i < list->Containers->count; ++i) {
    const RescueGrid* grid = list->Containers->At(i)->Grid;
    if (grid != nullptr && !RescueFuzzGridIsSmall(grid)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SideFilePack pack;
  const std::string main = RescueFuzzUnpack(&pack, data, size, "m.bin");
  if (main.empty()) return 0;
  const bool rewrite = pack.mode & SideFilePack::kRewrite;

  RescueContext c;
  c.KeepBackups = 0;
  c.DelayPropertyLoad = rewrite ? 0 : 1;
  std::unique_ptr<RescueModel> model;
  RescueFuzzRun([&] { model.reset(RescueOpenModel(&c, main.c_str())); });
  if (!model) return 0;

  FILE* sink = fopen("/dev/null", "wb");
  for (const auto& side : pack.sideFiles) {
    const int64_t id = side.first;
    // A list on a large grid is read (its arrays' files not loaded) and walked,
    // never written: a write pads every array to its grid, and a load of that
    // decodes all of it.
    {
      const int16_t loadAll = model->LoadAllProperties;
      model->LoadAllProperties = 0;
      std::unique_ptr<RescueDataContainerList> first;
      RescueFuzzRun([&] { first.reset(new RescueDataContainerList(model.get(), id)); });
      model->LoadAllProperties = loadAll;
      if (!first) continue;
      if (!GridsAreSmall(first.get())) {
        Browse(first.get(), nullptr);
        continue;
      }
    }
    RescueDataContainerList* held = nullptr;
    RescueFuzzRun([&] { RescueWritePropertiesItem(model.get(), &c, sink, &held, id); });
    std::unique_ptr<RescueDataContainerList> list(held);
    if (!list) RescueFuzzRun([&] { list.reset(new RescueDataContainerList(model.get(), id)); });
    if (!list) continue;
    Browse(list.get(), sink);
    if (!rewrite) continue;
    int16_t written = 0;
    RescueFuzzRun([&] { written = list->WriteSideFile(); });
    list.reset();
    if (!written) continue;
    RescueFuzzRun([&] { list.reset(new RescueDataContainerList(model.get(), id)); });
    if (list) Browse(list.get(), nullptr);
  }
  if (sink != nullptr) fclose(sink);
  return 0;
}
