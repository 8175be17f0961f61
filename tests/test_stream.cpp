// Stream primitives: byte-exact writer output in both forms, reader parsing,
// line ends, run-length groups and damaged input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "RescueContext.h"
#include "RescueStream.h"
#include "TestFiles.h"

namespace {

// A context with the settings of every model read from a file of code version below 37.
void Use32BitWidths(RescueContext& c) {
  // Four-byte widths with swapping on: 64-bit ints and run counts then take four bytes in binary,
  // and values that do not fit make the writers throw kTooLarge, as the Stream32BitMode cases
  // check.
  c.IntWidth = c.RunCountWidth = 4;
  c.IntSwap = c.RunCountSwap = 1;
}

using Writer = std::function<void(RescueContext*, FILE*)>;

// Returns the text of a thrown C string, or an empty string when the action returns normally.
// Callers compare with "" to assert that nothing was thrown. Exceptions of any other type pass
// through and fail the test.
std::string ThrownBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const char* message) {
    return message;
  }
  return "";
}

// Runs one writer against a fresh temporary stream and returns every byte it left, so no case can
// see another case's output.
Bytes Written(RescueContext& c, const Writer& write) {
  TempStream s;
  write(&c, s.get());
  return s.Contents();
}

// Copies the characters byte for byte, so text bodies and hex-built binary bodies share one Bytes
// form in the damage cases.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The exact message the writers throw for an out-of-range value; every comparison against it is
// over the whole string.
const char kTooLarge[] = "Model is too large to be written in 32 bit mode.";

}  // namespace

// Text form puts one value and '\n' on each line. Floats print 9 significant digits (0.1f gives
// 0.100000001, 1e20f gives 1.00000002e+20), doubles print 15 (1/3 gives 0.333333333333333), NaN of
// either width is written as 0, and a string starting with ';' is written like any other.
TEST(StreamText, WritersFormatOneValueALine) {
  struct Case {
    const char* name;
    Writer write;
    const char* expected;
  } cases[] = {
      {"byte", [](RescueContext* c, FILE* f) { RescueWriteByte(c, f, 200); }, "200\n"},
      {"ushort", [](RescueContext* c, FILE* f) { RescueWriteUShort(c, f, 65535); }, "65535\n"},
      {"flag", [](RescueContext* c, FILE* f) { RescueWriteFlag(c, f, -1); }, "-1\n"},
      {"int", [](RescueContext* c, FILE* f) { RescueWriteInt(c, f, INT_MIN); }, "-2147483648\n"},
      {"uints", [](RescueContext* c, FILE* f) { uint32_t v[] = {1, 4294967295u}; RescueWriteUInts(c, f, v, 2); },
       "1\n4294967295\n"},
      {"int64", [](RescueContext* c, FILE* f) { RescueWriteInt64(c, f, -7); }, "-7\n"},
      {"runcount", [](RescueContext* c, FILE* f) { RescueWriteRunCount(c, f, 4294967296ULL); }, "4294967296\n"},
      {"float", [](RescueContext* c, FILE* f) { RescueWriteFloat(c, f, 0.1f); }, "0.100000001\n"},
      {"float exp", [](RescueContext* c, FILE* f) { RescueWriteFloat(c, f, 1e20f); }, "1.00000002e+20\n"},
      {"float nan", [](RescueContext* c, FILE* f) { RescueWriteFloat(c, f, std::nanf("")); }, "0\n"},
      {"double", [](RescueContext* c, FILE* f) { RescueWriteDouble(c, f, 1.0 / 3); }, "0.333333333333333\n"},
      {"double nan", [](RescueContext* c, FILE* f) { RescueWriteDouble(c, f, std::nan("")); }, "0\n"},
      {"string", [](RescueContext* c, FILE* f) { RescueWriteString(c, f, "a b"); }, "a b\n"},
      {"comment", [](RescueContext* c, FILE* f) { RescueWriteString(c, f, "; Block"); }, "; Block\n"},
  };
  // Each case builds its own context, so only BinaryFlag = 0 is set and no state carries from one
  // writer to the next.
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 0;
    Bytes got = Written(c, k.write);
    EXPECT_EQ(std::string(got.begin(), got.end()), k.expected) << k.name;
  }
}

// Binary form is big-endian by default. A flag takes two bytes. A string is a two-byte length that
// counts the trailing zero ("abc" gives 00 04 61 62 63 00, "" gives 00 01 00). A string starting
// with ';' writes nothing. Int64 values and run counts take eight bytes unless the 32-bit widths
// are set, and then take four.
TEST(StreamBinary, WritersStoreBigEndianValues) {
  struct Case {
    const char* name;
    bool widths32;
    Writer write;
    const char* hex;
  } cases[] = {
      {"byte", false, [](RescueContext* c, FILE* f) { RescueWriteByte(c, f, 0xAB); }, "AB"},
      {"ushort", false, [](RescueContext* c, FILE* f) { RescueWriteUShort(c, f, 0x1234); }, "12 34"},
      {"flag", false, [](RescueContext* c, FILE* f) { RescueWriteFlag(c, f, 1); }, "00 01"},
      {"int", false, [](RescueContext* c, FILE* f) { RescueWriteInt(c, f, -2); }, "FF FF FF FE"},
      {"int64 in 8", false, [](RescueContext* c, FILE* f) { RescueWriteInt64(c, f, 1); }, "00 00 00 00 00 00 00 01"},
      {"int64 in 4", true, [](RescueContext* c, FILE* f) { RescueWriteInt64(c, f, 1); }, "00 00 00 01"},
      {"int64 -1 in 4", true, [](RescueContext* c, FILE* f) { RescueWriteInt64(c, f, -1); }, "FF FF FF FF"},
      {"runcount max in 4", true, [](RescueContext* c, FILE* f) { RescueWriteRunCount(c, f, 4294967295ULL); },
       "FF FF FF FF"},
      {"runcount in 8", false, [](RescueContext* c, FILE* f) { RescueWriteRunCount(c, f, 300); },
       "00 00 00 00 00 00 01 2C"},
      {"float", false, [](RescueContext* c, FILE* f) { RescueWriteFloat(c, f, 1.0f); }, "3F 80 00 00"},
      {"double", false, [](RescueContext* c, FILE* f) { RescueWriteDouble(c, f, 1.0); }, "3F F0 00 00 00 00 00 00"},
      {"string", false, [](RescueContext* c, FILE* f) { RescueWriteString(c, f, "abc"); }, "00 04 61 62 63 00"},
      {"empty string", false, [](RescueContext* c, FILE* f) { RescueWriteString(c, f, ""); }, "00 01 00"},
      {"comment", false, [](RescueContext* c, FILE* f) { RescueWriteString(c, f, "; Block"); }, ""},
      {"int64s", true, [](RescueContext* c, FILE* f) { int64_t v[] = {2, -3}; RescueWriteInt64s(c, f, v, 2); },
       "00 00 00 02 FF FF FF FD"},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 1;
    // Version 37 keeps floats at four bytes; OldFilesHoldFloatsAsDoubles shows that a version-5
    // context writes them in eight.
    c.FileVersion = 37;
    if (k.widths32) Use32BitWidths(c);
    EXPECT_EQ(HexString(Written(c, k.write)), k.hex) << k.name;
  }
}

// With SwapBinaryValues and IntSwap both 0, values go out in host byte order. The expected bytes
// are little-endian: int 1 in four bytes, then int64 2 in eight. So the expected string holds only
// on a little-endian host.
TEST(StreamBinary, SwapOffStoresHostOrder) {
  RescueContext c;
  c.BinaryFlag = 1;
  c.FileVersion = 37;
  c.SwapBinaryValues = 0;
  c.IntSwap = 0;
  EXPECT_EQ(HexString(Written(c, [](RescueContext* c, FILE* f) {
              RescueWriteInt(c, f, 1);
              RescueWriteInt64(c, f, 2);
            })),
            "01 00 00 00 02 00 00 00 00 00 00 00");
}

// Version 5 stores a float as an eight-byte double and version 6 as four bytes. ReadFileVersion is
// set too because the reader picks its width from it. Position proves that the reader consumed
// exactly the width the writer used.
TEST(StreamBinary, OldFilesHoldFloatsAsDoubles) {
  for (int version : {5, 6}) {
    RescueContext c;
    c.BinaryFlag = 1;
    c.FileVersion = c.ReadFileVersion = version;
    TempStream s;
    RescueWriteFloat(&c, s.get(), 1.5f);
    Bytes bytes = s.Contents();
    EXPECT_EQ(bytes.size(), version == 5 ? 8u : 4u);
    s.Rewind();
    float back = 0;
    RescueReadFloat(&c, s.get(), &back);
    EXPECT_EQ(back, 1.5f);
    EXPECT_EQ(s.Position(), version == 5 ? 8 : 4);
  }
}

// In 32-bit binary mode the writers throw rather than truncate. 2^31 and -2^31 are both refused
// for int64, and 2^32 is refused for a run count.
TEST(Stream32BitMode, RefusesWhatFourBytesCannotHold) {
  struct Case {
    const char* name;
    Writer write;
  } cases[] = {
      {"int64 2^31", [](RescueContext* c, FILE* f) { RescueWriteInt64(c, f, 2147483648LL); }},
      {"int64 -2^31", [](RescueContext* c, FILE* f) { RescueWriteInt64(c, f, -2147483648LL); }},
      {"runcount 2^32", [](RescueContext* c, FILE* f) { RescueWriteRunCount(c, f, 4294967296ULL); }},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 1;
    Use32BitWidths(c);
    TempStream s;
    EXPECT_EQ(ThrownBy([&] { k.write(&c, s.get()); }), kTooLarge) << k.name;
    // The range check runs before any byte goes out, so a refused value leaves no partial record
    // in the stream.
    EXPECT_TRUE(s.Contents().empty()) << k.name << ": nothing is written";
  }
}

// Text int64 lines are read back as their low 32 bits ("4294967303" reads as 7 in
// ReadersParseLines), so values past that are refused. INT32_MIN is accepted, and UINT64_MAX is
// refused as a run count.
TEST(StreamText, RefusesSixtyFourBitValuesTheReaderCannotTakeBack) {
  RescueContext c;
  c.BinaryFlag = 0;
  TempStream s;
  EXPECT_EQ(ThrownBy([&] { RescueWriteInt64(&c, s.get(), 4294967303LL); }), kTooLarge);
  EXPECT_EQ(ThrownBy([&] { RescueWriteInt64(&c, s.get(), INT32_MIN); }), "");
  EXPECT_EQ(ThrownBy([&] { RescueWriteRunCount(&c, s.get(), UINT64_MAX); }), kTooLarge);
  // Only the accepted INT32_MIN line reaches the stream. Both refusals leave no bytes behind.
  EXPECT_EQ(s.Text(), "-2147483648\n");
}

// A data string starting with ';' is refused in both forms, because the text reader skips such
// lines and the binary writer drops them. The stream stays empty after the throw.
TEST(StreamWriters, DataStringsStartingWithSemicolonAreRefused) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    TempStream s;
    EXPECT_NE(ThrownBy([&] { RescueWriteDataString(&c, s.get(), ";name"); }), "");
    EXPECT_TRUE(s.Contents().empty());
  }
}

// Byte reads wrap ("300" gives 300 - 256 = 44). Unparsable text gives 0 and overwrites the old
// value (9 becomes 0). A flag reads "1x" as 1 and "2" as 0. Ints skip leading spaces and stop at
// the first non-digit. Int64 keeps the low 32 bits, sign-extended (2^32 + 7 gives 7), while run
// counts keep all 64. Doubles take hex ("0x10" is 16).
TEST(StreamText, ReadersParseLines) {
  struct Case {
    const char* text;
    std::function<std::string(RescueContext*, FILE*)> read;
    const char* expected;
  } cases[] = {
      {"300\n", [](RescueContext* c, FILE* f) { uint8_t v; RescueReadByte(c, f, &v); return std::to_string(v); }, "44"},
      {"x\n", [](RescueContext* c, FILE* f) { uint16_t v = 9; RescueReadUShort(c, f, &v); return std::to_string(v); }, "0"},
      {"1x\n", [](RescueContext* c, FILE* f) { int16_t v; RescueReadFlag(c, f, &v); return std::to_string(v); }, "1"},
      {"2\n", [](RescueContext* c, FILE* f) { int16_t v; RescueReadFlag(c, f, &v); return std::to_string(v); }, "0"},
      {"  -12abc\n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "-12"},
      {"4294967303\n", [](RescueContext* c, FILE* f) { int64_t v; RescueReadInt64(c, f, &v); return std::to_string(v); }, "7"},
      {"-5\n", [](RescueContext* c, FILE* f) { int64_t v; RescueReadInt64(c, f, &v); return std::to_string(v); }, "-5"},
      {"4294967303\n", [](RescueContext* c, FILE* f) { uint64_t v; RescueReadRunCount(c, f, &v); return std::to_string(v); }, "4294967303"},
      {"0.100000001\n", [](RescueContext* c, FILE* f) { float v; RescueReadFloat(c, f, &v); return std::to_string(v == 0.1f); }, "1"},
      {"+2.5e1\n", [](RescueContext* c, FILE* f) { float v; RescueReadFloat(c, f, &v); return std::to_string(v); }, "25.000000"},
      {"0x10\n", [](RescueContext* c, FILE* f) { double v; RescueReadDouble(c, f, &v); return std::to_string(v); }, "16.000000"},
      {"abc\n", [](RescueContext* c, FILE* f) { double v = 9; RescueReadDouble(c, f, &v); return std::to_string(v); }, "0.000000"},
      {"0\n", [](RescueContext* c, FILE* f) { float v = 9; RescueReadFloat(c, f, &v); return std::to_string(v); }, "0.000000"},
  };
  // Each case parses its own one-line stream, so a stray line end or a leftover buffer cannot leak
  // between cases.
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 0;
    TempStream s{std::string(k.text)};
    EXPECT_EQ(k.read(&c, s.get()), k.expected) << k.text;
  }
}

// Each line is read twice: first in a fresh stream (through the line reader,
// as nothing is read ahead yet), then behind a line that makes the stream read
// it ahead (parsed where it stands). Both give the same value, and the next
// read starts on the same line.
TEST(StreamText, NumberLinesReadTheSameWhereverTheyStand) {
  // 48 zeros then "12" makes 50 digits. Only 49 are kept, so the final '2' is dropped and the line
  // reads as ...01, that is 1.
  const std::string longLine = std::string(48, '0') + "12";  // 50 characters: the number line keeps 49
  // Worked cases: "99999999999999999999" saturates to INT64_MAX, whose low 32 bits are all ones,
  // giving -1. "-9223372036854775807" has low 32 bits 00000001, giving 1. LF CR counts as one line
  // end. A ';' line is skipped. An empty line gives 0. A NUL ends the line. "260" as a byte gives
  // 4. "-0" keeps its sign. "--5" gives 0. "1e50" overflows a float to infinity.
  struct Case {
    std::string line;  // with its line end
    std::function<std::string(RescueContext*, FILE*)> read;
    const char* expected;
  } cases[] = {
      {"12\n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "12"},
      {"-12\r\n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "-12"},
      {"12\n\r", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "12"},
      {longLine + "\n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "1"},
      {"99999999999999999999\n", [](RescueContext* c, FILE* f) { int64_t v; RescueReadInt64(c, f, &v); return std::to_string(v); }, "-1"},
      {"000000000000000000000012\n", [](RescueContext* c, FILE* f) { int64_t v; RescueReadInt64(c, f, &v); return std::to_string(v); }, "12"},
      {"-9223372036854775807\n", [](RescueContext* c, FILE* f) { int64_t v; RescueReadInt64(c, f, &v); return std::to_string(v); }, "1"},
      {"1\r\n", [](RescueContext* c, FILE* f) { int16_t v; RescueReadFlag(c, f, &v); return std::to_string(v); }, "1"},
      {"0\n\r", [](RescueContext* c, FILE* f) { int16_t v = 9; RescueReadFlag(c, f, &v); return std::to_string(v); }, "0"},
      {"10\n", [](RescueContext* c, FILE* f) { int16_t v; RescueReadFlag(c, f, &v); return std::to_string(v); }, "1"},
      {"+7\n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "7"},
      {"7 \n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "7"},
      {"; note\n7\n", [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "7"},
      {"\n", [](RescueContext* c, FILE* f) { int32_t v = 5; RescueReadInt(c, f, &v); return std::to_string(v); }, "0"},
      {std::string("3\0", 2), [](RescueContext* c, FILE* f) { int32_t v; RescueReadInt(c, f, &v); return std::to_string(v); }, "3"},
      {"260\n", [](RescueContext* c, FILE* f) { uint8_t v; RescueReadByte(c, f, &v); return std::to_string(v); }, "4"},
      {"4294967303\n", [](RescueContext* c, FILE* f) { uint64_t v; RescueReadRunCount(c, f, &v); return std::to_string(v); }, "4294967303"},
      {"0.25\r\n", [](RescueContext* c, FILE* f) { float v; RescueReadFloat(c, f, &v); return std::to_string(v); }, "0.250000"},
      {"-0\n", [](RescueContext* c, FILE* f) { float v; RescueReadFloat(c, f, &v); return std::to_string(std::signbit(v)); }, "1"},
      {"--5\n", [](RescueContext* c, FILE* f) { float v = 9; RescueReadFloat(c, f, &v); return std::to_string(v); }, "0.000000"},
      {"1e50\n", [](RescueContext* c, FILE* f) { float v; RescueReadFloat(c, f, &v); return std::to_string(std::isinf(v)); }, "1"},
      {"2.5x\n", [](RescueContext* c, FILE* f) { double v; RescueReadDouble(c, f, &v); return std::to_string(v); }, "2.500000"},
      {"0x1p4\n", [](RescueContext* c, FILE* f) { double v; RescueReadDouble(c, f, &v); return std::to_string(v); }, "16.000000"},
  };
  for (const Case& k : cases) {
    for (bool ahead : {false, true}) {
      RescueContext c;
      c.BinaryFlag = 0;
      // The trailing "8\nend\n" must yield 8 on the next read, which proves the case consumed
      // exactly its own line and line end. "end" keeps the 8 from being the last line of the
      // stream.
      TempStream s{std::string(ahead ? "first\n" : "") + k.line + "8\nend\n"};
      char line[16];
      // Reading "first" as a line fills the stream's buffer, so the case line is then parsed from
      // bytes already read ahead rather than through the line reader.
      if (ahead) RescueReadLine(&c, s.get(), line, sizeof line);
      EXPECT_EQ(k.read(&c, s.get()), k.expected) << k.line << (ahead ? " read ahead" : " fresh");
      int32_t next = 0;
      RescueReadInt(&c, s.get(), &next);
      EXPECT_EQ(next, 8) << k.line << (ahead ? " read ahead" : " fresh");
    }
  }
}

// Integer lines of every length from 1 to 20 digits, each with a sign or
// without, read in a fresh stream and behind a line that makes the stream read
// them ahead: the low 32 bits of their value (saturated past the int64 range),
// and the next read on the next line.
TEST(StreamText, IntegerLinesOfEveryLengthReadTheSame) {
  // Twenty digits, so prefixes run from 1 digit up to past the int64 range. At 20 digits,
  // 98765432109876543210 saturates to INT64_MAX and gives -1, and the negative form saturates to
  // INT64_MIN and gives 0.
  const std::string digits = "98765432109876543210";
  for (size_t length = 1; length <= digits.size(); ++length) {
    for (bool negative : {false, true}) {
      const std::string number = (negative ? "-" : "") + digits.substr(0, length);
      // Parsed as long double so out-of-range lengths can be compared without overflow; stoll
      // would throw out_of_range for them, so it is called only inside the int64 range.
      long double exact = std::stold(number);
      int64_t saturated = exact > static_cast<long double>(INT64_MAX)    ? INT64_MAX
                          : exact < static_cast<long double>(INT64_MIN) ? INT64_MIN
                                                                         : std::stoll(number);
      // Through uint64 then uint32 keeps the low 32 bits, and int32 reinterprets them. For example
      // 4294967303 = 2^32 + 7 gives 7.
      const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(saturated)));
      for (bool ahead : {false, true}) {
        RescueContext c;
        c.BinaryFlag = 0;
        // Read ahead, every number has 16 bytes or more in view.
        TempStream s{std::string(ahead ? "first\n" : "") + number + "\n8\nend of the stream\n"};
        char line[16];
        if (ahead) RescueReadLine(&c, s.get(), line, sizeof line);
        int64_t value = 0;
        // Read as int64, which must match the 32-bit result in both the fresh and the read-ahead
        // case.
        RescueReadInt64(&c, s.get(), &value);
        EXPECT_EQ(value, expected) << number << (ahead ? " read ahead" : " fresh");
        int32_t next = 0;
        RescueReadInt(&c, s.get(), &next);
        // The following 8 shows that the number's line end was consumed in both cases, whatever
        // the number's length.
        EXPECT_EQ(next, 8) << number << (ahead ? " read ahead" : " fresh");
      }
    }
  }
}

// CR LF and LF CR each end one line, a lone CR ends a line, so CR CR gives an empty line between.
// Lines starting with ';' are skipped, a ';' inside a line is kept, and a NUL ends a line.
TEST(StreamText, LineEndsAndComments) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\n", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"a\n\rb\n", {"a", "b"}},
      {"a\r\rb\n", {"a", "", "b"}},
      {"; comment\nx\n", {"x"}},
      {"; one\r\n; two\ny\n", {"y"}},
      {"a;b\n", {"a;b"}},
      {std::string("a\0b\n", 4), {"a", "b"}},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 0;
    TempStream s{k.text};
    for (const std::string& expected : k.lines) {
      char buffer[64];
      // ASSERT stops the case at a null return, so the buffer is never read after a failed call.
      ASSERT_NE(RescueReadLine(&c, s.get(), buffer, sizeof buffer), nullptr) << k.text;
      EXPECT_EQ(std::string(buffer), expected) << k.text;
    }
  }
}

// A line longer than size - 1 is cut to size - 1 characters plus the terminator, and the rest of
// it, with its line end, is skipped. For size 5, "abcdef\r\n" gives "abcd", and the next read
// gives "next".
TEST(StreamText, LongLinesAreCutAndTheirRestSkipped) {
  const std::string name(255, 'n');
  struct Case {
    const char* name;
    std::string text;
    int64_t size;
    std::vector<std::string> lines;
  } cases[] = {
      {"size - 1, its line end still consumed; then longer", "abcd\nabcdef\r\nnext\n", 5, {"abcd", "abcd", "next"}},
      // A first line is read before anything is buffered; the later ones find
      // the rest of the file in the stream's buffer.
      {"exactly the size, first line", "abcde\nnext\n", 5, {"abcd", "next"}},
      {"exactly the size", "x\nabcde\nnext\n", 5, {"x", "abcd", "next"}},
      {"exactly the size, CR LF", "x\nabcde\r\nnext\n", 5, {"x", "abcd", "next"}},
      {"exactly the size, last line", "x\nabcde\n", 5, {"x", "abcd"}},
      {"a 255-character name", "x\n" + name + "\nnext\n", 255, {"x", name.substr(0, 254), "next"}},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 0;
    TempStream s{k.text};
    for (const std::string& expected : k.lines) {
      // The bytes past the given size must stay as they were.
      char buffer[300];
      // The '#' fill shows any write past the given size. The check after the call looks at the
      // eight bytes just beyond it.
      memset(buffer, '#', sizeof buffer);
      ASSERT_NE(RescueReadLine(&c, s.get(), buffer, k.size), nullptr) << k.name;
      EXPECT_EQ(std::string(buffer), expected) << k.name;
      EXPECT_EQ(std::string(buffer + k.size, 8), "########") << k.name;
    }
  }
}

// A last line with no line end still returns null, but the buffer holds its text ("tail"). A
// second call also returns null. Value readers throw a message containing "end of file" instead of
// returning.
TEST(StreamText, EndOfFileGivesNullLineAndThrowingValues) {
  RescueContext c;
  c.BinaryFlag = 0;
  TempStream s{std::string("tail")};
  char buffer[16];
  EXPECT_EQ(RescueReadLine(&c, s.get(), buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "tail");
  EXPECT_EQ(RescueReadLine(&c, s.get(), buffer, sizeof buffer), nullptr);
  int32_t v;
  // find is used, not equality, because the message carries more than the phrase.
  EXPECT_NE(ThrownBy([&] { RescueReadInt(&c, s.get(), &v); }).find("end of file"), std::string::npos);
}

// The length 0x012C = 300 counts 299 'x' bytes and the zero. A 256-byte buffer keeps 255
// characters and the terminator, and the rest of the record is skipped, so the next record, length
// 2 holding "y", reads whole.
TEST(StreamBinary, LongStringRecordIsCutAndSkipped) {
  Bytes bytes = {0x01, 0x2C};  // 300
  for (int i = 0; i < 299; ++i) bytes.push_back('x');
  bytes.push_back(0);
  bytes.push_back(0x00);
  bytes.push_back(0x02);
  bytes.push_back('y');
  bytes.push_back(0);
  RescueContext c;
  c.BinaryFlag = 1;
  TempStream s(bytes);
  char buffer[256];
  ASSERT_NE(RescueReadLine(&c, s.get(), buffer, sizeof buffer), nullptr);
  EXPECT_EQ(strlen(buffer), 255u);
  ASSERT_NE(RescueReadLine(&c, s.get(), buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "y");
}

// The record claims three bytes with no zero among them. A three-byte buffer still gets "ab" and a
// terminator, so the result is always a C string within size.
TEST(StreamBinary, StringRecordWithoutZeroStillEndsInOne) {
  RescueContext c;
  c.BinaryFlag = 1;
  TempStream s(HexBytes("00 03 61 62 63"));
  char buffer[3];
  RescueReadLine(&c, s.get(), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ab");
}

// Each value is read where it stands: first in a fresh stream, inside the
// bytes the stream has read ahead, and across the end of what it read ahead
// (its buffer of 16 bytes, behind 4 and 14 bytes taken).
TEST(StreamBinary, StoredWidthsDriveSixtyFourBitReads) {
  // IntWidth, RunCountWidth and their swap flags decide how 64-bit values are read. Four-byte ints
  // sign-extend and counts zero-extend: FF FF FF FE reads as -2 and as 0xFFFFFFFE. With swap 0 the
  // bytes are in host order, which is little-endian for these cases.
  struct Case {
    int width;
    int16_t swap;
    const char* hex;
    int64_t expectedInt;
    uint64_t expectedCount;
  } cases[] = {
      {8, 1, "FF FF FF FF FF FF FF FE", -2, 0xFFFFFFFFFFFFFFFEULL},
      {4, 1, "FF FF FF FE", -2, 0xFFFFFFFEULL},  // ints sign-extend, counts zero-extend
      {4, 0, "FE FF FF FF", -2, 0xFFFFFFFEULL},
      {4, 1, "FF FF FF FF", -1, 0xFFFFFFFFULL},
      {4, 1, "80 00 00 00", INT32_MIN, 0x80000000ULL},
      {8, 0, "01 00 00 00 00 00 00 00", 1, 1},
  };
  TempDir dir;
  for (const Case& k : cases) {
    // Offsets of 0, 4 and 14 put the value at the start of the 16-byte buffer, inside it, and
    // across its end (14 + 4 or 8 bytes passes 16).
    for (size_t taken : {0, 4, 14}) {
      Bytes bytes(taken, 0);
      const Bytes value = HexBytes(k.hex);
      bytes.insert(bytes.end(), value.begin(), value.end());
      // Sixteen zero bytes after the value mean a refill always has data to read, so the crossing
      // case really spans two buffer loads.
      bytes.resize(bytes.size() + 16, 0);
      dir.Write("values", bytes);
      RescueContext c;
      c.BinaryFlag = 1;
      c.IntWidth = c.RunCountWidth = k.width;
      c.IntSwap = c.RunCountSwap = k.swap;
      const std::string where = std::string(k.hex) + " behind " + std::to_string(taken);
      for (bool count : {false, true}) {
        char buffer[16];
        FILE* f = fopen(dir.File("values").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Fixing the buffer at 16 bytes is what makes "taken" decide where the value falls
        // relative to a refill. The local buffer is released by fclose before it goes out of
        // scope.
        setvbuf(f, buffer, _IOFBF, sizeof buffer);
        char skipped[16];
        ASSERT_EQ(fread(skipped, 1, taken, f), taken);
        if (count) {
          uint64_t n = 0;
          RescueReadRunCount(&c, f, &n);
          EXPECT_EQ(n, k.expectedCount) << where;
        } else {
          int64_t i = 0;
          RescueReadInt64(&c, f, &i);
          EXPECT_EQ(i, k.expectedInt) << where;
        }
        // ftell shows that exactly the stored width was consumed, whether the value sat in the
        // buffer or crossed a refill.
        EXPECT_EQ(ftell(f), static_cast<long>(taken + value.size())) << where;
        fclose(f);
      }
    }
  }
}

// A width of 3 is neither 4 nor 8. Reading leaves the value at 42 and the position at 0, and
// writing leaves the stream empty.
TEST(StreamBinary, OddWidthReadsAndWritesNothing) {
  RescueContext c;
  c.BinaryFlag = 1;
  c.IntWidth = 3;
  TempStream s(HexBytes("00 00 00 07"));
  int64_t v = 42;
  RescueReadInt64(&c, s.get(), &v);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(s.Position(), 0);
  TempStream w;
  RescueWriteInt64(&c, w.get(), 5);
  EXPECT_TRUE(w.Contents().empty());
}

TEST(StreamRoundTrip, EveryFileTheLibraryWritesReadsBack) {
  // A fresh context, and the settings of old files, in both forms.
  for (int16_t binary : {0, 1}) {
    for (bool widths32 : {false, true}) {
      RescueContext c;
      c.BinaryFlag = binary;
      c.FileVersion = c.ReadFileVersion = 37;
      if (widths32) Use32BitWidths(c);
      TempStream s;
      // 2^40 + 3 needs eight bytes, so it is used only in eight-byte binary. The other forms use
      // -2147483647, which the four-byte binary writer and the text writer both accept.
      int64_t big = binary && !widths32 ? (int64_t(1) << 40) + 3 : -2147483647;
      RescueWriteInt64(&c, s.get(), big);
      RescueWriteRunCount(&c, s.get(), 4000000000ULL);
      RescueWriteFloat(&c, s.get(), -0.0f);
      RescueWriteDouble(&c, s.get(), 1e300);
      RescueWriteFlag(&c, s.get(), 1);
      // The comment string must not reach the reader as data. Text reading skips the ';' line and
      // binary writing drops it, so the next line read is "name".
      RescueWriteString(&c, s.get(), "; comment");
      RescueWriteString(&c, s.get(), "name");
      s.Rewind();
      int64_t i;
      uint64_t n;
      float f;
      double d;
      int16_t flag;
      char line[16];
      RescueReadInt64(&c, s.get(), &i);
      RescueReadRunCount(&c, s.get(), &n);
      RescueReadFloat(&c, s.get(), &f);
      RescueReadDouble(&c, s.get(), &d);
      RescueReadFlag(&c, s.get(), &flag);
      RescueReadLine(&c, s.get(), line, sizeof line);
      EXPECT_EQ(i, big);
      EXPECT_EQ(n, 4000000000ULL);
      // Equality alone cannot tell -0 from 0. signbit shows that the sign survives both forms.
      EXPECT_TRUE(f == 0.0f && std::signbit(f));
      EXPECT_EQ(d, 1e300);
      EXPECT_EQ(flag, 1);
      EXPECT_STREQ(line, "name");
    }
  }
}

// ---- run-length code ---------------------------------------------------------

TEST(RunLength, FloatGroupsAsWritten) {
  // Binary groups: codes 1 to 250 are a run of that many copies of one value (FA is 250), FD is a
  // literal list with a one-byte length, and FE and FF are a list and a run with a stored run
  // count. NaN never equals itself, so two NaNs form a list. -0 and 0 compare equal, so they form
  // one run holding the first value's bits (80000000).
  struct Case {
    const char* name;
    std::vector<float> values;
    const char* hex;
  } cases[] = {
      {"lone value before runs", {1, 1, 1, 2, 3, 3}, "03 3F800000 01 40000000 02 40400000"},
      {"literal list", {1, 2, 3, 4}, "FD 04 3F800000 40000000 40400000 40800000"},
      {"list ends before a pair", {1, 2, 3, 3}, "FD 02 3F800000 40000000 02 40400000"},
      {"single", {1}, "01 3F800000"},
      {"run of 250", std::vector<float>(250, 1), "FA 3F800000"},
      {"empty", {}, ""},
      {"nan never joins a run", {NAN, NAN}, "FD 02 7FC00000 7FC00000"},
      {"zero and minus zero are one run", {-0.0f, 0.0f}, "02 80000000"},
  };
  // FileVersion 37 keeps each float at four bytes, matching the hex cases.
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 1;
    c.FileVersion = 37;
    Bytes got = Written(c, [&](RescueContext* c, FILE* f) {
      RescueWriteRunLengthFloats(c, f, k.values.data(), static_cast<int64_t>(k.values.size()), 1);
    });
    // The case hex packs each float's four bytes without spaces, so both sides are normalised
    // through HexBytes before comparing.
    EXPECT_EQ(HexString(got), HexString(HexBytes(k.hex))) << k.name;
  }
}

// Text form puts each code and each value on its own line: run of 3 of 1, single 2, run of 2 of 3.
TEST(RunLength, TextFormIsOneItemALine) {
  RescueContext c;
  c.BinaryFlag = 0;
  float values[] = {1, 1, 1, 2, 3, 3};
  Bytes got = Written(c, [&](RescueContext* c, FILE* f) { RescueWriteRunLengthFloats(c, f, values, 6, 1); });
  EXPECT_EQ(std::string(got.begin(), got.end()), "3\n1\n1\n2\n2\n3\n");
}

// 300 passes the 250 a one-byte code can count. The run becomes FF, a four-byte count 0x12C and
// the value. The list becomes FE, the same count and 300 four-byte values, so 1 + 4 + 1200 bytes.
TEST(RunLength, LongGroupsUseRunCounts) {
  RescueContext c;
  c.BinaryFlag = 1;
  c.FileVersion = 37;
  Use32BitWidths(c);
  std::vector<int32_t> same(300, 7), distinct(300);
  for (int i = 0; i < 300; ++i) distinct[i] = i;
  Bytes runs = Written(c, [&](RescueContext* c, FILE* f) { RescueWriteRunLengthInts(c, f, same.data(), 300, 1); });
  EXPECT_EQ(HexString(runs), "FF 00 00 01 2C 00 00 00 07");
  Bytes list = Written(c, [&](RescueContext* c, FILE* f) { RescueWriteRunLengthInts(c, f, distinct.data(), 300, 1); });
  ASSERT_EQ(list.size(), 1u + 4u + 300u * 4u);
  EXPECT_EQ(HexString(Bytes(list.begin(), list.begin() + 9)), "FE 00 00 01 2C 00 00 00 00");
}

TEST(RunLength, RoundTripsEveryElementTypeInBothForms) {
  // 260 equal values pass the 250 a short run holds, 255 distinct values form a literal list, then
  // a pair and a lone value, so all group kinds occur.
  std::vector<double> pattern;
  for (int i = 0; i < 260; ++i) pattern.push_back(5);
  for (int i = 0; i < 255; ++i) pattern.push_back(i);
  pattern.push_back(9);
  pattern.push_back(9);
  pattern.push_back(-1);
  const int64_t n = static_cast<int64_t>(pattern.size());
  for (int16_t binary : {0, 1}) {
    // runLength 0 must also round trip, and the reader must be told the same mode the writer used.
    for (int16_t runLength : {0, 1}) {
      RescueContext c;
      c.BinaryFlag = binary;
      c.FileVersion = c.ReadFileVersion = 37;
      std::vector<float> f(pattern.begin(), pattern.end()), f2(n);
      std::vector<double> d(pattern.begin(), pattern.end()), d2(n);
      std::vector<int32_t> i(pattern.begin(), pattern.end()), i2(n);
      std::vector<int64_t> l(pattern.begin(), pattern.end()), l2(n);
      TempStream s;
      RescueWriteRunLengthFloats(&c, s.get(), f.data(), n, runLength);
      RescueWriteRunLengthDoubles(&c, s.get(), d.data(), n, runLength);
      RescueWriteRunLengthInts(&c, s.get(), i.data(), n, runLength);
      RescueWriteRunLengthInt64s(&c, s.get(), l.data(), n, runLength);
      s.Rewind();
      RescueReadRunLengthFloats(&c, s.get(), f2.data(), n, runLength);
      RescueReadRunLengthDoubles(&c, s.get(), d2.data(), n, runLength);
      RescueReadRunLengthInts(&c, s.get(), i2.data(), n, runLength);
      RescueReadRunLengthInt64s(&c, s.get(), l2.data(), n, runLength);
      EXPECT_EQ(f, f2);
      EXPECT_EQ(d, d2);
      EXPECT_EQ(i, i2);
      EXPECT_EQ(l, l2);
      // After four bodies the stream must be at EOF, so no reader left or took extra bytes.
      EXPECT_EQ(getc(s.get()), EOF) << "every byte consumed";
    }
  }
}

TEST(RunLength, ReaderTakesOddCodesAsRuns) {
  // Code 0 reads one value and fills nothing; 251 fills 251 values.
  RescueContext c;
  c.BinaryFlag = 0;
  TempStream s{std::string("0\n9\n2\n4\n")};
  int32_t v[2] = {0, 0};
  // If code 0 filled a value, v[0] would be 9. Code 2 then fills both slots with 4.
  RescueReadRunLengthInts(&c, s.get(), v, 2, 1);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 4);
}

// Every group claims more values than the three left: a run and a list of 5, and stored counts of
// 10^12. Each must throw before filling past v.
TEST(RunLength, GroupsNeverFillPastTheBuffer) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"short run", "5\n1\n"},
      {"literal list", "253\n5\n1\n2\n3\n4\n5\n"},
      {"long run", "255\n1000000000000\n1\n"},
      {"long list", "254\n1000000000000\n1\n"},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 0;
    TempStream s{std::string(k.text)};
    int32_t v[3] = {0, 0, 0};
    EXPECT_NE(ThrownBy([&] { RescueReadRunLengthInts(&c, s.get(), v, 3, 1); }), "") << k.name;
  }
}

// Bodies far larger than what the stream reads ahead at a time: groups of every
// kind cross its end, literal lists are longer than it, and the next value
// after the body is read from where the body ends.
TEST(RunLength, LongBodiesReadBackInEveryFormAndWidth) {
  std::vector<double> pattern;
  uint32_t seed = 1;
  // Fixed linear congruential constants and seed make the pattern the same on every run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  while (pattern.size() < 40000) {
    uint32_t r = next();
    // Lengths of 1 to 600, 1 to 20 or 2000 to 4999 mix short and long runs and lists, some of them
    // longer than one read-ahead chunk.
    size_t length = r % 3 == 0 ? 1 + r % 600 : r % 3 == 1 ? 1 + r % 20 : 2000 + r % 3000;
    bool run = (r >> 8) % 2 == 0;
    // Values are multiples of 1/8 below 12500. Adding the index keeps list neighbours distinct,
    // and every sum stays exact in a float, so all four element types compare exactly after
    // reading back.
    double value = static_cast<double>(next() % 100000) / 8;
    for (size_t e = 0; e < length; ++e) pattern.push_back(run ? value : value + static_cast<double>(pattern.size()));
  }
  const int64_t n = static_cast<int64_t>(pattern.size());
  struct Form {
    const char* name;
    int16_t binary;
    int width;
    int16_t swap;
    int32_t version;
    bool crlf;  // text lines ended by CR LF
  } forms[] = {{"text", 0, 8, 1, 37, false},
               {"text, CR LF", 0, 8, 1, 37, true},
               {"binary", 1, 8, 1, 37, false},
               {"binary, 4-byte counts unswapped", 1, 4, 0, 37, false},
               {"binary, floats stored as doubles", 1, 8, 1, 5, false}};
  for (const Form& form : forms) {
    RescueContext c;
    c.BinaryFlag = form.binary;
    c.FileVersion = c.ReadFileVersion = form.version;
    c.IntWidth = c.RunCountWidth = form.width;
    // One swap setting is applied to ints, counts and other binary values, so the unswapped form
    // covers all three.
    c.IntSwap = c.RunCountSwap = c.SwapBinaryValues = form.swap;
    std::vector<float> f(pattern.begin(), pattern.end()), f2(n);
    std::vector<double> d(pattern.begin(), pattern.end()), d2(n);
    std::vector<int32_t> i(pattern.begin(), pattern.end()), i2(n);
    std::vector<int64_t> l(pattern.begin(), pattern.end()), l2(n);
    TempStream w;
    RescueWriteRunLengthFloats(&c, w.get(), f.data(), n, 1);
    RescueWriteRunLengthDoubles(&c, w.get(), d.data(), n, 1);
    RescueWriteRunLengthInts(&c, w.get(), i.data(), n, 1);
    RescueWriteRunLengthInt64s(&c, w.get(), l.data(), n, 1);
    // A plain, non-run-length float body follows, then 77, so the end of each body is checked by
    // the next read.
    RescueWriteRunLengthFloats(&c, w.get(), f.data(), n, 0);
    RescueWriteInt(&c, w.get(), 77);
    Bytes bytes = w.Contents();
    // Only text forms set crlf. A CR is inserted before every LF so each line ends in CR LF.
    if (form.crlf) {
      Bytes crlf;
      for (unsigned char b : bytes) {
        if (b == '\n') crlf.push_back('\r');
        crlf.push_back(b);
      }
      bytes.swap(crlf);
    }
    TempStream s(bytes);
    RescueReadRunLengthFloats(&c, s.get(), f2.data(), n, 1);
    EXPECT_EQ(f, f2) << form.name;
    RescueReadRunLengthDoubles(&c, s.get(), d2.data(), n, 1);
    EXPECT_EQ(d, d2) << form.name;
    RescueReadRunLengthInts(&c, s.get(), i2.data(), n, 1);
    EXPECT_EQ(i, i2) << form.name;
    RescueReadRunLengthInt64s(&c, s.get(), l2.data(), n, 1);
    EXPECT_EQ(l, l2) << form.name;
    std::fill(f2.begin(), f2.end(), 0.0f);
    RescueReadRunLengthFloats(&c, s.get(), f2.data(), n, 0);
    EXPECT_EQ(f, f2) << form.name;
    int32_t after = 0;
    RescueReadInt(&c, s.get(), &after);
    EXPECT_EQ(after, 77) << form.name;
    // EOF after 77 shows that no body was misread in length.
    EXPECT_EQ(getc(s.get()), EOF) << form.name;
  }
}

// A stream that cannot seek back (a pipe) is never read past the body it is asked for.
TEST(RunLength, LongBodyThroughAPipeEndsWhereItEnds) {
  for (int16_t binary : {1, 0}) {
    RescueContext c;
    c.BinaryFlag = binary;
    c.FileVersion = c.ReadFileVersion = 37;
    const int64_t n = 100000;
    std::vector<float> values(static_cast<size_t>(n)), back(static_cast<size_t>(n));
    // Index e maps to e / 3 when e / 3 is even and to e otherwise, so runs of three alternate with
    // distinct values, giving both runs and lists across the whole body.
    for (int64_t e = 0; e < n; ++e) values[e] = static_cast<float>(e / 3 % 2 == 0 ? e / 3 : e);
    TempStream w;
    RescueWriteRunLengthFloats(&c, w.get(), values.data(), n, 1);
    RescueWriteInt(&c, w.get(), 77);
    Bytes bytes = w.Contents();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The writer runs on its own thread so the pipe can be fed while the reader drains it,
    // whatever the body's size.
    std::thread writer([&] {
      FILE* out = fdopen(ends[1], "wb");
      fwrite(bytes.data(), 1, bytes.size(), out);
      fclose(out);
    });
    FILE* in = fdopen(ends[0], "rb");
    int32_t after = 0;
    std::string message = ThrownBy([&] {
      RescueReadRunLengthFloats(&c, in, back.data(), n, 1);
      // Reading 77 right after the body fails if the reader consumed any bytes past the body,
      // because a pipe cannot seek back.
      RescueReadInt(&c, in, &after);
    });
    // Draining the rest lets a still-writing thread finish its fwrite, so join cannot wait
    // forever.
    while (getc(in) != EOF) {
    }
    fclose(in);
    writer.join();
    EXPECT_EQ(message, "") << "binary " << binary;
    EXPECT_EQ(back, values) << "binary " << binary;
    EXPECT_EQ(after, 77) << "binary " << binary;
  }
}

// Damage is reported with the same message, at the byte where reading
// stopped, wherever the reader meets it.
TEST(RunLength, DamageIsReportedAtItsByte) {
  // The byte number is where reading stopped. "05 3F800000" stops after the code at byte 1. FF
  // with the count 256 in eight bytes stops at 9. Text "-1" as a long run's count gives 2^64 - 1.
  // "509" as a byte wraps to 253, a literal list.
  struct Case {
    const char* name;
    int16_t binary;
    std::string body;  // 4 values: floats in binary (hex), ints in text
    const char* message;
  } cases[] = {
      {"short run past the values left", 1, "05 3F800000",
       "Damaged run-length data at byte 1: a group of 5 values passes the 4 values still to be filled."},
      {"long run past the values left", 1, "FF 00000000 00000100 3F800000",
       "Damaged run-length data at byte 9: a group of 256 values passes the 4 values still to be filled."},
      {"literal list past the values left", 1, "FD 05 3F800000",
       "Damaged run-length data at byte 2: a group of 5 values passes the 4 values still to be filled."},
      {"long literal list past the values left", 1, "FE 7FFFFFFF FFFFFFFF",
       "Damaged run-length data at byte 9: a group of 9223372036854775807 values passes the 4 values still to be "
       "filled."},
      {"end in a run count", 1, "FF 000000", "Unexpected end of file at byte 4 while reading a run count."},
      {"end before a run's value", 1, "04", "Unexpected end of file at byte 1 while reading a float."},
      {"end in a run's value", 1, "04 3F80", "Unexpected end of file at byte 3 while reading a float."},
      {"end in a literal list", 1, "FD 04 3F800000 40", "Unexpected end of file at byte 7 while reading float values."},
      {"end before a group", 1, "02 3F800000", "Unexpected end of file at byte 5 while reading a byte."},
      {"text run past the values left", 0, "5\n1\n",
       "Damaged run-length data at byte 2: a group of 5 values passes the 4 values still to be filled."},
      {"text literal list past the values left", 0, "253\n5\n1\n",
       "Damaged run-length data at byte 6: a group of 5 values passes the 4 values still to be filled."},
      {"text long run of a negative count", 0, "255\n-1\n1\n",
       "Damaged run-length data at byte 7: a group of 18446744073709551615 values passes the 4 values still to be "
       "filled."},
      {"text code written as 509", 0, "509\n5\n1\n",
       "Damaged run-length data at byte 6: a group of 5 values passes the 4 values still to be filled."},
      {"text end before a run's value", 0, "4\n", "Unexpected end of file at byte 2 while reading an integer."},
      {"text value cut by the end", 0, "253\n3\n1\n2", "Unexpected end of file at byte 9 while reading an integer."},
      {"text end before a group", 0, "2\n1\n", "Unexpected end of file at byte 4 while reading a byte."},
  };
  // Where the damaged body stands: first in the stream (nothing read ahead
  // yet), after a short group (in the stream's buffer), or after a long
  // literal list (past the first chunk a long body is read in).
  enum Place { kFirst, kAfterAShortGroup, kAfterALongList };
  for (const Case& k : cases) {
    for (Place place : {kFirst, kAfterAShortGroup, kAfterALongList}) {
      RescueContext c;
      c.BinaryFlag = k.binary;
      c.FileVersion = c.ReadFileVersion = 37;
      Bytes bytes;
      int64_t before = 0;  // values before the damaged body
      if (place == kAfterAShortGroup) {
        // The short group fills 3 values, and the body then gets 4 more slots, so "4 values still
        // to be filled" holds in every place.
        bytes = k.binary ? HexBytes("03 40400000") : Text("3\n9\n");
        before = 3;
      } else if (place == kAfterALongList) {
        before = 150000;
        TempStream list;
        std::vector<float> floats(static_cast<size_t>(before));
        std::vector<int32_t> ints(static_cast<size_t>(before));
        // Even indexes give 0 to 6 and odd ones give 10 to 16, so neighbours always differ and the
        // prefix is written as literal lists of 150000 values.
        for (int64_t e = 0; e < before; ++e) floats[e] = static_cast<float>(ints[e] = static_cast<int32_t>(e % 7 + e % 2 * 10));
        if (k.binary) RescueWriteRunLengthFloats(&c, list.get(), floats.data(), before, 1);
        else RescueWriteRunLengthInts(&c, list.get(), ints.data(), before, 1);
        bytes = list.Contents();
      }
      // Bytes before the body. Every byte number in the expected message moves by this amount.
      int64_t shift = static_cast<int64_t>(bytes.size());
      Bytes body = k.binary ? HexBytes(k.body.c_str()) : Text(k.body);
      bytes.insert(bytes.end(), body.begin(), body.end());
      TempStream s(bytes);
      std::string expected = k.message;
      // The same damage, further on by the bytes before it.
      size_t at = expected.find("at byte ") + 8;
      size_t stop = expected.find_first_not_of("0123456789", at);
      // For example, "at byte 1" after the 5-byte short group becomes "at byte 6".
      expected.replace(at, stop - at, std::to_string(std::stoll(expected.substr(at, stop - at)) + shift));
      std::string message = ThrownBy([&] {
        if (k.binary) {
          // before + 4 slots leave exactly 4 for the damaged body, matching the count in every
          // message.
          std::vector<float> v(static_cast<size_t>(before + 4));
          RescueReadRunLengthFloats(&c, s.get(), v.data(), static_cast<int64_t>(v.size()), 1);
        } else {
          std::vector<int32_t> v(static_cast<size_t>(before + 4));
          RescueReadRunLengthInts(&c, s.get(), v.data(), static_cast<int64_t>(v.size()), 1);
        }
      });
      EXPECT_EQ(message, expected) << k.name << ", place " << place;
    }
  }
}

// ---- damaged input -----------------------------------------------------------

TEST(StreamDamage, EveryPrefixOfAValidStreamThrowsOrReads) {
  // Every proper prefix of a valid stream must throw rather than return quietly. Cuts run from 0
  // bytes up to one byte short of the whole.
  for (int16_t binary : {0, 1}) {
    RescueContext w;
    w.BinaryFlag = binary;
    w.FileVersion = 37;
    TempStream s;
    std::vector<float> values = {1, 1, 1, 2, 3, 3, 4, 5, 6};
    RescueWriteInt64(&w, s.get(), 9);
    RescueWriteString(&w, s.get(), "label");
    RescueWriteRunLengthFloats(&w, s.get(), values.data(), 9, 1);
    RescueWriteDouble(&w, s.get(), 2.5);
    Bytes full = s.Contents();
    for (size_t cut = 0; cut < full.size(); ++cut) {
      RescueContext c;
      c.BinaryFlag = binary;
      c.ReadFileVersion = 37;
      TempStream part(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
      std::string message = ThrownBy([&] {
        int64_t n;
        char line[16];
        std::vector<float> back(9);
        double d;
        RescueReadInt64(&c, part.get(), &n);
        // The throwing line reader is used because plain RescueReadLine returns null at the end of
        // file instead of throwing.
        RescueReadLineOrThrow(&c, part.get(), line, sizeof line);
        RescueReadRunLengthFloats(&c, part.get(), back.data(), 9, 1);
        RescueReadDouble(&c, part.get(), &d);
      });
      EXPECT_NE(message, "") << "binary " << binary << " cut at " << cut;
    }
  }
}

// A stored count is checked against the bytes left: 64 bytes of 4-byte items hold 16, so 16 passes
// and 17 is refused. After 4 bytes are read, 60 bytes hold 15, so 16 is refused. Negative and huge
// counts are refused as well.
TEST(StreamDamage, StoredCountsAreCheckedAgainstTheBytesLeft) {
  struct Case {
    int64_t count;
    int read;  // bytes read before the check; after a read the stream's buffer holds the rest of the file
    bool refused;
  } cases[] = {{0, 0, false},       {16, 0, false},        {17, 0, true},  {-1, 0, true},
               {INT_MAX, 0, true},  {INT64_MAX, 0, true},  {15, 4, false}, {16, 4, true}};
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = 1;
    TempStream s(Bytes(64, 0));  // 64 bytes hold 16 items of 4 bytes
    unsigned char head[8];
    ASSERT_EQ(fread(head, 1, static_cast<size_t>(k.read), s.get()), static_cast<size_t>(k.read));
    std::string message = ThrownBy([&] { RescueCheckStoredCount(&c, s.get(), k.count, 4, "value count"); });
    // The message starts "Damaged file at byte N:", where N is the bytes already read, and it
    // contains the label passed to the check.
    EXPECT_EQ(!message.empty(), k.refused) << k.count << " after " << k.read;
    if (k.refused) {
      EXPECT_EQ(message.rfind("Damaged file at byte " + std::to_string(k.read) + ":", 0), 0u) << message;
      EXPECT_NE(message.find("value count"), std::string::npos);
    }
  }
}

// The given number of bytes are reversed in place, so with an odd length the middle byte stays
// put. A length of 0 leaves the bytes untouched.
TEST(StreamSwap, ReversesBytesInPlace) {
  unsigned char bytes[] = {1, 2, 3, 4, 5};
  RescueSwapBytes(bytes, 5);
  EXPECT_EQ(HexString(Bytes(bytes, bytes + 5)), "05 04 03 02 01");
  RescueSwapBytes(bytes, 0);
  EXPECT_EQ(bytes[0], 5);
}
