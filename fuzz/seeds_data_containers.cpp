// Seeds for fuzz_data_containers: a model with property groups and the
// data-container file its holders would name, at several versions in both
// forms, the container file loaded and written again by the library's own
// writer; with the value file of a container's property beside it. And seeds
// for fuzz_model: models with property groups of units, of the model and of
// its global geometries, and a model of version 10 whose unit groups hold
// their properties.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "ModelFileWriter.h"
#include "PropertyTestKit.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueModel.h"
#include "SideFilePack.h"

namespace {

using modelfile::Form;
using modelfile::ItemValue;

constexpr int64_t kListId = 900;

// Two containers: properties of the float, int, byte and vector classes (7,
// 10 to 13), a colour table on one, and a group whose steps name found and
// missing ids and refinements.
modelfile::DataContainerFile SampleFile() {
  modelfile::DataContainer container = SampleContainer();
  modelfile::Property poro = SampleProperty(4);
  poro.colorTableFlag = 1;
  poro.colorTable = {95, 3, {}};
  container.properties = {poro};
  const int64_t codes[] = {75, 40, 51, 52};
  for (int i = 0; i < 4; ++i) {
    modelfile::Property p = SampleProperty(4);
    p.id = 10 + i;
    p.storedTypeCode = p.array.typeCode = codes[i];
    p.array.id = 20 + i;
    p.array.propertyName = "p" + std::to_string(i);
    p.array.nullValue = 1;
    p.array.nullComponents = {1, 2, 3};
    container.properties.push_back(p);
  }
  modelfile::PropertyGroup group = SampleGroup(37);
  group.timeSteps[0].propertyIds = {7, 11, 99};
  group.timeSteps[1].items = {{"lgrBag", {ItemValue::Int64(1), ItemValue::Int64(130), ItemValue::Int64(2)}}};
  container.groups = {group};
  modelfile::DataContainerFile file;
  file.saveCounter = 2;
  file.containers = {container, SampleContainer()};
  return file;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> MakeSeed(const std::string& dir, int version, Form form, const char* codeVersion, uint8_t mode) {
  modelfile::Model m = SampleGroupModel(version, form);
  m.trailer.codeVersion = codeVersion;
  const std::string main = dir + (form == Form::Binary ? "/m.bin" : "/m.txt");
  const std::string side = main + "." + std::to_string(kListId);
  const std::string values = main + ".8";
  if (!modelfile::WriteModelFile(m, main) ||
      !modelfile::WriteBytes(modelfile::WriteDataContainerFile(m, SampleFile()), side))
    return {};
  modelfile::PropertyFile poro;
  poro.values = {0.25, 0.5, 0.75};
  modelfile::WriteBytes(modelfile::WritePropertyFile(m, poro), values);
  SideFilePack pack;
  pack.mode = mode;
  pack.version = version;
  {
    RescueContext c;
    c.KeepBackups = 0;
    std::unique_ptr<RescueModel> model(RescueOpenModel(&c, main.c_str()));
    if (!model) return {};
    RescueDataContainerList list(model.get(), kListId);
    if (list.Containers->count != 2 || !list.WriteSideFile()) return {};
  }
  pack.main = RescueReadSeedSource(main);
  pack.sideFiles.emplace_back(kListId, RescueReadSeedSource(side));
  pack.sideFiles.emplace_back(8, RescueReadSeedSource(values));
  unlink(main.c_str());
  unlink(side.c_str());
  unlink(values.c_str());
  return pack.Pack();
}

int WriteDataContainerSeeds(const std::string& targetDir) {
  char pattern[] = "/tmp/rescue-seeds-containers-XXXXXX";
  char* scratch = mkdtemp(pattern);
  if (!scratch) return 0;
  int written = 0;
  for (int version : {37, 27, 21, 20}) {
    for (Form form : {Form::Binary, Form::Text}) {
      for (uint8_t mode : {uint8_t(0), SideFilePack::kRewrite}) {
        const char* codeVersion = version == 21 ? "36.9" : "37.0";  // version 21 with 4-byte integers
        try {
          std::vector<uint8_t> seed = MakeSeed(scratch, version, form, codeVersion, mode);
          if (seed.empty()) continue;
          written += RescueWriteSeedFile(targetDir,
                                         std::string(form == Form::Binary ? "binary-" : "text-") +
                                             std::to_string(version) + "-mode" + std::to_string(mode),
                                         seed);
        } catch (const char* message) {
          fprintf(stderr, "data-container seed not written: %s\n", message);
        }
      }
    }
  }
  rmdir(scratch);
  return written;
}

// fuzz_model's input: a byte of options (bit 0 delays property loading) and the main file.
int WriteModelGroupSeeds(const std::string& targetDir) {
  int written = 0;
  for (int version : {10, 11, 20, 21, 29, 37}) {
    for (Form form : {Form::Binary, Form::Text}) {
      modelfile::Model m = SampleGroupModel(version, form);
      if (version < 11) m.units[1].propertyGroups[0].properties = {SampleProperty(1), SampleProperty(1)};
      const std::string bytes = std::string(1, static_cast<char>(version % 2)) + modelfile::WriteModelFile(m);
      written += RescueWriteSeedFile(
          targetDir, std::string("groups-") + (form == Form::Binary ? "binary-" : "text-") + std::to_string(version),
          Bytes(bytes));
    }
  }
  return written;
}

RescueSeedRegistration registration("fuzz_data_containers", WriteDataContainerSeeds);
RescueSeedRegistration modelRegistration("fuzz_model", WriteModelGroupSeeds);

}  // namespace
