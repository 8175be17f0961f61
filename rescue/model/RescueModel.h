// The root of a model's object graph: its name, coordinate system, one list per
// top-level kind, the wireframe set, name/value pairs, colour tables, logical
// order and document list, and the paths, versions and stored widths of its
// file set. Made only by RescueOpenModel, which reads the main model file
// section by section and then runs the relink pass.
//
// The model owns everything its fields point to except Context. The
// application walks the lists with CountAsInt and At.
#ifndef RESCUE_MODEL_H
#define RESCUE_MODEL_H

#include <cstdint>
#include <cstdio>

#include "RescueIdIndex.h"
#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueSideFile.h"

class RescueBlock;
class RescueBlockUnit;
class RescueBlockUnitHorizonSurface;
class RescueColorTableList;
class RescueContext;
class RescueCoordinateSystem;
class RescueDocumentList;
class RescueEventDescr;
class RescueFaultIntersection;
class RescueGeobody;
class RescueGeometry;
class RescueHorizon;
class RescueIdIndex;
class RescueIdTable;
class RescueIJSurface;
class RescueLogicalOrder;
class RescueLookup;
class RescueModelPropertyGroup;
class RescueNameValueBag;
class RescueProperty;
class RescuePropertyGroup;
class RescueReferenceSet;
class RescueReferenceSurface;
class RescueReservoir;
class RescueSection;
class RescueString;
class RescueSurface;
class RescueUnit;
class RescueWellbore;
class RescueWireframe;
class cSetRescueWireframe;

class RescueModel : public RescueHistoryObject, public RescueObjectFinder, public RescueSideFileHost {
 public:
  RescueString* Name;  // "Unnamed" until the name is read
  RescueCoordinateSystem* CoordinateSystem;  // registered in RegisteredObjects
  RescuePointerList<RescueUnit>* Units;
  RescuePointerList<RescueBlock>* Blocks;
  RescuePointerList<RescueHorizon>* Horizons;
  RescuePointerList<RescueWellbore>* Wellbores;
  RescuePointerList<RescueSection>* Sections;
  cSetRescueWireframe* Wireframes;
  RescuePointerList<RescueReferenceSurface>* ReferenceSurfaces;
  RescuePointerList<RescueLookup>* Lookups;
  RescueNameValueBag* NameValuePairs;
  RescuePointerList<RescueModelPropertyGroup>* ModelPropertyGroups;
  RescuePointerList<RescueHistory>* Histories;
  RescuePointerList<RescueGeobody>* Geobodies;
  RescuePointerList<RescueEventDescr>* EventDescriptions;
  RescuePointerList<RescueFaultIntersection>* FaultIntersections;
  RescuePointerList<RescueReservoir>* Reservoirs;
  RescuePointerList<RescueGeometry>* GlobalGeometries;
  RescuePointerList<RescuePropertyGroup>* GlobalGeometryPropertyGroups;
  // Objects attached outside the lists (the coordinate system and vertices); deleted with the model.
  RescueReferenceSet* RegisteredObjects;
  RescueLogicalOrder* LogicalOrder;  // read, built for old files, or made empty on request
  char* MainPath;    // owned; the normalised path of the main file
  char* SourcePath;  // owned; null unless a caller sets it
  int16_t BinaryFlag;
  int32_t ReadFileVersion;
  int32_t FileVersion;
  int32_t SaveCounter;
  int32_t WireframeSaveCounter;
  int32_t CodeVersionMajor;
  int32_t CodeVersionMinor;
  RescueColorTableList* ColorTables;  // always present after reading
  int16_t LoadAllProperties;
  int16_t LoadAllGeometry;
  int16_t WireframesLoaded;
  int16_t WireframesModified;
  RescueSideFileSet* SideFiles;  // FilesToDelete and FailedBackups
  RescueContext* Context;        // not owned
  float Rotation;
  int64_t PropertiesId;
  RescueDocumentList* DocumentList;  // made on first request
  int64_t DocumentsId;
  int32_t RunCountWidth;
  int16_t RunCountSwap;
  int32_t IntWidth;
  int16_t IntSwap;
  int16_t Limit32Bit;

  // Reads the whole main file from the stream; only RescueOpenModel calls it.
  // A message thrown while reading leaves nothing behind but passes on.
  RescueModel(RescueContext* context, FILE* stream);
  ~RescueModel() override;

  int16_t IsA(int32_t code) const override;  // 2, then the base

  void Init(RescueContext* context, const char* name);
  void Read(FILE* stream);
  // The relink pass: ids become pointers, and side-file content loads where the delay options say so.
  void Relink();
  using RescueHistoryObject::Relink;

  // Finders by id; null when absent.
  RescueBlock* FindBlock(int64_t id) const;
  RescueUnit* FindUnit(int64_t id) const;
  RescueHorizon* FindHorizon(int64_t id) const;
  RescueSection* FindSection(int64_t id) const;
  RescueWellbore* FindWellbore(int64_t id) const;
  RescueLookup* FindLookup(int64_t id) const;
  RescueHistory* FindHistory(int64_t id) override;
  RescueGeobody* FindGeobody(int64_t id) const;
  RescueEventDescr* FindEventDescr(int64_t id) const;
  RescueFaultIntersection* FindFaultIntersection(int64_t id) const;
  RescueWireframe* FindWireframe(int64_t id) const;
  RescueObject* FindRegisteredObject(int64_t id) const;
  RescueBlockUnit* FindBlockUnit(int64_t id) const;
  RescueBlockUnitHorizonSurface* FindBlockUnitHorizonSurface(int64_t id) const;
  RescueReferenceSurface* FindReferenceSurface(int64_t id) const;
  RescueIJSurface* FindIJSurface(int64_t id) const;
  // The IJ surface a stored reference names in the file read: before version
  // 23 the reference names its owning surface, whose first IJ surface it is.
  RescueIJSurface* FindReferencedIJSurface(int64_t storedId) const;
  RescueSurface* FindSurface(int64_t id) const;
  RescueGeometry* FindGeometry(int64_t id) const;
  RescueProperty* FindGeometryProperty(int64_t id) const;

  // The finder seam of the object bases.
  RescueObject* FindModelObject(int32_t code, int64_t id) override;
  RescueContext* FinderContext() override { return Context; }

  void RegisterObject(RescueObject* object);
  void UnregisterObject(RescueObject* object);

  RescueLogicalOrder* GetLogicalOrder();
  RescueDocumentList* GetDocumentList();
  // The "Preferred User Orientation" pair, or null; the text belongs to the bag.
  const char* IJKPreference() const;
  // The first history whose change description begins with "Rescue Creator Record:", or null.
  RescueHistory* CreatorRecord() const;
  // The creator record's parsable description between the two tags; the caller owns the result.
  RescueString* CreatorRecordField(const char* openingTag, const char* closingTag) const;
  RescueString* VendorName() const;
  RescueString* VendorVersion() const;
  RescueString* ModelDate() const;
  RescueString* UserName() const;

  // Side files (the side-file seam).
  RescueContext* ContextForWrite(int16_t applyLimit) override;
  void RestoreContextWidths() override;
  void SaveContextWidths();
  void BackUpFile(const char* path) override;
  void QueueFileForDeletion(const char* path) override;
  RescuePointerList<RescueString>* FilesToDelete() const;
  RescuePointerList<RescueString>* FailedBackups() const;
  RescueContext* HostContext() override { return Context; }
  const char* HostMainPath() override { return MainPath; }
  const char* HostSourcePath() override { return SourcePath; }
  int16_t HostBinaryFlag() override { return BinaryFlag; }
  int32_t HostReadFileVersion() override { return ReadFileVersion; }
  int32_t HostCodeVersionMajor() override { return CodeVersionMajor; }
  int32_t HostCodeVersionMinor() override { return CodeVersionMinor; }
  int16_t HostLoadAllProperties() override { return LoadAllProperties; }
  int16_t HostLoadAllGeometry() override { return LoadAllGeometry; }
  RescueCoordinateSystem* HostCoordinateSystem() override { return CoordinateSystem; }
  void SetMainPath(const char* path);
  void SetSourcePath(const char* path);

  // The model wireframe file "<MainPath>.wireframe".
  int16_t LoadWireframes();
  void UnloadWireframes();
  int16_t ReadWireframeSideFile(const char* basePath, int16_t headerOnly);
  void ReadWireframeData(FILE* stream);
  void RelinkWireframes();

 private:
  // While the relink pass runs the lists stand still, so the finders that
  // relinks call most answer from id indexes instead of a walk per look-up.
  RescueIdIndex* relinkUnits_;
  RescueIdIndex* relinkHorizons_;
  RescueIdIndex* relinkEvents_;
  RescueIdIndex* relinkHistories_;
  // First matches of the finders that the relinks and the browser call most,
  // made on the first look-up and again when their lists have changed.
  mutable RescueListIndex sectionIndex_;
  mutable RescueListIndex geobodyIndex_;
  mutable RescueListIndex faultIntersectionIndex_;
  mutable RescueIdTable* horizonSurfaceIndex_;
  mutable int64_t indexedHorizons_;
  mutable int64_t indexedHorizonSurfaces_;
  // The same over nested lists, made again once a list of a kind they cover
  // has gained or lost elements.
  struct FinderIndex {
    RescueIdTable* table = nullptr;
    int64_t stamp = -1;
  };
  mutable FinderIndex ijSurfaceIndex_;
  mutable FinderIndex referenceSurfaceIndex_;
  mutable FinderIndex geometryIndex_;
  mutable FinderIndex wellboreIndex_;

  // Sets the fields and registers the model's finder; reads nothing.
  explicit RescueModel(RescueContext* context);
  void ReadBody(FILE* stream);
  void DropRelinkIndexes();
  void DropFinderIndexes();
  void ReadTaggedItems(FILE* stream);
  void Teardown();
};

// Opens the model file set at the path (a main file, or a model directory or
// name that normalises to one). Answers the read and relinked model, or null
// with the reason at the end of the context's error text. A message thrown
// while the model is read passes on after the open has cleaned up: the file
// is closed, the load indexes are gone, nothing read is left and the context's
// Model is null.
RescueModel* RescueOpenModel(RescueContext* context, const char* path);

// The context a record of the model's objects is written with; throws "A
// <what> is written with its model's context: relink it first." without one.
RescueContext* RescueModelWriteContext(RescueModel* model, const char* what);

#endif
