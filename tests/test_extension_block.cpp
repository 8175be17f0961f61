// Extension blocks and the record protocol that ends records with tagged items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueRecord.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "TestFiles.h"

namespace {

// Takes ownership of the string that ReadString returns, so it is freed once its text has been
// copied out.
std::string ReadAll(std::unique_ptr<RescueString> s) { return s->CStr(); }

}  // namespace

TEST(ExtensionBlock, StreamFormOfAStringAndAnInt) {
  struct Case {
    int16_t binary;
    std::string bytes;
  } cases[] = {
      {0, "2\n6\nabc\n7\n"},
      {1, std::string("\0\0\0\0\0\0\0\x0b" "\0\0\0\x03" "abc" "\0\0\0\x07", 19)},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = k.binary;
    RescueExtensionBlock block(&c, 4);
    block.AppendString("abc");
    block.AppendInt(7);
    TempStream s;
    block.Write(s.get());
    EXPECT_EQ(s.Text(), k.bytes);
    // The reading constructor starts from the stream's current position, so the stream must be
    // rewound to the block's first byte.
    s.Rewind();
    RescueExtensionBlock back(&c, s.get());
    EXPECT_EQ(ReadAll(std::unique_ptr<RescueString>(back.ReadString())), "abc");
    EXPECT_EQ(back.ReadInt(), 7);
  }
}

TEST(ExtensionBlock, EveryItemKindRoundTrips) {
  // The values sit beyond the signed ranges of their widths (4000000000, 250, 65000), and 0.1f is
  // compared exactly, so each item kind must come back bit for bit in both forms.
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    RescueExtensionBlock block(&c, 1);
    block.AppendString("lgr one");
    block.AppendInt(-9);
    block.AppendUInt(4000000000u);
    block.AppendInt64(-12345);
    block.AppendByte(250);
    block.AppendUShort(65000);
    block.AppendShort(-3);
    block.AppendFloat(0.1f);
    TempStream s;
    block.Write(s.get());
    s.Rewind();
    RescueExtensionBlock back(&c, s.get());
    EXPECT_EQ(ReadAll(std::unique_ptr<RescueString>(back.ReadString())), "lgr one");
    EXPECT_EQ(back.ReadInt(), -9);
    EXPECT_EQ(back.ReadUInt(), 4000000000u);
    EXPECT_EQ(back.ReadInt64(), -12345);
    EXPECT_EQ(back.ReadByte(), 250);
    EXPECT_EQ(back.ReadUShort(), 65000);
    EXPECT_EQ(back.ReadShort(), -3);
    EXPECT_EQ(back.ReadFloat(), 0.1f);
    // Past the last item: zeros and empty strings, never past the buffer.
    EXPECT_EQ(back.ReadInt64(), 0);
    EXPECT_EQ(back.ReadFloat(), 0.0f);
    EXPECT_EQ(ReadAll(std::unique_ptr<RescueString>(back.ReadString())), "");
  }
}

TEST(ExtensionBlock, FourByteIntegerItemsReadBackZeroExtended) {
  RescueContext c;
  c.BinaryFlag = 1;
  // With a 4-byte integer width, a 64-bit item is stored in 4 bytes, as the length check on the
  // next lines shows.
  c.IntWidth = 4;
  RescueExtensionBlock block(&c, 8);
  block.AppendInt64(-1);
  EXPECT_EQ(block.length, 4);
  // -1 is stored as 0xFFFFFFFF and read back zero-extended to 4294967295, not sign-extended.
  EXPECT_EQ(block.ReadInt64(), 4294967295LL);
  try {
    // 2147483648 is one past the largest signed 32-bit value, so this append must throw a C
    // string.
    block.AppendInt64(2147483648LL);
    // Reached only if the append did not throw.
    ADD_FAILURE();
  } catch (const char* message) {
    EXPECT_STREQ(message, "Model is too large to be written in 32 bit mode.");
  }
}

TEST(ExtensionBlock, GrowsByFiftyBytesPastTheNeed) {
  RescueContext c;
  c.BinaryFlag = 1;
  RescueExtensionBlock block(&c, 2);
  block.AppendInt(1);  // needs 4 + 1 bytes
  // A full buffer grows to the current length plus the need plus 50: 0 + 5 + 50 = 55.
  EXPECT_EQ(block.capacity, 0 + 5 + 50);
  block.Reserve(10);
  // A reserve that already fits in the capacity leaves the capacity as it was.
  EXPECT_EQ(block.capacity, 55);
}

// Binary cases: a huge length, a length whose sign bit is set, and a length of 16 with only 3
// bytes behind it; text cases: a huge count, and 5 bytes stated where "abc\n" has 4.
TEST(ExtensionBlock, DamagedLengthsAreRefused) {
  struct Case {
    int16_t binary;
    std::string bytes;
  } cases[] = {
      {1, std::string("\x7f\xff\xff\xff\xff\xff\xff\xff", 8)},
      {1, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8)},
      {1, std::string("\0\0\0\0\0\0\0\x10" "abc", 11)},
      {0, "2147483647\n5\nabc\n"},
      {0, "3\n5\nabc\n"},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = k.binary;
    TempStream s(k.bytes);
    bool threw = false;
    try {
      RescueExtensionBlock block(&c, s.get());
    } catch (const char*) {
      threw = true;
    }
    EXPECT_TRUE(threw) << k.bytes;
  }
  RescueContext c;
  c.BinaryFlag = 0;
  TempStream hugeStoredLength(std::string("1\n2147483647\nx\n"));
  // In text form the stored length does not size the buffer: the string still reads, and the
  // capacity stays small.
  RescueExtensionBlock block(&c, hugeStoredLength.get());
  EXPECT_EQ(ReadAll(std::unique_ptr<RescueString>(block.ReadString())), "x");
  EXPECT_LT(block.capacity, 100);
}

namespace {

// A record tail: a known "minMax" item, an unknown one, then a known "dirtyMinMax".
void WriteTail(RescueContext& c, FILE* f) {
  RescueExtensionBlock minMax(&c, 8);
  minMax.AppendFloat(1.5f);
  minMax.AppendFloat(9.0f);
  // Each item is written under its tag, and RescueWriteEndOfRecord then closes the record's tail.
  RescueWriteTaggedItem(&c, f, "minMax", minMax);
  RescueExtensionBlock future(&c, 8);
  future.AppendString("from a newer writer");
  future.AppendInt64(77);
  RescueWriteTaggedItem(&c, f, "somethingNew", future);
  RescueExtensionBlock dirty(&c, 2);
  dirty.AppendShort(1);
  RescueWriteTaggedItem(&c, f, "dirtyMinMax", dirty);
  RescueWriteEndOfRecord(&c, f);
}

}  // namespace

TEST(RecordProtocol, UnknownTagsAreSkippedAndKnownOnesRead) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    c.FileVersion = c.ReadFileVersion = 37;
    TempStream s;
    WriteTail(c, s.get());
    // A field written after the tail shows where the reader stops.
    RescueWriteInt(&c, s.get(), 42);  // the next record's first field
    s.Rewind();
    float minimum = 0, maximum = 0;
    int16_t dirty = 0;
    std::vector<std::string> tags;
    // Each tagged block goes to the callback in file order, unknown tags included. The callback
    // reads only what it wants, yet the reader must still land past the whole tail.
    RescueReadRecordEnd(&c, s.get(), [&](const char* tag, RescueExtensionBlock& block) {
      tags.push_back(tag);
      if (std::string(tag) == "minMax") {
        minimum = block.ReadFloat();
        maximum = block.ReadFloat();
      } else if (std::string(tag) == "dirtyMinMax") {
        dirty = block.ReadShort();
      }
    });
    EXPECT_EQ(tags, (std::vector<std::string>{"minMax", "somethingNew", "dirtyMinMax"}));
    EXPECT_EQ(minimum, 1.5f);
    EXPECT_EQ(maximum, 9.0f);
    EXPECT_EQ(dirty, 1);
    int32_t next = 0;
    RescueReadInt(&c, s.get(), &next);
    // Reading 42 proves that the unread item "somethingNew" and the end marker were consumed
    // exactly.
    EXPECT_EQ(next, 42);
  }
}

TEST(RecordProtocol, VersionGatesTheTail) {
  RescueContext c;
  c.BinaryFlag = 0;
  c.FileVersion = 36;
  TempStream old;
  RescueWriteRecordComment(&c, old.get(), "RescueHistory");
  RescueWriteEndOfRecord(&c, old.get());
  // Below version 37 the end of a record writes nothing, and the record comment alone appears in
  // text.
  EXPECT_EQ(old.Text(), "; RescueHistory\n");
  c.FileVersion = 37;
  TempStream current;
  RescueWriteEndOfRecord(&c, current.get());
  EXPECT_EQ(current.Text(), "EOD\n");
  c.BinaryFlag = 1;
  TempStream binary;
  RescueWriteRecordComment(&c, binary.get(), "Block");
  RescueWriteEndOfRecord(&c, binary.get());
  EXPECT_EQ(HexString(binary.Contents()), "00 04 45 4F 44 00");

  // With the read version below 37, RescueReadRecordEnd consumes nothing and calls nothing, even
  // though "EOD\n" stands in the stream.
  c.ReadFileVersion = 36;
  int calls = 0;
  TempStream nothing(std::string("EOD\n"));
  RescueReadRecordEnd(&c, nothing.get(), [&](const char*, RescueExtensionBlock&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(nothing.Position(), 0);
}

// A record's end read first in a fresh stream (nothing read ahead yet), then
// behind a line that makes the stream read it ahead: the next record's field
// follows it either way.
TEST(RecordProtocol, TheEndIsTakenWhereverItStands) {
  struct Case {
    int16_t binary, swap;
    std::string end;  // the text form's bytes before the next field
  } cases[] = {
      {0, 0, "EOD\n"}, {0, 0, "EOD\r\n"}, {0, 0, "EOD\n\r"}, {0, 0, "EOD\r"}, {0, 0, "; note\nEOD\n"},
      {1, 0, ""},       {1, 1, ""},
  };
  for (const Case& k : cases) {
    for (bool ahead : {false, true}) {
      RescueContext c;
      c.BinaryFlag = k.binary;
      c.SwapBinaryValues = k.swap;
      c.FileVersion = c.ReadFileVersion = 37;
      TempStream s;
      if (ahead) RescueWriteStringRecord(&c, s.get(), "first");
      if (k.binary) RescueWriteEndOfRecord(&c, s.get());
      else fputs(k.end.c_str(), s.get());
      RescueWriteInt(&c, s.get(), 42);
      s.Rewind();
      char line[16];
      // Reads the "first" record's line so that the end is met after earlier input rather than at
      // the stream's start.
      if (ahead) RescueReadLineOrThrow(&c, s.get(), line, sizeof line);
      // Must consume every line-ending variant completely, or the following int read misreads 42.
      RescueSkipRecordEnd(&c, s.get());
      int32_t next = 0;
      RescueReadInt(&c, s.get(), &next);
      EXPECT_EQ(next, 42) << k.binary << k.swap << k.end << (ahead ? " read ahead" : " fresh");
    }
  }
}

TEST(RecordProtocol, ACutTailEndsWithAMessage) {
  for (int16_t binary : {0, 1}) {
    RescueContext c;
    c.BinaryFlag = binary;
    c.FileVersion = c.ReadFileVersion = 37;
    TempStream s;
    WriteTail(c, s.get());
    Bytes full = s.Contents();
    // Tries every prefix of the tail, from empty up to two bytes short of the whole; each must
    // throw rather than return.
    for (size_t cut = 0; cut + 1 < full.size(); ++cut) {
      TempStream part(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
      bool threw = false;
      try {
        RescueReadRecordEnd(&c, part.get(), [](const char*, RescueExtensionBlock&) {});
      } catch (const char*) {
        threw = true;
      }
      EXPECT_TRUE(threw) << "binary " << binary << " cut at " << cut;
    }
  }
}
