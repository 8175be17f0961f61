// Data containers: bundles of property data on a grid of their own, kept in
// a "Rescue Data Container File" that a holder (a geometry, a stair-stepped
// fault, a refinement map, a surface-to-grid link) names by id in its tagged
// item "properties". The list is loaded only when its holder's record is
// written while the model loads all properties.
#ifndef RESCUE_DATA_CONTAINER_H
#define RESCUE_DATA_CONTAINER_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueProperty.h"

class RescueContext;
class RescueExtensionBlock;
class RescueGrid;
class RescueModel;
class RescueNameValueBag;
class RescuePropertyGroup;
struct RescueSideFileKind;

extern const RescueSideFileKind RescueDataContainerFileKind;

// Answers only its base's IsA questions; the stored code is 82. Its record
// holds no id: each load gives it a new one.
class RescueDataContainer : public RescueHistoryObject {
 public:
  RescueModel* Model;
  RescueNameValueBag* NameValuePairs;  // owned
  RescueGrid* Grid;                    // owned
  RescuePointerList<RescueProperty>* Properties;          // owned
  RescuePointerList<RescuePropertyGroup>* PropertyGroups;  // owned

  // Reads the record with the model's context.
  RescueDataContainer(RescueModel* model, FILE* stream);
  ~RescueDataContainer() override;
  void Relink(RescueModel* model) override;
  // The record, with the model's context.
  virtual void Write(FILE* stream);
  // The first property of the id in Properties.
  RescueProperty* FindProperty(int64_t id);

 private:
  explicit RescueDataContainer(RescueModel* model);  // empty, for the reading constructor
  RescuePropertyIndex propertyIndex_;
};

class RescueDataContainerList {
 public:
  RescuePointerList<RescueDataContainer>* Containers;  // owned
  int64_t Id;           // names the side file
  int64_t SaveCounter;  // of the side file; 0 until one is read
  RescueModel* Model;

  // Loads "<source or main path>.<id>" in the model's form and under its
  // version and widths, then relinks every container; a file that does not
  // open leaves the list empty. The context is left as it was found.
  RescueDataContainerList(RescueModel* model, int64_t id);
  ~RescueDataContainerList();
  RescueDataContainerList(const RescueDataContainerList&) = delete;
  RescueDataContainerList& operator=(const RescueDataContainerList&) = delete;

  // Rewrites "<MainPath>.<Id>" safely, in the model's form and widths; 0,
  // with the message in the context's error text, when it cannot.
  int16_t WriteSideFile();
  // The count and each container's record.
  void WriteData(FILE* stream);

 private:
  explicit RescueDataContainerList(RescueModel* model);  // empty, for the loading constructor
  void Load();
};

// The tagged item "properties" of a holder's record. Reading keeps the
// stored list id alone. Writing loads the list first when the holder has
// none, a stored id and a model that loads all properties; then a holder with
// a list writes the list's id and rewrites its side file, and one without a
// list writes its stored id and touches no file; with neither no item is written.
extern const char RescuePropertiesItemTag[];
int64_t RescueReadPropertiesItem(RescueExtensionBlock& block);
void RescueWritePropertiesItem(RescueModel* model, RescueContext* context, FILE* stream,
                               RescueDataContainerList** list, int64_t storedId);

#endif
