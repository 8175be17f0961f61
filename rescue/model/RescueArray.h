// Value arrays over the nodes or cells of a grid, with their "Rescue Property
// File", the fragments that change a box of an array without loading it, and
// the minimum/maximum items of their records.
//
// The six kinds share one implementation, RescueArrayOf<Element>, whose
// element descriptions below give what differs: type, coding, null handling
// in the minimum/maximum, inline values of old files and the lookup id.
#ifndef RESCUE_ARRAY_H
#define RESCUE_ARRAY_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "RescueExtensionBlock.h"
#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueRunLengthCoder.h"
#include "RescueStream.h"

class RescueArray;
class RescueContext;
class RescueExtensionBlock;
class RescueGrid;
class RescueLookup;
class RescueSideFileHost;
class RescueString;

struct RescueFloatPair {
  float x, y;
};

struct RescueFloatTriple {
  float x, y, z;
};

class RescueArrayFragment;

// The order in which a body's values meet the cells: i fastest, then j, then
// k, as absolute indices (each axis's LowBound added). Besides cell by cell
// the walk moves in spans, stretches of cells that the same boxes cover, so
// that a stretch no box covers is passed in one step however long it is.
struct RescueCellWalk {
  int64_t Ni, Nj;      // cells (or nodes) along i and j
  int64_t Li, Lj, Lk;  // absolute offsets; Lk is -1 without a third axis
  int64_t i, j, k;     // relative position of the current cell

  RescueCellWalk(const RescueGrid* grid, int16_t cellCentered);
  int64_t AbsI() const { return i + Li; }
  int64_t AbsJ() const { return j + Lj; }
  int64_t AbsK() const { return k + Lk; }
  void Next() {
    if (++i >= Ni) {
      i = 0;
      if (++j >= Nj) {
        j = 0;
        ++k;
      }
    }
  }
  // Moves on by `cells` cells (0 or more).
  void Advance(int64_t cells);
  // The number of cells from the current one on, 1 to `most`, in which each
  // of the boxes that hold values covers every cell or none; *covered tells
  // whether any box covers them. A covered span stays within its row: a box
  // covers a stretch of each row it reaches.
  int64_t Span(RescueArrayFragment* const* boxes, int64_t count, int64_t most, bool* covered) const;

 private:
  // Cells from the current one to the first the box covers: 0 when it covers
  // this one, INT64_MAX when it covers none further on; *end is then the
  // cells to the end of its cover in this row.
  int64_t ToCover(const RescueArrayFragment* box, int64_t* end) const;
};

class RescueArrayFragment {
 public:
  RescueArray* Array;  // not owned
  int64_t Dimensions;  // 3 or 2
  int64_t I0, NI;
  int64_t J0, NJ;
  int64_t K0, NK;      // both -1 in a 2-D box
  int64_t ValueCount;

  RescueArrayFragment(RescueArray* array, int64_t dimensions, int64_t i0, int64_t ni, int64_t j0, int64_t nj,
                      int64_t k0, int64_t nk);
  virtual ~RescueArrayFragment();
  virtual void FreeValues() = 0;
  virtual void ReadBox(FILE* stream, int64_t version) = 0;
  // Fills the box with the array's null value.
  virtual void FillWithNull() = 0;
  virtual int16_t HasValues() const = 0;

  RescueArrayFragment(const RescueArrayFragment&) = delete;
  RescueArrayFragment& operator=(const RescueArrayFragment&) = delete;

  int64_t CellCount() const;
  // Where the cell (absolute i, j, k) lies in the box's values, or -1 outside the box.
  int64_t IndexOf(int64_t i, int64_t j, int64_t k) const;
};

class RescueArray : public RescueObject {
 public:
  RescueString* PropertyName;
  RescueString* PropertyType;
  RescueString* UnitOfMeasure;
  RescueGrid* Grid;  // set by the owner; not owned
  int16_t CellCentered;
  int16_t Modified;
  int16_t DirtyMinMax;
  RescueModel* Model;         // set by Relink; not owned
  RescueSideFileHost* Host;   // the model's side of the side files, found at Relink
  int32_t SaveCounter;
  RescuePointerList<RescueArrayFragment>* Fragments;  // null until the first fragment

  int16_t IsA(int32_t code) const override;  // R_ARRAY and R_OBJECT
  ~RescueArray() override;
  void Relink(RescueModel* model) override;
  // Relink with the model's side given directly (Relink passes the model).
  virtual void RelinkWithHost(RescueModel* model, RescueSideFileHost* host);
  virtual int16_t IsLoaded() const = 0;
  RescueArrayFragment* GetFragment3D(int i0, int ni, int j0, int nj, int k0, int nk);
  RescueArrayFragment* GetFragment2D(int i0, int ni, int j0, int nj);
  RescueArrayFragment* GetFragment3D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0, int64_t nk);
  RescueArrayFragment* GetFragment2D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj);
  RescueArrayFragment* NewFragment3D(int i0, int ni, int j0, int nj, int k0, int nk);
  RescueArrayFragment* NewFragment2D(int i0, int ni, int j0, int nj);
  RescueArrayFragment* NewFragment3D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0, int64_t nk);
  RescueArrayFragment* NewFragment2D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj);
  // The record, with the model's context; each kind appends its own fields.
  virtual void Write(FILE* stream);
  virtual void WriteData(FILE* out, FILE* old, int64_t oldVersion) = 0;
  virtual void ComputeMinMax(FILE* old, int64_t version) = 0;
  virtual void ReadData(FILE* stream, int64_t version) = 0;
  virtual void WriteMinMax(RescueContext* context, FILE* stream) = 0;
  virtual void ResetMinMax() = 0;
  virtual void ReadMinMax(RescueContext* context, FILE* stream) = 0;
  virtual void Unload() = 0;
  virtual int16_t ReverseValues() = 0;
  virtual int16_t FlipValues3D(bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk) = 0;
  virtual int16_t FlipValues2D(bool flipI, int64_t ni, bool flipJ, int64_t nj) = 0;
  virtual RescueArrayFragment* CreateFragment3D(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0,
                                                int64_t nk) = 0;
  virtual RescueArrayFragment* CreateFragment2D(int64_t i0, int64_t ni, int64_t j0, int64_t nj) = 0;

  int16_t HasFragments() const;
  void EnsureFragmentList();
  void DeleteFragments();
  int16_t ReadSideFile(const char* basePath, int16_t headerOnly, RescueArrayFragment* fragment);
  int16_t WriteSideFile();
  void LoadFragment(RescueArrayFragment* fragment);
  int16_t LoadValues();
  int16_t FlushValues();

  RescueContext* Context() const;
  // The context an old body is read with: its own form during a rewrite.
  RescueContext* OldStreamContext() const;
  // The number of values the grid gives the array (its node or cell count).
  int64_t GridValueCount() const;
  // How many values a body read from the stream may hold: what the grid gives
  // the array, or what the file could hold written plainly, whichever is more.
  int64_t BodyCountLimit(FILE* stream, int64_t elementBytes) const;
  // Checks a body count read from a file against BodyCountLimit.
  void CheckBodyCount(FILE* stream, int64_t count, int64_t elementBytes) const;

 protected:
  // The base part of the reading constructor (names, flag, id).
  RescueArray(RescueContext* context, FILE* stream);
  // Reads the tagged items of the record (from version 37).
  void ReadTaggedItems(RescueContext* context, FILE* stream);
  void AppendFragment(RescueArrayFragment* fragment);
  // The grid's third axis for a 2-D fragment: its k bounds, or -1, -1.
  void FragmentKRange(int64_t* k0, int64_t* nk) const;
  // Refuses a flip whose block does not fit the values held.
  int16_t FlipFits(int64_t ni, int64_t nj, int64_t nk, int64_t valueLength);
  // Reads the values of a record's side file for a copy or an inline write: from
  // the copy source (SourcePath, else MainPath), keeping the context's form.
  int16_t ReadCopySource();

 private:
  explicit RescueArray(RescueContext* context);  // empty, for the reading constructor
  RescueContext* oldStreamContext_;
};

// ---- element kinds ------------------------------------------------------------

// Null test and bounds of the one-number kinds.
template <typename T>
struct RescueScalarOrder {
  static bool IsNull(T v, T null) { return v == null; }
  static void Lower(T& bound, T v) {
    if (bound > v) bound = v;
  }
  static void Raise(T& bound, T v) {
    if (bound < v) bound = v;
  }
};

// What sets the six kinds apart. Value: one element; Coded: the element type of
// the run-length code (coded kinds only); Bytes: the least an element takes in
// a binary body.
struct RescueFloatElement : RescueScalarOrder<float> {
  using Value = float;
  using Coded = float;
  static constexpr int32_t Code = R_ARRAY_FLOAT;
  static constexpr bool IsCoded = true, SkipsNull = false, HasInline = true, HasLookup = false;
  static constexpr int64_t Bytes = 4;
  static void ReadOne(RescueContext* c, FILE* f, Value* v);
  static void WriteOne(RescueContext* c, FILE* f, Value v);
  static void ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t runLength);
  static void WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t runLength);
  static void Append(RescueExtensionBlock& block, Value v);
  static Value Take(RescueExtensionBlock& block);
};

struct RescueIntElement : RescueScalarOrder<int32_t> {
  using Value = int32_t;
  using Coded = int32_t;
  static constexpr int32_t Code = R_ARRAY_INT;
  static constexpr bool IsCoded = true, SkipsNull = true, HasInline = true, HasLookup = false;
  static constexpr int64_t Bytes = 4;
  static void ReadOne(RescueContext* c, FILE* f, Value* v);
  static void WriteOne(RescueContext* c, FILE* f, Value v);
  static void ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t runLength);
  static void WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t runLength);
  static void Append(RescueExtensionBlock& block, Value v);
  static Value Take(RescueExtensionBlock& block);
};

struct RescueByteElement : RescueScalarOrder<uint8_t> {
  using Value = uint8_t;
  using Coded = float;  // not coded
  static constexpr int32_t Code = R_ARRAY_BYTE;
  static constexpr bool IsCoded = false, SkipsNull = true, HasInline = true, HasLookup = true;
  static constexpr int64_t Bytes = 1;
  static void ReadOne(RescueContext* c, FILE* f, Value* v);
  static void WriteOne(RescueContext* c, FILE* f, Value v);
  static void ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t runLength);
  static void WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t runLength);
  static void Append(RescueExtensionBlock& block, Value v);
  static Value Take(RescueExtensionBlock& block);
};

struct RescueShortElement : RescueScalarOrder<uint16_t> {
  using Value = uint16_t;
  using Coded = float;  // not coded
  static constexpr int32_t Code = R_ARRAY_SHORT;
  static constexpr bool IsCoded = false, SkipsNull = true, HasInline = true, HasLookup = true;
  static constexpr int64_t Bytes = 2;
  static void ReadOne(RescueContext* c, FILE* f, Value* v);
  static void WriteOne(RescueContext* c, FILE* f, Value v);
  static void ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t runLength);
  static void WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t runLength);
  static void Append(RescueExtensionBlock& block, Value v);
  static Value Take(RescueExtensionBlock& block);
};

// The components of a vector value, x first, in the order they are stored.
template <typename V>
struct RescueVectorParts;
template <>
struct RescueVectorParts<RescueFloatPair> {
  static constexpr float RescueFloatPair::*Of[2] = {&RescueFloatPair::x, &RescueFloatPair::y};
};
template <>
struct RescueVectorParts<RescueFloatTriple> {
  static constexpr float RescueFloatTriple::*Of[3] = {&RescueFloatTriple::x, &RescueFloatTriple::y,
                                                      &RescueFloatTriple::z};
};

// The vector kinds: N float components stored one after another and never coded.
template <typename V, int N, int32_t TypeCode>
struct RescueVectorElement {
  // Bodies are read and written in bulk as plain floats.
  static_assert(sizeof(V) == N * sizeof(float), "vectors are read as plain floats");
  using Value = V;
  using Coded = float;  // not coded
  using Parts = RescueVectorParts<V>;
  static constexpr int32_t Code = TypeCode;
  static constexpr bool IsCoded = false, SkipsNull = true, HasInline = false, HasLookup = false;
  static constexpr int64_t Bytes = N * 4;

  static void ReadOne(RescueContext* c, FILE* f, Value* v) {
    for (float V::*part : Parts::Of) RescueReadFloat(c, f, &(v->*part));
  }
  static void WriteOne(RescueContext* c, FILE* f, Value v) {
    for (float V::*part : Parts::Of) RescueWriteFloat(c, f, v.*part);
  }
  static void ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t) {
    RescueReadRunLengthFloats(c, f, reinterpret_cast<float*>(v), n * N, 0);
  }
  static void WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t) {
    RescueWriteRunLengthFloats(c, f, reinterpret_cast<const float*>(v), n * N, 0);
  }
  static bool IsNull(Value v, Value null) {
    for (float V::*part : Parts::Of)
      if (!(v.*part == null.*part)) return false;
    return true;
  }
  // Each component moves on its own: the bounds of a vector array are per component.
  static void Lower(Value& bound, Value v) {
    for (float V::*part : Parts::Of)
      if (bound.*part > v.*part) bound.*part = v.*part;
  }
  static void Raise(Value& bound, Value v) {
    for (float V::*part : Parts::Of)
      if (bound.*part < v.*part) bound.*part = v.*part;
  }
  static void Append(RescueExtensionBlock& block, Value v) {
    for (float V::*part : Parts::Of) block.AppendFloat(v.*part);
  }
  static Value Take(RescueExtensionBlock& block) {
    Value v{};
    for (float V::*part : Parts::Of) v.*part = block.ReadFloat();
    return v;
  }
};

using RescuePairElement = RescueVectorElement<RescueFloatPair, 2, R_ARRAY_2D_VECTOR>;
using RescueTripleElement = RescueVectorElement<RescueFloatTriple, 3, R_ARRAY_3D_VECTOR>;

template <typename E>
class RescueArrayFragmentOf : public RescueArrayFragment {
 public:
  using T = typename E::Value;
  T* Values;

  RescueArrayFragmentOf(RescueArray* array, int64_t dimensions, int64_t i0, int64_t ni, int64_t j0, int64_t nj,
                        int64_t k0, int64_t nk)
      : RescueArrayFragment(array, dimensions, i0, ni, j0, nj, k0, nk), Values(nullptr) {}
  ~RescueArrayFragmentOf() override;
  void FreeValues() override;
  void ReadBox(FILE* stream, int64_t version) override;
  void FillWithNull() override;
  int16_t HasValues() const override { return Values != nullptr; }
  T ValueAt(int64_t i, int64_t j, int64_t k, T defaultValue) const;

  // The decoder of coded kinds; the first pending fragment's also serves merges.
  RescueRunLengthDecoder<typename E::Coded> Decoder;
  void ResetDecoder(int64_t values) { Decoder.Reset(values); }
  T NextStreamValue(RescueContext* context, FILE* stream, int16_t runLength);
  // The next value and how many of the next values, at most `most`, equal it
  // (*taken, 1 or more): a coded run passes in one step.
  T NextStreamRun(RescueContext* context, FILE* stream, int16_t runLength, int64_t most, int64_t* taken);
  void FreeDecoder() { Decoder.Free(); }

 private:
  void Allocate();
};

template <typename E>
class RescueArrayOf : public RescueArray {
 public:
  using T = typename E::Value;
  using Fragment = RescueArrayFragmentOf<E>;
  T NullValue;
  T* Values;  // null while the values are not in memory
  int64_t ValueLength;
  T MinValue;
  T MaxValue;
  RescueRunLengthEncoder<typename E::Coded> RunLengthEncoder;  // used by the coded kinds
  int64_t LookupId;      // byte and 16-bit arrays
  RescueLookup* Lookup;  // byte and 16-bit arrays: the model's lookup of that id; not owned

  int16_t IsA(int32_t code) const override;
  ~RescueArrayOf() override;
  // The byte and 16-bit arrays resolve their lookup first.
  void RelinkWithHost(RescueModel* model, RescueSideFileHost* host) override;
  int16_t IsLoaded() const override { return Values != nullptr; }
  void Write(FILE* stream) override;
  void WriteData(FILE* out, FILE* old, int64_t oldVersion) override;
  void ComputeMinMax(FILE* old, int64_t version) override;
  void ReadData(FILE* stream, int64_t version) override;
  void WriteMinMax(RescueContext* context, FILE* stream) override;
  void ResetMinMax() override;
  void ReadMinMax(RescueContext* context, FILE* stream) override;
  void Unload() override;
  int16_t ReverseValues() override;
  int16_t FlipValues3D(bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk) override;
  int16_t FlipValues2D(bool flipI, int64_t ni, bool flipJ, int64_t nj) override;
  RescueArrayFragment* CreateFragment3D(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0,
                                        int64_t nk) override;
  RescueArrayFragment* CreateFragment2D(int64_t i0, int64_t ni, int64_t j0, int64_t nj) override;

  // The streaming encoder (float and int arrays).
  void PutRunLength(FILE* stream, int16_t runLength, T value);
  // `count` copies of a value into a body being written: to the encoder as
  // runs (coded kinds), else plainly.
  void PutRepeated(FILE* stream, T value, int64_t count);
  void FlushRunLength(FILE* stream);
  void GrowRunLengthBuffer() { RunLengthEncoder.Grow(); }

 protected:
  RescueArrayOf(RescueContext* context, FILE* stream);

 private:
  // Hands out the N cell values of a merge, as visit(value, count) for count
  // equal values in a row: the old body's (or the null value), with every
  // pending fragment laid over in list order.
  template <typename Visit>
  void WalkMerged(FILE* old, int64_t oldVersion, int64_t n, Visit&& visit);
  int64_t MergeCount(FILE* old, int16_t* oldHasValues);
  void AddToMinMax(const T& v, bool* first);
  void WriteInline(FILE* stream);
  // `count` copies of a value written plainly.
  void WritePlainCopies(FILE* stream, T value, int64_t count);
};

class RescueArrayFragmentFloat : public RescueArrayFragmentOf<RescueFloatElement> {
  using RescueArrayFragmentOf::RescueArrayFragmentOf;
};
class RescueArrayFragmentInt : public RescueArrayFragmentOf<RescueIntElement> {
  using RescueArrayFragmentOf::RescueArrayFragmentOf;
};
class RescueArrayFragmentByte : public RescueArrayFragmentOf<RescueByteElement> {
  using RescueArrayFragmentOf::RescueArrayFragmentOf;
};
class RescueArrayFragmentShort : public RescueArrayFragmentOf<RescueShortElement> {
  using RescueArrayFragmentOf::RescueArrayFragmentOf;
};
class RescueArrayFragment2dVector : public RescueArrayFragmentOf<RescuePairElement> {
  using RescueArrayFragmentOf::RescueArrayFragmentOf;
};
class RescueArrayFragment3dVector : public RescueArrayFragmentOf<RescueTripleElement> {
  using RescueArrayFragmentOf::RescueArrayFragmentOf;
};

class RescueArrayFloat : public RescueArrayOf<RescueFloatElement> {
 public:
  RescueArrayFloat(RescueContext* context, FILE* stream);
};

class RescueArrayInt : public RescueArrayOf<RescueIntElement> {
 public:
  RescueArrayInt(RescueContext* context, FILE* stream);
};

class RescueArrayByte : public RescueArrayOf<RescueByteElement> {
 public:
  RescueArrayByte(RescueContext* context, FILE* stream);
};

class RescueArrayShort : public RescueArrayOf<RescueShortElement> {
 public:
  RescueArrayShort(RescueContext* context, FILE* stream);
};

class RescueArray2dVector : public RescueArrayOf<RescuePairElement> {
 public:
  RescueArray2dVector(RescueContext* context, FILE* stream);
};

class RescueArray3dVector : public RescueArrayOf<RescueTripleElement> {
 public:
  RescueArray3dVector(RescueContext* context, FILE* stream);
};

// The array class for a stored type code: 43, 75, 40, 41, 51, 52 their own
// kinds; 39 and every other code a float array.
RescueArray* RescueReadArray(RescueContext* context, FILE* stream, int32_t typeCode);

#endif
