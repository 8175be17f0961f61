// The roots of every persisted model object, the type codes, object ids,
// processing histories and the look-up of an object by (type code, id).
//
// Deriving from these bases:
// - Each reading constructor passes its type code to the base constructor,
//   which hands out the provisional id from the context's NextId; a record
//   that stores an id then calls ReadId.
// - NameMatches and IsA are const queries; override them with `const override`.
//   IsA answers 1 for the class's own code and hands any other code to its base.
// - Relink(RescueModel*) is the model's relink step. Kinds relinked by an owner
//   of another type add an overload taking that owner.
// - RescueHistoryObject declares no record writer: a history object kind that
//   has a record adds `virtual void Write(FILE* stream)` as its next virtual
//   operation (after GetModel where the kind owns a wireframe), writing with
//   its model's context. RescuePointerList::WriteAll calls whichever of
//   Write(FILE*) or Write(RescueContext*, FILE*) the element class has.
//
// The model seam. The model (RescueModel) belongs to the layer above and is
// only forward-declared here: it derives from RescueHistoryObject and from
// RescueObjectFinder and registers its finder for as long as it lives
// (RescueRegisterModelFinder), so that histories and the type dispatcher,
// which hold a RescueModel*, reach its look-ups without knowing its class.
// The ...Through forms take the finder itself.
#ifndef RESCUE_OBJECT_H
#define RESCUE_OBJECT_H

#include <cstdint>
#include <cstdio>

class RescueContext;
class RescueHistory;
class RescueIdList;
class RescueModel;
class RescueObjectFinder;
class RescueObjectSet;
class RescueString;

// An object is valid when R_TOMBSTONE < isA < R_LAST_OBJECT_TYPE.
// Codes 22, 54, 62 and 69 name no kind.
enum RescueObjectType : int32_t {
  R_TOMBSTONE = 0,
  R_OBJECT = 1,
  R_MODEL = 2,
  R_BLOCK = 3,
  R_UNIT = 4,
  R_HORIZON = 5,
  R_SECTION = 6,
  R_BLOCK_UNIT = 7,
  R_BLOCK_UNIT_SIDE = 8,
  R_PROPERTY = 9,
  R_PROPERTY_GROUP = 10,
  R_BLOCK_UNIT_HORIZON_SURFACE = 11,
  R_WELLBORE = 12,
  R_WELLBORE_PROPERTY = 13,
  R_GRID = 14,
  R_GRID_AXIS = 15,
  R_ARRAY = 16,
  R_TRIPLET_ARRAY = 17,
  R_COORDINATE_SYSTEM_AXIS = 18,
  R_VERTEX = 19,
  R_COORDINATE_SYSTEM = 20,
  R_SURFACE = 21,
  R_TRIM_VERTEX = 23,
  R_EDGE_SET = 24,
  R_TRIM_EDGE = 25,
  R_POLY_LINE = 26,
  R_POLY_LINE_NODE = 27,
  R_POLY_LINE_NODE_UV = 28,
  R_GEOMETRY = 29,
  R_SURFACE_CELL = 30,
  R_WELLBORE_SAMPLING = 31,
  R_WELLBORE_SURFACE = 32,
  R_WELLBORE_CELL = 33,
  R_REFERENCE_SURFACE = 34,
  R_LOOKUP = 35,
  R_LOOKUP_ITEM = 36,
  R_LOOKUP_STRING = 37,
  R_LOOKUP_TABLE = 38,
  R_ARRAY_DOUBLE = 39,
  R_ARRAY_BYTE = 40,
  R_ARRAY_SHORT = 41,
  R_TRIM_LOOP = 42,
  R_ARRAY_FLOAT = 43,
  R_MACRO_VOLUME = 44,
  R_MODEL_PROPERTY_GROUP = 45,
  R_TIME_STEP_GROUP = 46,
  R_BIT_ARRAY = 47,
  R_COLOR = 48,
  R_HISTORY = 49,
  R_HISTORY_OBJECT = 50,
  R_ARRAY_2D_VECTOR = 51,
  R_ARRAY_3D_VECTOR = 52,
  R_COLOR_TABLE = 53,
  R_GEOBODY = 55,
  R_GEOBODY_PART = 56,
  R_GEOBODY_SURFACE = 57,
  R_GEOBODY_VOLUME = 58,
  R_SURFACE_TO_GRID = 59,
  R_POLY_LINE_NODE_BUG = 60,
  R_IJ_SURFACE = 61,
  R_EVENT_DESCR = 63,
  R_LOGICAL_ORDER = 64,
  R_FAULT_INTERSECTION = 65,
  R_POLY_LINE_NODE_WITH_ID = 66,
  R_WIREFRAME_STUB = 67,
  R_POLY_LINE_STUB = 68,
  R_TRIM_VERTEX_STUB = 70,
  R_EDGE_SET_STUB = 71,
  R_TRIM_LOOP_STUB = 72,
  R_WIREFRAME = 73,
  R_WIREFRAME_OWNER = 74,
  R_ARRAY_INT = 75,
  R_GEOMETRY_UNIT = 76,
  R_RESERVOIR = 77,
  R_QUADRUPLET_ARRAY = 78,
  R_POLY_LINE_NODE_UVT = 79,
  R_STAIR_STEPPED_FAULT = 80,
  R_LOGICAL_ORDER_ENTRY = 81,
  R_DATA_CONTAINER = 82,
  R_DOCUMENT = 83,
  R_DOCUMENT_LIST = 84,
  R_LAST_OBJECT_TYPE = 85
};

// A stored id at or above the context's counter moves the counter past it, so
// that an object made later never shares it (nor its side-file name).
void RescueMoveNextIdPast(RescueContext* context, int64_t id);

class RescueObject {
 public:
  int32_t isA;
  int64_t Id;

  // Virtual operations, in slot order.
  virtual int16_t NameMatches(const char* name) const;  // default 0
  virtual int16_t IsA(int32_t code) const;              // default: only R_OBJECT
  virtual ~RescueObject();
  virtual void Relink(RescueModel* model);              // default: nothing

  // Reads the stored id into Id; an id at or above the context's NextId moves
  // NextId past it, so objects made later from the counter never reuse it.
  void ReadId(RescueContext* context, FILE* stream);

  RescueObject(const RescueObject&) = delete;
  RescueObject& operator=(const RescueObject&) = delete;

 protected:
  // Stores the type code and takes Id from the context's NextId, which moves on.
  RescueObject(RescueContext* context, int32_t typeCode);
};

class RescueHistoryObject : public RescueObject {
 public:
  RescueObjectSet* InputHistories;   // histories that use this object as an input; null until the first
  RescueObjectSet* OutputHistories;  // histories that produced this object; null until the first

  int16_t IsA(int32_t code) const override;  // R_HISTORY_OBJECT, then the base
  ~RescueHistoryObject() override;           // detaches this object from every history naming it

  void AddInputHistory(RescueHistory* history);
  void AddOutputHistory(RescueHistory* history);
  void RemoveInputHistory(RescueHistory* history);
  void RemoveOutputHistory(RescueHistory* history);

 protected:
  RescueHistoryObject(RescueContext* context, int32_t typeCode);
};

// A processing history: the objects it used and made, and its parent and child histories.
class RescueHistory : public RescueHistoryObject {
 public:
  RescueString* ChangeDescription;
  RescueString* ParsableDescription;
  RescueString* TimeStamp;
  // The sets exist from construction, so a history may add itself to a parent
  // or child that stands anywhere in the model's list; the members are not owned.
  RescueObjectSet* Inputs;
  RescueObjectSet* Outputs;
  RescueObjectSet* Parents;
  RescueObjectSet* Children;
  RescueModel* Model;  // set by Relink
  // The stored references, until Relink resolves them and deletes the lists.
  RescueIdList* ParentIds;
  RescueIdList* InputTypeCodes;
  RescueIdList* InputIds;
  RescueIdList* OutputTypeCodes;
  RescueIdList* OutputIds;

  RescueHistory(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;  // R_HISTORY, then the base
  ~RescueHistory() override;
  // Model = model, then RelinkThrough the model's finder.
  void Relink(RescueModel* model) override;
  // The record, with the context of the model it was relinked with.
  virtual void Write(FILE* stream);

  // Resolves the stored parents, inputs and outputs through a finder (none
  // found without one) and deletes the id lists.
  void RelinkThrough(RescueObjectFinder* finder);
  // The record, with the context given.
  void Write(RescueContext* context, FILE* stream);

  void DetachInput(RescueHistoryObject* object);
  void DetachOutput(RescueHistoryObject* object);

 private:
  explicit RescueHistory(RescueContext* context);  // empty, for the reading constructor
};

// The model's side of the look-ups, implemented by RescueModel.
class RescueObjectFinder {
 public:
  virtual ~RescueObjectFinder() = default;
  // What the model's own finder for a model-backed code answers for the id:
  //   2 the model itself (whatever the id), 3 FindBlock, 4 FindUnit, 5 FindHorizon,
  //   6 FindSection, 7 FindBlockUnit, 11 FindBlockUnitHorizonSurface,
  //   12 FindWellbore, 20 FindRegisteredObject, 21 FindSurface,
  //   34 FindReferenceSurface, 35 FindLookup, 49 FindHistory, 55 FindGeobody,
  //   61 FindIJSurface, 63 FindEventDescr, 65 FindFaultIntersection,
  //   73 FindWireframe; null for any other code or an id that is not found.
  virtual RescueObject* FindModelObject(int32_t code, int64_t id) = 0;
  // The model's own FindHistory (among its histories) overrides this.
  virtual RescueHistory* FindHistory(int64_t id) = 0;
  // The context the model was read with (the model's Context field).
  virtual RescueContext* FinderContext() = 0;
};

// The finder a model registered; null for a null model or one that has not registered.
RescueObjectFinder* RescueModelFinder(RescueModel* model);
// The model registers its finder when it is made and takes it back (a null
// finder) when it goes.
void RescueRegisterModelFinder(RescueModel* model, RescueObjectFinder* finder);

// Turns a stored (type code, id) reference into an object: model-backed codes
// through the model's finders, the load-index codes (8, 9, 10, 13, 14, 29, 44,
// 45, 46, 56, 58) through the context's load indexes while they exist, null
// for every other code and for anything not found.
RescueHistoryObject* RescueFindObject(RescueModel* model, int32_t code, int64_t id);
// The same look-up through a finder (RescueFindObject passes the model's).
RescueHistoryObject* RescueFindObjectThrough(RescueObjectFinder* finder, int32_t code, int64_t id);

#endif
