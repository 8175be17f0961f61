// The side-file scheme: names, headers, end marker and completeness, opening
// by form, backups, the save policy and the safe rewrite.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "SideFileTestHost.h"
#include "TestFiles.h"

namespace {

// Turns bytes into a std::string so failed comparisons print readable text.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The end marker's binary form, byte for byte as the tests expect it.
Bytes Marker() { return HexBytes("00 16 61 62 72 61 63 61 64 61 62 72 61 20 6a 75 6d 70 20 6a 75 6d 70 00"); }

TEST(SideFileScheme, NameIsMainPathPointId) {
  RescueString path;
  // The side file's name is the main path, a dot and the number given.
  RescueSideFilePath(&path, "D/m/m.bin", 123);
  EXPECT_STREQ(path.CStr(), "D/m/m.bin.123");
}

TEST(SideFileScheme, HeaderAndEndMarkerInBothForms) {
  RescueContext c;
  c.FileVersion = 37;
  c.BinaryFlag = 1;
  TempStream binary;
  RescueWriteSideFileHeader(&c, binary.get(), "Rescue Triplet File", 3);
  RescueWriteSideFileEndMarker(&c, binary.get());
  // Binary form: the version passed, 3, as a single byte, then the title's bytes with nothing
  // between, then the marker.
  Bytes expected{3};
  std::string title = "Rescue Triplet File";
  expected.insert(expected.end(), title.begin(), title.end());
  Bytes marker = Marker();
  expected.insert(expected.end(), marker.begin(), marker.end());
  // Compared as hex strings so a mismatch prints readable bytes.
  EXPECT_EQ(HexString(binary.Contents()), HexString(expected));

  c.BinaryFlag = 0;
  TempStream text;
  RescueWriteSideFileHeader(&c, text.get(), "Rescue Property File", 2);
  RescueWriteSideFileEndMarker(&c, text.get());
  // Text form: the title, " Version " and the number on one line, then the marker on its own line.
  EXPECT_EQ(text.Text(), "Rescue Property File Version 2\nabracadabra jump jump\n");
}

struct CompletenessCase {
  const char* name;
  Bytes contents;
  // 1 where IsSideFileIncomplete must call the file incomplete, 0 where it ends properly.
  int16_t incomplete;
};

TEST(SideFileScheme, IncompleteWhenTheMarkerDoesNotEndTheFile) {
  Bytes body(40, 'x');
  // Prefixes 40 filler bytes to the tail, so the marker is never at the start of the file.
  auto with = [&](const Bytes& tail) {
    Bytes b = body;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  std::string line = "abracadabra jump jump";
  Bytes lf(line.begin(), line.end());
  lf.push_back('\n');
  Bytes crlf(line.begin(), line.end());
  crlf.push_back('\r');
  crlf.push_back('\n');
  Bytes bare(line.begin(), line.end());
  // The binary marker with its last 5 bytes dropped.
  Bytes cut = with(Marker());
  cut.resize(cut.size() - 5);
  // The LF marker line plus 8 spaces leaves 9 bytes after the marker text; ten adds one more.
  Bytes nine = with(lf);
  nine.insert(nine.end(), 8, ' ');
  Bytes ten = nine;
  ten.push_back(' ');
  // By these rows the marker may end with LF or CR LF and be followed by at most 9 bytes; 10 bytes
  // after it, no line ending, a cut marker or an empty file count as incomplete.
  const CompletenessCase cases[] = {
      {"binary marker record", with(Marker()), 0},
      {"text line, LF", with(lf), 0},
      {"text line, CR LF", with(crlf), 0},
      {"short file holding only the line", lf, 0},
      {"nine bytes after the marker", nine, 0},
      {"ten bytes after the marker", ten, 1},
      {"marker with nothing after it", with(bare), 1},
      {"cut before the marker's end", cut, 1},
      {"empty file", Bytes(), 1},
  };
  TempDir dir;
  RescueContext c;
  for (const CompletenessCase& k : cases) {
    // Every case overwrites the same file before it is checked.
    dir.Write("side", k.contents);
    EXPECT_EQ(c.IsSideFileIncomplete(dir.File("side").c_str()), k.incomplete) << k.name;
  }
  // A file that cannot be opened is reported incomplete.
  EXPECT_EQ(c.IsSideFileIncomplete(dir.File("missing").c_str()), 1);
}

TEST(SideFileScheme, OpenTakesTheFormFromTheFirstByte) {
  TempDir dir;
  // Binary form: the first byte, 2, is the version, followed directly by the title; 0xAB is
  // payload that Open must leave as the next byte to read.
  Bytes binary{2};
  std::string title = "Rescue Property File";
  binary.insert(binary.end(), title.begin(), title.end());
  binary.push_back(0xAB);
  dir.Write("b", binary);
  // A text header ending in CR LF, followed by a value the stream reader must find next.
  dir.Write("t", std::string("Rescue Property File Version 7\r\n42\n"));
  dir.Write("odd", std::string("Rescue Property File Version x\n"));
  RescueContext c;
  int version = -1;
  FILE* f = RescueOpenSideFile(&c, dir.File("b").c_str(), RescuePropertyFileKind, &version, nullptr);
  ASSERT_NE(f, nullptr);
  // Open sets the context's form from the file, so later reads through c use it.
  EXPECT_EQ(c.BinaryFlag, 1);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(getc(f), 0xAB);
  fclose(f);
  f = RescueOpenSideFile(&c, dir.File("t").c_str(), RescuePropertyFileKind, &version, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c.BinaryFlag, 0);
  EXPECT_EQ(version, 7);
  int32_t next = 0;
  RescueReadInt(&c, f, &next);
  EXPECT_EQ(next, 42);
  fclose(f);
  // A text header whose version is not a number still opens.
  f = RescueOpenSideFile(&c, dir.File("odd").c_str(), RescuePropertyFileKind, &version, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(version, 0);  // a text header that does not parse is version 0
  fclose(f);
  // None of the three opens recorded an error.
  EXPECT_EQ(c.ErrorText, nullptr);
}

TEST(SideFileScheme, ForeignAndMissingFilesAreReported) {
  TempDir dir;
  // Text form, but a triplet title where a property file is asked for.
  dir.Write("text", std::string("Rescue Triplet File Version 3\n"));
  Bytes binary{2};
  // A binary title one character off from the expected one.
  std::string title = "Rescue Propert_ File";
  binary.insert(binary.end(), title.begin(), title.end());
  dir.Write("binary", binary);
  // Too short to hold any header.
  dir.Write("short", std::string("Res"));
  RescueContext c;
  int version = 0;
  for (const char* name : {"text", "binary", "short"})
    EXPECT_EQ(RescueOpenSideFile(&c, dir.File(name).c_str(), RescuePropertyFileKind, &version, nullptr), nullptr);
  // A message prefix given to Open is used when the file cannot be opened; with nullptr, as on the
  // next call, nothing is recorded.
  EXPECT_EQ(RescueOpenSideFile(&c, dir.File("none").c_str(), RescuePropertyFileKind, &version, "Unable to open "),
            nullptr);
  EXPECT_EQ(RescueOpenSideFile(&c, dir.File("none").c_str(), RescueTripletFileKind, &version, nullptr), nullptr);
  std::string p = dir.path() + "/";
  // Each failure appends a line to ErrorText, joined by newlines in call order.
  EXPECT_STREQ(c.ErrorText->CStr(), ("Not a Rescue Property File: " + p + "text\nNot a Rescue Property File: " + p +
                                     "binary\nNot a Rescue Property File: " + p + "short\nUnable to open " + p + "none")
                                        .c_str());
}

TEST(SideFileBackups, FirstBackupStaysThroughLaterRewrites) {
  TempDir dir;
  RescueContext c;
  SideFileTestHost host(&c, dir.File("m.bin"));
  std::string path = dir.File("m.bin.5");
  dir.Write("m.bin.5", std::string("first"));
  // The second call finds the .bak already present and leaves it, so the first saved contents
  // survive.
  host.BackUpFile(path.c_str());
  dir.Write("m.bin.5", std::string("second"));
  host.BackUpFile(path.c_str());
  EXPECT_EQ(Str(ReadFileBytes(path + ".bak")), "first");
  EXPECT_EQ(Str(ReadFileBytes(path)), "second");  // the live file stays where it is
  EXPECT_EQ(host.files.FailedBackups->count, 0);
}

TEST(SideFileBackups, BackupOfAFileLargerThanTheCopyBufferIsExact) {
  TempDir dir;
  RescueContext c;
  SideFileTestHost host(&c, dir.File("m.bin"));
  std::string bytes;
  // An odd length of varied bytes, so a dropped, repeated or reordered piece of the copy changes
  // the result.
  for (int i = 0; i < 200001; ++i) bytes += static_cast<char>(i * 7 % 251);
  dir.Write("m.bin.5", bytes);
  host.BackUpFile(dir.File("m.bin.5").c_str());
  EXPECT_TRUE(Str(ReadFileBytes(dir.File("m.bin.5.bak"))) == bytes);  // not printed: 200 KB
  EXPECT_EQ(host.files.FailedBackups->count, 0);
}

TEST(SideFileBackups, NoBackupWithoutKeepBackupsAndFailuresAreListed) {
  TempDir dir;
  RescueContext c;
  SideFileTestHost host(&c, dir.File("m.bin"));
  dir.Write("a", std::string("x"));
  // With KeepBackups 0 no backup is made at all.
  c.KeepBackups = 0;
  host.BackUpFile(dir.File("a").c_str());
  EXPECT_FALSE(RescueStatPath(dir.File("a.bak").c_str()).exists);
  c.KeepBackups = 1;
  // With backups on, a file that cannot be copied is recorded by path in FailedBackups.
  host.BackUpFile(dir.File("missing").c_str());
  ASSERT_EQ(host.files.FailedBackups->count, 1);
  EXPECT_STREQ(host.files.FailedBackups->At(0)->CStr(), dir.File("missing").c_str());
  // Records the path in FilesToDelete.
  host.QueueFileForDeletion(dir.File("a").c_str());
  ASSERT_EQ(host.files.FilesToDelete->count, 1);
  EXPECT_STREQ(host.files.FilesToDelete->At(0)->CStr(), dir.File("a").c_str());
}

struct PolicyCase {
  // The five 0/1 flags, passed to the policy in this order.
  int16_t inMemory, pending, delay, modified, loadAll;
  RescueSideFileAction action;
};

TEST(SideFileSavePolicy, Table) {
  // In these rows a file in memory is kept only when delayed, unmodified and not load-all;
  // otherwise it is written. Out of memory, pending changes mean write, else load-all means copy,
  // else keep.
  const PolicyCase cases[] = {
      {1, 0, 1, 0, 0, RESCUE_SIDE_FILE_KEEP},   // delayed, unchanged: the file stays untouched
      {1, 0, 0, 0, 0, RESCUE_SIDE_FILE_WRITE},  // not delayed
      {1, 0, 1, 1, 0, RESCUE_SIDE_FILE_WRITE},  // modified
      {1, 0, 1, 0, 1, RESCUE_SIDE_FILE_WRITE},  // load-all
      {0, 0, 1, 0, 1, RESCUE_SIDE_FILE_COPY},   // not in memory, load-all: copied
      {0, 0, 0, 1, 0, RESCUE_SIDE_FILE_KEEP},   // not in memory, nothing pending
      {0, 1, 1, 1, 0, RESCUE_SIDE_FILE_WRITE},  // pending changes are merged
      {0, 1, 1, 1, 1, RESCUE_SIDE_FILE_WRITE},
  };
  for (const PolicyCase& k : cases)
    EXPECT_EQ(RescueSideFileSavePolicy(k.inMemory, k.pending, k.delay, k.modified, k.loadAll), k.action)
        << k.inMemory << k.pending << k.delay << k.modified << k.loadAll;
}

TEST(SideFileScheme, SourceBaseFallsBackToMainPath) {
  RescueContext c;
  SideFileTestHost host(&c, "/m/m.bin");
  // With no source path set, the source base is the main path.
  EXPECT_STREQ(RescueSideFileSourceBase(&host), "/m/m.bin");
  host.sourcePath = "/src/m.bin";
  EXPECT_STREQ(RescueSideFileSourceBase(&host), "/src/m.bin");
}

TEST(SideFileScheme, FormGuardRestoresFormAndVersions) {
  RescueContext c;
  c.BinaryFlag = 0;
  c.ReadFileVersion = 20;
  c.CodeVersionMajor = 36;
  {
    // The guard saves BinaryFlag, ReadFileVersion and CodeVersionMajor and puts them back when the
    // scope ends.
    RescueContextFormGuard guard(&c);
    c.BinaryFlag = 1;
    c.ReadFileVersion = 37;
    c.CodeVersionMajor = 37;
  }
  EXPECT_EQ(c.BinaryFlag, 0);
  EXPECT_EQ(c.ReadFileVersion, 20);
  EXPECT_EQ(c.CodeVersionMajor, 36);
}

// ---- the safe rewrite -----------------------------------------------------------

class SideFileWriterTest : public ::testing::Test {
 protected:
  // Each test starts with "old" as the live file and no .tmp or .bak beside it.
  void SetUp() override {
    path = dir.File("m.bin.9");
    dir.Write("m.bin.9", std::string("old"));
  }
  // The hooks are process-wide, so clearing them keeps one test's replacements out of the next.
  void TearDown() override {
    RescueSetSideFileReplaceHookForTesting(nullptr);
    RescueSetSideFileSyncHookForTesting(nullptr);
  }
  // Writes text through a fresh writer and returns Commit's answer, or 0 when Open fails.
  int16_t Rewrite(const char* text) {
    RescueSideFileWriter writer(&host, &c, path.c_str(), RescuePropertyFileKind);
    FILE* f = writer.Open();
    if (f == nullptr) return 0;
    fputs(text, f);
    return writer.Commit();
  }
  TempDir dir;
  RescueContext c;
  SideFileTestHost host{&c};
  std::string path;
};

TEST_F(SideFileWriterTest, CommitReplacesAndBacksUpOnce) {
  // The first commit backs up "old"; the second leaves that backup, so .bak keeps "old" while the
  // live file gets "newer".
  EXPECT_EQ(Rewrite("new"), 1);
  EXPECT_EQ(Rewrite("newer"), 1);
  EXPECT_EQ(Str(ReadFileBytes(path)), "newer");
  EXPECT_EQ(Str(ReadFileBytes(path + ".bak")), "old");
  EXPECT_FALSE(RescueStatPath((path + ".tmp").c_str()).exists);
  EXPECT_EQ(c.ErrorText, nullptr);
}

// What each step of a rewrite of the watched path finds on disk.
std::string g_watched;
// The hook lambdas capture nothing, so the path they inspect and the log of one line per hooked
// step live in globals.
std::vector<std::string> g_steps;

// Quotes a file's contents, or gives none when it does not exist.
std::string OnDisk(const std::string& file) {
  return RescueStatPath(file.c_str()).exists ? "'" + Str(ReadFileBytes(file)) + "'" : "none";
}

void Seen(const char* step) {
  g_steps.push_back(std::string(step) + ": new " + OnDisk(g_watched + ".tmp") + ", backup " +
                    OnDisk(g_watched + ".bak") + ", live " + OnDisk(g_watched));
}

TEST_F(SideFileWriterTest, CommitWritesSyncsBacksUpThenReplaces) {
  g_watched = path;
  g_steps.clear();
  // Logs the disk state and then does the real fsync, so the commit goes on as usual.
  RescueSetSideFileSyncHookForTesting([](int fd) {
    Seen("sync");
    return fsync(fd);
  });
  // Logs and answers 0, taken as success; the check at the end still finds "new" live.
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) {
    Seen("replace");
    return 0;
  });
  EXPECT_EQ(Rewrite("new"), 1);
  // The order required: the new file is written and synced before any backup exists, the backup of
  // "old" comes after the sync, and replace comes last while the live file still holds "old".
  EXPECT_EQ(g_steps, (std::vector<std::string>{"sync: new 'new', backup none, live 'old'",
                                               "replace: new 'new', backup 'old', live 'old'"}));
  EXPECT_EQ(Str(ReadFileBytes(path)), "new");
}

TEST_F(SideFileWriterTest, UncommittedWriteLeavesTheOldFile) {
  {
    RescueSideFileWriter writer(&host, &c, path.c_str(), RescuePropertyFileKind);
    FILE* f = writer.Open();
    ASSERT_NE(f, nullptr);
    fputs("half", f);  // never committed, as when a thrown message leaves the writer
  }
  // Leaving the scope without Commit removes the .tmp file and makes no backup.
  EXPECT_EQ(Str(ReadFileBytes(path)), "old");
  EXPECT_FALSE(RescueStatPath((path + ".tmp").c_str()).exists);
  EXPECT_FALSE(RescueStatPath((path + ".bak").c_str()).exists);
}

TEST_F(SideFileWriterTest, FailedReplaceKeepsTheOldFileAndSaysWhy) {
  // Every replace fails with EIO, so Commit must answer 0.
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EIO; });
  EXPECT_EQ(Rewrite("new"), 0);
  EXPECT_EQ(Str(ReadFileBytes(path)), "old");
  // The temporary file is removed even when replacing fails.
  EXPECT_FALSE(RescueStatPath((path + ".tmp").c_str()).exists);
  ASSERT_NE(c.ErrorText, nullptr);
  std::string error = c.ErrorText->CStr();
  // The message must start with this prefix naming the path and contain the system's text for EIO.
  EXPECT_EQ(error.rfind("Error writing Rescue Property File:5 (cannot replace " + path, 0), 0u) << error;
  EXPECT_NE(error.find(strerror(EIO)), std::string::npos);
}

TEST_F(SideFileWriterTest, FullDeviceKeepsTheOldFile) {
  // The new file lands on the kernel's always-full device.
  ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0);
  EXPECT_EQ(Rewrite(std::string(100000, 'x').c_str()), 0);
  EXPECT_EQ(Str(ReadFileBytes(path)), "old");
  ASSERT_NE(c.ErrorText, nullptr);
  EXPECT_NE(std::string(c.ErrorText->CStr()).find("cannot write"), std::string::npos) << c.ErrorText->CStr();
  EXPECT_NE(std::string(c.ErrorText->CStr()).find(strerror(ENOSPC)), std::string::npos) << c.ErrorText->CStr();
  struct stat st;
  // lstat failing shows the symlink itself is gone after the failed write.
  EXPECT_NE(lstat((path + ".tmp").c_str(), &st), 0);
}

}  // namespace
