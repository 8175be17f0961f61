// Value arrays under faults: safe rewrites that fail part-way, and damaged or hostile property files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ArrayTestKit.h"
#include "RescueArray.h"
#include "RescuePlatform.h"
#include "ScratchMount.h"

using namespace arraytest;

namespace {

// ---- safe rewrites ---------------------------------------------------------------------------

class RewriteFailure : public ArrayTest {
 protected:
  // A float array whose file under the given main path holds 1, 2, 3, now
  // changed in memory to 7, 8, 9.
  std::unique_ptr<RescueArrayFloat> Changed(const std::string& main) {
    // The side file is named after the main path, so pointing it into a scratch mount puts the old
    // file and its ".tmp" on that device; SidePath(70) and "m.bin.70" below name the same file.
    host.mainPath = main;
    auto a = Fresh();
    SetValues(a.get(), std::vector<float>{1, 2, 3});
    a->Modified = 1;
    // The first flush writes 1, 2, 3 as the old file, and its bytes are kept as the reference that
    // every failed rewrite must leave untouched.
    EXPECT_EQ(a->FlushValues(), 1);
    oldBytes = ReadFileBytes(SidePath(70));
    // Changing the values and setting Modified again makes the next FlushValues attempt a full
    // rewrite over the old file.
    SetValues(a.get(), std::vector<float>{7, 8, 9});
    a->Modified = 1;
    return a;
  }
  std::unique_ptr<RescueArrayFloat> Fresh() {
    auto a = ReadText<RescueArrayFloat>(Record(70, "0"));
    // The first call builds a three-node grid and later calls reuse it, so the changed array and
    // each probe see the same layout.
    a->Grid = grid ? grid : (grid = MakeGrid({{0, 3}}));
    a->RelinkWithHost(nullptr, &host);
    return a;
  }
  // The old file keeps its name and bytes and reads back; nothing was left beside it.
  void ExpectOldFileIntact() {
    // Comparing hex strings makes a failure print the differing bytes in readable form.
    EXPECT_EQ(HexString(ReadFileBytes(SidePath(70))), HexString(oldBytes));
    // The rewrite goes through a ".tmp" beside the side file, and a failed attempt may leave none
    // behind.
    EXPECT_FALSE(RescueStatPath((SidePath(70) + ".tmp").c_str()).exists);
    // A fresh array reads from disk, so this proves the old file still decodes, not just that its
    // bytes match.
    auto probe = Fresh();
    ASSERT_EQ(probe->LoadValues(), 1);
    EXPECT_EQ(Held(probe.get()), (std::vector<float>{1, 2, 3}));
  }
  void ExpectValuesKept(RescueArrayFloat* a) {
    EXPECT_EQ(Held(a), (std::vector<float>{7, 8, 9}));
    // A failed flush keeps Modified at 1 and SaveCounter at 0, which is what lets a later flush
    // retry, as the interrupted-replace test does.
    EXPECT_EQ(a->Modified, 1);
    EXPECT_EQ(a->SaveCounter, 0);
  }
  // The replace hook is global, so clearing it here also covers a test that stops early through an
  // ASSERT.
  void TearDown() override { RescueSetSideFileReplaceHookForTesting(nullptr); }
  Bytes oldBytes;
  RescueGrid* grid = nullptr;
};

TEST_F(RewriteFailure, ReadOnlyDirectory) {
  // A 1 MiB scratch file system gives a directory that can be made read-only; without mount rights
  // the test is skipped.
  ScratchMount mount(dir.File("ro"), 1 << 20);
  if (!mount.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  auto a = Changed(dir.File("ro/m.bin"));
  // The mount is made read-only only after Changed wrote the old file, so only creating the ".tmp"
  // fails.
  if (!mount.MakeReadOnly()) GTEST_SKIP() << "cannot make the scratch file system read-only";
  EXPECT_EQ(a->FlushValues(), 0);
  ExpectValuesKept(a.get());
  // The message carries the errno number, the ".tmp" path and strerror's text, which shows the
  // failure came at creating the temporary file.
  EXPECT_NE(ErrorText().find("Error writing Rescue Property File:" + std::to_string(EROFS) + " (cannot create " +
                             SidePath(70) + ".tmp: " + strerror(EROFS) + ")"),
            std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
}

TEST_F(RewriteFailure, FullFileSystem) {
  // A 64 KiB device is small enough to fill completely from this test.
  ScratchMount mount(dir.File("small"), 64 * 1024);
  if (!mount.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  auto a = Changed(dir.File("small/m.bin"));
  // Fill what is left of the device, then ask for more than that.
  FILE* filler = fopen(dir.File("small/filler").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  std::vector<char> block(4096, 'x');
  // Writes 4096-byte blocks, flushing each one, until a write or flush falls short, which leaves
  // no free space on the device.
  while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
  }
  fclose(filler);
  // 100000 distinct values give the run-length coder nothing to merge, so the new body needs far
  // more space than is left, and the grid is widened to match.
  std::vector<float> many(100000, 0);
  for (size_t e = 0; e < many.size(); ++e) many[e] = static_cast<float>(e);
  a->Grid = MakeGrid({{0, 100000}});
  SetValues(a.get(), many);
  EXPECT_EQ(a->FlushValues(), 0);
  // The values stay in memory after the failed write.
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_NE(ErrorText().find(strerror(ENOSPC)), std::string::npos) << ErrorText();
  EXPECT_NE(ErrorText().find("Error writing Rescue Property File:" + std::to_string(ENOSPC) + " (cannot write"),
            std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
}

TEST_F(RewriteFailure, AlwaysFullDevice) {
  auto a = Changed(dir.File("m.bin"));
  // With the ".tmp" path linked to /dev/full, it opens normally, but every write to it fails with
  // ENOSPC.
  ASSERT_EQ(symlink("/dev/full", (SidePath(70) + ".tmp").c_str()), 0);
  EXPECT_EQ(a->FlushValues(), 0);
  ExpectValuesKept(a.get());
  EXPECT_NE(ErrorText().find(std::string("cannot write ") + SidePath(70) + ".tmp: " + strerror(ENOSPC)),
            std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
}

TEST_F(RewriteFailure, InterruptedBetweenWritingAndReplacing) {
  auto a = Changed(dir.File("m.bin"));
  // Returning EINTR from the hook makes the replace step fail after the ".tmp" was written in
  // full.
  RescueSetSideFileReplaceHookForTesting([](const char*, const char*) { return EINTR; });
  EXPECT_EQ(a->FlushValues(), 0);
  ExpectValuesKept(a.get());
  EXPECT_NE(ErrorText().find("cannot replace " + SidePath(70) + ": " + strerror(EINTR)), std::string::npos)
      << ErrorText();
  ExpectOldFileIntact();
  // Once the hook is cleared, the kept values flush; the replaced file's old bytes survive as
  // ".bak".
  RescueSetSideFileReplaceHookForTesting(nullptr);
  ASSERT_EQ(a->FlushValues(), 1);  // the values were kept, so they can still be saved
  auto probe = Fresh();
  ASSERT_EQ(probe->LoadValues(), 1);
  EXPECT_EQ(Held(probe.get()), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(ReadFileBytes(SidePath(70) + ".bak"), oldBytes);
}

TEST_F(RewriteFailure, DamagedOldFileStopsTheMergeAndKeepsIt) {
  auto a = Changed(dir.File("m.bin"));
  // After Unload, the flush must merge the fragment into the file on disk and so decode the
  // damaged body.
  a->Unload();
  Bytes damaged = oldBytes;
  damaged.resize(30);  // cut inside the values
  dir.Write("m.bin.70", damaged);
  oldBytes = damaged;
  // A fragment makes the flush merge into the old file rather than write values held in memory.
  a->NewFragment2D(0, 1, 0, 1);
  EXPECT_THROW(a->FlushValues(), const char*);
  // The throw comes before anything is replaced: the damaged file, the absent ".tmp" and the save
  // counter are all unchanged.
  EXPECT_EQ(ReadFileBytes(SidePath(70)), damaged);
  EXPECT_FALSE(RescueStatPath((SidePath(70) + ".tmp").c_str()).exists);
  EXPECT_EQ(a->SaveCounter, 0);
}

// ---- damaged files ------------------------------------------------------------------------------

// Loads a file that may be damaged: a clean 0, a thrown message, or the values.
int16_t LoadDamaged(RescueArray* a) {
  // A return is LoadValues' own result; -1 marks a thrown message, after checking that it is
  // non-null and that nothing was left half-loaded.
  try {
    return a->LoadValues();
  } catch (const char* message) {
    EXPECT_NE(message, nullptr);
    EXPECT_FALSE(a->IsLoaded());
    return -1;
  }
}

TEST_F(ArrayTest, EveryPrefixOfAPropertyFileFailsCleanly) {
  // Each case runs twice, once with binary side files and once with text ones.
  for (int16_t binary : {1, 0}) {
    auto f = ReadText<RescueArrayFloat>(Record(80, "0"));
    auto t = ReadText<RescueArray3dVector>(Record(81, "0\n0\n0"));
    f->Grid = t->Grid = MakeGrid({{0, 8}});
    f->RelinkWithHost(nullptr, &host);
    t->RelinkWithHost(nullptr, &host);
    host.binary = binary;
    // Repeats and a NaN put both runs and single values into the body.
    SetValues(f.get(), std::vector<float>{1, 1, 1, 2, 3, 4, 4, NAN});
    SetValues(t.get(), std::vector<RescueFloatTriple>(8, RescueFloatTriple{1, 2, 3}));
    ASSERT_EQ(f->WriteSideFile(), 1);
    ASSERT_EQ(t->WriteSideFile(), 1);
    for (RescueArray* a : {static_cast<RescueArray*>(f.get()), static_cast<RescueArray*>(t.get())}) {
      std::string path = SidePath(a->Id);
      Bytes whole = ReadFileBytes(path);
      // Tries every length from an empty file up to one byte short of the whole file.
      for (size_t cut = 0; cut < whole.size(); ++cut) {
        // dir.Write takes a path relative to the directory, so the directory prefix and its
        // separator are cut off.
        dir.Write(path.substr(dir.path().size() + 1), Bytes(whole.begin(), whole.begin() + cut));
        int16_t result = LoadDamaged(a);
        // The marker is never read, so only a cut inside it still loads.
        size_t marker = binary ? 24 : 22;
        // For a binary file of S bytes, only cuts of S - 24 or more load, since those keep the
        // whole body and lose only part of the marker.
        EXPECT_EQ(result == 1, cut >= whole.size() - marker) << "cut at " << cut;
        try {
          // The fragment's reader may throw, or it may succeed; the test only needs it to stop
          // cleanly on each cut.
          a->GetFragment2D64(2, 3, 0, 1);  // the same bytes through a fragment
        } catch (const char*) {
        }
        // Dropping the fragment keeps the next cut's load from seeing it.
        a->DeleteFragments();
      }
    }
  }
}

struct HostileBody {
  const char* name;
  const char* hex;  // the body after the header and save counter
};

TEST_F(ArrayTest, HostileCountsAreRefusedWithAMessage) {
  const HostileBody cases[] = {
      {"negative count", "FF FF FF FF FF FF FF FF"},
      {"count past the file", "00 00 01 00 00 00 00 00  01 3F 80 00 00"},
      {"largest count", "7F FF FF FF FF FF FF FF  01 3F 80 00 00"},
      {"run past the count", "00 00 00 00 00 00 00 04  05 3F 80 00 00"},
      {"long run past the count", "00 00 00 00 00 00 00 04  FF 00 00 01 00 00 00 00 00 3F 80 00 00"},
      {"literal list past the count", "00 00 00 00 00 00 00 02  FD 03 3F 80 00 00 3F 80 00 00 3F 80 00 00"},
      {"long literal list past the file", "00 00 00 00 00 00 00 04  FE 7F 00 00 00 00 00 00 00 3F 80 00 00"},
      {"groups that end early", "00 00 00 00 00 00 00 04  02 3F 80 00 00"},
  };
  auto a = ReadText<RescueArrayFloat>(Record(82, "0"));
  a->Grid = MakeGrid({{0, 4}});
  a->RelinkWithHost(nullptr, &host);
  for (const HostileBody& k : cases) {
    // Each case is a version-2 file with a zero save counter followed by the hostile body, on a
    // four-node grid.
    dir.Write("m.bin.82", Cat({HexBytes("02"), kTitle, HexBytes("00 00 00 00"), HexBytes(k.hex)}));
    EXPECT_EQ(LoadDamaged(a.get()), -1) << k.name;
    RescueArrayFragment* box = a->CreateFragment2D(0, 4, 0, 1);
    // The whole-array loader and the fragment's decoder check the body separately, so both are
    // tried.
    EXPECT_THROW(a->LoadFragment(box), const char*) << k.name;  // the fragment's decoder refuses it too
    a->DeleteFragments();
  }
}

TEST_F(ArrayTest, InlineCountPastTheRecordIsRefused) {
  // An inline count far beyond what the record holds, and a negative one, both throw.
  EXPECT_THROW(ReadText<RescueArrayFloat>("n\nt\nu\n0\n-1\n99999999\n1\n", 11), const char*);
  EXPECT_THROW(ReadText<RescueArrayInt>("n\nt\nu\n0\n-1\n-4\n", 11), const char*);
  // A count of 0 leaves the array unloaded rather than loaded with no values.
  auto empty = ReadText<RescueArrayFloat>("n\nt\nu\n0\n-1\n0\n", 11);
  EXPECT_FALSE(empty->IsLoaded());
}

}  // namespace
