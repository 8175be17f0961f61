/*
 * Reads and writes the geometry units and the four kinds of refinement-grid descriptions a
 * geometry holds, each as a fixed sequence of counts and the arrays those counts size. Each
 * reading constructor delegates to a private default constructor that nulls every pointer, then
 * fills fields in stream order, so a throw midway leaves a half-filled object whose destructor
 * frees whatever was read. Each Write emits the same fields in the same order as its reader, so
 * the two must change together. Optional arrays are preceded by a 64-bit presence flag, and the
 * geometry pointer is set afterwards through Relink or SetGeometry.
 */
#include "RescueGeometryMembers.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueExtensionBlock.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueRunLengthCoder.h"
#include "RescueStream.h"

namespace {

// Counted arrays of these records are plain values, so their counts are bounded by the bytes left.
int64_t* ReadIntegers(RescueContext* context, FILE* stream, int64_t n, const char* body) {
  // Integer arrays always use run length 0 here, matching WriteIntegers, which also passes 0.
  return RescueReadValueBody<int64_t>(context, stream, n, 0, body, "geometry member values");
}

float* ReadReals(RescueContext* context, FILE* stream, int64_t n, int16_t runLength, const char* body) {
  // The caller picks the run length: the unstructured grid passes 0 and the radial grid 1, the
  // same values their Write methods pass to RescueWriteRunLengthFloats.
  return RescueReadValueBody<float>(context, stream, n, runLength, body, "geometry member values");
}

// An array that only a 64-bit flag of exactly 1 announces.
int64_t* ReadOptionalIntegers(RescueContext* context, FILE* stream, int64_t n, const char* body) {
  int64_t present = 0;
  RescueReadInt64(context, stream, &present);
  // Any flag other than 1, whether 0 or a damaged value, yields null and reads no values, so the
  // stream continues straight after the flag.
  return present == 1 ? ReadIntegers(context, stream, n, body) : nullptr;
}

void WriteIntegers(RescueContext* context, FILE* stream, const int64_t* values, int64_t n) {
  // The count itself is not written here; callers write N, M or a CountX first so the reader finds
  // it ahead of the values.
  RescueWriteRunLengthInt64s(context, stream, values, n, 0);
}

void WriteOptionalIntegers(RescueContext* context, FILE* stream, const int64_t* values, int64_t n) {
  // Writes 1 for a non-null array and 0 for null, so a null optional array comes back as null
  // through ReadOptionalIntegers.
  RescueWriteInt64(context, stream, values != nullptr ? 1 : 0);
  if (values != nullptr) WriteIntegers(context, stream, values, n);
}

void ReadCount(RescueContext* context, FILE* stream, int64_t* count) { RescueReadInt64(context, stream, count); }

// The items of a description's record end: "properties" names its data-container list.
void ReadPropertiesItem(RescueContext* context, FILE* stream, int64_t* propertiesId) {
  // Tags other than the properties tag are passed over; if no properties item appears,
  // propertiesId keeps its earlier value, 0 from the default constructors.
  RescueReadRecordEnd(context, stream, [propertiesId](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, RescuePropertiesItemTag) == 0) *propertiesId = RescueReadPropertiesItem(block);
  });
}

void WritePropertiesItemAndEnd(RescueGeometry* geometry, RescueContext* context, FILE* stream,
                               RescueDataContainerList** list, int64_t propertiesId) {
  // Below file version 37 neither the properties item nor the end-of-record marker is written, so
  // such a record ends right after its last array.
  if (context->FileVersion < 37) return;
  // A null geometry yields a null model; the list is passed by address because the descriptions
  // own DataContainers and delete it in their destructors.
  RescueWritePropertiesItem(geometry != nullptr ? geometry->Model : nullptr, context, stream, list, propertiesId);
  RescueWriteEndOfRecord(context, stream);
}

void FreeAll(std::initializer_list<void*> arrays) {
  // free accepts null, so arrays never read or absent as optional need no check.
  for (void* array : arrays) free(array);
}

}  // namespace

// ---- geometry units ---------------------------------------------------------------------

RescueGeometryUnit::RescueGeometryUnit(RescueContext* context, FILE* stream)
    : RescueObject(context, R_GEOMETRY_UNIT), Geometry(nullptr), TopLayerNdx(0), BottomLayerNdx(0), Reference(0) {
  ReadId(context, stream);
  // Reference is stored ahead of the two layer indexes; Write uses the same order.
  RescueReadInt64(context, stream, &Reference);
  RescueReadInt64(context, stream, &TopLayerNdx);
  RescueReadInt64(context, stream, &BottomLayerNdx);
  // Anything after the four values up to the record end is skipped, and Write emits only those
  // four values, so such trailing content is not written back.
  RescueSkipRecordEnd(context, stream);
}

// Answers 1 only for R_GEOMETRY_UNIT and otherwise defers to RescueObject, so a unit also matches
// every code its base matches.
int16_t RescueGeometryUnit::IsA(int32_t code) const { return code == R_GEOMETRY_UNIT ? 1 : RescueObject::IsA(code); }

void RescueGeometryUnit::Relink(RescueGeometry* geometry) { Geometry = geometry; }

void RescueGeometryUnit::Write(FILE* stream) {
  // The write context comes from the geometry's model rather than a parameter, so Relink must have
  // set Geometry for a model context; without it a null model is passed.
  RescueContext* c = RescueModelWriteContext(Geometry != nullptr ? Geometry->Model : nullptr, "geometry unit");
  RescueWriteRecordComment(c, stream, "GeometryUnit");
  RescueWriteInt64(c, stream, Id);
  RescueWriteInt64(c, stream, Reference);
  RescueWriteInt64(c, stream, TopLayerNdx);
  RescueWriteInt64(c, stream, BottomLayerNdx);
  RescueWriteEndOfRecord(c, stream);
}

// ---- parametric maps ---------------------------------------------------------------------------

RescueParametricLGRMap::RescueParametricLGRMap()
    : Geometry(nullptr), N(0), NArray1(nullptr), NArray2(nullptr), NArray3(nullptr), NArray4(nullptr),
      NArray5(nullptr), M(0), MArray1(nullptr), MArray2(nullptr), MArray3(nullptr), MArray4(nullptr),
      DataContainers(nullptr), PropertiesId(0) {}

// Reads into an empty map, so a throw runs the destructor.
RescueParametricLGRMap::RescueParametricLGRMap(RescueContext* context, FILE* stream) : RescueParametricLGRMap() {
  const char* body = "parametric refinement map";
  // N sizes all five N arrays. With N = 3, and NArray2 and NArray3 both absent, the stream holds 3
  // values, flag 0, flag 0, then 3 and 3 values.
  ReadCount(context, stream, &N);
  NArray1 = ReadIntegers(context, stream, N, body);
  NArray2 = ReadOptionalIntegers(context, stream, N, body);
  NArray3 = ReadOptionalIntegers(context, stream, N, body);
  NArray4 = ReadIntegers(context, stream, N, body);
  NArray5 = ReadIntegers(context, stream, N, body);
  // M is read only after every N array; here MArray2 to MArray4 are all optional.
  ReadCount(context, stream, &M);
  MArray1 = ReadIntegers(context, stream, M, body);
  MArray2 = ReadOptionalIntegers(context, stream, M, body);
  MArray3 = ReadOptionalIntegers(context, stream, M, body);
  MArray4 = ReadOptionalIntegers(context, stream, M, body);
  // This reads both the properties item and the record terminator, so nothing of the record
  // remains in the stream afterwards.
  ReadPropertiesItem(context, stream, &PropertiesId);
}

RescueParametricLGRMap::~RescueParametricLGRMap() {
  FreeAll({NArray1, NArray2, NArray3, NArray4, NArray5, MArray1, MArray2, MArray3, MArray4});
  delete DataContainers;
}

// Mirrors the reading constructor field for field; reordering either one misaligns every value
// that follows.
void RescueParametricLGRMap::Write(RescueContext* context, FILE* stream) {
  RescueWriteInt64(context, stream, N);
  WriteIntegers(context, stream, NArray1, N);
  WriteOptionalIntegers(context, stream, NArray2, N);
  WriteOptionalIntegers(context, stream, NArray3, N);
  WriteIntegers(context, stream, NArray4, N);
  WriteIntegers(context, stream, NArray5, N);
  RescueWriteInt64(context, stream, M);
  WriteIntegers(context, stream, MArray1, M);
  WriteOptionalIntegers(context, stream, MArray2, M);
  WriteOptionalIntegers(context, stream, MArray3, M);
  WriteOptionalIntegers(context, stream, MArray4, M);
  WritePropertiesItemAndEnd(Geometry, context, stream, &DataContainers, PropertiesId);
}

// ---- unstructured grids -----------------------------------------------------------------------

RescueUnstructuredGrid::RescueUnstructuredGrid()
    : Geometry(nullptr), Count1(0), Extra1(0), FloatArray1(nullptr), FloatArray2(nullptr), FloatArray3(nullptr),
      Count2(0), Extra2(0), IntArray1(nullptr), IntArray2(nullptr), Count3(0), Extra3(0), IntArray3(nullptr),
      Count4(0), Extra4(0), IntArray4(nullptr), IntArray5(nullptr), IntArray6(nullptr), IntArray7(nullptr),
      Count5(0), Extra5(0), IntArray8(nullptr) {}

// Reads into an empty grid, so a throw runs the destructor. The record has no tagged items.
RescueUnstructuredGrid::RescueUnstructuredGrid(RescueContext* context, FILE* stream) : RescueUnstructuredGrid() {
  const char* body = "unstructured grid";
  ReadCount(context, stream, &Count1);
  ReadCount(context, stream, &Extra1);
  // All three float arrays are sized by Count1 and read with run length 0, as Write does.
  for (float** array : {&FloatArray1, &FloatArray2, &FloatArray3}) *array = ReadReals(context, stream, Count1, 0, body);
  ReadCount(context, stream, &Count2);
  ReadCount(context, stream, &Extra2);
  // IntArray1 and IntArray2 are sized by Count1, not Count2; Count2 and Extra2, like every ExtraX,
  // are only kept and written back and size nothing.
  for (int64_t** array : {&IntArray1, &IntArray2}) *array = ReadIntegers(context, stream, Count1, body);
  ReadCount(context, stream, &Count3);
  ReadCount(context, stream, &Extra3);
  // IntArray3 alone is sized by Count3.
  IntArray3 = ReadIntegers(context, stream, Count3, body);
  ReadCount(context, stream, &Count4);
  ReadCount(context, stream, &Extra4);
  for (int64_t** array : {&IntArray4, &IntArray5, &IntArray6, &IntArray7})
    *array = ReadIntegers(context, stream, Count4, body);
  ReadCount(context, stream, &Count5);
  ReadCount(context, stream, &Extra5);
  // Neither a record end nor tagged items are read, so the stream stops right after IntArray8.
  IntArray8 = ReadIntegers(context, stream, Count5, body);
}

RescueUnstructuredGrid::~RescueUnstructuredGrid() {
  FreeAll({FloatArray1, FloatArray2, FloatArray3, IntArray1, IntArray2, IntArray3, IntArray4, IntArray5, IntArray6,
           IntArray7, IntArray8});
}

void RescueUnstructuredGrid::Write(RescueContext* context, FILE* stream) const {
  RescueWriteInt64(context, stream, Count1);
  RescueWriteInt64(context, stream, Extra1);
  for (const float* array : {FloatArray1, FloatArray2, FloatArray3})
    RescueWriteRunLengthFloats(context, stream, array, Count1, 0);
  RescueWriteInt64(context, stream, Count2);
  RescueWriteInt64(context, stream, Extra2);
  // Written with Count1 to match the reader, whatever Count2 holds.
  for (const int64_t* array : {IntArray1, IntArray2}) WriteIntegers(context, stream, array, Count1);
  RescueWriteInt64(context, stream, Count3);
  RescueWriteInt64(context, stream, Extra3);
  WriteIntegers(context, stream, IntArray3, Count3);
  RescueWriteInt64(context, stream, Count4);
  RescueWriteInt64(context, stream, Extra4);
  for (const int64_t* array : {IntArray4, IntArray5, IntArray6, IntArray7}) WriteIntegers(context, stream, array, Count4);
  RescueWriteInt64(context, stream, Count5);
  RescueWriteInt64(context, stream, Extra5);
  RescueWriteInt64s(context, stream, IntArray8, Count5);
}

// ---- radial grids ---------------------------------------------------------------------------------

RescueRadialGrid::RescueRadialGrid()
    : Geometry(nullptr), MaxK(0), MaxJ(0), MaxI(0), JFlag(0), VertexCount(0), VertexX(nullptr), VertexY(nullptr),
      VertexZ(nullptr), KArray1(nullptr), KArray2(nullptr), KArray3(nullptr), KArray4(nullptr) {}

// Reads into an empty grid, so a throw runs the destructor.
RescueRadialGrid::RescueRadialGrid(RescueContext* context, FILE* stream) : RescueRadialGrid() {
  const char* body = "radial grid";
  ReadCount(context, stream, &MaxK);
  ReadCount(context, stream, &MaxJ);
  ReadCount(context, stream, &MaxI);
  // JFlag feeds JNodes, which gives MaxJ nodes in J when the flag is 1 and MaxJ + 1 otherwise; it
  // must be read before V is computed.
  RescueReadFlag(context, stream, &JFlag);
  // V and the layers are held in 64 bits; a grid of more nodes or layers than
  // an int counts cannot be shown or written back, vertexes or none.
  int64_t i = 0, k = 0, v = 0;
  // V = (MaxI + 1) x (MaxK + 1) x JNodes(). With MaxI 9, MaxK 4, MaxJ 5 and JFlag 0: i = 10, k =
  // 5, J = 6, so V = 300. Any overflow, k above INT32_MAX, or V outside the int32 range throws
  // before anything is allocated.
  if (__builtin_add_overflow(MaxI, 1, &i) || __builtin_add_overflow(MaxK, 1, &k) || k > INT32_MAX ||
      __builtin_mul_overflow(i, k, &v) || __builtin_mul_overflow(v, JNodes(), &v) || v > INT32_MAX || v < INT32_MIN)
    RescueThrow("Model is too large to be read in 32 bit mode.");
  // VertexCount keeps V so Write emits exactly as many vertex values as were read.
  VertexCount = v;
  // The three coordinate arrays use run length 1, matching Write.
  for (float** array : {&VertexX, &VertexY, &VertexZ}) *array = ReadReals(context, stream, v, 1, body);
  int64_t present = 0;
  RescueReadInt64(context, stream, &present);
  // One flag covers all four K arrays: 1 reads four arrays of k = MaxK + 1 values, anything else
  // leaves all four null.
  if (present == 1)
    for (float** array : {&KArray1, &KArray2, &KArray3, &KArray4}) *array = ReadReals(context, stream, k, 1, body);
  RescueSkipRecordEnd(context, stream);
}

RescueRadialGrid::~RescueRadialGrid() { FreeAll({VertexX, VertexY, VertexZ, KArray1, KArray2, KArray3, KArray4}); }

void RescueRadialGrid::Write(RescueContext* context, FILE* stream) const {
  RescueWriteInt64(context, stream, MaxK);
  RescueWriteInt64(context, stream, MaxJ);
  RescueWriteInt64(context, stream, MaxI);
  RescueWriteFlag(context, stream, JFlag);
  for (const float* array : {VertexX, VertexY, VertexZ})
    RescueWriteRunLengthFloats(context, stream, array, VertexCount, 1);
  // Presence is judged by KArray1 alone, relying on the reader setting all four arrays or none.
  RescueWriteInt64(context, stream, KArray1 != nullptr ? 1 : 0);
  if (KArray1 != nullptr)
    for (const float* array : {KArray1, KArray2, KArray3, KArray4})
      RescueWriteRunLengthFloats(context, stream, array, MaxK + 1, 1);
  RescueWriteEndOfRecord(context, stream);
}

// ---- interface-surface descriptions ----------------------------------------------------------------

RescueInterfaceSurfaceDesc::RescueInterfaceSurfaceDesc()
    : Geometry(nullptr), Flag(0), N(0), NArray1(nullptr), NArray2(nullptr), NArray3(nullptr), NArray4(nullptr),
      NArray5(nullptr), NArray6(nullptr), M(0), MArray1(nullptr), MArray2(nullptr), MArray3(nullptr),
      MArray4(nullptr), MArray5(nullptr), DataContainers(nullptr), PropertiesId(0) {}

// Reads into an empty description, so a throw runs the destructor.
RescueInterfaceSurfaceDesc::RescueInterfaceSurfaceDesc(RescueContext* context, FILE* stream)
    : RescueInterfaceSurfaceDesc() {
  const char* body = "interface surface description";
  // Unlike the parametric map, this record starts with a flag before N.
  RescueReadFlag(context, stream, &Flag);
  ReadCount(context, stream, &N);
  NArray1 = ReadIntegers(context, stream, N, body);
  NArray2 = ReadOptionalIntegers(context, stream, N, body);
  NArray3 = ReadOptionalIntegers(context, stream, N, body);
  // After the two optional arrays, NArray4 to NArray6 are required and each sized by N.
  for (int64_t** array : {&NArray4, &NArray5, &NArray6}) *array = ReadIntegers(context, stream, N, body);
  ReadCount(context, stream, &M);
  MArray1 = ReadIntegers(context, stream, M, body);
  // MArray2 is required here, whereas it is optional in the parametric map; only MArray3 and
  // MArray4 carry presence flags.
  MArray2 = ReadIntegers(context, stream, M, body);
  MArray3 = ReadOptionalIntegers(context, stream, M, body);
  MArray4 = ReadOptionalIntegers(context, stream, M, body);
  MArray5 = ReadIntegers(context, stream, M, body);
  ReadPropertiesItem(context, stream, &PropertiesId);
}

RescueInterfaceSurfaceDesc::~RescueInterfaceSurfaceDesc() {
  FreeAll({NArray1, NArray2, NArray3, NArray4, NArray5, NArray6, MArray1, MArray2, MArray3, MArray4, MArray5});
  delete DataContainers;
}

// Mirrors the reading constructor, including which arrays carry presence flags.
void RescueInterfaceSurfaceDesc::Write(RescueContext* context, FILE* stream) {
  RescueWriteFlag(context, stream, Flag);
  RescueWriteInt64(context, stream, N);
  WriteIntegers(context, stream, NArray1, N);
  WriteOptionalIntegers(context, stream, NArray2, N);
  WriteOptionalIntegers(context, stream, NArray3, N);
  for (const int64_t* array : {NArray4, NArray5, NArray6}) WriteIntegers(context, stream, array, N);
  RescueWriteInt64(context, stream, M);
  WriteIntegers(context, stream, MArray1, M);
  WriteIntegers(context, stream, MArray2, M);
  WriteOptionalIntegers(context, stream, MArray3, M);
  WriteOptionalIntegers(context, stream, MArray4, M);
  WriteIntegers(context, stream, MArray5, M);
  WritePropertiesItemAndEnd(Geometry, context, stream, &DataContainers, PropertiesId);
}

void RescueSetGeometryAll(RescuePointerList<RescueInterfaceSurfaceDesc>* list, RescueGeometry* geometry) {
  // A null list is treated as empty; each item is dereferenced, so the list must hold no null
  // entries.
  for (int64_t i = 0; list != nullptr && i < list->count; ++i) list->items[i]->SetGeometry(geometry);
}
