/*
 * Reads and writes data containers and the list that holds them. Each container is a grid, a
 * name-value bag and lists of properties and property groups. The list lives in a side file named
 * from the list's id. A holder's "properties" item stores only that id. RescueWritePropertiesItem
 * can first load the list from the old side file, then writes the item and rewrites the side file.
 * Load reads in the main file's form, then relinks every container to the model.
 */
#include "RescueDataContainer.h"

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueNameValueBag.h"
#include "RescuePlatform.h"
#include "RescuePropertyGroup.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

const RescueSideFileKind RescueDataContainerFileKind = {"Rescue Data Container File", 1, nullptr,
                                                        "Error writing to Rescue Data Container File:", 1};

const char RescuePropertiesItemTag[] = "properties";

namespace {

// The least a record takes in a binary file, for the counts that announce them:
// a grid's id, orientation and axis count, the pair count and the two list counts.
int64_t ContainerRecordBytes(const RescueContext* c) { return 6 * c->IntWidth; }

}  // namespace

// ---- containers ------------------------------------------------------------------------

RescueDataContainer::RescueDataContainer(RescueModel* model)
    : RescueHistoryObject(model->Context, R_DATA_CONTAINER),
      Model(model),
      NameValuePairs(nullptr),
      Grid(nullptr),
      Properties(new RescuePointerList<RescueProperty>),
      PropertyGroups(new RescuePointerList<RescuePropertyGroup>) {}

// Reads into an empty container, so a throw runs the destructor.
RescueDataContainer::RescueDataContainer(RescueModel* model, FILE* stream) : RescueDataContainer(model) {
  RescueContext* c = model->Context;
  // The parts are read in the order Write writes them: grid, bag, properties, then property
  // groups.
  Grid = new RescueGrid(c, stream);
  NameValuePairs = new RescueNameValueBag(c, stream);
  Properties->Read(c, stream, "data container property count", RescuePropertyRecordBytes);
  PropertyGroups->Read(c, stream, "data container property group count", RescuePropertyGroupRecordBytes(c));
}

RescueDataContainer::~RescueDataContainer() {
  delete Grid;
  delete NameValuePairs;
  delete Properties;
  delete PropertyGroups;
}

void RescueDataContainer::Relink(RescueModel* model) {
  Model = model;
  // Relinking reaches every part except the name-value bag.
  Grid->Relink(model);
  Properties->RelinkAll(this);
  PropertyGroups->RelinkAll(this);
}

void RescueDataContainer::Write(FILE* stream) {
  RescueContext* c = Model->Context;
  Grid->Write(c, stream);
  NameValuePairs->Write(c, stream);
  Properties->WriteAll(c, stream);
  PropertyGroups->WriteAll(c, stream);
}

RescueProperty* RescueDataContainer::FindProperty(int64_t id) { return propertyIndex_.Find(Properties, id); }

// ---- the list and its side file ------------------------------------------------------------

RescueDataContainerList::RescueDataContainerList(RescueModel* model)
    : Containers(new RescuePointerList<RescueDataContainer>), Id(0), SaveCounter(0), Model(model) {}

// Loads into an empty list, so a throw runs the destructor.
RescueDataContainerList::RescueDataContainerList(RescueModel* model, int64_t id) : RescueDataContainerList(model) {
  // The id is set before Load, which builds the side-file path from it.
  Id = id;
  RescueMoveNextIdPast(model->Context, id);
  Load();
}

RescueDataContainerList::~RescueDataContainerList() { delete Containers; }

void RescueDataContainerList::Load() {
  const char* base = RescueSideFileSourceBase(Model);
  // Without a base path there is nothing to read, and the list stays empty.
  if (base == nullptr) return;
  RescueContext* c = Model->Context;
  RescueString path;
  RescueSideFilePath(&path, base, Id);
  // The records depend on the form, version and widths of the main file,
  // whatever the file read last left in the context.
  RescueContextScope scope(c);
  Model->RestoreContextWidths();
  // The binary flag also comes from the model, so the side file is read in the main file's form.
  c->BinaryFlag = Model->BinaryFlag;
  RescueUseHostVersions(c, Model);
  // Neither the title nor the version is tested.
  const bool opened = RescueReadSideFile(path.CStr(), [&] {
    int version = 0;
    FILE* stream = RescueOpenSideFileInForm(c, path.CStr(), RescueDataContainerFileKind, &version);
    if (stream == nullptr) return false;
    RescueFileCloser closer(stream);
    RescueReadInt64(c, stream, &SaveCounter);
    int64_t count = 0;
    RescueReadInt64(c, stream, &count);
    // A count of 0 or less reads no containers and still counts as opened. The size check runs
    // only for a positive count.
    if (count > 0) {
      RescueCheckStoredCount(c, stream, count, ContainerRecordBytes(c), "data container count");
      Containers->Reserve(count);
      for (int64_t i = 0; i < count; ++i) Containers->Append(new RescueDataContainer(Model, stream));
    }
    return true;
  });
  // Relinking happens only when the file was opened, and after every container has been read.
  if (opened) Containers->RelinkAll(Model);
}

void RescueDataContainerList::WriteData(FILE* stream) { Containers->WriteAll(Model->Context, stream); }

int16_t RescueDataContainerList::WriteSideFile() {
  const int16_t written = RescueWriteHostSideFile(Model, Id, RescueDataContainerFileKind, [this](RescueContext* c, FILE* out) {
    // The file gets the next counter, but SaveCounter moves on only after the write succeeds.
    RescueWriteInt64(c, out, RescueNextSaveCounter(SaveCounter));
    WriteData(out);
  });
  if (!written) return 0;
  SaveCounter = RescueNextSaveCounter(SaveCounter);
  return 1;
}

// ---- the holders' item ------------------------------------------------------------------------

int64_t RescueReadPropertiesItem(RescueExtensionBlock& block) { return block.ReadInt64(); }

void RescueWritePropertiesItem(RescueModel* model, RescueContext* context, FILE* stream,
                               RescueDataContainerList** list, int64_t storedId) {
  // With a stored id, no list loaded yet and LoadAllProperties set to 1, the old side file is
  // loaded first so it can be rewritten in full. Otherwise only the stored id is written back.
  if (*list == nullptr && storedId != 0 && model != nullptr && model->LoadAllProperties == 1)
    *list = new RescueDataContainerList(model, storedId);
  // With no list and no stored id there is nothing to write.
  if (*list == nullptr && storedId == 0) return;
  RescueExtensionBlock block(context, 10);
  block.AppendInt64(*list != nullptr ? (*list)->Id : storedId);
  RescueWriteTaggedItem(context, stream, RescuePropertiesItemTag, block);
  if (*list != nullptr) (*list)->WriteSideFile();
}
