// Helpers for record tests against bytes written out by hand from a layout:
// big-endian values and string records for binary fixtures, reading a record
// of a class from such bytes in a given form and version, and the bytes a
// writer gives.
#ifndef RESCUE_RECORD_TEST_KIT_H
#define RESCUE_RECORD_TEST_KIT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ModelTestKit.h"
#include "RescueContext.h"
#include "TestFiles.h"

namespace recordtest {

inline std::string BigEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A 64-bit integer as a binary file with 8-byte integers stores it.
inline std::string I64(int64_t value) { return BigEndian(static_cast<uint64_t>(value), 8); }
inline std::string I32(int32_t value) { return BigEndian(static_cast<uint32_t>(value), 4); }
inline std::string I16(int16_t value) { return BigEndian(static_cast<uint16_t>(value), 2); }
// A float given by its bit pattern, such as 0x3fc00000 for 1.5.
inline std::string F32(uint32_t bits) { return BigEndian(bits, 4); }
// A string record: the 16-bit length counting the zero, the bytes, the zero.
inline std::string Rec(const std::string& text) { return BigEndian(text.size() + 1, 2) + text + std::string(1, '\0'); }
inline const std::string kEod = Rec("EOD");
inline const std::string kMarker = Rec("abracadabra jump jump");

// Sets the context's form and read version while it lives.
class ReadAs {
 public:
  ReadAs(RescueContext* c, bool binary, int version)
      : c_(c), binary_(c->BinaryFlag), version_(c->ReadFileVersion) {
    c->BinaryFlag = binary ? 1 : 0;
    c->ReadFileVersion = version;
  }
  ~ReadAs() {
    c_->BinaryFlag = binary_;
    c_->ReadFileVersion = version_;
  }

 private:
  RescueContext* c_;
  int16_t binary_;
  int32_t version_;
};

// A record of class T read from the bytes, which it must take to their end.
template <typename T, typename... Args>
std::unique_ptr<T> Read(RescueContext* c, const std::string& bytes, bool binary, int version, Args... args) {
  TempStream s(bytes);
  ReadAs as(c, binary, version);
  std::unique_ptr<T> record(new T(args..., s.get()));
  EXPECT_EQ(getc(s.get()), EOF) << "the record was not read to its end";
  return record;
}

// What a writer puts on a stream with the context's form and file version set.
template <typename Write>
std::string Written(RescueContext* c, bool binary, int version, Write write) {
  TempStream s;
  const int16_t oldBinary = c->BinaryFlag;
  const int32_t oldVersion = c->FileVersion;
  c->BinaryFlag = binary ? 1 : 0;
  c->FileVersion = version;
  write(s.get());
  c->BinaryFlag = oldBinary;
  c->FileVersion = oldVersion;
  return s.Text();
}

// Values in the form and version of a record, as the layouts give them.
struct Layout {
  bool binary;
  int version;
  std::string bytes;

  Layout& I(int64_t value) {
    bytes += binary ? I64(value) : std::to_string(value) + "\n";
    return *this;
  }
  Layout& Flag(int16_t value) {
    bytes += binary ? I16(value) : std::to_string(value) + "\n";
    return *this;
  }
  // A 32-bit int (as "%u" in text when unsigned is asked).
  Layout& Int(int64_t value, bool asUnsigned = false) {
    if (binary) bytes += BigEndian(static_cast<uint32_t>(value), 4);
    else bytes += (asUnsigned ? std::to_string(static_cast<uint32_t>(value)) : std::to_string(static_cast<int32_t>(value))) + "\n";
    return *this;
  }
  // A byte of the run-length code.
  Layout& Byte(uint8_t value) {
    bytes += binary ? std::string(1, static_cast<char>(value)) : std::to_string(value) + "\n";
    return *this;
  }
  Layout& Raw(const std::string& text) {
    bytes += text;
    return *this;
  }
  // Binary files of version 5 or earlier hold floats as doubles.
  Layout& F(float value, const char* text) {
    if (!binary) {
      bytes += std::string(text) + "\n";
    } else if (version <= 5) {
      double wide = value;
      uint64_t bits;
      memcpy(&bits, &wide, 8);
      bytes += BigEndian(bits, 8);
    } else {
      uint32_t bits;
      memcpy(&bits, &value, 4);
      bytes += F32(bits);
    }
    return *this;
  }
  Layout& S(const std::string& text) {
    bytes += binary ? Rec(text) : text + "\n";
    return *this;
  }
  Layout& Comment(const std::string& name) {
    if (!binary) bytes += "; " + name + "\n";
    return *this;
  }
  // A tagged item of one 64-bit value.
  Layout& Item64(const std::string& tag, int64_t value) {
    if (binary) {
      bytes += Rec(tag) + I64(8) + I64(value);
    } else {
      const std::string line = std::to_string(value) + "\n";
      bytes += tag + "\n1\n" + std::to_string(line.size()) + "\n" + line;
    }
    return *this;
  }
  Layout& Eod() {
    if (version >= 37) S("EOD");
    return *this;
  }
};

// A context whose model (the sample's, of version 37) holds a wireframe set,
// for records of old files that queue line work.
class SampleModelRecords : public testing::Test {
 protected:
  void SetUp() override {
    opened = WriteAndOpen(dir, SampleModel(37, modelfile::Form::Binary));
    ASSERT_NE(opened->model, nullptr) << opened->thrown;
    model = opened->model.get();
    c = opened->context.get();
  }
  TempDir dir;
  std::unique_ptr<OpenedModel> opened;
  RescueModel* model = nullptr;
  RescueContext* c = nullptr;
};

}  // namespace recordtest

// The wireframe tests' names for the same encodings, with floats and doubles
// given by value.
namespace wirebytes {

inline std::string I(int64_t value) { return recordtest::I64(value); }
inline std::string I4(int64_t value) { return recordtest::BigEndian(static_cast<uint64_t>(value), 4); }
inline std::string F(float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  return recordtest::F32(bits);
}
inline std::string D(double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  return recordtest::BigEndian(bits, 8);
}
inline std::string S(const std::string& text) { return recordtest::Rec(text); }
// A string value: its length, then the record (the length alone when empty).
inline std::string Str(const std::string& text) { return text.empty() ? I(0) : I(text.size()) + S(text); }
inline std::string Eod() { return recordtest::kEod; }

}  // namespace wirebytes

#endif
