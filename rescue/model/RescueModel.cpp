/*
 * Builds, fills and tears down the root of a model's object graph, and answers look-ups by id
 * across it. The stream constructor runs Init, which empties the model and makes fresh lists, then
 * Read, which takes the version from the file's first byte or line and reads each section the
 * version holds into those lists. Relink turns stored ids into pointers list by list. During that
 * pass four id indexes answer the unit, horizon, event and history finders, and they are dropped
 * when the pass ends. Outside the pass, several finders keep cached tables that are rebuilt when a
 * generation stamp or element count no longer matches. Teardown frees everything the fields own
 * and nulls each pointer, so Init and the destructor can both call it.
 */
#include "RescueModel.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueCoordinateSystem.h"
#include "RescueDocument.h"
#include "RescueExtensionBlock.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescueIdIndex.h"
#include "RescueLogicalOrder.h"
#include "RescueLookup.h"
#include "RescueNameValueBag.h"
#include "RescuePlatform.h"
#include "RescuePropertyGroup.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueWellbore.h"
#include "RescueWireframeSet.h"

namespace {

// Returns a malloc'd copy of the text including its terminator, or null for null, and throws when
// allocation fails; callers release it with free, as Teardown and the path setters do.
char* CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(n));
  if (copy == nullptr) RescueThrow("Out of memory for a path.");
  memcpy(copy, text, n);
  return copy;
}

// Deletes the list and nulls the caller's pointer, so a later Teardown on the same field finds
// null and deletes nothing.
template <typename T>
void DeleteList(RescuePointerList<T>*& list) {
  delete list;
  list = nullptr;
}

// Compared with its size minus one, so the terminator is not part of the prefix match.
const char kCreatorRecordPrefix[] = "Rescue Creator Record:";

}  // namespace

// ---- construction and teardown ------------------------------------------------------

// Reading runs after the fields are set, so a throw while reading runs the
// destructor, which tears down what was read.
RescueModel::RescueModel(RescueContext* context, FILE* stream) : RescueModel(context) {
  // Init first runs Teardown over the null fields just set, keeps the side-file set made by the
  // delegated constructor, and makes the empty lists that Read fills.
  Init(context, "Unnamed");
  Read(stream);
}

// Every owned pointer starts null so Teardown is harmless on a model that was never initialised;
// the destructor later clears the finder registration made here by passing null.
RescueModel::RescueModel(RescueContext* context)
    : RescueHistoryObject(context, R_MODEL), Name(nullptr), CoordinateSystem(nullptr), Units(nullptr),
      Blocks(nullptr), Horizons(nullptr), Wellbores(nullptr), Sections(nullptr), Wireframes(nullptr),
      ReferenceSurfaces(nullptr), Lookups(nullptr), NameValuePairs(nullptr), ModelPropertyGroups(nullptr),
      Histories(nullptr), Geobodies(nullptr), EventDescriptions(nullptr), FaultIntersections(nullptr),
      Reservoirs(nullptr), GlobalGeometries(nullptr), GlobalGeometryPropertyGroups(nullptr),
      RegisteredObjects(nullptr), LogicalOrder(nullptr), MainPath(nullptr), SourcePath(nullptr), BinaryFlag(0),
      ReadFileVersion(37), FileVersion(37), SaveCounter(0), WireframeSaveCounter(0), CodeVersionMajor(-1),
      CodeVersionMinor(0), ColorTables(nullptr), LoadAllProperties(0), LoadAllGeometry(0), WireframesLoaded(1),
      WireframesModified(1), SideFiles(nullptr), Context(context), Rotation(0), PropertiesId(0),
      DocumentList(nullptr), DocumentsId(0), RunCountWidth(8), RunCountSwap(1), IntWidth(8), IntSwap(1),
      Limit32Bit(1), relinkUnits_(nullptr), relinkHorizons_(nullptr), relinkEvents_(nullptr),
      relinkHistories_(nullptr), horizonSurfaceIndex_(nullptr), indexedHorizons_(-1), indexedHorizonSurfaces_(-1) {
  SideFiles = new RescueSideFileSet;
  RescueRegisterModelFinder(this, this);
}

RescueModel::~RescueModel() {
  // Teardown runs while the model is still registered as its own finder; the registration is
  // cleared only afterwards.
  Teardown();
  RescueRegisterModelFinder(this, nullptr);
}

void RescueModel::Teardown() {
  // The indexes hold pointers to list elements, so they go before any list is deleted.
  DropRelinkIndexes();
  DropFinderIndexes();
  DeleteList(GlobalGeometries);
  // Each block unit resets its surface-cell back references while the blocks, units and horizons
  // still exist, before any of those lists is deleted below.
  if (Blocks != nullptr) {
    for (int64_t b = 0; b < Blocks->count; ++b) {
      RescuePointerList<RescueBlockUnit>* blockUnits = Blocks->items[b]->BlockUnits;
      if (blockUnits == nullptr) continue;
      for (int64_t u = 0; u < blockUnits->count; ++u) blockUnits->items[u]->ResetSurfaceCellBackReferences();
    }
  }
  delete Name;
  Name = nullptr;
  DeleteList(Units);
  DeleteList(Blocks);
  DeleteList(Wellbores);
  DeleteList(Horizons);
  DeleteList(Sections);
  DeleteList(ReferenceSurfaces);
  DeleteList(Lookups);
  delete NameValuePairs;
  NameValuePairs = nullptr;
  // Both paths come from CopyText's malloc, hence free rather than delete.
  free(MainPath);
  MainPath = nullptr;
  free(SourcePath);
  SourcePath = nullptr;
  DeleteList(ModelPropertyGroups);
  if (RegisteredObjects != nullptr) {
    // Each is taken out before it goes, so its own unregistering finds nothing to do.
    while (RegisteredObjects->count > 0) {
      RescueObject* object = RegisteredObjects->At(0);
      RegisteredObjects->Remove(object);
      delete object;
    }
    delete RegisteredObjects;
    RegisteredObjects = nullptr;
  }
  // The coordinate system is only cleared here; Teardown deletes no coordinate system directly, so
  // its deletion rests on its being one of the registered objects deleted above.
  CoordinateSystem = nullptr;
  DeleteList(Histories);
  delete ColorTables;
  ColorTables = nullptr;
  DeleteList(Geobodies);
  DeleteList(EventDescriptions);
  DeleteList(FaultIntersections);
  DeleteList(Reservoirs);
  DeleteList(GlobalGeometryPropertyGroups);
  delete Wireframes;
  Wireframes = nullptr;
  delete LogicalOrder;
  LogicalOrder = nullptr;
  delete DocumentList;
  DocumentList = nullptr;
  // Deleted last; Init sets this field aside before calling Teardown, so a re-initialised model
  // keeps its set.
  delete SideFiles;
  SideFiles = nullptr;
}

// True for the model's own code, otherwise the base class decides.
int16_t RescueModel::IsA(int32_t code) const { return code == R_MODEL ? 1 : RescueHistoryObject::IsA(code); }

void RescueModel::Init(RescueContext* context, const char* name) {
  // A model made anew keeps nothing of what it held; the path lists stay.
  RescueSideFileSet* sideFiles = SideFiles;
  // Nulling the field makes Teardown's delete of SideFiles a no-op, so the saved set survives.
  SideFiles = nullptr;
  Teardown();
  // A new set is made only when the model held none.
  SideFiles = sideFiles != nullptr ? sideFiles : new RescueSideFileSet;

  Context = context;
  // Restarts the context's id counter at 1 for the model made anew.
  context->NextId = 1;
  isA = R_MODEL;
  Name = new RescueString(name);
  Units = new RescuePointerList<RescueUnit>;
  Blocks = new RescuePointerList<RescueBlock>;
  Horizons = new RescuePointerList<RescueHorizon>;
  Wellbores = new RescuePointerList<RescueWellbore>;
  Sections = new RescuePointerList<RescueSection>;
  Wireframes = new cSetRescueWireframe;
  ReferenceSurfaces = new RescuePointerList<RescueReferenceSurface>;
  Lookups = new RescuePointerList<RescueLookup>;
  NameValuePairs = new RescueNameValueBag;
  ModelPropertyGroups = new RescuePointerList<RescueModelPropertyGroup>;
  Histories = new RescuePointerList<RescueHistory>;
  Geobodies = new RescuePointerList<RescueGeobody>;
  EventDescriptions = new RescuePointerList<RescueEventDescr>;
  FaultIntersections = new RescuePointerList<RescueFaultIntersection>;
  Reservoirs = new RescuePointerList<RescueReservoir>;
  GlobalGeometries = new RescuePointerList<RescueGeometry>;
  GlobalGeometryPropertyGroups = new RescuePointerList<RescuePropertyGroup>;
  RegisteredObjects = new RescueReferenceSet;
  BinaryFlag = 0;
  // Defaults used until Read finds the file's own version.
  ReadFileVersion = FileVersion = 37;
  WireframesLoaded = WireframesModified = 1;
  LoadAllProperties = LoadAllGeometry = 0;
  SaveCounter = WireframeSaveCounter = 0;
  RunCountWidth = IntWidth = 8;
  // Both swap flags follow the context's current binary swap setting rather than a fixed value.
  RunCountSwap = IntSwap = context->SwapBinaryValues;
  Limit32Bit = 1;
}

// ---- the section reader ----------------------------------------------------------------

void RescueModel::Read(FILE* stream) {
  RescueContext* c = Context;
  // Set before any section is read, so readers reached through the context see this model.
  c->Model = this;
  // Cleared so a file with line work in side files starts unloaded; files before version 14 set
  // WireframesLoaded again in ReadBody.
  WireframesLoaded = WireframesModified = 0;

  int version = 0;
  if (c->BinaryFlag) {
    uint8_t byte = 0;
    RescueReadByte(c, stream, &byte);
    // In a binary file, the version is the first byte; from version 12 on, a 17-byte title follows
    // and is read and discarded.
    version = byte;
    if (version >= 12) {
      uint8_t title[17];
      RescueReadBytes(c, stream, title, sizeof title);
    }
  } else {
    char line[255];
    RescueReadLineOrThrow(c, stream, line, sizeof line);
    // The text header form is chosen by its first word: "Rescue Model File Version 30" gives 30
    // and "File Version 12" gives 12; a line matching neither gives 0.
    const char* format = strncmp(line, "Rescue", 6) == 0 ? "Rescue Model File Version %d" : "File Version %d";
    if (sscanf(line, format, &version) != 1) version = 0;
  }
  c->ReadFileVersion = version;
  // The version is kept both in the context, which the section readers use, and in the model.
  ReadFileVersion = c->FileVersion = FileVersion = version;

  // Only versions 4 to 37 have a body; any other version, including the 0 from an unparsed header,
  // leaves the empty lists Init made.
  if (version >= 4 && version <= 37) ReadBody(stream);
  // Files before version 20, or with no body read, carry no colour tables, so a default list is
  // made; Relink calls ColorTables without a null check.
  if (ColorTables == nullptr) ColorTables = new RescueColorTableList(c, 10);
  // Tagged items follow the body only from version 37.
  if (version >= 37) ReadTaggedItems(stream);
}

void RescueModel::ReadBody(FILE* stream) {
  RescueContext* c = Context;
  const int v = ReadFileVersion;
  const int64_t id = c->IntWidth;  // least bytes of a stored id or count in a binary file

  // The save counter is stored only from version 14.
  if (v >= 14) RescueReadInt(c, stream, &SaveCounter);
  char name[255];
  RescueReadLineOrThrow(c, stream, name, sizeof name);
  // The name line replaces the "Unnamed" default Init set.
  Name->Assign(name);

  c->Report("Coordinate System");
  CoordinateSystem = new RescueCoordinateSystem(c, stream);
  // Tied to the model as soon as it is read, before any list that may refer to it.
  CoordinateSystem->SetModel(this);

  // The least bytes of a unit record derive from the id width: with IntWidth 8, 2 * 8 + 3 gives
  // 19.
  Units->Read(c, stream, "unit count", 2 * id + 3);
  RescueReadGatedList(Blocks, c, stream, "blocks");
  Horizons->Read(c, stream, "horizon count", 2 * id + 3);
  // A wellbore takes at least its grid's id, orientation and axis count, its id,
  // the trajectory's missing value and id, an empty name and two counts.
  Wellbores->Read(c, stream, "wellbore count", 7 * id + 6);
  Sections->Read(c, stream, "section count", RescueSectionRecordBytes(c));

  if (v < 14) {
    c->Report("Poly Lines");
    // Files before version 14 hold their poly lines and trim vertexes inline in the main file
    // rather than in a side file.
    Wireframes->ReadLegacyPolyLines(c, stream);
    c->Report("Trim Vertexes");
    Wireframes->ReadLegacyTrimVertexes(c, stream);
    // The line work of such files is complete once the main file is read.
    WireframesLoaded = 1;
    WireframesModified = 0;
  }
  if (v >= 5) {
    // Reference surfaces and lookup tables exist only from version 5.
    ReferenceSurfaces->Read(c, stream, "reference surface count", RescueReferenceSurfaceRecordBytes(c));
    c->Report("Lookup Tables");
    Lookups->Read(c, stream, "lookup count", 2 * id + 2);
  }
  if (v >= 8) {
    c->Report("Name/Value Pairs");
    // The new bag is read before the old one is deleted, so a throw while reading still leaves
    // NameValuePairs pointing to the bag Init made, for Teardown to free.
    RescueNameValueBag* pairs = new RescueNameValueBag(c, stream);
    delete NameValuePairs;
    NameValuePairs = pairs;
  }
  if (v >= 11) {
    c->Report("Property Model Groups");
    // A group takes at least its id, an empty name and its member count.
    ModelPropertyGroups->Read(c, stream, "model property group count", 2 * id + 3);
  }
  if (v >= 20) {
    c->Report("Histories");
    Histories->Read(c, stream, "history count", 7 * id);
    c->Report("Color Tables");
    // The list from Init's Teardown is null here, so the assignment replaces nothing.
    ColorTables = new RescueColorTableList(c, stream);
    c->Report("GeoBodies");
    Geobodies->Read(c, stream, "geobody count", RescueGeobodyRecordBytes(c));
  }
  if (v >= 24) {
    c->Report("Event Descriptions");
    EventDescriptions->Read(c, stream, "event description count", 2 * id);
    c->Report("Fault Intersections");
    FaultIntersections->Read(c, stream, "fault intersection count", RescueFaultIntersectionRecordBytes(c));
  }
  // The rotation is stored only from version 25; older files keep the 0 from construction.
  if (v >= 25) RescueReadFloat(c, stream, &Rotation);
  if (v >= 28) {
    c->Report("Global Geometries");
    GlobalGeometries->Read(c, stream, "global geometry count", RescueGeometryRecordBytes(c));
  }
  if (v >= 29) {
    c->Report("Global Geometry Property Groups");
    GlobalGeometryPropertyGroups->Read(c, stream, "global geometry property group count",
                                       RescuePropertyGroupRecordBytes(c));
    Reservoirs->Read(c, stream, "reservoir count", 3 * id);
  }
  if (v >= 30) {
    // From version 30 the logical order is read from the stream.
    LogicalOrder = new RescueLogicalOrder(this, stream);
  } else {
    LogicalOrder = new RescueLogicalOrder(c);
    // For older files, the order is built from the lists already read, which is why this step
    // comes last.
    LogicalOrder->BuildFromModel(this);
  }
}

void RescueModel::ReadTaggedItems(FILE* stream) {
  // Only the "properties" and "documents" tags are used; any other tag is passed over. The
  // documents id later picks how GetDocumentList makes its list.
  RescueReadRecordEnd(Context, stream, [this](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, "properties") == 0) PropertiesId = block.ReadInt64();
    else if (strcmp(tag, "documents") == 0) DocumentsId = block.ReadInt64();
  });
}

// ---- the relink pass -----------------------------------------------------------------------

namespace {

template <typename T>
RescueIdIndex* IndexById(const RescuePointerList<T>* list) {
  // A fresh index over the list as it stands; the caller owns it and must drop it before the list
  // changes or goes.
  RescueIdIndex* index = new RescueIdIndex;
  index->InsertAll(list);
  return index;
}

}  // namespace

void RescueModel::DropRelinkIndexes() {
  delete relinkUnits_;
  delete relinkHorizons_;
  delete relinkEvents_;
  delete relinkHistories_;
  // All four are nulled so the finders fall back to walking their lists.
  relinkUnits_ = relinkHorizons_ = relinkEvents_ = relinkHistories_ = nullptr;
}

void RescueModel::Relink() {
  RescueContext* c = Context;
  // A delay option of 0 means load now: with DelayPropertyLoad 0, LoadAllProperties becomes 1.
  LoadAllProperties = c->DelayPropertyLoad == 0 ? 1 : 0;
  LoadAllGeometry = c->DelayGeometryLoad == 0 ? 1 : 0;
  // Leftovers from an earlier pass that threw are dropped before the indexes are rebuilt over the
  // lists as read.
  DropRelinkIndexes();
  relinkUnits_ = IndexById(Units);
  relinkHorizons_ = IndexById(Horizons);
  relinkEvents_ = IndexById(EventDescriptions);
  relinkHistories_ = IndexById(Histories);

  c->Report("Relinking units");
  Units->RelinkAll(this);
  c->Report("Relinking blocks");
  Blocks->RelinkAll(this);
  c->Report("Relinking horizons");
  Horizons->RelinkAll(this);
  c->Report("Relinking sections");
  Sections->RelinkAll(this);
  c->Report("Relinking wellbores");
  Wellbores->RelinkAll(this);
  c->Report("Relinking reference surfaces");
  ReferenceSurfaces->RelinkAll(this);
  c->Report("Relinking lookup tables");
  Lookups->RelinkAll(this);
  c->Report("Relinking property model groups");
  ModelPropertyGroups->RelinkAll(this);
  c->Report("Relinking fault intersections");
  FaultIntersections->RelinkAll(this);

  if (LoadAllGeometry) {
    // With geometry loaded eagerly, unloaded line work is loaded rather than relinked; with
    // geometry delayed and nothing loaded, the wireframes are left as they are.
    if (!WireframesLoaded) LoadWireframes();
    else Wireframes->Relink(this);
  } else if (WireframesLoaded) {
    Wireframes->Relink(this);
  }

  c->Report("Relinking histories");
  Histories->RelinkAll(this);
  c->Report("Relinking color tables");
  ColorTables->Relink(this);
  c->Report("Relinking geobodies");
  Geobodies->RelinkAll(this);
  c->Report("Relinking event descriptions");
  EventDescriptions->RelinkAll(this);
  c->Report("Relinking global geometries");
  GlobalGeometries->RelinkAll(this);
  c->Report("Relinking global geometry property groups");
  GlobalGeometryPropertyGroups->RelinkAll(this);
  // Dropped at the end because the lists may change after the pass, while these indexes would not
  // follow them.
  DropRelinkIndexes();
}

// ---- finders ---------------------------------------------------------------------------------

namespace {

// The index's answer, after it is made again when its stamp is not the one given.
template <typename Index, typename Fill>
RescueObject* FindIndexed(Index* index, int64_t stamp, int64_t id, Fill fill) {
  // The table is rebuilt when it is absent or its stamp is not the one given; DropFinderIndexes
  // sets the stamp to -1 to force a rebuild.
  if (index->table == nullptr || index->stamp != stamp) {
    delete index->table;
    index->table = nullptr;
    // The table being filled sits in a unique_ptr, so a throw while filling frees it, and the
    // index already holds null rather than a deleted table.
    std::unique_ptr<RescueIdTable> table(new RescueIdTable);
    fill(*table);
    index->table = table.release();
    index->stamp = stamp;
  }
  return index->table->FindById(id);
}

}  // namespace

RescueBlock* RescueModel::FindBlock(int64_t id) const { return Blocks->FindById(id); }
RescueUnit* RescueModel::FindUnit(int64_t id) const {
  // During the relink pass, the answer comes from the id index; otherwise the list is searched.
  return relinkUnits_ != nullptr ? static_cast<RescueUnit*>(relinkUnits_->FindById(id)) : Units->FindById(id);
}
RescueHorizon* RescueModel::FindHorizon(int64_t id) const {
  return relinkHorizons_ != nullptr ? static_cast<RescueHorizon*>(relinkHorizons_->FindById(id))
                                    : Horizons->FindById(id);
}
RescueSection* RescueModel::FindSection(int64_t id) const { return sectionIndex_.Find(Sections, id); }
RescueWellbore* RescueModel::FindWellbore(int64_t id) const {
  // Keyed on the wellbore list generation, so any change to a wellbore list rebuilds the table on
  // the next look-up.
  return static_cast<RescueWellbore*>(
      FindIndexed(&wellboreIndex_, RescueListGeneration<RescueWellbore>(), id,
                  [this](RescueIdTable& table) { table.InsertAll(Wellbores); }));
}
RescueLookup* RescueModel::FindLookup(int64_t id) const { return Lookups->FindById(id); }
RescueHistory* RescueModel::FindHistory(int64_t id) {
  return relinkHistories_ != nullptr ? static_cast<RescueHistory*>(relinkHistories_->FindById(id))
                                     : Histories->FindById(id);
}
RescueGeobody* RescueModel::FindGeobody(int64_t id) const { return geobodyIndex_.Find(Geobodies, id); }
RescueEventDescr* RescueModel::FindEventDescr(int64_t id) const {
  return relinkEvents_ != nullptr ? static_cast<RescueEventDescr*>(relinkEvents_->FindById(id))
                                  : EventDescriptions->FindById(id);
}

RescueFaultIntersection* RescueModel::FindFaultIntersection(int64_t id) const {
  return faultIntersectionIndex_.Find(FaultIntersections, id);
}

RescueWireframe* RescueModel::FindWireframe(int64_t id) const { return Wireframes->FindById(id); }

RescueObject* RescueModel::FindRegisteredObject(int64_t id) const {
  // A linear scan that skips null entries and answers the first registered object with the id.
  for (int64_t i = 0; i < RegisteredObjects->count; ++i) {
    RescueObject* object = RegisteredObjects->At(i);
    if (object != nullptr && object->Id == id) return object;
  }
  return nullptr;
}

RescueBlockUnit* RescueModel::FindBlockUnit(int64_t id) const {
  // Searches block units block by block in list order, skipping blocks with no unit list; the
  // first match wins.
  for (int64_t b = 0; b < Blocks->count; ++b) {
    RescuePointerList<RescueBlockUnit>* blockUnits = Blocks->items[b]->BlockUnits;
    RescueBlockUnit* found = blockUnits != nullptr ? blockUnits->FindById(id) : nullptr;
    if (found != nullptr) return found;
  }
  return nullptr;
}

void RescueModel::DropFinderIndexes() {
  sectionIndex_.Reset();
  geobodyIndex_.Reset();
  faultIntersectionIndex_.Reset();
  delete horizonSurfaceIndex_;
  horizonSurfaceIndex_ = nullptr;
  // -1 matches no real count, so the next horizon-surface look-up rebuilds.
  indexedHorizons_ = indexedHorizonSurfaces_ = -1;
  for (FinderIndex* index : {&ijSurfaceIndex_, &referenceSurfaceIndex_, &geometryIndex_, &wellboreIndex_}) {
    delete index->table;
    index->table = nullptr;
    index->stamp = -1;
  }
}

// One table over the surfaces of every horizon in order, made again when the
// horizons or their surface lists have grown or shrunk since.
RescueBlockUnitHorizonSurface* RescueModel::FindBlockUnitHorizonSurface(int64_t id) const {
  // Rebuilds when the horizon count or the total surface count differs: horizons with 2, 0 and 4
  // surfaces give 6, and adding one surface gives 7, which forces a new table.
  int64_t surfaces = 0;
  for (int64_t h = 0; h < Horizons->count; ++h) surfaces += Horizons->items[h]->BlockUnitHorizonSurfaces->count;
  if (horizonSurfaceIndex_ == nullptr || indexedHorizons_ != Horizons->count || indexedHorizonSurfaces_ != surfaces) {
    delete horizonSurfaceIndex_;
    horizonSurfaceIndex_ = nullptr;
    // The unique_ptr frees a half-filled table if inserting throws, and the field is already null.
    std::unique_ptr<RescueIdTable> index(new RescueIdTable);
    for (int64_t h = 0; h < Horizons->count; ++h) index->InsertAll(Horizons->items[h]->BlockUnitHorizonSurfaces);
    horizonSurfaceIndex_ = index.release();
    indexedHorizons_ = Horizons->count;
    indexedHorizonSurfaces_ = surfaces;
  }
  return static_cast<RescueBlockUnitHorizonSurface*>(horizonSurfaceIndex_->FindById(id));
}

RescueReferenceSurface* RescueModel::FindReferenceSurface(int64_t id) const {
  RescueReferenceSurface* found = static_cast<RescueReferenceSurface*>(
      FindIndexed(&referenceSurfaceIndex_, RescueListGeneration<RescueReferenceSurface>(), id,
                  [this](RescueIdTable& table) { table.InsertAll(ReferenceSurfaces); }));
  // An id not among the reference surfaces falls back to the horizons' block-unit surfaces.
  return found != nullptr ? found : FindBlockUnitHorizonSurface(id);
}

// The IJ surfaces of the horizons' surfaces, then those of the sections, in order.
RescueIJSurface* RescueModel::FindIJSurface(int64_t id) const {
  // The stamp sums the generations of every list kind the table covers, so a change to any one of
  // them alters the stamp.
  const int64_t stamp = RescueListGeneration<RescueHorizon>() + RescueListGeneration<RescueBlockUnitHorizonSurface>() +
                        RescueListGeneration<RescueSection>() + RescueListGeneration<RescueIJSurface>();
  return static_cast<RescueIJSurface*>(FindIndexed(&ijSurfaceIndex_, stamp, id, [this](RescueIdTable& table) {
    for (int64_t h = 0; h < Horizons->count; ++h) {
      const RescuePointerList<RescueBlockUnitHorizonSurface>* surfaces = Horizons->items[h]->BlockUnitHorizonSurfaces;
      for (int64_t i = 0; i < surfaces->count; ++i) table.InsertAll(surfaces->items[i]->IJSurfaces);
    }
    for (int64_t s = 0; s < Sections->count; ++s) table.InsertAll(Sections->items[s]->IJSurfaces);
  }));
}

RescueIJSurface* RescueModel::FindReferencedIJSurface(int64_t storedId) const {
  // From version 23, a stored reference names the IJ surface itself.
  if (ReadFileVersion >= 23) return FindIJSurface(storedId);
  RescueSurface* surface = FindSurface(storedId);
  return surface != nullptr ? surface->IJSurfaces->At(0) : nullptr;
}

RescueSurface* RescueModel::FindSurface(int64_t id) const {
  // Horizon surfaces are searched before sections, so an id found in both answers the horizon
  // surface.
  RescueSurface* found = FindBlockUnitHorizonSurface(id);
  return found != nullptr ? found : FindSection(id);
}

// The geometries of every block's block units, of every geobody's parts, then the global ones, in order.
RescueGeometry* RescueModel::FindGeometry(int64_t id) const {
  // Covers block units, geobody parts and the global list, so all five generations are summed.
  const int64_t stamp = RescueListGeneration<RescueBlock>() + RescueListGeneration<RescueBlockUnit>() +
                        RescueListGeneration<RescueGeobody>() + RescueListGeneration<RescueGeobodyPart>() +
                        RescueListGeneration<RescueGeometry>();
  return static_cast<RescueGeometry*>(FindIndexed(&geometryIndex_, stamp, id, [this](RescueIdTable& table) {
    for (int64_t b = 0; b < Blocks->count; ++b) {
      const RescuePointerList<RescueBlockUnit>* blockUnits = Blocks->items[b]->BlockUnits;
      // Units or parts with no geometry list are skipped rather than inserted.
      for (int64_t u = 0; blockUnits != nullptr && u < blockUnits->count; ++u)
        if (blockUnits->items[u]->Geometries != nullptr) table.InsertAll(blockUnits->items[u]->Geometries);
    }
    for (int64_t g = 0; g < Geobodies->count; ++g) {
      const RescuePointerList<RescueGeobodyPart>* parts = Geobodies->items[g]->Parts;
      for (int64_t p = 0; parts != nullptr && p < parts->count; ++p)
        if (parts->items[p]->Geometries != nullptr) table.InsertAll(parts->items[p]->Geometries);
    }
    table.InsertAll(GlobalGeometries);
  }));
}

RescueProperty* RescueModel::FindGeometryProperty(int64_t id) const {
  // Only the global geometries are searched.
  return RescueFindGeometryProperty(GlobalGeometries, id);
}

RescueObject* RescueModel::FindModelObject(int32_t code, int64_t id) {
  switch (code) {
    case R_MODEL: return this;
    case R_BLOCK: return FindBlock(id);
    case R_UNIT: return FindUnit(id);
    case R_HORIZON: return FindHorizon(id);
    case R_SECTION: return FindSection(id);
    case R_BLOCK_UNIT: return FindBlockUnit(id);
    case R_BLOCK_UNIT_HORIZON_SURFACE: return FindBlockUnitHorizonSurface(id);
    case R_WELLBORE: return FindWellbore(id);
    // A coordinate system is looked up among all registered objects, so any registered object
    // carrying that id answers.
    case R_COORDINATE_SYSTEM: return FindRegisteredObject(id);
    case R_SURFACE: return FindSurface(id);
    case R_REFERENCE_SURFACE: return FindReferenceSurface(id);
    case R_LOOKUP: return FindLookup(id);
    case R_HISTORY: return FindHistory(id);
    case R_GEOBODY: return FindGeobody(id);
    case R_IJ_SURFACE: return FindIJSurface(id);
    case R_EVENT_DESCR: return FindEventDescr(id);
    case R_FAULT_INTERSECTION: return FindFaultIntersection(id);
    case R_WIREFRAME: return FindWireframe(id);
    // Any code not listed answers null.
    default: return nullptr;
  }
}

// ---- registered objects, order, documents, creator record ----------------------------------------

void RescueModel::RegisterObject(RescueObject* object) {
  // Both calls do nothing for null or after Teardown, when RegisteredObjects is null.
  if (object != nullptr && RegisteredObjects != nullptr) RegisteredObjects->Add(object);
}

void RescueModel::UnregisterObject(RescueObject* object) {
  if (object != nullptr && RegisteredObjects != nullptr) RegisteredObjects->Remove(object);
}

RescueLogicalOrder* RescueModel::GetLogicalOrder() {
  // Made empty on first request when neither Read nor Relink produced one.
  if (LogicalOrder == nullptr) LogicalOrder = new RescueLogicalOrder(Context);
  return LogicalOrder;
}

RescueDocumentList* RescueModel::GetDocumentList() {
  if (DocumentList == nullptr)
    DocumentList = DocumentsId != 0 ? new RescueDocumentList(this, DocumentsId) : new RescueDocumentList(this);
  return DocumentList;
}

const char* RescueModel::IJKPreference() const {
  return NameValuePairs != nullptr ? NameValuePairs->Lookup("Preferred User Orientation") : nullptr;
}

RescueHistory* RescueModel::CreatorRecord() const {
  // Histories are searched in list order, so the first history whose change description carries
  // the prefix is the creator record.
  for (int64_t i = 0; i < Histories->count; ++i) {
    RescueHistory* history = Histories->items[i];
    const RescueString* change = history->ChangeDescription;
    if (change != nullptr && change->text != nullptr &&
        strncmp(change->text, kCreatorRecordPrefix, sizeof kCreatorRecordPrefix - 1) == 0)
      return history;
  }
  return nullptr;
}

RescueString* RescueModel::CreatorRecordField(const char* openingTag, const char* closingTag) const {
  RescueHistory* record = CreatorRecord();
  if (record == nullptr || record->ParsableDescription == nullptr || openingTag == nullptr || closingTag == nullptr)
    return nullptr;
  const char* text = record->ParsableDescription->text;
  if (text == nullptr) return nullptr;
  // Each tag is searched from the start of the text, independently of the other tag.
  const char* opening = strstr(text, openingTag);
  const char* closing = strstr(text, closingTag);
  if (opening == nullptr || closing == nullptr) return nullptr;
  // With "<user>ab</user>", the opening tag is at 0, the field starts at 6 and the closing tag is
  // at 8, so the length is 2 and the field is "ab".
  const char* start = opening + strlen(openingTag);
  // A closing tag before the end of the opening one gives an empty field.
  size_t length = closing > start ? static_cast<size_t>(closing - start) : 0;
  char* buffer = static_cast<char*>(malloc(length + 1));
  if (buffer == nullptr) RescueThrow("Out of memory for a creator-record field.");
  memcpy(buffer, start, length);
  buffer[length] = '\0';
  RescueString* field = new RescueString;
  // The string takes the malloc'd buffer; the caller owns the returned string.
  field->Adopt(buffer);
  return field;
}

RescueString* RescueModel::VendorName() const { return CreatorRecordField("<vendor>", "</vendor>"); }
RescueString* RescueModel::VendorVersion() const { return CreatorRecordField("<version>", "</version>"); }
RescueString* RescueModel::ModelDate() const { return CreatorRecordField("<date>", "</date>"); }
RescueString* RescueModel::UserName() const { return CreatorRecordField("<user>", "</user>"); }

// ---- side files ----------------------------------------------------------------------------------------

RescueContext* RescueModel::ContextForWrite(int16_t applyLimit) {
  // The model's 32-bit limit reaches the context only when the caller asks for it; otherwise the
  // context keeps its own setting.
  if (applyLimit) Context->Limit32Bit = Limit32Bit;
  return Context;
}

void RescueModel::RestoreContextWidths() {
  // Pushes the widths and swap flags the model stored back into the context; SaveContextWidths
  // copies them the other way.
  Context->RunCountWidth = RunCountWidth;
  Context->RunCountSwap = RunCountSwap;
  Context->IntWidth = IntWidth;
  Context->IntSwap = IntSwap;
}

void RescueModel::SaveContextWidths() {
  RunCountWidth = Context->RunCountWidth;
  RunCountSwap = Context->RunCountSwap;
  IntWidth = Context->IntWidth;
  IntSwap = Context->IntSwap;
}

void RescueModel::BackUpFile(const char* path) { SideFiles->BackUpFile(Context, path); }

void RescueModel::QueueFileForDeletion(const char* path) { SideFiles->QueueFileForDeletion(path); }

RescuePointerList<RescueString>* RescueModel::FilesToDelete() const { return SideFiles->FilesToDelete; }

RescuePointerList<RescueString>* RescueModel::FailedBackups() const { return SideFiles->FailedBackups; }

void RescueModel::SetMainPath(const char* path) {
  // The copy is made before the old path is freed, so passing the current MainPath itself still
  // works; a null path clears the field.
  char* copy = CopyText(path);
  free(MainPath);
  MainPath = copy;
}

void RescueModel::SetSourcePath(const char* path) {
  char* copy = CopyText(path);
  free(SourcePath);
  SourcePath = copy;
}

RescueContext* RescueModelWriteContext(RescueModel* model, const char* what) {
  // Throws when there is no model or the model has no context; otherwise the model's context is
  // returned unchanged.
  if (model == nullptr || model->Context == nullptr)
    RescueThrowf("A %s is written with its model's context: relink it first.", what);
  return model->Context;
}
