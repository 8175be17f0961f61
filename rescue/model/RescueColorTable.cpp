/*
 * Reads and writes colours, colour tables and the model's named list of colour tables. A table's
 * record in the main file holds only its id and RecordCount. Its entries, each two optional
 * colours, two 16-bit flags and two floats, sit in a side file: ReadSideFile loads them into six
 * parallel arrays, and WriteSideFile or the save policy in Write puts them back. Context() reaches
 * the context through Host, so a table must be relinked before it is read from or written to its
 * side file. Unload frees every array and colour; it runs before each load, after a load that
 * fails, and in the destructor.
 */
#include "RescueColorTable.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"

// Passed to RescueOpenSideFile and RescueWriteHostSideFile to mark the colour-table side file; the
// strings hold its title and the messages for a foreign file and a failed write.
const RescueSideFileKind RescueColorTableFileKind = {"Rescue Color Table File", 1, "Not a Rescue Color Table File:",
                                                     "Error writing color table:", 1};

namespace {

// Entries not read yet hold no colour.
RescueColor** AllocateColorSlots(int64_t n) {
  RescueColor** slots = RescueAllocateValues<RescueColor*>(n, "colour-table entries");
  // Every slot starts as null, so Unload can delete all EntryCapacity slots after a read that
  // stopped partway; deleting a null slot does nothing.
  if (slots != nullptr) memset(slots, 0, static_cast<size_t>(n) * sizeof *slots);
  return slots;
}

// The slot keeps the null from AllocateColorSlots when the marker is 0. A colour that is read
// belongs to the slot, and Unload deletes it.
void ReadOptionalColor(RescueContext* context, FILE* stream, RescueColor** slot) {
  int64_t present = 0;
  RescueReadInt64(context, stream, &present);
  // Any value but 0 announces a colour.
  if (present != 0) *slot = new RescueColor(context, stream);
}

void WriteOptionalColor(RescueContext* context, FILE* stream, RescueColor* color) {
  // The marker is always written as 1 or 0, and ReadOptionalColor reads either value back.
  RescueWriteInt64(context, stream, color != nullptr ? 1 : 0);
  if (color != nullptr) color->Write(context, stream);
}

}  // namespace

// ---- colours --------------------------------------------------------------------------

RescueColor::RescueColor(RescueContext* context)
    : RescueObject(context, R_COLOR), Name(nullptr), Components{0, 0, 0}, Context(context) {}

// Reads into an empty colour, so a throw runs the destructor.
RescueColor::RescueColor(RescueContext* context, FILE* stream) : RescueColor(context) {
  // Before version 15 a colour record holds only its end. The name is then empty and the three
  // components stay 0 from the delegated constructor.
  if (context->ReadFileVersion >= 15) {
    Name = RescueReadName(context, stream, RescueNameLimit::Characters255);
    for (float& component : Components) RescueReadFloat(context, stream, &component);
  } else {
    Name = new RescueString("");
  }
  RescueSkipRecordEnd(context, stream);
}

RescueColor::RescueColor(const RescueColor& source)
    : RescueColor(source.Context) {
  // A null source name, or a name with null text, gives an empty name, so the copy always owns a
  // RescueString of its own.
  Name = new RescueString(source.Name != nullptr && source.Name->text != nullptr ? source.Name->text : "");
  memcpy(Components, source.Components, sizeof Components);
}

RescueColor::~RescueColor() { delete Name; }

// Answers 1 only for the colour code and the plain object code; it does not ask RescueObject::IsA.
int16_t RescueColor::IsA(int32_t code) const { return code == R_COLOR || code == R_OBJECT; }

void RescueColor::Write(RescueContext* context, FILE* stream) {
  // This checks FileVersion, the version of the output file, not ReadFileVersion. A colour read
  // from an old file still gets a name and components when the output is version 15 or later.
  // Written to a file older than 15, only the record end is stored.
  if (context->FileVersion >= 15) {
    RescueWriteName(context, stream, Name);
    for (float component : Components) RescueWriteFloat(context, stream, component);
  }
  RescueWriteEndOfRecord(context, stream);
}

// ---- colour tables ------------------------------------------------------------------

RescueColorTable::RescueColorTable(RescueContext* context)
    : RescueObject(context, R_COLOR_TABLE),
      SaveCounter(-1),
      RecordCount(0),
      EntryCount(0),
      EntryCapacity(0),
      FirstColors(nullptr),
      SecondColors(nullptr),
      FirstFlags(nullptr),
      FirstValues(nullptr),
      SecondFlags(nullptr),
      SecondValues(nullptr),
      Modified(0),
      Loaded(0),
      Model(nullptr),
      Host(nullptr) {}

RescueColorTable::RescueColorTable(RescueContext* context, FILE* stream) : RescueColorTable(context) {
  // The record holds no entries, so a table read here has Loaded 0 and EntryCount 0 until
  // ReadSideFile reads its body.
  ReadId(context, stream);
  RescueReadInt64(context, stream, &RecordCount);
  RescueSkipRecordEnd(context, stream);
}

RescueColorTable::~RescueColorTable() { Unload(); }

// The model serves as its own side-file host.
void RescueColorTable::Relink(RescueModel* model) { RelinkWithHost(model, model); }

void RescueColorTable::RelinkWithHost(RescueModel* model, RescueSideFileHost* host) {
  Model = model;
  Host = host;
}

// Null until RelinkWithHost has set Host; ReadSideFile and Write test for it.
RescueContext* RescueColorTable::Context() const { return Host != nullptr ? Host->HostContext() : nullptr; }

void RescueColorTable::Unload() {
  // This walks EntryCapacity, not EntryCount, because a failed ReadData has set the capacity but
  // not the count. Slots it never reached are null. The array checks cover a table whose arrays
  // were never allocated.
  for (int64_t i = 0; i < EntryCapacity; ++i) {
    if (FirstColors != nullptr) delete FirstColors[i];
    if (SecondColors != nullptr) delete SecondColors[i];
  }
  free(FirstColors);
  free(SecondColors);
  free(FirstFlags);
  free(FirstValues);
  free(SecondFlags);
  free(SecondValues);
  // Nulling everything makes a second Unload, such as the destructor's after a failed read, free
  // nothing twice.
  FirstColors = SecondColors = nullptr;
  FirstFlags = SecondFlags = nullptr;
  FirstValues = SecondValues = nullptr;
  EntryCount = EntryCapacity = 0;
  Loaded = 0;
}

// The version argument is not used: the layout follows the context that ReadSideFile has set up.
void RescueColorTable::ReadData(FILE* stream, int64_t) {
  RescueContext* context = Context();
  // Earlier entries are freed first, so a reload replaces them and does not leak them.
  Unload();
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  // An entry takes at least its two colour flags, two 16-bit flags and two floats.
  RescueCheckStoredCount(context, stream, count, 2 * context->IntWidth + 12, "colour-table entry count");
  // A body cut short leaves nothing loaded.
  struct Undo {
    // Undo's destructor calls Unload unless done has been set, so a throw from any allocation or
    // read below leaves the table empty.
    RescueColorTable* table;
    bool done = false;
    ~Undo() {
      if (!done) table->Unload();
    }
  } undo{this};
  FirstColors = AllocateColorSlots(count);
  SecondColors = AllocateColorSlots(count);
  FirstFlags = RescueAllocateValues<int16_t>(count, "colour-table entries");
  FirstValues = RescueAllocateValues<float>(count, "colour-table entries");
  SecondFlags = RescueAllocateValues<int16_t>(count, "colour-table entries");
  SecondValues = RescueAllocateValues<float>(count, "colour-table entries");
  // EntryCapacity is set before the loop so that Unload visits every slot if a read throws.
  // EntryCount stays 0 until every entry has been read.
  EntryCapacity = count;
  for (int64_t i = 0; i < count; ++i) {
    ReadOptionalColor(context, stream, &FirstColors[i]);
    ReadOptionalColor(context, stream, &SecondColors[i]);
    RescueReadFlag(context, stream, &FirstFlags[i]);
    RescueReadFloat(context, stream, &FirstValues[i]);
    RescueReadFlag(context, stream, &SecondFlags[i]);
    RescueReadFloat(context, stream, &SecondValues[i]);
  }
  EntryCount = count;
  Loaded = 1;
  RescueSkipRecordEnd(context, stream);
  // done is set only after the record end has been skipped, so a missing end also unloads the
  // entries.
  undo.done = true;
}

void RescueColorTable::WriteData(FILE* stream) {
  RescueContext* context = Context();
  // Entries are written in the order ReadData reads them. A table that was never loaded has
  // EntryCount 0 and writes an empty body.
  RescueWriteInt64(context, stream, EntryCount);
  for (int64_t i = 0; i < EntryCount; ++i) {
    WriteOptionalColor(context, stream, FirstColors[i]);
    WriteOptionalColor(context, stream, SecondColors[i]);
    RescueWriteFlag(context, stream, FirstFlags[i]);
    RescueWriteFloat(context, stream, FirstValues[i]);
    RescueWriteFlag(context, stream, SecondFlags[i]);
    RescueWriteFloat(context, stream, SecondValues[i]);
  }
  RescueWriteEndOfRecord(context, stream);
}

int16_t RescueColorTable::ReadSideFile(const char* basePath, int16_t headerOnly) {
  RescueContext* context = Context();
  // Without a relinked host or a base path there is nothing to read, and the method returns 0.
  if (context == nullptr || basePath == nullptr) return 0;
  RescueContextScope scope(context);
  // The body is read under the main file's version and widths, whatever was read last.
  Host->RestoreContextWidths();
  RescueUseHostVersions(context, Host);
  RescueString path;
  RescueSideFilePath(&path, basePath, Id);
  return RescueReadSideFile(path.CStr(), [&]() -> int16_t {
    int version = 0;
    FILE* f = RescueOpenSideFile(context, path.CStr(), RescueColorTableFileKind, &version, nullptr);
    if (f == nullptr) return 0;
    RescueFileCloser closer(f);
    // The save counter comes before the body. With headerOnly set only the counter is read, and
    // any loaded entries are kept.
    RescueReadInt(context, f, &SaveCounter);
    if (!headerOnly) ReadData(f, version);
    return 1;
  });
}

int16_t RescueColorTable::WriteSideFile() {
  const int16_t written = RescueWriteHostSideFile(Host, Id, RescueColorTableFileKind, [this](RescueContext* c, FILE* out) {
    // The file gets the next counter, but SaveCounter moves on only after a successful write. A
    // failed write keeps the old value, so a retry writes the same counter.
    RescueWriteInt(c, out, RescueNextSaveCounter(SaveCounter));
    WriteData(out);
  });
  if (!written) return 0;
  SaveCounter = RescueNextSaveCounter(SaveCounter);
  return 1;
}

void RescueColorTable::Write(FILE* stream) {
  RescueContext* context = Context();
  if (context == nullptr) RescueThrow("A colour table cannot be written before it is relinked with its model.");
  RescueWriteRecordComment(context, stream, "Color Table");
  RescueWriteInt64(context, stream, Id);
  RescueWriteInt64(context, stream, RecordCount);
  // From version 10 the save policy weighs Loaded, Modified, the context's delayed loading and the
  // host's load-all setting, and RescueApplySideFileAction acts on this table's side file. An
  // older output file gets no side-file step.
  if (context->FileVersion >= 10)
    RescueApplySideFileAction(RescueSideFileSavePolicy(Loaded, 0, context->DelayPropertyLoad, Modified,
                                                       Host->HostLoadAllProperties()),
                              this, Host);
  RescueWriteEndOfRecord(context, stream);
}

// ---- the model's list ---------------------------------------------------------------

// Reads into an empty list, so a throw runs the destructor.
RescueColorTableList::RescueColorTableList(RescueContext* context, FILE* stream)
    : RescueColorTableList(context, int64_t{10}) {
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  // An entry takes at least its name length, an empty name record and the table's id and count.
  RescueCheckStoredCount(context, stream, count, 3 * context->IntWidth + 2, "colour-table count");
  // The delegated constructor made room for 10 entries. For a larger count both arrays are
  // replaced; they still hold nothing, so freeing them alone is enough.
  if (count > Capacity) {
    free(Names);
    free(Tables);
    Allocate(count);
  }
  for (int64_t i = 0; i < count; ++i) {
    int64_t length = 0;
    RescueReadInt64(context, stream, &length);
    RescueCheckStoredCount(context, stream, length, 1, "colour-table name length");
    // INT64_MAX is refused so that length + 1 cannot overflow. A stored length of 5 gets a 6-char
    // buffer: five characters and the terminator.
    if (length == INT64_MAX) RescueThrow("A colour-table name is too long.");
    // A name longer than its stored length is cut, and the rest of its line or record skipped.
    RescueBufferHolder<char> name(RescueAllocateValues<char>(length + 1, "colour-table name"));
    RescueReadLineOrThrow(context, stream, name.Get(), length + 1);
    // Counted before the table is read, so a table that fails leaves its name to the destructor.
    Names[Count++] = name.Release();
    // The Tables array is zero-filled, so if this constructor throws, the slot stays null and the
    // destructor's delete does nothing.
    Tables[Count - 1] = new RescueColorTable(context, stream);
  }
  RescueSkipRecordEnd(context, stream);
}

RescueColorTableList::RescueColorTableList(RescueContext* context, int64_t capacity)
    : RescueObject(context, R_OBJECT), Capacity(0), Count(0), Names(nullptr), Tables(nullptr) {
  // A capacity of 0 or less becomes 1, so Allocate never asks calloc for zero entries.
  Allocate(capacity > 0 ? capacity : 1);
}

void RescueColorTableList::Allocate(int64_t capacity) {
  // Both arrays start zero-filled. If either allocation fails, both are freed and nulled before
  // the throw, and Capacity keeps its old value.
  Names = static_cast<char**>(calloc(static_cast<size_t>(capacity), sizeof *Names));
  Tables = static_cast<RescueColorTable**>(calloc(static_cast<size_t>(capacity), sizeof *Tables));
  if (Names == nullptr || Tables == nullptr) {
    free(Names);
    free(Tables);
    Names = nullptr;
    Tables = nullptr;
    RescueThrowf("Out of memory for a colour-table list of %" PRId64 " entries.", capacity);
  }
  Capacity = capacity;
}

RescueColorTableList::~RescueColorTableList() {
  // Only the first Count slots hold entries; the rest are null.
  for (int64_t i = 0; i < Count; ++i) {
    free(Names[i]);
    delete Tables[i];
  }
  free(Names);
  free(Tables);
}

void RescueColorTableList::Relink(RescueModel* model) {
  for (int64_t i = 0; i < Count; ++i)
    if (Tables[i] != nullptr) Tables[i]->Relink(model);
}

void RescueColorTableList::Write(RescueContext* context, FILE* stream) {
  RescueWriteInt64(context, stream, Count);
  for (int64_t i = 0; i < Count; ++i) {
    const char* name = Names[i] != nullptr ? Names[i] : "";
    // The name's length comes first, in the form the reading constructor takes back; a null name
    // is written with length 0. Each table must have been relinked, or its Write throws.
    RescueWriteInt64(context, stream, static_cast<int64_t>(strlen(name)));
    RescueWriteDataString(context, stream, name);
    Tables[i]->Write(stream);
  }
  RescueWriteEndOfRecord(context, stream);
}

const char* RescueColorTableList::NameAt(int64_t index) const {
  // An index out of range gives null instead of reading past the array.
  return index >= 0 && index < Count ? Names[index] : nullptr;
}

RescueColorTable* RescueColorTableList::TableAt(int64_t index) const {
  return index >= 0 && index < Count ? Tables[index] : nullptr;
}
