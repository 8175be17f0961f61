/*
 * Reads, writes and edits the value arrays of a model and the property side files that hold their
 * bodies. RescueArray carries the names, flag, id and side-file steps: loading, flushing, and
 * rewriting a side file while merging pending fragments into the old body. RescueArrayOf<E> adds
 * each kind's null value, values, bounds and body coding, taking what differs from the element
 * description E. An array must be relinked before it writes or loads, since Context and the
 * side-file paths come from its host. A record is read as base fields, tagged items, null value,
 * lookup id and any inline values, and Write emits them in that order before settling the side
 * file.
 */
#include "RescueArray.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueArrayReversal.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescueLookup.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

// ---- the base -----------------------------------------------------------------------

RescueArray::RescueArray(RescueContext* context)
    : RescueObject(context, R_ARRAY),
      PropertyName(nullptr),
      PropertyType(nullptr),
      UnitOfMeasure(nullptr),
      Grid(nullptr),
      CellCentered(0),
      Modified(0),
      DirtyMinMax(0),
      Model(nullptr),
      Host(nullptr),
      SaveCounter(-1),
      Fragments(nullptr),
      oldStreamContext_(nullptr) {}

// Reads into an empty array, so a throw runs the destructor.
RescueArray::RescueArray(RescueContext* context, FILE* stream) : RescueArray(context) {
  int32_t v = context->ReadFileVersion;
  // Each name is read with a 255-byte limit; the flag and id follow only for files new enough to
  // hold them.
  PropertyName = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  PropertyType = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  UnitOfMeasure = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  if (v >= 5) RescueReadFlag(context, stream, &CellCentered);
  if (v >= 12) ReadId(context, stream);
}

RescueArray::~RescueArray() {
  delete PropertyName;
  delete PropertyType;
  delete UnitOfMeasure;
  DeleteFragments();
}

// Answers only for the base codes; each typed kind replaces this with its own code.
int16_t RescueArray::IsA(int32_t code) const { return code == R_ARRAY || code == R_OBJECT; }

// The model serves as its own side-file host.
void RescueArray::Relink(RescueModel* model) { RelinkWithHost(model, model); }

void RescueArray::RelinkWithHost(RescueModel* model, RescueSideFileHost* host) {
  Model = model;
  Host = host;
  // A host that wants every property in memory has the values read at once, unless they already
  // are.
  if (Host != nullptr && Host->HostLoadAllProperties() && !IsLoaded()) LoadValues();
}

// Null until RelinkWithHost has given the array a host, so side-file calls return early before
// then.
RescueContext* RescueArray::Context() const { return Host ? Host->HostContext() : nullptr; }

RescueContext* RescueArray::OldStreamContext() const { return oldStreamContext_ ? oldStreamContext_ : Context(); }

// No grid, or a negative node count, gives 0.
int64_t RescueArray::GridValueCount() const {
  if (Grid == nullptr) return 0;
  int64_t n = Grid->NodeCount(CellCentered);
  return n < 0 ? 0 : n;
}

// Binary bodies are bounded by whole elements in the bytes left; text bodies by one value per
// byte. With 4000 bytes, 4-byte elements and a 1200-node grid, binary gives max(1000, 1200) =
// 1200.
int64_t RescueArray::BodyCountLimit(FILE* stream, int64_t elementBytes) const {
  RescueContext* context = OldStreamContext();
  int64_t left = RescueBytesLeft(stream);
  int64_t plain = context && context->BinaryFlag ? left / elementBytes : left;
  int64_t grid = GridValueCount();
  return plain > grid ? plain : grid;
}

// Throws before any buffer is sized from the count, with the stream offset in the message.
void RescueArray::CheckBodyCount(FILE* stream, int64_t count, int64_t elementBytes) const {
  if (count < 0)
    RescueThrowf("Damaged property file at byte %" PRId64 ": the value count is negative (%" PRId64 ").",
                 RescueTell(stream), count);
  int64_t limit = BodyCountLimit(stream, elementBytes);
  if (count > limit)
    RescueThrowf("Damaged property file at byte %" PRId64 ": a body of %" PRId64
                 " values is more than the grid's %" PRId64 " and the %" PRId64 " bytes left can hold.",
                 RescueTell(stream), count, GridValueCount(), RescueBytesLeft(stream));
}

void RescueArray::ReadTaggedItems(RescueContext* context, FILE* stream) {
  // Records before tagged items have none, so nothing is consumed.
  if (!RescueRecordHasTaggedItems(context)) return;
  char tag[255];
  while (RescueReadNextTag(context, stream, tag)) {
    // The kind reads its own bounds; any other tag is taken whole as an extension block, so an
    // unknown tag is passed over.
    if (strcmp(tag, "minMax") == 0) {
      ReadMinMax(context, stream);
      continue;
    }
    RescueExtensionBlock block(context, stream);
    if (strcmp(tag, "dirtyMinMax") == 0) DirtyMinMax = block.ReadShort();
  }
}

void RescueArray::Write(FILE* stream) {
  RescueContext* context = Context();
  // Throws rather than writing with no context.
  if (context == nullptr) RescueThrow("A value array cannot be written before it is relinked with its model.");
  int32_t w = context->FileVersion;
  RescueWriteName(context, stream, PropertyName);
  RescueWriteName(context, stream, PropertyType);
  RescueWriteName(context, stream, UnitOfMeasure);
  // Each field is written from the version its reader takes it from.
  if (w >= 5) RescueWriteFlag(context, stream, CellCentered);
  // Records below version 12 carry no id or side file; the typed Write adds their values inline.
  if (w < 12) return;  // older records hold their values inline
  RescueWriteInt64(context, stream, Id);
  // From version 37 the dirty flag and bounds are written as tagged items closed by "EOD",
  // matching ReadTaggedItems.
  if (w >= 37) {
    RescueExtensionBlock dirty(context, 8);
    dirty.AppendShort(DirtyMinMax);
    RescueWriteTaggedItem(context, stream, "dirtyMinMax", dirty);
    RescueWriteDataString(context, stream, "minMax");
    WriteMinMax(context, stream);
    RescueWriteDataString(context, stream, "EOD");
  }
  // The property file, rewritten before the main record goes on, in its own form.
  RescueContextFormGuard guard(context);
  // The guard spans the side-file step, which sets the context's widths and versions from the
  // host. The policy picks one of three outcomes from the loaded state, pending edits and the
  // host's load settings.
  switch (RescueSideFileSavePolicy(IsLoaded(), HasFragments() && Modified, context->DelayPropertyLoad, Modified,
                                   Host->HostLoadAllProperties())) {
    case RESCUE_SIDE_FILE_WRITE:
      WriteSideFile();
      break;
    case RESCUE_SIDE_FILE_COPY:
      // A copy needs the old values in memory first; once written they are dropped again, so the
      // array's loaded state is unchanged.
      if (ReadCopySource()) {
        WriteSideFile();
        Unload();
        DeleteFragments();
      }
      break;
    case RESCUE_SIDE_FILE_KEEP:
      break;
  }
}

// Returns 0 when the host names no source base; otherwise reads the whole body, not just the
// header.
int16_t RescueArray::ReadCopySource() {
  const char* base = RescueSideFileSourceBase(Host);
  if (base == nullptr) return 0;
  RescueContext* context = Context();
  RescueContextFormGuard guard(context);
  RescueUseHostVersions(context, Host);
  return ReadSideFile(base, 0, nullptr);
}


// Reads the side file for basePath and this Id: the save counter, then the body into the array, or
// into one fragment's box, unless headerOnly asks for the counter alone. Returns 0 when there is
// no context or path, or the file cannot be opened.
int16_t RescueArray::ReadSideFile(const char* basePath, int16_t headerOnly, RescueArrayFragment* fragment) {
  RescueContext* context = Context();
  if (context == nullptr || basePath == nullptr) return 0;
  // Property files are read and written in the widths of the model's main file,
  // whatever another file read with this context left in it.
  Host->RestoreContextWidths();
  RescueString path;
  RescueSideFilePath(&path, basePath, Id);
  return RescueReadSideFile(path.CStr(), [&]() -> int16_t {
    int version = 0;
    FILE* f = RescueOpenSideFile(context, path.CStr(), RescuePropertyFileKind, &version, "Unable to open ");
    if (f == nullptr) return 0;
    RescueFileCloser closer(f);
    // Files below version 2 carry no save counter, which keeps its value.
    if (version >= 2) RescueReadInt(context, f, &SaveCounter);
    if (!headerOnly) {
      if (fragment != nullptr) fragment->ReadBox(f, version);
      else ReadData(f, version);
    }
    return 1;
  });
}


// Any pending fragments are dropped and held values freed before the read, so edits not yet
// flushed are lost. Modified is cleared only when the read succeeds.
int16_t RescueArray::LoadValues() {
  DeleteFragments();
  if (IsLoaded()) Unload();
  const char* main = Host ? Host->HostMainPath() : nullptr;
  if (main == nullptr) return 0;
  RescueContext* context = Context();
  RescueUseHostVersions(context, Host);
  int16_t loaded = ReadSideFile(main, 0, nullptr);
  if (loaded) Modified = 0;
  return loaded;
}

// Writes a new side file beside the live one, merging pending fragments into the old body.
// SaveCounter advances for the new file but is put back by CounterRestore unless the commit
// succeeds.
int16_t RescueArray::WriteSideFile() {
  const char* main = Host ? Host->HostMainPath() : nullptr;
  if (main == nullptr) return 0;
  RescueContext* context = Host->ContextForWrite(1);
  Host->RestoreContextWidths();
  context->BinaryFlag = Host->HostBinaryFlag();
  RescueString path;
  RescueSideFilePath(&path, main, Id);
  int32_t counterBefore = SaveCounter;
  struct CounterRestore {
    int32_t* counter;
    int32_t value;
    bool keep = false;
    ~CounterRestore() {
      if (!keep) *counter = value;
    }
  } restore{&SaveCounter, counterBefore};

  // With fragments pending the old values stream from the live file (or, when
  // it is gone, from its backup) while the new file is written beside it. The
  // old file is read in the form it has, through a context of its own.
  FILE* old = nullptr;
  // Version 2 is assumed when no old file is opened.
  int64_t oldVersion = 2;
  RescueContext oldContext;
  RescueString oldPath(path.CStr());
  if (HasFragments()) {
    int version = 0;
    old = RescueOpenSideFile(context, oldPath.CStr(), RescuePropertyFileKind, &version, nullptr);
    // The backup is tried only when the live path does not exist, not when it exists but fails to
    // open.
    if (old == nullptr && !RescueStatPath(oldPath.CStr()).exists) {
      oldPath.Concat(".bak");
      old = RescueOpenSideFile(context, oldPath.CStr(), RescuePropertyFileKind, &version, nullptr);
    }
    // The old body is read through a copy of the context's form, so the writing context's flags
    // can change without touching the read.
    oldContext.FileVersion = context->FileVersion;
    oldContext.ReadFileVersion = context->ReadFileVersion;
    oldContext.CodeVersionMajor = context->CodeVersionMajor;
    oldContext.CodeVersionMinor = context->CodeVersionMinor;
    oldContext.RunCountWidth = context->RunCountWidth;
    oldContext.RunCountSwap = context->RunCountSwap;
    oldContext.IntWidth = context->IntWidth;
    oldContext.IntSwap = context->IntSwap;
    oldContext.SwapBinaryValues = context->SwapBinaryValues;
    oldContext.BinaryFlag = context->BinaryFlag;
    context->BinaryFlag = Host->HostBinaryFlag();
    oldVersion = version;
  }
  RescueFileCloser oldCloser(old);
  // The new counter continues from the old file's, when it has one.
  if (old != nullptr && oldVersion >= 2)
    RescueReadSideFile(oldPath.CStr(), [&] { RescueReadInt(&oldContext, old, &SaveCounter); });
  // oldContext is local, so the pointer to it is cleared on every way out of this method.
  struct OldContextScope {
    RescueContext** slot;
    ~OldContextScope() { *slot = nullptr; }
  } scope{&oldStreamContext_};
  oldStreamContext_ = old != nullptr ? &oldContext : nullptr;

  // Nothing replaces the live file until Commit.
  RescueSideFileWriter writer(Host, context, path.CStr(), RescuePropertyFileKind);
  FILE* out = writer.Open();
  if (out == nullptr) return 0;
  RescueWriteSideFileHeader(context, out, RescuePropertyFileKind.Title, RescuePropertyFileKind.Version);
  SaveCounter = RescueNextSaveCounter(SaveCounter);
  RescueWriteInt(context, out, SaveCounter);
  // The merge reads the old file as it goes.
  if (old != nullptr) RescueReadSideFile(oldPath.CStr(), [&] { WriteData(out, old, oldVersion); });
  else WriteData(out, old, oldVersion);
  RescueWriteSideFileEndMarker(context, out);
  // A read error on the old stream fails the write before commit, so the live file is kept.
  if (old != nullptr && ferror(old)) {
    char message[96];
    snprintf(message, sizeof message, "Error writing Rescue Property Fragment File:%d", errno != 0 ? errno : EIO);
    context->AddError(message);
    return 0;
  }
  if (!writer.Commit()) return 0;
  restore.keep = true;
  return 1;
}

// With nothing modified, values and fragments are simply dropped and 1 returned.
int16_t RescueArray::FlushValues() {
  if (!Modified) {
    Unload();
    DeleteFragments();
    return 1;
  }
  // Modified with neither values nor fragments leaves nothing to write and returns 0.
  if (!IsLoaded() && !HasFragments()) return 0;
  if (Host == nullptr || Host->HostMainPath() == nullptr) return 0;
  RescueContext* context = Context();
  int16_t written;
  {
    // Values are dropped only after a successful write.
    RescueContextFormGuard guard(context);
    written = WriteSideFile();
  }
  if (!written) return 0;
  Unload();
  DeleteFragments();
  return 1;
}

// Checks ni*nj*nk <= valueLength by division so the product cannot overflow. With 10 x 20 x 5 and
// 999 values: 10 <= 999, 20 <= 99, but 5 > 999/200 = 4, so it is refused. A zero size fits; a
// negative one does not.
int16_t RescueArray::FlipFits(int64_t ni, int64_t nj, int64_t nk, int64_t valueLength) {
  bool fits = ni >= 0 && nj >= 0 && nk >= 0;
  if (fits && ni > 0 && nj > 0 && nk > 0) {
    fits = ni <= valueLength && nj <= valueLength / ni && nk <= valueLength / (ni * nj);
  }
  if (!fits) {
    char message[200];
    snprintf(message, sizeof message,
             "A flip of %" PRId64 " x %" PRId64 " x %" PRId64 " values does not fit the %" PRId64
             " values of array %" PRId64 ".",
             ni, nj, nk, valueLength, Id);
    if (Context()) Context()->AddError(message);
  }
  return fits ? 1 : 0;
}

// ---- the typed arrays -------------------------------------------------------------

template <typename E>
struct RescueFragmentClass;
// Maps each element kind to the fragment class CreateFragment3D and CreateFragment2D build.
template <>
struct RescueFragmentClass<RescueFloatElement> { using Type = RescueArrayFragmentFloat; };
template <>
struct RescueFragmentClass<RescueIntElement> { using Type = RescueArrayFragmentInt; };
template <>
struct RescueFragmentClass<RescueByteElement> { using Type = RescueArrayFragmentByte; };
template <>
struct RescueFragmentClass<RescueShortElement> { using Type = RescueArrayFragmentShort; };
template <>
struct RescueFragmentClass<RescuePairElement> { using Type = RescueArrayFragment2dVector; };
template <>
struct RescueFragmentClass<RescueTripleElement> { using Type = RescueArrayFragment3dVector; };

template <typename E>
RescueArrayOf<E>::RescueArrayOf(RescueContext* context, FILE* stream)
    : RescueArray(context, stream), NullValue(), Values(nullptr), ValueLength(0), MinValue(), MaxValue(), LookupId(0),
      Lookup(nullptr) {
  // Tagged items come right after the base fields in the record.
  ReadTaggedItems(context, stream);
  E::ReadOne(context, stream, &NullValue);
  if constexpr (E::HasLookup) RescueReadInt64(context, stream, &LookupId);
  if constexpr (E::HasInline) {
    // Only records below version 12 hold values inline; the count is checked against the stream
    // before anything is allocated.
    if (context->ReadFileVersion < 12) {
      RescueReadInt64(context, stream, &ValueLength);
      RescueCheckStoredCount(context, stream, ValueLength, E::Bytes, "inline value count");
      // An inline count of 0 leaves Values null, so the array reads as not loaded.
      if (ValueLength != 0) {
        RescueBufferHolder<T> values(RescueAllocateValues<T>(ValueLength, "array values"));
        E::ReadMany(context, stream, values.Get(), ValueLength, 0);
        Values = values.Release();
      }
    }
  }
  // Set last, replacing the R_ARRAY code the base was built with.
  isA = E::Code;
}

template <typename E>
RescueArrayOf<E>::~RescueArrayOf() {
  free(Values);
}

// Matches the kind's own code and R_OBJECT.
template <typename E>
int16_t RescueArrayOf<E>::IsA(int32_t code) const {
  return code == E::Code || code == R_OBJECT;
}

template <typename E>
void RescueArrayOf<E>::RelinkWithHost(RescueModel* model, RescueSideFileHost* host) {
  // An id the model does not know leaves Lookup null while LookupId is kept for writing back.
  if constexpr (E::HasLookup) Lookup = model ? model->FindLookup(LookupId) : nullptr;
  RescueArray::RelinkWithHost(model, host);
}

template <typename E>
void RescueArrayOf<E>::Unload() {
  free(Values);
  Values = nullptr;
}

// Coded kinds feed the run-length encoder; the others write each value at once and ignore
// runLength.
template <typename E>
void RescueArrayOf<E>::PutRunLength(FILE* stream, int16_t runLength, T value) {
  if constexpr (E::IsCoded) RunLengthEncoder.Put(Context(), stream, runLength, value);
  else E::WriteOne(Context(), stream, value);
}

// For uncoded kinds a single copy is written directly and longer repeats go out in batches through
// WritePlainCopies.
template <typename E>
void RescueArrayOf<E>::PutRepeated(FILE* stream, T value, int64_t count) {
  if constexpr (E::IsCoded) RunLengthEncoder.PutRun(Context(), stream, 1, value, count);
  else if (count == 1) E::WriteOne(Context(), stream, value);
  else WritePlainCopies(stream, value, count);
}

template <typename E>
void RescueArrayOf<E>::WritePlainCopies(FILE* stream, T value, int64_t count) {
  // RescueWriteCopies hands out batches of copies, each written without coding.
  RescueWriteCopies(value, count, [&](const T* copies, int64_t n) { E::WriteMany(Context(), stream, copies, n, 0); });
}

template <typename E>
void RescueArrayOf<E>::FlushRunLength(FILE* stream) {
  // Uncoded kinds have nothing buffered to flush.
  if constexpr (E::IsCoded) RunLengthEncoder.Flush(Context(), stream);
}

// Base fields first, then the null value, lookup id and any inline values, the order the reading
// constructor takes them.
template <typename E>
void RescueArrayOf<E>::Write(FILE* stream) {
  RescueArray::Write(stream);
  RescueContext* context = Context();
  E::WriteOne(context, stream, NullValue);
  // A lookup id that named no lookup of the model is written back as it was read.
  if constexpr (E::HasLookup) RescueWriteInt64(context, stream, Lookup ? Lookup->Id : LookupId);
  if constexpr (E::HasInline) {
    if (context->FileVersion < 12) WriteInline(stream);
  }
}

// Writes an old-format inline body sized to the grid when there is one.
template <typename E>
void RescueArrayOf<E>::WriteInline(FILE* stream) {
  RescueContext* context = Context();
  bool loadedHere = false;
  // Values not in memory are read from the copy source and freed again at the end.
  if (!IsLoaded()) loadedHere = ReadCopySource() && IsLoaded();
  // With no values to be had, an empty body of count 0 is written.
  if (!IsLoaded()) {
    RescueWriteInt64(context, stream, 0);
    return;
  }
  int64_t n = Grid ? GridValueCount() : ValueLength;
  RescueWriteInt64(context, stream, n);
  // With 100 grid nodes and 80 values held, 80 values go on and 20 null copies; with 120 held only
  // the first 100 go on.
  int64_t held = ValueLength < n ? ValueLength : n;
  E::WriteMany(context, stream, Values, held, 0);
  WritePlainCopies(stream, NullValue, n - held);
  if (loadedHere) Unload();
}

// Reads and checks the old body's count through the old-stream context. With no old stream, or an
// empty old body, *oldHasValues stays 0 and the count is the grid's.
template <typename E>
int64_t RescueArrayOf<E>::MergeCount(FILE* old, int16_t* oldHasValues) {
  *oldHasValues = 0;
  int64_t n = 0;
  if (old != nullptr) {
    RescueReadInt64(OldStreamContext(), old, &n);
    CheckBodyCount(old, n, E::Bytes);
  }
  // An old body of no values has none to stream: its end marker is not a value.
  if (n != 0) *oldHasValues = 1;
  else n = GridValueCount();
  return n;
}

template <typename E>
template <typename Visit>
void RescueArrayOf<E>::WalkMerged(FILE* old, int64_t oldVersion, int64_t n, Visit&& visit) {
  RescueContext* context = OldStreamContext();
  // Callers only merge with fragments pending, so the first always exists; its decoder reads the
  // old body for all of them.
  Fragment* first = static_cast<Fragment*>(Fragments->At(0));
  // Old bodies below version 2 are uncoded.
  int16_t runLength = E::IsCoded && oldVersion >= 2;
  if (old != nullptr) first->ResetDecoder(n);
  RescueCellWalk walk(Grid, CellCentered);
  const int64_t fragments = Fragments->count;
  for (int64_t c = 0; c < n;) {
    bool covered = false;
    // Each span is either wholly uncovered, passed as runs, or covered by the same boxes, visited
    // cell by cell.
    const int64_t span = walk.Span(Fragments->items, fragments, n - c, &covered);
    if (!covered) {
      // No fragment reaches these cells: the old body's runs, or the null value, go on whole.
      for (int64_t left = span; left > 0;) {
        int64_t taken = left;
        // A coded run may cover many cells; taken says how many, at most left, so visit is called
        // once per run.
        T v = old != nullptr ? first->NextStreamRun(context, old, runLength, left, &taken) : NullValue;
        visit(v, taken);
        left -= taken;
      }
      walk.Advance(span);
    } else {
      for (int64_t e = 0; e < span; ++e) {
        T v = old != nullptr ? first->NextStreamValue(context, old, runLength) : NullValue;
        // Each fragment returns its value where it covers the cell and v otherwise, so where boxes
        // overlap the last in the list wins.
        for (int64_t f = 0; f < fragments; ++f)
          v = static_cast<Fragment*>(Fragments->items[f])->ValueAt(walk.AbsI(), walk.AbsJ(), walk.AbsK(), v);
        visit(v, 1);
        walk.Next();
      }
    }
    c += span;
  }
  first->FreeDecoder();
}

template <typename E>
void RescueArrayOf<E>::WriteData(FILE* out, FILE* old, int64_t oldVersion) {
  RescueContext* context = Context();
  // Held values take precedence over fragments, which are not merged here.
  if (IsLoaded()) {
    int64_t n = Grid ? GridValueCount() : ValueLength;
    RescueWriteInt64(context, out, n);
    // Enough values for the grid: the first n go out in one bulk call, coded for the coded kinds.
    if (ValueLength >= n) {
      E::WriteMany(context, out, Values, n, E::IsCoded ? 1 : 0);
      return;
    }
    // Fewer values held than the grid has: the rest are written as the null value.
    RunLengthEncoder.Empty();
    for (int64_t e = 0; e < ValueLength; ++e) PutRunLength(out, E::IsCoded ? 1 : 0, Values[e]);
    PutRepeated(out, NullValue, n - ValueLength);
    FlushRunLength(out);
    RunLengthEncoder.FreeBuffer();
    return;
  }
  // Nothing in memory and no edits gives an empty body.
  if (!HasFragments()) {
    RescueWriteInt64(context, out, 0);
    return;
  }
  int16_t oldHasValues = 0;
  int64_t n = MergeCount(old, &oldHasValues);
  RescueWriteInt64(context, out, n);
  if (n == 0) return;
  RunLengthEncoder.Empty();
  // An empty old body is walked as if there were none, so the null value fills the uncovered
  // cells.
  WalkMerged(oldHasValues ? old : nullptr, oldVersion, n,
             [&](const T& v, int64_t count) { PutRepeated(out, v, count); });
  FlushRunLength(out);
  RunLengthEncoder.FreeBuffer();
}

template <typename E>
void RescueArrayOf<E>::AddToMinMax(const T& v, bool* first) {
  // Float arrays count their null value in the bounds; the others skip it, a vector only when
  // every component equals the null's.
  if (E::SkipsNull && E::IsNull(v, NullValue)) return;
  // The first value counted sets both bounds.
  if (*first) {
    MinValue = MaxValue = v;
    *first = false;
    return;
  }
  E::Lower(MinValue, v);
  E::Raise(MaxValue, v);
}

template <typename E>
void RescueArrayOf<E>::ComputeMinMax(FILE* old, int64_t version) {
  bool first = true;
  if (IsLoaded()) {
    int64_t n = Grid ? GridValueCount() : ValueLength;
    int64_t held = ValueLength < n ? ValueLength : n;
    for (int64_t e = 0; e < held; ++e) AddToMinMax(Values[e], &first);
    // The nodes past the values held take the null value: one stands for them all.
    if (n > held) AddToMinMax(NullValue, &first);
    return;
  }
  // Unloaded arrays start from zeroed bounds, which stay so without fragments.
  ResetMinMax();
  if (!HasFragments()) return;
  int16_t oldHasValues = 0;
  int64_t n = MergeCount(old, &oldHasValues);
  if (n == 0) return;
  WalkMerged(oldHasValues ? old : nullptr, version, n, [&](const T& v, int64_t) { AddToMinMax(v, &first); });
}

// Reads a body into fresh memory: count checked against the stream, old values freed, buffer
// filled. An empty body leaves the array unloaded.
template <typename E>
void RescueArrayOf<E>::ReadData(FILE* stream, int64_t version) {
  RescueContext* context = Context();
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  CheckBodyCount(stream, n, E::Bytes);
  Unload();
  ValueLength = n;
  if (n == 0) return;
  RescueBufferHolder<T> values(RescueAllocateValues<T>(n, "array values"));
  // Coding applies only to coded kinds in files of version 2 and on.
  E::ReadMany(context, stream, values.Get(), n, E::IsCoded && version >= 2 ? 1 : 0);
  Values = values.Release();
}

template <typename E>
void RescueArrayOf<E>::WriteMinMax(RescueContext* context, FILE* stream) {
  RescueExtensionBlock block(context, 32);
  // Minimum then maximum, the order ReadMinMax takes them back.
  E::Append(block, MinValue);
  E::Append(block, MaxValue);
  block.Write(stream);
}

template <typename E>
void RescueArrayOf<E>::ResetMinMax() {
  MinValue = T();
  MaxValue = T();
}

template <typename E>
void RescueArrayOf<E>::ReadMinMax(RescueContext* context, FILE* stream) {
  RescueExtensionBlock block(context, stream);
  MinValue = E::Take(block);
  MaxValue = E::Take(block);
}

// Reverses in memory, marks values and bounds dirty, then flushes, so the values are written and
// freed on success. With no values loaded and no fragments, FlushValues returns 0.
template <typename E>
int16_t RescueArrayOf<E>::ReverseValues() {
  if (!IsLoaded()) LoadValues();
  if (Values != nullptr) RescueReverseElements(Values, ValueLength);
  Modified = 1;
  DirtyMinMax = 1;
  return FlushValues();
}

template <typename E>
int16_t RescueArrayOf<E>::FlipValues3D(bool flipI, int64_t ni, bool flipJ, int64_t nj, bool flipK, int64_t nk) {
  if (!IsLoaded()) LoadValues();
  if (Values != nullptr) {
    // A refused flip returns before anything is marked modified.
    if (!FlipFits(ni, nj, nk, ValueLength)) return 0;
    RescueFlipElements3D(Values, flipI, ni, flipJ, nj, flipK, nk);
  }
  Modified = 1;
  DirtyMinMax = 1;
  return FlushValues();
}

template <typename E>
int16_t RescueArrayOf<E>::FlipValues2D(bool flipI, int64_t ni, bool flipJ, int64_t nj) {
  if (!IsLoaded()) LoadValues();
  if (Values != nullptr) {
    if (!FlipFits(ni, nj, 1, ValueLength)) return 0;
    RescueFlipElements2D(Values, flipI, ni, flipJ, nj);
  }
  Modified = 1;
  DirtyMinMax = 1;
  return FlushValues();
}

// The box is built in the kind's fragment class and added to the array's list with AppendFragment.
template <typename E>
RescueArrayFragment* RescueArrayOf<E>::CreateFragment3D(int64_t i0, int64_t ni, int64_t j0, int64_t nj, int64_t k0,
                                                        int64_t nk) {
  RescueArrayFragment* fragment = new typename RescueFragmentClass<E>::Type(this, 3, i0, ni, j0, nj, k0, nk);
  AppendFragment(fragment);
  return fragment;
}

template <typename E>
RescueArrayFragment* RescueArrayOf<E>::CreateFragment2D(int64_t i0, int64_t ni, int64_t j0, int64_t nj) {
  int64_t k0, nk;
  // nk of -1 means the grid has no third axis, giving a 2-D box; otherwise the box spans the
  // grid's k range.
  FragmentKRange(&k0, &nk);
  RescueArrayFragment* fragment =
      new typename RescueFragmentClass<E>::Type(this, nk == -1 ? 2 : 3, i0, ni, j0, nj, k0, nk);
  AppendFragment(fragment);
  return fragment;
}

// The template's members are defined in this file, so each of the six kinds is instantiated here.
template class RescueArrayOf<RescueFloatElement>;
template class RescueArrayOf<RescueIntElement>;
template class RescueArrayOf<RescueByteElement>;
template class RescueArrayOf<RescueShortElement>;
template class RescueArrayOf<RescuePairElement>;
template class RescueArrayOf<RescueTripleElement>;

RescueArrayFloat::RescueArrayFloat(RescueContext* context, FILE* stream) : RescueArrayOf(context, stream) {}
RescueArrayInt::RescueArrayInt(RescueContext* context, FILE* stream) : RescueArrayOf(context, stream) {}
RescueArrayByte::RescueArrayByte(RescueContext* context, FILE* stream) : RescueArrayOf(context, stream) {}
RescueArrayShort::RescueArrayShort(RescueContext* context, FILE* stream) : RescueArrayOf(context, stream) {}
RescueArray2dVector::RescueArray2dVector(RescueContext* context, FILE* stream) : RescueArrayOf(context, stream) {}
RescueArray3dVector::RescueArray3dVector(RescueContext* context, FILE* stream) : RescueArrayOf(context, stream) {}

// Builds the array class for a stored type code, reading its record from the stream.
RescueArray* RescueReadArray(RescueContext* context, FILE* stream, int32_t typeCode) {
  switch (typeCode) {
    case R_ARRAY_INT: return new RescueArrayInt(context, stream);
    case R_ARRAY_BYTE: return new RescueArrayByte(context, stream);
    case R_ARRAY_SHORT: return new RescueArrayShort(context, stream);
    case R_ARRAY_2D_VECTOR: return new RescueArray2dVector(context, stream);
    case R_ARRAY_3D_VECTOR: return new RescueArray3dVector(context, stream);
    // Every code not matched above is read as a float array.
    default: return new RescueArrayFloat(context, stream);
  }
}
