// The element kinds of the value arrays, the walk of a body over the cells,
// and fragments: pending boxes of values merged into the property file when
// it is rewritten.
#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGrid.h"
#include "RescuePlatform.h"
#include "RescueSideFile.h"
#include "RescueStream.h"

// ---- the element kinds ---------------------------------------------------------

void RescueFloatElement::ReadOne(RescueContext* c, FILE* f, Value* v) { RescueReadFloat(c, f, v); }
void RescueFloatElement::WriteOne(RescueContext* c, FILE* f, Value v) { RescueWriteFloat(c, f, v); }
// The float and int kinds pass the run length on to their bulk readers and writers, while the byte
// and short kinds leave that parameter unnamed and move plain values.
void RescueFloatElement::ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t rl) {
  RescueReadRunLengthFloats(c, f, v, n, rl);
}
void RescueFloatElement::WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t rl) {
  RescueWriteRunLengthFloats(c, f, v, n, rl);
}
void RescueFloatElement::Append(RescueExtensionBlock& b, Value v) { b.AppendFloat(v); }
float RescueFloatElement::Take(RescueExtensionBlock& b) { return b.ReadFloat(); }

void RescueIntElement::ReadOne(RescueContext* c, FILE* f, Value* v) { RescueReadInt(c, f, v); }
void RescueIntElement::WriteOne(RescueContext* c, FILE* f, Value v) { RescueWriteInt(c, f, v); }
void RescueIntElement::ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t rl) {
  RescueReadRunLengthInts(c, f, v, n, rl);
}
void RescueIntElement::WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t rl) {
  RescueWriteRunLengthInts(c, f, v, n, rl);
}
void RescueIntElement::Append(RescueExtensionBlock& b, Value v) { b.AppendInt(v); }
int32_t RescueIntElement::Take(RescueExtensionBlock& b) { return b.ReadInt(); }

void RescueByteElement::ReadOne(RescueContext* c, FILE* f, Value* v) { RescueReadByte(c, f, v); }
void RescueByteElement::WriteOne(RescueContext* c, FILE* f, Value v) { RescueWriteByte(c, f, v); }
// The run length is ignored here, so a byte body is always read as plain values whatever the
// file's version.
void RescueByteElement::ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t) { RescueReadBytes(c, f, v, n); }
void RescueByteElement::WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t) {
  RescueWriteBytes(c, f, v, n);
}
void RescueByteElement::Append(RescueExtensionBlock& b, Value v) { b.AppendByte(v); }
uint8_t RescueByteElement::Take(RescueExtensionBlock& b) { return b.ReadByte(); }

void RescueShortElement::ReadOne(RescueContext* c, FILE* f, Value* v) { RescueReadUShort(c, f, v); }
void RescueShortElement::WriteOne(RescueContext* c, FILE* f, Value v) { RescueWriteUShort(c, f, v); }
void RescueShortElement::ReadMany(RescueContext* c, FILE* f, Value* v, int64_t n, int16_t) {
  RescueReadUShorts(c, f, v, n);
}
void RescueShortElement::WriteMany(RescueContext* c, FILE* f, const Value* v, int64_t n, int16_t) {
  RescueWriteUShorts(c, f, v, n);
}
void RescueShortElement::Append(RescueExtensionBlock& b, Value v) { b.AppendUShort(v); }
uint16_t RescueShortElement::Take(RescueExtensionBlock& b) { return b.ReadUShort(); }


// ---- the cell walk --------------------------------------------------------------

RescueCellWalk::RescueCellWalk(const RescueGrid* grid, int16_t cellCentered)
    : Ni(1), Nj(1), Li(0), Lj(0), Lk(-1), i(0), j(0), k(0) {
  // Axes are reduced exactly as the grid's cell count reduces them: an axis of
  // one node keeps its one cell.
  auto extent = [&](const RescueGridAxis* axis) {
    // A cell-centred axis of 5 nodes walks 4 cells, an axis of 1 node still walks 1, and a count
    // of 0 or below is raised to 1 so the walk never divides by zero.
    int64_t n = axis->Count;
    if (cellCentered && n > 1) n -= 1;
    return n < 1 ? int64_t(1) : n;
  };
  // Without a grid there are no axes, so the walk keeps Ni = Nj = 1 and Lk = -1.
  int axes = grid ? grid->AxisCount() : 0;
  if (axes >= 1) {
    Ni = extent(grid->Axis(0));
    Li = grid->Axis(0)->LowBound;
  }
  if (axes >= 2) {
    Nj = extent(grid->Axis(1));
    Lj = grid->Axis(1)->LowBound;
  }
  // Only k's low bound is kept, because k has no extent here and the walk's k grows without a
  // limit.
  if (axes == 3) Lk = grid->Axis(2)->LowBound;
}

namespace {

int64_t SaturatedAdd(int64_t a, int64_t b) {
  int64_t r;
  // An overflowing sum has the sign of b, so it clamps toward that side instead of wrapping.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

int64_t SaturatedSub(int64_t a, int64_t b) {
  int64_t r;
  // An overflowing difference has the opposite sign of b, so a negative b clamps to the top.
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// Of two counts of 0 or more.
int64_t SaturatedMul(int64_t a, int64_t b) {
  int64_t r;
  // Both factors are at least 0, so any overflow lies above the range.
  if (__builtin_mul_overflow(a, b, &r)) return INT64_MAX;
  return r;
}

// The relative positions [*from, *to) along one axis that a box's absolute
// start and extent reach, within [0, limit).
void Reach(int64_t start, int64_t extent, int64_t offset, int64_t limit, int64_t* from, int64_t* to) {
  // For example, start 3, extent 4, offset 1 and limit 5 give a = 2, b = 6, and so [2, 5); an
  // empty or missed box yields from >= to.
  int64_t a = SaturatedSub(start, offset);
  int64_t b = SaturatedAdd(a, extent);
  *from = std::max<int64_t>(a, 0);
  *to = std::min(b, limit);
}

}  // namespace

// Moves the walk forward by a count of cells in the order i fastest, then j, then k. For example,
// with Ni = 4 and Nj = 3 at (2, 1, 0), 7 cells give rows = 2, i = 1 and j = 3, which wraps to (1,
// 0, 1): linear 6 + 7 = 13.
void RescueCellWalk::Advance(int64_t cells) {
  // The move stays inside the current row.
  if (cells < Ni - i) {
    i += cells;
    return;
  }
  // This finishes the current row; rows counts it plus each whole row that the remainder spans.
  cells -= Ni - i;
  const int64_t rows = 1 + cells / Ni;
  i = cells % Ni;
  k += rows / Nj;
  j += rows % Nj;
  if (j >= Nj) {
    j -= Nj;
    ++k;
  }
}

// Returns 0 when the current cell lies in the box, with *end set to the cells left in the box
// along this row. Otherwise it returns the cells to step before the box is reached, or INT64_MAX
// when it is never reached. Box bounds are made relative to the walk's low bounds.
int64_t RescueCellWalk::ToCover(const RescueArrayFragment* box, int64_t* end) const {
  int64_t ia, ib, ja, jb, ka, kb;
  Reach(box->I0, box->NI, Li, Ni, &ia, &ib);
  Reach(box->J0, box->NJ, Lj, Nj, &ja, &jb);
  // A 2-D box covers every k; k has no bound of its own.
  if (box->NK == -1) ka = 0, kb = INT64_MAX;
  else Reach(box->K0, box->NK, Lk, INT64_MAX, &ka, &kb);
  // A box that misses the grid on any axis is never reached.
  if (ia >= ib || ja >= jb || ka >= kb) return INT64_MAX;
  const bool inK = k >= ka && k < kb;
  if (inK && j >= ja && j < jb) {
    // The box lies further along this same row.
    if (i < ia) return ia - i;
    if (i < ib) {
      *end = ib - i;
      return 0;
    }
  }
  // The first row after this one that the box reaches, at (ja or later, k or later).
  int64_t nextJ, nextK;
  // A later row of this k layer is still in the box; otherwise the search moves on to the next k
  // layer that the box reaches.
  if (inK && j + 1 < jb) {
    nextJ = std::max(j + 1, ja);
    nextK = k;
  } else {
    nextK = std::max(k + 1, ka);
    if (nextK >= kb) return INT64_MAX;
    nextJ = ja;
  }
  const int64_t rows = SaturatedAdd(nextJ - j, SaturatedMul(Nj, nextK - k));
  // ia - i may be negative when the walk is already past ia. For example, with Ni = 4, Nj = 3, the
  // walk at (3, 0, 0) and a box spanning i [1, 3) and j [1, 2) gives rows = 1 and returns 4 + 1 -
  // 3 = 2.
  return SaturatedAdd(SaturatedMul(rows, Ni), ia - i);
}

// Returns a span of at most `most` cells over which coverage does not change. It stops at the
// nearest box edge, either the end of a covering run or the start of a box ahead, and *covered
// tells whether the span lies inside a box.
int64_t RescueCellWalk::Span(RescueArrayFragment* const* boxes, int64_t count, int64_t most, bool* covered) const {
  int64_t span = most;
  *covered = false;
  for (int64_t b = 0; b < count; ++b) {
    // Boxes without values take no part, so they never mark cells covered.
    if (!boxes[b]->HasValues()) continue;
    int64_t end = 0;
    const int64_t to = ToCover(boxes[b], &end);
    if (to == 0) {
      *covered = true;
      span = std::min(span, end);
    } else {
      span = std::min(span, to);
    }
  }
  return span;
}

// ---- fragments ---------------------------------------------------------------------

RescueArrayFragment::RescueArrayFragment(RescueArray* array, int64_t dimensions, int64_t i0, int64_t ni, int64_t j0,
                                         int64_t nj, int64_t k0, int64_t nk)
    : Array(array), Dimensions(dimensions), I0(i0), NI(ni), J0(j0), NJ(nj), K0(k0), NK(nk), ValueCount(0) {}

RescueArrayFragment::~RescueArrayFragment() = default;

int64_t RescueArrayFragment::CellCount() const {
  // The product is taken unsigned so that an overflow wraps instead of being undefined; Allocate
  // rejects a result that turns negative. A 2-D box ignores NK.
  uint64_t n = static_cast<uint64_t>(NI) * static_cast<uint64_t>(NJ);
  if (Dimensions == 3) n *= static_cast<uint64_t>(NK);
  return static_cast<int64_t>(n);
}

// Maps absolute (i, j, k) to an offset with i fastest. For example, I0 = 2, NI = 3, J0 = 0 and a
// 2-D box give 2 + 3 × 1 = 5 at (4, 1). The result is -1 outside the box or past ValueCount, so a
// box with no values never yields an index.
int64_t RescueArrayFragment::IndexOf(int64_t i, int64_t j, int64_t k) const {
  if (i < I0 || i - I0 >= NI || j < J0 || j - J0 >= NJ) return -1;
  int64_t index;
  if (NK == -1) {
    index = (i - I0) + NI * (j - J0);
  } else {
    if (k < K0 || k - K0 >= NK) return -1;
    index = (i - I0) + NI * ((j - J0) + NJ * (k - K0));
  }
  return index >= 0 && index < ValueCount ? index : -1;
}

template <typename E>
RescueArrayFragmentOf<E>::~RescueArrayFragmentOf() {
  free(Values);
}

template <typename E>
void RescueArrayFragmentOf<E>::FreeValues() {
  free(Values);
  Values = nullptr;
}

template <typename E>
void RescueArrayFragmentOf<E>::Allocate() {
  // Any earlier values are released first, so calling this again resets the box.
  FreeValues();
  int64_t n = CellCount();
  if (NI < 0 || NJ < 0 || (Dimensions == 3 && NK < 0) || n < 0) RescueThrow("A fragment box has a negative extent.");
  ValueCount = n;
  // At least one element is allocated, so an empty box still receives a buffer. The owning array
  // must be a RescueArrayOf<E>, since its null value is read through a static cast.
  Values = RescueAllocateValues<T>(n > 0 ? n : 1, "array values");
  T null = static_cast<RescueArrayOf<E>*>(Array)->NullValue;
  for (int64_t e = 0; e < n; ++e) Values[e] = null;
}

template <typename E>
void RescueArrayFragmentOf<E>::FillWithNull() {
  Allocate();
}

template <typename E>
typename E::Value RescueArrayFragmentOf<E>::ValueAt(int64_t i, int64_t j, int64_t k, T defaultValue) const {
  // A box without values, or a cell outside it, answers with the caller's default.
  if (Values == nullptr) return defaultValue;
  int64_t index = IndexOf(i, j, k);
  return index < 0 ? defaultValue : Values[index];
}

template <typename E>
typename E::Value RescueArrayFragmentOf<E>::NextStreamValue(RescueContext* context, FILE* stream, int16_t runLength) {
  if constexpr (E::IsCoded) {
    // Coded kinds go through a decoder whose state spans calls, so ResetDecoder must come before
    // the first call.
    return Decoder.Next(context, stream, runLength);
  } else {
    T v{};
    E::ReadOne(context, stream, &v);
    return v;
  }
}

template <typename E>
typename E::Value RescueArrayFragmentOf<E>::NextStreamRun(RescueContext* context, FILE* stream, int16_t runLength,
                                                          int64_t most, int64_t* taken) {
  if constexpr (E::IsCoded) {
    // A coded run may give up to `most` equal values in one call, reporting the count in *taken;
    // an uncoded kind always takes exactly one.
    return Decoder.NextRun(context, stream, runLength, most, taken);
  } else {
    *taken = 1;
    return NextStreamValue(context, stream, runLength);
  }
}

template <typename E>
void RescueArrayFragmentOf<E>::ReadBox(FILE* stream, int64_t version) {
  RescueContext* context = Array->Context();
  int64_t n = 0;
  // The stored body count is checked against the stream before anything is allocated. An empty
  // body returns with no values, which leaves LoadFragment to fill the box with null.
  RescueReadInt64(context, stream, &n);
  Array->CheckBodyCount(stream, n, E::Bytes);
  if (n == 0) return;
  // Cells of the box that the body does not reach keep the null value.
  Allocate();
  // Run-length coding applies only to coded kinds from body version 2; the flag becomes 0 or 1.
  int16_t runLength = E::IsCoded && version >= 2;
  ResetDecoder(n);
  // The body lists every cell of the grid in walk order, and the walk starts at its first cell.
  RescueCellWalk walk(Array->Grid, Array->CellCentered);
  RescueArrayFragment* const box[] = {this};
  for (int64_t c = 0; c < n;) {
    bool covered = false;
    // The cap n - c keeps every span inside the body, so no read runs past its last value.
    const int64_t span = walk.Span(box, 1, n - c, &covered);
    if (!covered) {
      // Values outside the box are read and dropped, a run in one step.
      for (int64_t left = span, taken = 0; left > 0; left -= taken)
        NextStreamRun(context, stream, runLength, left, &taken);
      walk.Advance(span);
    } else {
      for (int64_t e = 0; e < span; ++e) {
        T v = NextStreamValue(context, stream, runLength);
        int64_t index = IndexOf(walk.AbsI(), walk.AbsJ(), walk.AbsK());
        // IndexOf still guards the write, so a cell it cannot place in Values is read and not
        // stored.
        if (index >= 0) Values[index] = v;
        walk.Next();
      }
    }
    c += span;
  }
  // The decoder is released only after the whole body has been consumed.
  FreeDecoder();
}

// ---- the base's fragments ----------------------------------------------------------

int16_t RescueArray::HasFragments() const { return Fragments != nullptr && Fragments->count > 0; }

void RescueArray::EnsureFragmentList() {
  // The list is created on first use; HasFragments treats a missing list as empty.
  if (Fragments == nullptr) Fragments = new RescuePointerList<RescueArrayFragment>();
}

void RescueArray::DeleteFragments() {
  delete Fragments;
  Fragments = nullptr;
}

void RescueArray::AppendFragment(RescueArrayFragment* fragment) {
  EnsureFragmentList();
  Fragments->Append(fragment);
}

void RescueArray::FragmentKRange(int64_t* k0, int64_t* nk) const {
  // Only a grid with three axes gives a k range; otherwise -1 and -1 mark the box as 2-D, which is
  // the NK == -1 form that ToCover and IndexOf test.
  if (Grid != nullptr && Grid->AxisCount() == 3) {
    *k0 = Grid->Axis(2)->LowBound;
    *nk = Grid->Axis(2)->Count;
  } else {
    *k0 = *nk = -1;
  }
}

RescueArrayFragment* RescueArray::GetFragment3D(int i0, int ni, int j0, int nj, int k0, int nk) {
  // The int forms widen to the 64-bit ones. The Get forms fill the box from the file, and the New
  // forms start it as all null without reading.
  return GetFragment3D64(i0, ni, j0, nj, k0, nk);
}
RescueArrayFragment* RescueArray::GetFragment2D(int i0, int ni, int j0, int nj) { return GetFragment2D64(i0, ni, j0, nj); }
RescueArrayFragment* RescueArray::GetFragment3D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0, int64_t nk) {
  RescueArrayFragment* fragment = CreateFragment3D(i0, ni, j0, nj, k0, nk);
  LoadFragment(fragment);
  return fragment;
}
RescueArrayFragment* RescueArray::GetFragment2D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj) {
  RescueArrayFragment* fragment = CreateFragment2D(i0, ni, j0, nj);
  LoadFragment(fragment);
  return fragment;
}
RescueArrayFragment* RescueArray::NewFragment3D(int i0, int ni, int j0, int nj, int k0, int nk) {
  return NewFragment3D64(i0, ni, j0, nj, k0, nk);
}
RescueArrayFragment* RescueArray::NewFragment2D(int i0, int ni, int j0, int nj) { return NewFragment2D64(i0, ni, j0, nj); }
RescueArrayFragment* RescueArray::NewFragment3D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0, int64_t nk) {
  RescueArrayFragment* fragment = CreateFragment3D(i0, ni, j0, nj, k0, nk);
  fragment->FillWithNull();
  return fragment;
}
RescueArrayFragment* RescueArray::NewFragment2D64(int64_t i0, int64_t ni, int64_t j0, int64_t nj) {
  RescueArrayFragment* fragment = CreateFragment2D(i0, ni, j0, nj);
  fragment->FillWithNull();
  return fragment;
}

void RescueArray::LoadFragment(RescueArrayFragment* fragment) {
  // The side file is read only when the host has a main path.
  const char* main = Host ? Host->HostMainPath() : nullptr;
  if (main != nullptr) {
    RescueContext* context = Context();
    // The host's versions are applied to the context before the read that follows.
    RescueUseHostVersions(context, Host);
    ReadSideFile(main, 0, fragment);
  }
  // A box the file could not fill holds the null value, which is what a
  // merge would take for it from the same file.
  if (!fragment->HasValues()) fragment->FillWithNull();
}

// These explicit instantiations cover the six element kinds.
template class RescueArrayFragmentOf<RescueFloatElement>;
template class RescueArrayFragmentOf<RescueIntElement>;
template class RescueArrayFragmentOf<RescueByteElement>;
template class RescueArrayFragmentOf<RescueShortElement>;
template class RescueArrayFragmentOf<RescuePairElement>;
template class RescueArrayFragmentOf<RescueTripleElement>;
