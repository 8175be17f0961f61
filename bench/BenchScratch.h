// The scratch directory of one benchmark process: made with mkdtemp under the
// system's temporary folder on first use, and removed with everything in it
// when the process ends. The object that removes it owns the path, so the
// removal never runs on a path that is already gone. A run cut short (Ctrl-C,
// a kill) cannot run destructors, so a small child process waits for the end
// of the benchmark and removes the directory then, however it ended.
#ifndef RESCUE_BENCH_SCRATCH_H
#define RESCUE_BENCH_SCRATCH_H

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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

  // The bytes of a file, read before any timing; a file that cannot be read ends the run.
  static std::vector<unsigned char> Read(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) Fail(path.c_str());
    unsigned char chunk[1 << 16];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(f);
    return bytes;
  }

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
    WatchForTheEnd();
  }

  ~BenchScratch() { Remove(path_); }

  static void Remove(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) fprintf(stderr, "could not remove %s: %s\n", path.c_str(), error.message().c_str());
  }

  // The child reads a pipe whose only writer is this process: the read ends
  // when this process ends, whatever ended it.
  void WatchForTheEnd() {
    int ends[2];
    if (pipe(ends) != 0) return;
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    pid_t child = fork();
    if (child == 0) {
      close(ends[1]);
      setsid();  // out of the terminal's process group, so Ctrl-C reaches only the benchmark
      signal(SIGINT, SIG_IGN);
      signal(SIGTERM, SIG_IGN);
      signal(SIGHUP, SIG_IGN);
      char byte;
      ssize_t got;
      do got = read(ends[0], &byte, 1);
      while (got > 0 || (got < 0 && errno == EINTR));
      Remove(path_);
      _exit(0);
    }
    close(ends[0]);
    if (child < 0) close(ends[1]);
  }

  std::string path_;
};

#endif
