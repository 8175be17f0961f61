// The library-wide limit on the values one array may hold: a limit a caller
// sets against the fuzzers' sampling that a 13-byte run makes a gigabyte, the
// default that follows the memory available at the moment of each allocation
// (with a stand-in for the system's answer, and with the real machine), and
// the process's own resource limits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ModelTestKit.h"
#include "ObjectTestKit.h"
#include "RecordTestKit.h"
#include "RescuePlatform.h"
#include "RescueWellbore.h"
#include "TestFiles.h"

using namespace recordtest;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// A field of /proc/self/statm in bytes: 0 the address space, 1 resident, 5 data.
int64_t StatmBytes(int field) {
  FILE* f = fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long long pages[7] = {};
  const int read = fscanf(f, "%lld %lld %lld %lld %lld %lld %lld", &pages[0], &pages[1], &pages[2], &pages[3],
                          &pages[4], &pages[5], &pages[6]);
  fclose(f);
  return read == 7 ? pages[field] * sysconf(_SC_PAGESIZE) : -1;
}

// MemAvailable of /proc/meminfo, in bytes.
int64_t MemAvailable() {
  FILE* f = fopen("/proc/meminfo", "r");
  if (f == nullptr) return -1;
  char line[256];
  long long kb = -1;
  while (fgets(line, sizeof line, f) != nullptr)
    if (sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
  fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

// The main file of a packed fuzz input whose first entry is the main file.
std::string MainFileOfPack(const std::string& path) {
  const Bytes pack = ReadFileBytes(path);
  if (pack.size() < 7 || pack[2] != 0) return std::string();
  const size_t length = pack[3] | pack[4] << 8 | pack[5] << 16 | static_cast<size_t>(pack[6]) << 24;
  return std::string(pack.begin() + 7, pack.begin() + 7 + std::min(length, pack.size() - 7));
}

// A version-36 binary sampling on a grid of 3 nodes whose one run holds n values of 1.
std::string SamplingOfOneRun(int64_t n) {
  const std::string grid = I64(73) + I64(0) + I64(1) + I64(0) + I64(0) + I64(3) + F32(0) + F32(0);
  return grid + I64(n) + "\xff" + I64(n) + F32(0x3f800000) + I64(0);
}

std::string ReadSamplingOfOneRun(int64_t n) {
  RescueContext c;
  ReadAs as(&c, true, 36);
  TempStream s(SamplingOfOneRun(n));
  return ThrownText([&] { delete new RescueWellboreSampling(&c, s.get()); });
}

// ---- the fuzzers' sampling -----------------------------------------------------------------------

constexpr int64_t kFindingCount = 268435456;

struct FindingCase {
  const char* name;
  int64_t limit;
  const char* message;  // "" when the open reads it
};

class FindingSampling : public testing::TestWithParam<FindingCase> {};

// 722 bytes whose one sampling, on a grid of 3 nodes, holds one run of 2^28 values.
TEST_P(FindingSampling, IsRefusedAtOnceUnderASmallLimitAndReadUnderALargerOne) {
  const FindingCase& k = GetParam();
  const std::string main =
      MainFileOfPack(RESCUE_SOURCE_DIR "/fuzz/crashes/fuzz_wireframes/fuzz_wireframes-sampling-run-on-three-node-grid");
  ASSERT_EQ(main.size(), 715u);
  TempDir dir;
  dir.Write("model.bin", main);
  ValueLimit limit(k.limit);
  auto opened = OpenPath(dir.File("model.bin"));
  if (*k.message != '\0') {
    EXPECT_EQ(opened->thrown, k.message);
    EXPECT_EQ(opened->model, nullptr);
    return;
  }
  ASSERT_FALSE(opened->threw) << opened->thrown;
  ASSERT_NE(opened->model, nullptr);
  ASSERT_EQ(opened->model->Wellbores->count, 1);
  const RescueWellboreSampling* sampling = opened->model->Wellbores->At(0)->Samplings->At(0);
  ASSERT_EQ(sampling->ValueCount, kFindingCount);
  EXPECT_EQ(sampling->Values[0], 1.5f);
  EXPECT_EQ(sampling->Values[kFindingCount - 1], 1.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FindingSampling,
    testing::Values(FindingCase{"AMillionValues", 1 << 20, "Out of memory for 268435456 sampling values."},
                    FindingCase{"OneValueLess", kFindingCount - 1, "Out of memory for 268435456 sampling values."},
                    FindingCase{"AsManyAsItHolds", kFindingCount, ""}),
    [](const testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

// ---- the memory available --------------------------------------------------------------------------

// A stand-in for the system's answer: a budget less what the process has
// taken since the budget was given, as the system's available memory falls
// by what the process fills.
int64_t g_budget = 0;
int64_t g_residentAtStart = 0;
int64_t BudgetLeft() { return g_budget - (StatmBytes(1) - g_residentAtStart); }

class AvailableMemory {
 public:
  explicit AvailableMemory(int64_t budget) {
    g_budget = budget;
    g_residentAtStart = StatmBytes(1);
    RescueSetAvailableMemoryForTesting(BudgetLeft);
  }
  ~AvailableMemory() { RescueSetAvailableMemoryForTesting(nullptr); }
  AvailableMemory(const AvailableMemory&) = delete;
  AvailableMemory& operator=(const AvailableMemory&) = delete;
};

constexpr int64_t kSamplingValues = 1 << 23;  // 32 MB of floats each
// What one sampling takes, with the eighth more that the address sanitizer's shadow adds.
constexpr int64_t kSamplingBytes = kSamplingValues * 4 * 9 / 8;

struct TwoSamplingsCase {
  const char* name;
  int64_t budget;
  const char* message;  // "" when both are read
};

class TwoSamplings : public testing::TestWithParam<TwoSamplingsCase> {};

// Each sampling alone fits the memory available; together they pass it, and
// the second finds the memory that the first has filled gone.
TEST_P(TwoSamplings, TheSecondIsRefusedWhenTheFirstHasTakenTheMemoryItNeeds) {
  const TwoSamplingsCase& k = GetParam();
  modelfile::Model m = SampleModel(37, modelfile::Form::Binary);
  modelfile::WellboreSampling sampling = m.wellbores[0].samplings[0];
  sampling.values.assign(kSamplingValues, 1.5f);
  m.wellbores[0].samplings = {sampling, sampling};
  TempDir dir;
  const std::string path = dir.File(ModelFileName(m));
  ASSERT_TRUE(modelfile::WriteModelFile(m, path));
  m = modelfile::Model();
  sampling = modelfile::WellboreSampling();
  ValueLimit limit(0);
  AvailableMemory available(k.budget);
  auto opened = OpenPath(path);
  if (*k.message != '\0') {
    EXPECT_EQ(opened->thrown, k.message);
    EXPECT_EQ(opened->model, nullptr);
    return;
  }
  ASSERT_FALSE(opened->threw) << opened->thrown;
  RescuePointerList<RescueWellboreSampling>* read = opened->model->Wellbores->At(0)->Samplings;
  ASSERT_EQ(read->count, 2);
  for (int64_t s = 0; s < 2; ++s) {
    ASSERT_EQ(read->At(s)->ValueCount, kSamplingValues);
    EXPECT_EQ(read->At(s)->Values[kSamplingValues - 1], 1.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, TwoSamplings,
    testing::Values(TwoSamplingsCase{"RoomForOne", kSamplingBytes * 3 / 2, "Out of memory for 8388608 sampling values."},
                    TwoSamplingsCase{"RoomForBoth", kSamplingBytes * 3, ""}),
    [](const testing::TestParamInfo<TwoSamplingsCase>& info) { return std::string(info.param.name); });

// Without a limit set, the machine's available memory decides: an array that
// would need more is refused before it is allocated, while one of the size a
// large real model holds (50 million cells) is read.
TEST(DefaultLimit, FollowsTheMemoryAvailableOnTheMachine) {
  ValueLimit limit(0);
  const int64_t available = RescueAvailableMemory();
  const int64_t physical = static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  const int64_t told = MemAvailable();
  ASSERT_GT(told, 0);
  EXPECT_GT(available, told / 2);
  EXPECT_LT(available, told * 2);
  EXPECT_LE(available, physical);

  const int64_t tooMany = available / 2;  // twice the bytes available
  EXPECT_EQ(ReadSamplingOfOneRun(tooMany), "Out of memory for " + std::to_string(tooMany) + " sampling values.");
  EXPECT_EQ(ReadSamplingOfOneRun(50000000), "");
}

// In a child process: lowers the limit to 64 MB above what the process
// holds of its kind and answers 0 when the library then holds itself to it.
int UnderResourceLimit(int resource, int statmField) {
  struct rlimit lower;
  if (getrlimit(resource, &lower) != 0) return 2;
  lower.rlim_cur = static_cast<rlim_t>(StatmBytes(statmField) + 64 * kMiB);
  if (setrlimit(resource, &lower) != 0) return 3;
  if (RescueAvailableMemory() > 64 * kMiB) return 4;
  // 128 MB of floats.
  return ReadSamplingOfOneRun(32 * kMiB) == "Out of memory for 33554432 sampling values." ? 0 : 5;
}

// A process limited in its address space or its data takes no more than the
// limit leaves, whatever the machine has free.
TEST(DefaultLimit, FollowsTheProcesssResourceLimits) {
  struct Case {
    const char* name;
    int resource;
    int statmField;
  } cases[] = {{"address space", RLIMIT_AS, 0}, {"data", RLIMIT_DATA, 5}};
  ValueLimit limit(0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EXIT(_exit(UnderResourceLimit(k.resource, k.statmField)), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
