/*
 * Holds X, Y and Z float coordinates for the nodes of a grid, with an optional table of cells of
 * twelve floats each, and moves them between memory, a record and a side file. Records before file
 * version 14 carry the coordinates themselves. Later records carry only the id, and the values
 * live in a side file reached through Host by Load, ReadSideFile and WriteSideFile, so a relink
 * must come first. Accessors load on demand, and an axis with no stored values is computed from a
 * regular grid axis, its count kept in computed_ for Held. The quadruplet adds a fourth buffer
 * that follows the triplet data from version 30.
 */
#include "RescueTripletArray.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueArrayReversal.h"
#include "RescueContext.h"
#include "RescueCoordinateSystem.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {


// Gives 0 for no grid and for a negative count, so callers can use the result as a size and a
// bound.
int64_t NodeCountOf(const RescueGrid* grid) {
  if (grid == nullptr) return 0;
  int64_t n = grid->NodeCount(0);
  return n < 0 ? 0 : n;
}

}  // namespace

// A zero-filled block of 12 floats; a failed allocation throws instead of leaving Values null.
RescueTripletCellBlock::RescueTripletCellBlock() : Values(static_cast<float*>(calloc(12, sizeof(float)))) {
  if (Values == nullptr) RescueThrow("Out of memory for a triplet cell block.");
}

RescueTripletCellBlock::~RescueTripletCellBlock() { free(Values); }

// ---- reading and teardown ---------------------------------------------------------

RescueTripletArray::RescueTripletArray(RescueContext* context)
    : RescueObject(context, R_TRIPLET_ARRAY),
      Grid(nullptr),
      MissingValue(0),
      XValue(nullptr),
      YValue(nullptr),
      ZValue(nullptr),
      XValueLength(0),
      YValueLength(0),
      ZValueLength(0),
      Modified(0),
      Loaded(0),
      Model(nullptr),
      Host(nullptr),
      SaveCounter(0),
      CellRows(0),
      CellColumns(0),
      CellBlocks(nullptr),
      computed_{0, 0, 0} {}

// Reads into an empty array, so a throw runs the destructor.
RescueTripletArray::RescueTripletArray(RescueContext* context, FILE* stream) : RescueTripletArray(context) {
  int32_t v = context->ReadFileVersion;
  RescueReadFloat(context, stream, &MissingValue);
  if (v < 14) {
    // Up to version 13 the coordinates stand in the record, plainly.
    XValue = ReadCoordinates(context, stream, &XValueLength, 0);
    YValue = ReadCoordinates(context, stream, &YValueLength, 0);
    ZValue = ReadCoordinates(context, stream, &ZValueLength, 0);
    // Inline values count as loaded, so the accessors never look for a side file for such an
    // array.
    Loaded = 1;
  } else {
    // From 14 only the id is read; the values wait in the side file named by it, and Loaded stays
    // 0.
    ReadId(context, stream);
  }
  RescueSkipRecordEnd(context, stream);
}

RescueTripletArray::~RescueTripletArray() {
  DeleteCellBlocks();
  FreeBuffers();
}

// Answers for its own code and the plain object code only; the base IsA is not consulted.
int16_t RescueTripletArray::IsA(int32_t code) const { return code == R_TRIPLET_ARRAY || code == R_OBJECT; }

// Clearing computed_ with the buffers makes Held report 0 for every axis until values are read or
// computed again.
void RescueTripletArray::FreeBuffers() {
  free(XValue);
  free(YValue);
  free(ZValue);
  XValue = YValue = ZValue = nullptr;
  XValueLength = YValueLength = ZValueLength = 0;
  computed_[0] = computed_[1] = computed_[2] = 0;
}

// Absent cells are null entries, which delete passes over; rows and columns go to 0, so a second
// call frees nothing twice.
void RescueTripletArray::DeleteCellBlocks() {
  if (CellBlocks != nullptr) {
    int64_t n = CellRows * CellColumns;
    for (int64_t e = 0; e < n; ++e) delete CellBlocks[e];
    free(CellBlocks);
  }
  CellBlocks = nullptr;
  CellRows = CellColumns = 0;
}

void RescueTripletArray::Unload() {
  FreeBuffers();
  DeleteCellBlocks();
  Loaded = 0;
}

// Null until a relink gives the array a host, and every reader and writer here depends on it.
RescueContext* RescueTripletArray::Context() const { return Host ? Host->HostContext() : nullptr; }

void RescueTripletArray::Relink(RescueModel* model) { RelinkWithHost(model, model); }

void RescueTripletArray::RelinkWithHost(RescueModel* model, RescueSideFileHost* host) {
  Model = model;
  Host = host;
  // A host that loads all geometry has the side file read right away instead of on first access.
  if (Host != nullptr && Host->HostLoadAllGeometry() && !Loaded) Load();
}

// ---- the side file ----------------------------------------------------------------------

int64_t RescueTripletArray::Held(int coordinate) const {
  const int64_t lengths[3] = {XValueLength, YValueLength, ZValueLength};
  const float* buffers[3] = {XValue, YValue, ZValue};
  if (buffers[coordinate] == nullptr) return 0;
  // A buffer computed from the grid has a stored length of 0, so its computed count is used; for
  // example, a computed Y buffer for 60 nodes gives 60.
  return lengths[coordinate] > 0 ? lengths[coordinate] : computed_[coordinate];
}

float* RescueTripletArray::ReadCoordinates(RescueContext* context, FILE* stream, int64_t* length, int16_t runLength) {
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  if (n < 0)
    RescueThrowf("Damaged triplet values at byte %" PRId64 ": the count is negative (%" PRId64 ").", RescueTell(stream), n);
  // A coded body may hold more values than bytes, but never more than the grid has nodes.
  int64_t left = RescueBytesLeft(stream);
  // plain is how many values the bytes left can hold unpacked: four bytes each in binary, one each
  // in text. Example: binary with 400 bytes left gives 100; with run-length coding over a
  // 1000-node grid, a count of 800 passes and 1200 throws.
  int64_t plain = context->BinaryFlag ? left / 4 : left;
  int64_t grid = runLength ? NodeCountOf(Grid) : 0;
  if (n > plain && n > grid)
    RescueThrowf("Damaged triplet values at byte %" PRId64 ": %" PRId64 " values are more than the grid's %" PRId64
                 " nodes and the %" PRId64 " bytes left can hold.",
                 RescueTell(stream), n, NodeCountOf(Grid), left);
  *length = n;
  // An axis stored with no values stays null and reads as absent.
  if (n == 0) return nullptr;
  RescueBufferHolder<float> values(RescueAllocateValues<float>(n, "coordinates"));
  RescueReadRunLengthFloats(context, stream, values.Get(), n, runLength);
  return values.Release();
}

// Old buffers and cells are freed first, so nothing from an earlier load survives; run-length
// coding applies from side file version 2, and the cell table from 3.
void RescueTripletArray::ReadData(FILE* stream, int64_t version) {
  RescueContext* context = Context();
  FreeBuffers();
  DeleteCellBlocks();
  int16_t runLength = version >= 2 ? 1 : 0;
  XValue = ReadCoordinates(context, stream, &XValueLength, runLength);
  YValue = ReadCoordinates(context, stream, &YValueLength, runLength);
  ZValue = ReadCoordinates(context, stream, &ZValueLength, runLength);
  if (version >= 3) {
    int64_t rows = 0;
    RescueReadInt64(context, stream, &rows);
    if (rows > 0) {
      int64_t columns = 0;
      RescueReadInt64(context, stream, &columns);
      if (columns < 0) RescueThrowf("Damaged triplet cell table: %" PRId64 " columns.", columns);
      // Each entry takes at least its presence value.
      int64_t entryBytes = context->BinaryFlag ? context->IntWidth : 2;
      int64_t left = RescueBytesLeft(stream);
      // The check divides so that rows times columns cannot overflow. Example: binary with an
      // IntWidth of 4, 1000 bytes left and 10 columns allow at most 25 rows.
      if (columns != 0 && rows > left / entryBytes / columns)
        RescueThrowf("Damaged triplet cell table at byte %" PRId64 ": %" PRId64 " x %" PRId64
                     " entries need more than the %" PRId64 " bytes left.",
                     RescueTell(stream), rows, columns, left);
      int64_t n = rows * columns;
      // At least one slot is allocated even when columns is 0; calloc leaves every entry null,
      // which marks the cell as absent.
      CellBlocks = static_cast<RescueTripletCellBlock**>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(void*)));
      if (CellBlocks == nullptr) RescueThrow("Out of memory for a triplet cell table.");
      CellRows = rows;
      CellColumns = columns;
      for (int64_t e = 0; e < n; ++e) {
        int64_t present = 0;
        RescueReadInt64(context, stream, &present);
        // A zero presence value leaves the cell null and reads nothing more for it; a present cell
        // is followed by its own record end.
        if (present == 0) continue;
        CellBlocks[e] = new RescueTripletCellBlock();
        RescueReadRunLengthFloats(context, stream, CellBlocks[e]->Values, 12, runLength);
        RescueSkipRecordEnd(context, stream);
      }
    }
  }
  RescueSkipRecordEnd(context, stream);
}

void RescueTripletArray::WriteCoordinates(RescueContext* context, FILE* stream, const float* values, int64_t held,
                                          int16_t runLength) {
  if (values == nullptr) {
    RescueWriteInt64(context, stream, 0);
    return;
  }
  // The grid's node count; a buffer that holds fewer is padded with the missing value.
  int64_t n = Grid ? NodeCountOf(Grid) : held;
  RescueWriteInt64(context, stream, n);
  // Example: a 100-node grid with 80 values held writes a count of 100, the 80 values and 20
  // missing values; more held values than nodes are cut to the node count.
  RescueWritePaddedRunLengthFloats(context, stream, values, held < n ? held : n, MissingValue, n, runLength);
}

void RescueTripletArray::WriteData(FILE* stream) {
  RescueContext* context = Context();
  // Side file data is always written run-length coded.
  WriteCoordinates(context, stream, XValue, Held(0), 1);
  WriteCoordinates(context, stream, YValue, Held(1), 1);
  WriteCoordinates(context, stream, ZValue, Held(2), 1);
  // A table with no rows is written as a single 0 in place of the row and column counts.
  if (CellBlocks != nullptr && CellRows > 0) {
    RescueWriteInt64(context, stream, CellRows);
    RescueWriteInt64(context, stream, CellColumns);
    int64_t n = CellRows * CellColumns;
    for (int64_t e = 0; e < n; ++e) {
      RescueWriteInt64(context, stream, CellBlocks[e] ? 1 : 0);
      if (CellBlocks[e] == nullptr) continue;
      RescueWriteRunLengthFloats(context, stream, CellBlocks[e]->Values, 12, 1);
      RescueWriteEndOfRecord(context, stream);
    }
  } else {
    RescueWriteInt64(context, stream, 0);
  }
  RescueWriteEndOfRecord(context, stream);
}

bool RescueTripletArray::Load() {
  // Whatever is loaded is dropped first; without a host or a main path nothing is read and false
  // is returned.
  if (Loaded) Unload();
  const char* main = Host ? Host->HostMainPath() : nullptr;
  if (main == nullptr) return false;
  RescueContext* context = Context();
  RescueUseHostVersions(context, Host);
  bool loaded = ReadSideFile(main, 0);
  // Modified is cleared only on a successful read, so a failed load keeps changes marked.
  if (loaded) Modified = 0;
  return loaded;
}

bool RescueTripletArray::ReadSideFile(const char* basePath, int16_t headerOnly) {
  RescueContext* context = Context();
  if (context == nullptr || basePath == nullptr) return false;
  // The context's widths are restored from the host before reading, the widths WriteSideFile
  // writes in.
  Host->RestoreContextWidths();
  RescueString path;
  RescueSideFilePath(&path, basePath, Id);
  return RescueReadSideFile(path.CStr(), [&] {
    int version = 0;
    FILE* f = RescueOpenSideFile(context, path.CStr(), RescueTripletFileKind, &version, nullptr);
    if (f == nullptr) return false;
    RescueFileCloser closer(f);
    RescueReadInt(context, f, &SaveCounter);
    // With headerOnly only the save counter is read, and Loaded is left as it was.
    if (!headerOnly) {
      ReadData(f, version);
      Loaded = 1;
    }
    return true;
  });
}

bool RescueTripletArray::WriteSideFile() {
  // Written in the widths its reader restores, so that it reads back for this model.
  const int16_t written = RescueWriteHostSideFile(Host, Id, RescueTripletFileKind, [this](RescueContext* c, FILE* out) {
    RescueWriteInt(c, out, RescueNextSaveCounter(SaveCounter));
    WriteData(out);
  });
  // The file carries the next counter, but SaveCounter advances only after a successful write, so
  // a failed write leaves it unchanged.
  if (!written) return false;
  SaveCounter = RescueNextSaveCounter(SaveCounter);
  return true;
}

// ---- the record ------------------------------------------------------------------------------

void RescueTripletArray::WriteInline(FILE* stream) {
  RescueContext* context = Context();
  bool loadedHere = false;
  // An unloaded array is read from the host's source side file just for this write and unloaded
  // again after it, so its state is as before; if that read fails, each axis is written with a
  // count of 0.
  if (!Loaded) {
    RescueContextFormGuard guard(context);
    loadedHere = ReadSideFile(RescueSideFileSourceBase(Host), 0);
  }
  // Inline values are written plain, not run-length coded, as the reader of these versions
  // expects.
  WriteCoordinates(context, stream, XValue, Held(0), 0);
  WriteCoordinates(context, stream, YValue, Held(1), 0);
  WriteCoordinates(context, stream, ZValue, Held(2), 0);
  if (loadedHere) Unload();
}

void RescueTripletArray::Write(FILE* stream) {
  RescueContext* context = Context();
  if (context == nullptr) RescueThrow("A triplet array cannot be written before it is relinked with its model.");
  RescueWriteRecordComment(context, stream, "Triplet Array");
  RescueWriteFloat(context, stream, MissingValue);
  // Inline coordinates for every version whose reader expects them, the id from 14.
  if (context->FileVersion < 14) {
    WriteInline(stream);
  } else {
    // From version 14 the id stands in for the values, and the save policy decides from the
    // loaded, modified and delay flags what happens to the side file.
    RescueWriteInt64(context, stream, Id);
    RescueContextFormGuard guard(context);
    RescueApplySideFileAction(
        RescueSideFileSavePolicy(Loaded, 0, context->DelayGeometryLoad, Modified, Host->HostLoadAllGeometry()), this,
        Host);
  }
  RescueWriteEndOfRecord(context, stream);
}

// ---- accessors -----------------------------------------------------------------------------------

float* RescueTripletArray::RescueGetXValue() {
  // Each accessor loads on first use; an axis still without values is computed when a regular grid
  // axis maps to it, and otherwise null is returned.
  if (!Loaded) Load();
  return XValue ? XValue : ComputeAxisValues(&XValue, 0);
}
float* RescueTripletArray::RescueGetYValue() {
  if (!Loaded) Load();
  return YValue ? YValue : ComputeAxisValues(&YValue, 1);
}
float* RescueTripletArray::RescueGetZValue() {
  if (!Loaded) Load();
  return ZValue ? ZValue : ComputeAxisValues(&ZValue, 2);
}
int64_t RescueTripletArray::RescueGetXValueLength() {
  if (!Loaded) Load();
  // A computed buffer reports 0 here, since only stored values set the length; Held gives its
  // computed count.
  return XValue ? XValueLength : 0;
}
int64_t RescueTripletArray::RescueGetYValueLength() {
  if (!Loaded) Load();
  return YValue ? YValueLength : 0;
}
int64_t RescueTripletArray::RescueGetZValueLength() {
  if (!Loaded) Load();
  return ZValue ? ZValueLength : 0;
}

float* RescueTripletArray::ComputeAxisValues(float** buffer, int coordinate) {
  // Nothing is computed without a grid or over an existing buffer, and a grid of fewer than one or
  // more than three axes gives null.
  if (Grid == nullptr || *buffer != nullptr) return *buffer;
  int axes = Grid->AxisCount();
  if (axes < 1 || axes > 3) return nullptr;
  int match = -1;
  // Takes the first regular grid axis whose coordinate system axis index equals the requested
  // coordinate; axes without a coordinate system are passed over.
  for (int a = 0; a < axes && match < 0; ++a) {
    RescueGridAxis* axis = Grid->Axis(a);
    RescueCoordinateSystemAxis* csAxis = axis->CoordinateSystemAxis;
    if (!Grid->IsRegular(a) || csAxis == nullptr || csAxis->CoordinateSystem == nullptr) continue;
    if (csAxis->CoordinateSystem->AxisIndex(csAxis) == coordinate) match = a;
  }
  if (match < 0) return nullptr;
  int64_t n = NodeCountOf(Grid);
  float* values = RescueAllocateValues<float>(n, "coordinates");
  if (values == nullptr) return nullptr;
  const RescueGridAxis* axis = Grid->Axis(match);
  int64_t ni = Grid->Axis(0)->Count;
  int64_t nj = axes > 1 ? Grid->Axis(1)->Count : 1;
  for (int64_t node = 0; node < n; ++node) {
    // The node's position along the matching axis, i fastest.
    int64_t p = node;
    // Example: with ni 4, nj 3 and the match on axis 1, node 7 gives p = (7 / 4) % 3 = 1, so its
    // value is Origin + Step; a one-axis grid uses the node number itself.
    if (axes > 1) {
      if (match == 0) p = node % ni;
      else if (match == 1) p = (node / ni) % nj;
      else p = node / ni / nj;
    }
    // Computed in double and then narrowed to float.
    values[node] = static_cast<float>(static_cast<double>(axis->Origin) + static_cast<double>(p) * axis->Step);
  }
  // The slot in computed_ follows from which buffer was passed, so Held reports n for that axis
  // while its stored length stays 0.
  int index = buffer == &XValue ? 0 : buffer == &YValue ? 1 : 2;
  computed_[index] = n;
  *buffer = values;
  return values;
}

// ---- reversal and flips --------------------------------------------------------------------------

void RescueTripletArray::ReverseValues() {
  if (!Loaded) Load();
  // Over the stored count: a computed buffer (stored count 0) stays as it is.
  RescueReverseFloatArray(XValue, XValue ? XValueLength : 0);
  RescueReverseFloatArray(YValue, YValue ? YValueLength : 0);
  RescueReverseFloatArray(ZValue, ZValue ? ZValueLength : 0);
  Modified = 1;
}

void RescueTripletArray::FlipValues2D(bool flipI, bool flipJ) {
  if (!Loaded) Load();
  // The coordinates lie on the grid's nodes, i fastest: flip them over the
  // grid's own extents, every k layer alike.
  int axes = Grid ? Grid->AxisCount() : 0;
  int64_t ni = axes > 0 ? Grid->Axis(0)->Count : 0;
  int64_t nj = axes > 1 ? Grid->Axis(1)->Count : 1;
  int64_t nk = axes > 2 ? Grid->Axis(2)->Count : 1;
  int64_t nodes = NodeCountOf(Grid);
  float* buffers[3] = {XValue, YValue, ZValue};
  for (int b = 0; b < 3; ++b) {
    // A buffer is skipped when absent, when the grid gives no usable extents, or when the grid has
    // more than three axes.
    if (buffers[b] == nullptr || ni <= 0 || nj <= 0 || nk <= 0 || axes > 3) continue;
    // A buffer holding fewer values than the grid has nodes is left unflipped, with an error added
    // to the context when there is one; for example, 80 values on a 4 x 5 x 5 grid of 100 nodes.
    if (Held(b) < nodes) {
      char message[160];
      snprintf(message, sizeof message,
               "Triplet array %" PRId64 " holds %" PRId64 " values for %" PRId64 " grid nodes: it is not flipped.", Id,
               Held(b), nodes);
      if (Context()) Context()->AddError(message);
      continue;
    }
    // k is never flipped; j and k extents default to 1 for grids of fewer axes.
    RescueFlipFloatArray3D(buffers[b], flipI, ni, flipJ, nj, false, nk);
  }
  Modified = 1;
}

// ---- the quadruplet -------------------------------------------------------------------------------

RescueQuadrupletArray::RescueQuadrupletArray(RescueContext* context, FILE* stream)
    : RescueTripletArray(context, stream), MDValue(nullptr), MDValueLength(0) {
  // Read by the triplet constructor, then given the quadruplet code; the fourth buffer comes only
  // from a side file.
  isA = R_QUADRUPLET_ARRAY;
}

RescueQuadrupletArray::~RescueQuadrupletArray() { free(MDValue); }

int16_t RescueQuadrupletArray::IsA(int32_t code) const {
  return code == R_QUADRUPLET_ARRAY || RescueTripletArray::IsA(code);
}

// Drops the fourth buffer along with the triplet data.
void RescueQuadrupletArray::Unload() {
  RescueTripletArray::Unload();
  free(MDValue);
  MDValue = nullptr;
  MDValueLength = 0;
}

// The fourth buffer is cleared before the triplet data is reread, so a file without it leaves it
// null.
void RescueQuadrupletArray::ReadData(FILE* stream, int64_t version) {
  free(MDValue);
  MDValue = nullptr;
  MDValueLength = 0;
  RescueTripletArray::ReadData(stream, version);
  RescueContext* context = Context();
  // The fourth buffer's presence follows the context's ReadFileVersion, not the side file version
  // passed in.
  if (context->ReadFileVersion >= 30) {
    MDValue = ReadCoordinates(context, stream, &MDValueLength, 1);
    RescueSkipRecordEnd(context, stream);
  }
}

void RescueQuadrupletArray::WriteData(FILE* stream) {
  RescueTripletArray::WriteData(stream);
  RescueContext* context = Context();
  // From version 30 the fourth buffer and its record end follow the triplet data, matching the
  // reader; it is written from its stored length, with no computed count.
  if (context->FileVersion >= 30) {
    WriteCoordinates(context, stream, MDValue, MDValueLength, 1);
    RescueWriteEndOfRecord(context, stream);
  }
}

// The base call loads the array and marks it modified; the fourth buffer is then reversed over its
// stored length.
void RescueQuadrupletArray::ReverseValues() {
  RescueTripletArray::ReverseValues();
  RescueReverseFloatArray(MDValue, MDValue ? MDValueLength : 0);
}
