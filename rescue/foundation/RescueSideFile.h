// What every side file shares: its name "<main file>.<object id>", the two
// header forms, the save counter, the end marker, backups, the save policy and
// the safe rewrite.
//
// A rewrite never touches the live file until the new one is complete: the
// writer fills "<path>.tmp", flushes and syncs it, makes the backup (a copy
// that never replaces an earlier backup) and only then renames the new file
// over the old one. Any failure leaves the old file with its name and content
// and removes the new file.
//
// The model seam. Side-file owners need a few things of their model (paths,
// form, versions, load-all flags, its context, backups): RescueModel derives
// from RescueSideFileHost and owns a RescueSideFileSet for the two path lists.
#ifndef RESCUE_SIDE_FILE_H
#define RESCUE_SIDE_FILE_H

#include <cstdint>
#include <cstdio>

#include "RescueContext.h"
#include "RescuePointerList.h"
#include "RescueString.h"

class RescueCoordinateSystem;
class RescueModel;

// The title, version and messages of one kind of side file.
struct RescueSideFileKind {
  const char* Title;
  int Version;                   // the version the library writes
  const char* NotRecognised;     // followed by the path
  const char* WriteError;        // followed by the error number or the path, see below
  int16_t WriteErrorPathFirst;   // 1: "<message><path> (<code>)", 0: "<message><code>"
};

extern const RescueSideFileKind RescuePropertyFileKind;
extern const RescueSideFileKind RescueTripletFileKind;

extern const char RescueSideFileEndMarker[];  // "abracadabra jump jump"

// The two lists of paths a model keeps for a caller that saves or cleans up the
// file set; RescueModel owns one and forwards BackUpFile and
// QueueFileForDeletion to it.
class RescueSideFileSet {
 public:
  RescuePointerList<RescueString>* FilesToDelete;
  RescuePointerList<RescueString>* FailedBackups;

  RescueSideFileSet();
  ~RescueSideFileSet();
  RescueSideFileSet(const RescueSideFileSet&) = delete;
  RescueSideFileSet& operator=(const RescueSideFileSet&) = delete;

  // With the context's KeepBackups set, copies the file to "<path>.bak" unless
  // that backup exists already (the first backup keeps the state before the
  // first rewrite). The live file stays where it is. A copy that cannot be made
  // (also when the file does not exist yet) records the path in FailedBackups.
  void BackUpFile(RescueContext* context, const char* path);
  void QueueFileForDeletion(const char* path);
};

// What side-file owners ask of their model.
class RescueSideFileHost {
 public:
  virtual ~RescueSideFileHost() = default;
  virtual RescueContext* ContextForWrite(int16_t applyLimit) = 0;
  virtual void RestoreContextWidths() = 0;
  virtual void BackUpFile(const char* path) = 0;
  virtual void QueueFileForDeletion(const char* path) = 0;
  // The model's fields of the same names.
  virtual RescueContext* HostContext() = 0;
  virtual const char* HostMainPath() = 0;
  virtual const char* HostSourcePath() = 0;
  virtual int16_t HostBinaryFlag() = 0;
  virtual int32_t HostReadFileVersion() = 0;
  virtual int32_t HostCodeVersionMajor() = 0;
  virtual int32_t HostCodeVersionMinor() = 0;
  virtual int16_t HostLoadAllProperties() = 0;
  virtual int16_t HostLoadAllGeometry() = 0;
  virtual RescueCoordinateSystem* HostCoordinateSystem() = 0;
};

// "<base>.<id>".
void RescueSideFilePath(RescueString* out, const char* basePath, int64_t id);

// Binary: the version byte and the title's bytes; text: "<title> Version <n>".
void RescueWriteSideFileHeader(RescueContext* context, FILE* stream, const char* title, int version);
void RescueWriteSideFileEndMarker(RescueContext* context, FILE* stream);

// The save counter a rewrite stores: one up, wrapping from the largest value
// to the smallest as the stored field does, so that a counter read from a file
// never overflows and every write still differs from the one before.
inline int32_t RescueNextSaveCounter(int32_t counter) {
  return static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}
inline int64_t RescueNextSaveCounter(int64_t counter) {
  return static_cast<int64_t>(static_cast<uint64_t>(counter) + 1u);
}

// Opens a side file of the kind, takes its form from the first byte (the
// context's BinaryFlag follows it) and reads its header; answers the stream
// positioned after the header with *version set, or null: a file that does not
// open adds missingMessage and the path when missingMessage is not null, a file
// with another title adds the kind's message and the path.
FILE* RescueOpenSideFile(RescueContext* context, const char* path, const RescueSideFileKind& kind, int* version,
                         const char* missingMessage);

// Opens a side file in the context's current form and reads its header without
// testing it: binary, the version byte and as many bytes as the kind's title
// has; text, the first line, whose "<title> Version %d" gives the version.
// Answers the stream after the header with *version set (0 when the text line
// does not parse), or null when the file does not open (no message).
FILE* RescueOpenSideFileInForm(RescueContext* context, const char* path, const RescueSideFileKind& kind,
                               int* version);

// Runs read, which opens and reads the side file at path, and answers what it
// answers. A message thrown from it ends with " in <path>", so that damage in
// a side file is not taken for damage of the main file; a read nested in
// another names only its own file. Every side-file reader reads through it:
//   return RescueReadSideFile(path.CStr(), [&] { ...open, read...; return 1; });
[[noreturn]] void RescueThrowInSideFile(const char* message, const char* path);

template <typename Read>
auto RescueReadSideFile(const char* path, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const char* message) {
    RescueThrowInSideFile(message, path);
  }
}

// The copy source of a model's side files: SourcePath when set, else MainPath.
const char* RescueSideFileSourceBase(RescueSideFileHost* host);

// Gives the context the host's read version and code version, under which its
// side files are read.
void RescueUseHostVersions(RescueContext* context, RescueSideFileHost* host);

// What an owner's record writer does with its side file.
enum RescueSideFileAction {
  RESCUE_SIDE_FILE_KEEP = 0,   // the side file on disk stays untouched
  RESCUE_SIDE_FILE_WRITE = 1,  // rewrite it from memory (or merge pending changes)
  RESCUE_SIDE_FILE_COPY = 2    // read it from the copy source, write it, unload again
};

// inMemory: the content is loaded; pendingChanges: changes that are not in
// memory are waiting to be merged (an array's fragments with Modified set).
RescueSideFileAction RescueSideFileSavePolicy(int16_t inMemory, int16_t pendingChanges, int16_t delayOption,
                                              int16_t modified, int16_t loadAll);

// Carries out the action for an owner that has ReadSideFile (base path,
// headerOnly), WriteSideFile () and Unload (): a copy reads the content from
// the host's copy source, writes it under the main path and unloads it again.
template <typename Owner>
void RescueApplySideFileAction(RescueSideFileAction action, Owner* owner, RescueSideFileHost* host) {
  switch (action) {
    case RESCUE_SIDE_FILE_WRITE:
      owner->WriteSideFile();
      break;
    case RESCUE_SIDE_FILE_COPY:
      if (owner->ReadSideFile(RescueSideFileSourceBase(host), 0)) {
        owner->WriteSideFile();
        owner->Unload();
      }
      break;
    case RESCUE_SIDE_FILE_KEEP:
      break;
  }
}

// Keeps the context's form, read version and code version across a side-file
// read or write made in the middle of writing another file.
class RescueContextFormGuard {
 public:
  explicit RescueContextFormGuard(RescueContext* context);
  ~RescueContextFormGuard();
  RescueContextFormGuard(const RescueContextFormGuard&) = delete;
  RescueContextFormGuard& operator=(const RescueContextFormGuard&) = delete;

 private:
  RescueContext* context_;
  int16_t binaryFlag_;
  int32_t readFileVersion_;
  int32_t codeVersionMajor_;
  int32_t codeVersionMinor_;
};

// The same, and the stored widths and byte orders too: for a side file read
// or written in its model's widths while another file is being read.
class RescueContextScope {
 public:
  explicit RescueContextScope(RescueContext* context);
  ~RescueContextScope();
  RescueContextScope(const RescueContextScope&) = delete;
  RescueContextScope& operator=(const RescueContextScope&) = delete;

 private:
  RescueContextFormGuard form_;
  RescueContext* context_;
  int32_t runCountWidth_;
  int16_t runCountSwap_;
  int32_t intWidth_;
  int16_t intSwap_;
};

// One safe rewrite of a side file.
class RescueSideFileWriter {
 public:
  RescueSideFileWriter(RescueSideFileHost* host, RescueContext* context, const char* path,
                       const RescueSideFileKind& kind);
  ~RescueSideFileWriter();  // a write that was not committed removes its new file
  RescueSideFileWriter(const RescueSideFileWriter&) = delete;
  RescueSideFileWriter& operator=(const RescueSideFileWriter&) = delete;

  // Creates "<path>.tmp"; null, with the kind's write-error message, when it cannot.
  FILE* Open();
  // Flushes, syncs and closes the new file, backs the old one up and puts the
  // new file in its place; 0, with the kind's write-error message, on any failure.
  int16_t Commit();
  const char* NewPath() const;

 private:
  void Fail(int code, const char* what, const char* file);
  RescueSideFileHost* host_;
  RescueContext* context_;
  const RescueSideFileKind& kind_;
  RescueString* path_;
  RescueString* newPath_;
  FILE* stream_;
  void* sink_;
  int16_t committed_;
};

// Rewrites a side file of an object its host holds at the path, in the
// host's form and widths: the kind's header with the version given, the body
// (given the context and the new file), the end marker, then the safe
// replace. The context's form and widths are kept. 0 when any step fails.
template <typename Body>
int16_t RescueWriteHostSideFileAt(RescueSideFileHost* host, const char* path, const RescueSideFileKind& kind,
                                  int version, Body body) {
  RescueContext* context = host->ContextForWrite(1);
  RescueContextScope scope(context);
  host->RestoreContextWidths();
  context->BinaryFlag = host->HostBinaryFlag();
  RescueSideFileWriter writer(host, context, path, kind);
  FILE* out = writer.Open();
  if (out == nullptr) return 0;
  RescueWriteSideFileHeader(context, out, kind.Title, version);
  body(context, out);
  RescueWriteSideFileEndMarker(context, out);
  return writer.Commit();
}

// The same for "<main file>.<id>" and the kind's version; 0 when the host has no main file.
template <typename Body>
int16_t RescueWriteHostSideFile(RescueSideFileHost* host, int64_t id, const RescueSideFileKind& kind, Body body) {
  const char* main = host != nullptr ? host->HostMainPath() : nullptr;
  if (main == nullptr) return 0;
  RescueString path;
  RescueSideFilePath(&path, main, id);
  return RescueWriteHostSideFileAt(host, path.CStr(), kind, kind.Version, body);
}

// Lets a test fail the step that puts a new side file in place of the old one:
// the hook answers 0 to go on or an error number to fail with. Null removes it.
void RescueSetSideFileReplaceHookForTesting(int (*hook)(const char* newPath, const char* path));
// Lets a test see when a new side file is synced: the hook runs in place of
// fsync on the new file's descriptor and answers as fsync does. Null removes it.
void RescueSetSideFileSyncHookForTesting(int (*hook)(int fd));

#endif
