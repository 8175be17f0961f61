// The scratch directory of one benchmark process: made with mkdtemp under the
// system's temporary folder on first use, removed with everything in it when
// the process exits. The path is owned by the object that removes it, so the
// removal never runs on a path that is already gone.
#ifndef RESCUE_BENCH_SCRATCH_H
#define RESCUE_BENCH_SCRATCH_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class BenchScratch {
 public:
  // The directory; static objects made after the first call are destroyed
  // before it, so their files are closed by the time it is removed.
  static const std::string& Dir() {
    static BenchScratch scratch;
    return scratch.path_;
  }

  static std::string File(const std::string& name) { return Dir() + "/" + name; }

  // Ends the process through exit(), so that the directory is still removed.
  [[noreturn]] static void Fail(const char* what) {
    fprintf(stderr, "benchmark set-up failed: %s\n", what);
    exit(1);
  }

  BenchScratch(const BenchScratch&) = delete;
  BenchScratch& operator=(const BenchScratch&) = delete;

 private:
  BenchScratch() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "rescue-bench-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      perror("mkdtemp");
      exit(1);
    }
    path_ = buffer.data();
  }

  ~BenchScratch() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) fprintf(stderr, "could not remove %s: %s\n", path_.c_str(), error.message().c_str());
  }

  std::string path_;
};

#endif
