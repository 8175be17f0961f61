// Small file helpers for the tests: in-memory-like temporary streams and
// temporary directories that clean up after themselves.
#ifndef RESCUE_TEST_FILES_H
#define RESCUE_TEST_FILES_H

#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// An anonymous temporary file: write into it, then read it back.
class TempStream {
 public:
  TempStream();
  explicit TempStream(const Bytes& contents);
  explicit TempStream(const std::string& contents);
  ~TempStream();
  TempStream(const TempStream&) = delete;
  TempStream& operator=(const TempStream&) = delete;

  FILE* get() const { return file_; }
  Bytes Contents();          // everything written so far; leaves the stream at its end
  std::string Text();        // the same, as text
  void Rewind();
  long Position() const;

 private:
  FILE* file_;
};

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const Bytes& contents) const;
  void Write(const std::string& name, const std::string& contents) const;
  void MakeDir(const std::string& name) const;

 private:
  std::string path_;
};

Bytes ReadFileBytes(const std::string& path);
Bytes HexBytes(const char* hex);  // "00 0A ff" -> bytes
std::string HexString(const Bytes& bytes);

#endif
