/*
 * Implements the test file helpers over C stdio and POSIX calls. A TempStream wraps an anonymous
 * tmpfile. The constructors that take contents write them and rewind, so a reader starts at byte
 * 0. Contents reads from the start and then seeks back to the end, so later writes append. TempDir
 * makes a unique directory with mkdtemp and removes the whole tree when destroyed. The hex helpers
 * convert between byte vectors and space-separated two-digit hex text.
 */
#include "TestFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

TempStream::TempStream() : file_(tmpfile()) {
  if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
}

TempStream::TempStream(const Bytes& contents) : TempStream() {
  if (!contents.empty()) fwrite(contents.data(), 1, contents.size(), file_);
  Rewind();
}

TempStream::TempStream(const std::string& contents) : TempStream() {
  fwrite(contents.data(), 1, contents.size(), file_);
  Rewind();
}

TempStream::~TempStream() { fclose(file_); }

Bytes TempStream::Contents() {
  fflush(file_);
  // The size comes from the current position, so it counts everything written only while the
  // stream sits at its end, as it does after writing or after an earlier Contents.
  long end = ftell(file_);
  Bytes bytes(static_cast<size_t>(end));
  fseek(file_, 0, SEEK_SET);
  if (end > 0 && fread(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw std::runtime_error("read failed");
  // Going back to the end lets later writes append instead of overwriting the start.
  fseek(file_, 0, SEEK_END);
  return bytes;
}

std::string TempStream::Text() {
  Bytes bytes = Contents();
  return std::string(bytes.begin(), bytes.end());
}

void TempStream::Rewind() {
  fflush(file_);
  fseek(file_, 0, SEEK_SET);
}

long TempStream::Position() const { return ftell(file_); }

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset, giving "/tmp/rescue-test-XXXXXX"; mkdtemp replaces the six
  // X's in place, which is why it needs a writable buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/rescue-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const Bytes& contents) const {
  FILE* f = fopen(File(name).c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot create " + name);
  if (!contents.empty()) fwrite(contents.data(), 1, contents.size(), f);
  fclose(f);
}

void TempDir::Write(const std::string& name, const std::string& contents) const {
  Write(name, Bytes(contents.begin(), contents.end()));
}

void TempDir::MakeDir(const std::string& name) const { mkdir(File(name).c_str(), 0755); }

Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  FILE* f = fopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  if (f == nullptr) return bytes;
  int c;
  while ((c = getc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  fclose(f);
  return bytes;
}

Bytes HexBytes(const char* hex) {
  Bytes bytes;
  while (*hex) {
    while (*hex == ' ') ++hex;
    if (!*hex) break;
    // Two characters are read at a time after skipping spaces, so "00 0A ff" gives 0x00, 0x0A and
    // 0xFF.
    char pair[3] = {hex[0], hex[1], 0};
    bytes.push_back(static_cast<unsigned char>(strtoul(pair, nullptr, 16)));
    hex += 2;
  }
  return bytes;
}

std::string HexString(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each byte becomes its high then low digit in uppercase, separated by spaces: {0x0A, 0xFF}
    // gives "0A FF".
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}
