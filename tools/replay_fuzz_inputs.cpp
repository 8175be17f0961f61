// Opens fuzz inputs as a user of the library would, without the harnesses'
// bounds: each packed input (fuzz/SideFilePack.h) named on the command line,
// or each file in a directory named there, is unpacked into a scratch
// directory and opened with a default context and the library's own value
// limit, loading everything the model holds: every geometry and refinement,
// every property, the wireframe data and each wireframe, and each data-container
// list among the side files with its properties' values. Nothing is written.
// Each input runs in a child process, so that the figures printed for it (wall
// time, peak resident memory) are its own and a kill is reported, not suffered:
//   replay_fuzz_inputs fuzz/crashes/fuzz_wireframes ../shared/fuzz-findings
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RescueArray.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueGeometry.h"
#include "RescueModel.h"
#include "RescueProperty.h"
#include "RescueString.h"
#include "RescueWireframe.h"
#include "RescueWellbore.h"
#include "RescueWireframeSet.h"
#include "SideFilePack.h"

namespace {

constexpr char kContainerTitle[] = "Rescue Data Container File";

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  fclose(f);
  return true;
}

// Runs one step; a thrown message is noted and the next step goes on.
template <typename F>
void Step(const char* what, std::string* outcome, F&& step) {
  try {
    step();
  } catch (const char* message) {
    *outcome += std::string("; ") + what + " refused: " + (message != nullptr ? message : "");
  }
}

// What the replay holds in the end, for the line it prints.
struct Held {
  int64_t geometries = 0, wireframes = 0, containers = 0, arrays = 0, samplingValues = 0;
};

void LoadGeometry(RescueGeometry* g, Held* held, std::string* outcome) {
  Step("geometry", outcome, [&] { g->EnsureLoaded(); });
  if (g->Loaded && !g->LoadFailed) ++held->geometries;
  for (int i = 0; i < g->LGRCountAsInt(); ++i) LoadGeometry(g->GetLGR(i), held, outcome);
}

bool IsContainerFile(const std::vector<uint8_t>& bytes) {
  const size_t n = sizeof kContainerTitle - 1;
  for (size_t at : {size_t{0}, size_t{1}})
    if (bytes.size() >= at + n && memcmp(bytes.data() + at, kContainerTitle, n) == 0) return true;
  return false;
}

// What the input met, in one line.
std::string Replay(const std::vector<uint8_t>& data) {
  SideFilePack pack;
  const std::string main = RescueFuzzUnpack(&pack, data.data(), data.size(), "model.bin");
  if (main.empty()) return "not a packed input";
  RescueContext c;
  c.DelayPropertyLoad = 0;
  c.DelayGeometryLoad = 0;
  std::unique_ptr<RescueModel> model;
  try {
    model.reset(RescueOpenModel(&c, main.c_str()));
  } catch (const char* message) {
    return std::string("open refused: ") + (message != nullptr ? message : "");
  }
  if (!model) {
    std::string error = c.ErrorText != nullptr ? c.ErrorText->CStr() : "";
    std::replace(error.begin(), error.end(), '\n', ' ');
    return "not opened: " + error;
  }
  std::string outcome;
  Held held;
  for (int64_t w = 0; w < model->Wellbores->count; ++w) {
    RescuePointerList<RescueWellboreSampling>* samplings = model->Wellbores->At(w)->Samplings;
    for (int64_t s = 0; s < samplings->count; ++s) held.samplingValues += samplings->At(s)->ValueCount;
  }
  for (int64_t g = 0; g < model->GlobalGeometries->count; ++g)
    LoadGeometry(model->GlobalGeometries->At(g), &held, &outcome);
  Step("wireframe data", &outcome, [&] { model->LoadWireframes(); });
  for (int64_t w = 0; w < model->Wireframes->Count; ++w)
    Step("wireframe", &outcome, [&] { held.wireframes += model->Wireframes->At(w)->Load() ? 1 : 0; });
  for (const auto& side : pack.sideFiles) {
    if (!IsContainerFile(side.second)) continue;
    Step("data containers", &outcome, [&] {
      RescueDataContainerList list(model.get(), side.first);
      held.containers += list.Containers->count;
      for (int64_t i = 0; i < list.Containers->count; ++i) {
        RescuePointerList<RescueProperty>* properties = list.Containers->At(i)->Properties;
        for (int64_t p = 0; p < properties->count; ++p)
          if (RescueArray* values = properties->At(p)->ValueArray) held.arrays += values->LoadValues() ? 1 : 0;
      }
    });
  }
  char line[256];
  snprintf(line, sizeof line,
           "opened: %" PRId64 " geometries, %" PRId64 " wireframes, %" PRId64 " data containers, %" PRId64
           " container arrays loaded, %" PRId64 " sampling values",
           held.geometries, held.wireframes, held.containers, held.arrays, held.samplingValues);
  return line + outcome;
}

// False when the input could not be replayed or its child was killed.
bool ReplayInChild(const std::string& path) {
  std::vector<uint8_t> data;
  int channel[2];
  if (!ReadWhole(path, &data) || pipe(channel) != 0) return false;
  fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::string outcome = Replay(data);
    if (write(channel[1], outcome.data(), outcome.size()) < 0) _exit(2);
    _exit(0);
  }
  close(channel[1]);
  std::string outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) outcome.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    printf("%s: could not be replayed\n", path.c_str());
    return false;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFSIGNALED(status)) outcome = "killed by signal " + std::to_string(WTERMSIG(status));
  printf("%-78s %5zu B %7.3f s %8.1f MB  %s\n", path.c_str(), data.size(), seconds, usage.ru_maxrss / 1024.0,
         outcome.c_str());
  return !WIFSIGNALED(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <packed input or directory>...\n", argv[0]);
    return 2;
  }
  // Made before the children, which unpack into it and leave it to this process to remove.
  RescueFuzzScratchDir();
  bool clean = true;
  for (int i = 1; i < argc; ++i) {
    struct stat st;
    if (stat(argv[i], &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      clean = ReplayInChild(argv[i]) && clean;
      continue;
    }
    std::vector<std::string> files;
    if (DIR* dir = opendir(argv[i])) {
      while (dirent* entry = readdir(dir)) {
        const std::string path = std::string(argv[i]) + "/" + entry->d_name;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && entry->d_name[0] != '.' &&
            strcmp(entry->d_name, "README.md") != 0)
          files.push_back(path);
      }
      closedir(dir);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) clean = ReplayInChild(path) && clean;
  }
  return clean ? 0 : 1;
}
