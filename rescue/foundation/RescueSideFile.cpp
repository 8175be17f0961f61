/*
 * Reads and writes the side files that sit next to a model: it builds their names, writes and
 * checks their headers, and tells whether a file ends with the end marker. RescueOpenSideFile
 * finds out from the first byte whether a file is text or binary and records the form in the
 * context, while RescueOpenSideFileInForm takes the form the context already holds.
 * RescueSideFileWriter writes into a ".tmp" file through a descriptor-backed stream, makes it
 * durable, asks the host for a backup copy and only then renames it over the live file. The guard
 * classes save the context's form and number settings and put them back when they go out of scope.
 */
#include "RescueSideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"
#include "RescueString.h"

// Each message text is followed directly by a path (AddPathError) or by a path or error code
// (Fail), with nothing put in between.
const RescueSideFileKind RescuePropertyFileKind = {"Rescue Property File", 2, "Not a Rescue Property File: ",
                                                   "Error writing Rescue Property File:", 0};
const RescueSideFileKind RescueTripletFileKind = {"Rescue Triplet File", 3, "Not a Rescue Triplet File:",
                                                  "Error writing to Rescue Triplet File:", 1};

const char RescueSideFileEndMarker[] = "abracadabra jump jump";

namespace {

// The length leaves out the terminating NUL, so only the marker's characters are compared.
constexpr size_t kMarkerLength = sizeof RescueSideFileEndMarker - 1;

// When set, the replace hook runs before rename, and a nonzero result counts as an error number
// and skips the rename; the sync hook takes the place of fsync.
int (*g_replaceHook)(const char*, const char*) = nullptr;
int (*g_syncHook)(int) = nullptr;

// The n of a text header line "<title> Version <n>"; 0 when the line does not parse.
int TextHeaderVersion(const char* line, const char* title) {
  RescueString format(title);
  format.Concat(" Version %d");
  int parsed = 0;
  // sscanf returns 1 only when the text matches "<title> Version " and a number follows; for
  // example, "Rescue Property File Version 2" gives 2.
  return sscanf(line, format.CStr(), &parsed) == 1 ? parsed : 0;
}

void AddPathError(RescueContext* context, const char* message, const char* path) {
  RescueString text(message);
  text.Concat(path);
  context->AddError(text.CStr());
}

// Retries after EINTR and after short writes until every byte is out; any other error gives false.
bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

enum CopyResult { kCopied, kTargetExists, kCopyFailed };

// Copies source to a backup that must not exist yet; removes a partial copy.
CopyResult CopyToNewFile(const char* source, const char* target) {
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return kCopyFailed;
  struct stat st;
  // The backup keeps the source's permission bits, or 0644 when fstat fails.
  mode_t mode = fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0644;
  // O_EXCL makes creation fail when the target exists, and EEXIST is reported apart as
  // kTargetExists.
  int out = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    bool exists = errno == EEXIST;
    close(in);
    return exists ? kTargetExists : kCopyFailed;
  }
  bool ok = true;
  // Larger buffers copy no faster, and this one stays clear of the costly
  // large-block path of allocators (the sanitizers' above all).
  static const size_t kBuffer = 1 << 16;
  char* buffer = static_cast<char*>(malloc(kBuffer));
  // If malloc fails, ok is false, the loop is skipped and the empty target is unlinked below.
  ok = buffer != nullptr;
  while (ok) {
    ssize_t n = read(in, buffer, kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // A read of 0 is end of file and ends a copy that has gone well.
    if (n <= 0) break;
    ok = WriteAll(out, buffer, static_cast<size_t>(n));
  }
  free(buffer);
  // The copy is synced before close, so that it is on disk before the caller goes on.
  if (ok && fsync(out) != 0) ok = false;
  if (close(out) != 0) ok = false;
  close(in);
  // A failed copy is removed, because BackUpFile gives up whenever the backup path exists and
  // would otherwise keep a partial one.
  if (!ok) unlink(target);
  return ok ? kCopied : kCopyFailed;
}

// The new file's stream writes through this, so the first failing write keeps
// its error number for the message (stdio keeps only a flag).
struct NewFileSink {
  int fd;
  int firstError;
};

// Returns n only when every byte was written; a write of 0 counts as EIO, and only the first error
// number is kept.
ssize_t SinkWrite(void* cookie, const char* data, size_t n) {
  NewFileSink* sink = static_cast<NewFileSink*>(cookie);
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(sink->fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (sink->firstError == 0) sink->firstError = w < 0 ? errno : EIO;
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  return static_cast<ssize_t>(n);
}

int SinkClose(void*) { return 0; }  // the writer closes the descriptor itself, after syncing it

}  // namespace

// ---- the model's path lists -------------------------------------------------

RescueSideFileSet::RescueSideFileSet()
    : FilesToDelete(new RescuePointerList<RescueString>()), FailedBackups(new RescuePointerList<RescueString>()) {}

RescueSideFileSet::~RescueSideFileSet() {
  delete FilesToDelete;
  delete FailedBackups;
}

// The backup is path plus ".bak" and is never overwritten. A backup that appears during the copy
// counts as success, and only failed copies are listed in FailedBackups.
void RescueSideFileSet::BackUpFile(RescueContext* context, const char* path) {
  if (context == nullptr || !context->KeepBackups || path == nullptr) return;
  RescueString backup(path);
  backup.Concat(".bak");
  if (RescueStatPath(backup.CStr()).exists) return;
  // A copy, not a move: the live file stays in place until its replacement is complete.
  // A backup made meanwhile is kept: O_EXCL never replaces it.
  if (CopyToNewFile(path, backup.CStr()) != kCopyFailed) return;
  FailedBackups->Append(new RescueString(path));
}

void RescueSideFileSet::QueueFileForDeletion(const char* path) {
  // A null path is stored as an empty string.
  FilesToDelete->Append(new RescueString(path ? path : ""));
}

// ---- names, headers and the end marker ---------------------------------------

void RescueSideFilePath(RescueString* out, const char* basePath, int64_t id) {
  // The base path, a dot, then the id as AppendNumber writes it.
  out->Assign(basePath);
  out->Concat(".");
  out->AppendNumber(id);
}

void RescueWriteSideFileHeader(RescueContext* context, FILE* stream, const char* title, int version) {
  // A binary header is one version byte (the version cut to 8 bits) followed by the title with no
  // terminator, which is the order RescueOpenSideFile reads back.
  if (context->BinaryFlag) {
    RescueWriteByte(context, stream, static_cast<uint8_t>(version));
    fwrite(title, 1, strlen(title), stream);
  } else {
    fprintf(stream, "%s Version %d\n", title, version);
  }
}

void RescueWriteSideFileEndMarker(RescueContext* context, FILE* stream) {
  RescueWriteString(context, stream, RescueSideFileEndMarker);
}

// Returns 0 when the marker starts at one of the first nine offsets of the file's last 30 bytes,
// and 1 otherwise, including when the file is empty or cannot be opened.
int16_t RescueContext::IsSideFileIncomplete(const char* path) {
  FILE* f = RescueOpenForReading(path, true);
  if (f == nullptr) return 1;
  unsigned char tail[30];
  size_t got = 0;
  int64_t size = -1;
  // If the seek or tell fails, size stays -1, nothing is read and the result is 1.
  if (RescueSeek(f, 0, SEEK_END) == 0) size = RescueTell(f);
  if (size > 0) {
    int64_t take = size < 30 ? size : 30;
    if (RescueSeek(f, size - take, SEEK_SET) == 0) got = fread(tail, 1, static_cast<size_t>(take), f);
  }
  fclose(f);
  // The window is the file's last 30 bytes; a shorter file has only the offsets it holds.
  int64_t missing = 30 - static_cast<int64_t>(got);
  // For a 25-byte file, missing is 5, so offsets 5 to 8 map to starts 0 to 3 and offsets below 5
  // are skipped.
  for (int64_t offset = 0; offset <= 8; ++offset) {
    int64_t start = offset - missing;
    if (start < 0 || start + static_cast<int64_t>(kMarkerLength) > static_cast<int64_t>(got)) continue;
    if (memcmp(tail + start, RescueSideFileEndMarker, kMarkerLength) == 0) return 0;
  }
  return 1;
}

FILE* RescueOpenSideFile(RescueContext* context, const char* path, const RescueSideFileKind& kind, int* version,
                         const char* missingMessage) {
  *version = 0;
  FILE* f = RescueOpenForReading(path, true);
  if (f == nullptr) {
    if (missingMessage) AddPathError(context, missingMessage, path);
    return nullptr;
  }
  size_t titleLength = strlen(kind.Title);
  char probe[64];
  // A first byte of 'R' is taken as the start of a text title; any other byte is a binary version
  // byte.
  int first = getc(f);
  bool text = first == 'R';
  // In text form the 'R' is already consumed, so only the rest of the title is compared.
  size_t want = text ? titleLength - 1 : titleLength;
  const char* expected = text ? kind.Title + 1 : kind.Title;
  // A title too long for probe counts as no match.
  bool match = first != EOF && want < sizeof probe && fread(probe, 1, want, f) == want &&
               memcmp(probe, expected, want) == 0;
  if (!match) {
    fclose(f);
    AddPathError(context, kind.NotRecognised, path);
    return nullptr;
  }
  // The detected form is left in the context, where RescueContextFormGuard can save and restore
  // it.
  context->BinaryFlag = text ? 0 : 1;
  // A binary header is the version byte and the title just read: the stream
  // already stands after it.
  if (!text) {
    *version = first;
    return f;
  }
  // The whole first line is read again to parse the version, which stays 0 when the line cannot be
  // read or parsed, yet the stream is still returned.
  rewind(f);
  char line[255];
  if (RescueReadLine(context, f, line, sizeof line) != nullptr) *version = TextHeaderVersion(line, kind.Title);
  return f;
}

FILE* RescueOpenSideFileInForm(RescueContext* context, const char* path, const RescueSideFileKind& kind,
                               int* version) {
  *version = 0;
  // Uses the form already in the context. A missing file gives null with no error, and read
  // failures throw, with the closer closing the file.
  FILE* f = RescueOpenForReading(path, context->BinaryFlag != 0);
  if (f == nullptr) return nullptr;
  RescueFileCloser closer(f);
  if (context->BinaryFlag) {
    uint8_t header[64];
    const size_t titleLength = strlen(kind.Title);
    if (titleLength >= sizeof header) RescueThrow("A side-file title is too long.");
    // Reads past the version byte and the title bytes without comparing the title.
    RescueReadBytes(context, f, header, static_cast<int64_t>(titleLength) + 1);
    *version = header[0];
  } else {
    char line[255];
    RescueReadLineOrThrow(context, f, line, sizeof line);
    *version = TextHeaderVersion(line, kind.Title);
  }
  return closer.Release();
}

void RescueThrowInSideFile(const char* message, const char* path) {
  // The last message made here: one that already names its file passes unchanged.
  static thread_local RescueString named;
  // A message that is this thread's last result already names its file, so nested handlers add the
  // path only once; for example, "Bad count" with "a.7" becomes "Bad count in a.7". The thrown
  // pointer stays valid until the next call on the same thread.
  if (message != nullptr && message == named.text) throw message;
  RescueString text(message != nullptr ? message : "");
  text.Concat(" in ");
  text.Concat(path != nullptr ? path : "");
  named.Assign(text.CStr());
  throw static_cast<const char*>(named.CStr());
}

const char* RescueSideFileSourceBase(RescueSideFileHost* host) {
  if (host == nullptr) return nullptr;
  const char* source = host->HostSourcePath();
  // A null or empty source path falls back to the main path.
  return source != nullptr && source[0] != '\0' ? source : host->HostMainPath();
}

void RescueUseHostVersions(RescueContext* context, RescueSideFileHost* host) {
  context->ReadFileVersion = host->HostReadFileVersion();
  context->CodeVersionMajor = host->HostCodeVersionMajor();
  context->CodeVersionMinor = host->HostCodeVersionMinor();
}

RescueSideFileAction RescueSideFileSavePolicy(int16_t inMemory, int16_t pendingChanges, int16_t delayOption,
                                              int16_t modified, int16_t loadAll) {
  // In memory, the file is written unless delayOption is set with neither modified nor loadAll;
  // for example, (1,0,1,0,0) gives KEEP. Not in memory, pending changes write, and otherwise
  // loadAll copies and anything else keeps.
  if (inMemory) return (!delayOption || modified || loadAll) ? RESCUE_SIDE_FILE_WRITE : RESCUE_SIDE_FILE_KEEP;
  if (pendingChanges) return RESCUE_SIDE_FILE_WRITE;
  return loadAll ? RESCUE_SIDE_FILE_COPY : RESCUE_SIDE_FILE_KEEP;
}

RescueContextFormGuard::RescueContextFormGuard(RescueContext* context)
    : context_(context),
      binaryFlag_(context->BinaryFlag),
      readFileVersion_(context->ReadFileVersion),
      codeVersionMajor_(context->CodeVersionMajor),
      codeVersionMinor_(context->CodeVersionMinor) {}

RescueContextFormGuard::~RescueContextFormGuard() {
  context_->BinaryFlag = binaryFlag_;
  context_->ReadFileVersion = readFileVersion_;
  context_->CodeVersionMajor = codeVersionMajor_;
  context_->CodeVersionMinor = codeVersionMinor_;
}

RescueContextScope::RescueContextScope(RescueContext* context)
    : form_(context),
      context_(context),
      runCountWidth_(context->RunCountWidth),
      runCountSwap_(context->RunCountSwap),
      intWidth_(context->IntWidth),
      intSwap_(context->IntSwap) {}

// The body restores the number settings, and then the form_ member's destructor restores the form
// and versions.
RescueContextScope::~RescueContextScope() {
  context_->RunCountWidth = runCountWidth_;
  context_->RunCountSwap = runCountSwap_;
  context_->IntWidth = intWidth_;
  context_->IntSwap = intSwap_;
}

// ---- the safe rewrite ---------------------------------------------------------

void RescueSetSideFileReplaceHookForTesting(int (*hook)(const char*, const char*)) { g_replaceHook = hook; }
void RescueSetSideFileSyncHookForTesting(int (*hook)(int)) { g_syncHook = hook; }

RescueSideFileWriter::RescueSideFileWriter(RescueSideFileHost* host, RescueContext* context, const char* path,
                                           const RescueSideFileKind& kind)
    : host_(host),
      context_(context),
      kind_(kind),
      path_(new RescueString(path)),
      newPath_(new RescueString(path)),
      stream_(nullptr),
      sink_(nullptr),
      committed_(0) {
  // All writing goes to path plus ".tmp"; the live path is touched only by the rename in Commit.
  newPath_->Concat(".tmp");
}

RescueSideFileWriter::~RescueSideFileWriter() {
  // Closing the stream calls SinkClose, which does nothing, so the descriptor is closed
  // separately. An uncommitted temporary file is removed.
  if (stream_ != nullptr) fclose(stream_);
  if (sink_ != nullptr) {
    close(static_cast<NewFileSink*>(sink_)->fd);
    delete static_cast<NewFileSink*>(sink_);
  }
  if (!committed_) unlink(newPath_->CStr());
  delete path_;
  delete newPath_;
}

const char* RescueSideFileWriter::NewPath() const { return newPath_->text; }

void RescueSideFileWriter::Fail(int code, const char* what, const char* file) {
  char detail[768];
  snprintf(detail, sizeof detail, "%s %s: %s", what, file, strerror(code));
  char message[1024];
  // With the path first, the result is WriteError, the path, " (code) " and the detail; otherwise
  // it is WriteError, the code and the detail in parentheses, where the detail is the action, the
  // file and strerror.
  if (kind_.WriteErrorPathFirst)
    snprintf(message, sizeof message, "%s%s (%d) %s", kind_.WriteError, path_->CStr(), code, detail);
  else
    snprintf(message, sizeof message, "%s%d (%s)", kind_.WriteError, code, detail);
  context_->AddError(message);
}

FILE* RescueSideFileWriter::Open() {
  // O_TRUNC empties any leftover temporary file; 0666 is narrowed by the umask.
  int fd = open(newPath_->CStr(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fail(errno, "cannot create", newPath_->CStr());
    return nullptr;
  }
  NewFileSink* sink = new NewFileSink{fd, 0};
  sink_ = sink;
  cookie_io_functions_t io = {nullptr, SinkWrite, nullptr, SinkClose};
  stream_ = fopencookie(sink, "wb", io);
  if (stream_ == nullptr) {
    Fail(errno != 0 ? errno : ENOMEM, "cannot create", newPath_->CStr());
    return nullptr;
  }
  // setvbuf comes before any write on the stream, as C requires, and buffers 64 KiB in front of
  // SinkWrite.
  setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
  return stream_;
}

int16_t RescueSideFileWriter::Commit() {
  // Returns 0 with no error when Open never succeeded or Commit already ran, since either leaves
  // stream_ null.
  if (stream_ == nullptr || sink_ == nullptr) return 0;
  NewFileSink* sink = static_cast<NewFileSink*>(sink_);
  FILE* f = stream_;
  stream_ = nullptr;
  // A write failure inside SinkWrite makes fflush fail, and its error number comes from
  // sink->firstError.
  bool failed = fflush(f) != 0 || ferror(f) != 0;
  fclose(f);
  int code = sink->firstError;
  // EINVAL from fsync, given for descriptors that cannot be synced, is not treated as failure.
  if (!failed && (g_syncHook ? g_syncHook(sink->fd) : fsync(sink->fd)) != 0 && errno != EINVAL) {
    failed = true;
    code = errno;
  }
  // A close error is used only when nothing failed before, so the first error code is the one
  // reported.
  if (close(sink->fd) != 0 && !failed) {
    failed = true;
    code = errno;
  }
  delete sink;
  sink_ = nullptr;
  if (failed) {
    Fail(code != 0 ? code : EIO, "cannot write", newPath_->CStr());
    return 0;
  }
  // The backup is made after the new content is durable and before the rename, so it copies the
  // old live file.
  if (host_ != nullptr) host_->BackUpFile(path_->CStr());
  int hooked = g_replaceHook ? g_replaceHook(newPath_->CStr(), path_->CStr()) : 0;
  if (hooked != 0 || rename(newPath_->CStr(), path_->CStr()) != 0) {
    Fail(hooked != 0 ? hooked : errno, "cannot replace", path_->CStr());
    return 0;
  }
  // Setting committed_ stops the destructor from unlinking the temporary path, which the rename
  // has already moved.
  committed_ = 1;
  return 1;
}
