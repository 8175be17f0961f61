// RescueString: growth, comparison, escaping and the stream form in both encodings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "RescueContext.h"
#include "RescueString.h"
#include "TestFiles.h"

// A string constructed with no argument has no buffer at all, so its text is null and its length
// is 0 until a call allocates one.
TEST(RescueString, BuffersAppearAsDocumented) {
  RescueString absent;
  EXPECT_EQ(absent.text, nullptr);
  EXPECT_EQ(absent.Length(), 0);
  // Concat on a string with no buffer allocates 20 bytes, even when the text it adds is empty.
  absent.Concat("");
  ASSERT_NE(absent.text, nullptr);
  EXPECT_EQ(absent.capacity, 20u);

  RescueString other;
  // CStr on a buffer-less string allocates the buffer, so the capacity check that follows sees 10
  // and not 0.
  EXPECT_STREQ(other.CStr(), "");
  EXPECT_EQ(other.capacity, 10u);

  RescueString copy("abcdefgh");
  // Built from text, the capacity is exact: 8 characters plus the terminator make 9.
  EXPECT_EQ(copy.capacity, 9u);
  RescueString sized(10);
  sized.Assign("abcdefgh");
  sized.Append("xy");
  // Appending 2 characters to 8 in a 10-byte buffer makes it grow to the old 10, plus the 2 added,
  // plus 255 spare, which is 267.
  EXPECT_EQ(sized.capacity, 10u + 2u + 255u);
  EXPECT_STREQ(sized.text, "abcdefghxy");

  RescueString fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromNull.text, nullptr);
  // A sized buffer of 0 still reserves one byte, for the terminator.
  RescueString tiny(0);
  EXPECT_EQ(tiny.capacity, 1u);
}

TEST(RescueString, AppendsChainAndNumbers) {
  RescueString s("Error writing to Rescue Triplet File:");
  // Append and AppendNumber return the string itself, so calls chain, and a negative number keeps
  // its sign.
  s.Append("/m.bin.5")->Append(" (")->AppendNumber(-5)->Append(")");
  EXPECT_STREQ(s.text, "Error writing to Rescue Triplet File:/m.bin.5 (-5)");
  RescueString n;
  // A value above 32 bits is printed whole, so AppendNumber takes a 64-bit argument.
  n.AppendNumber(4294967303LL);
  EXPECT_STREQ(n.text, "4294967303");
  // The NUL character is not stored: if it were, STREQ would stop before the x and the next check
  // would fail.
  n.AppendChar('\0');
  n.AppendChar('x');
  EXPECT_STREQ(n.text, "4294967303x");
  // Concat of null changes nothing, and Assign of null leaves an empty text rather than a null
  // buffer.
  n.Concat(nullptr);
  n.Assign(nullptr);
  EXPECT_STREQ(n.text, "");
}

TEST(RescueString, AssignAndAdopt) {
  RescueString a("first"), b("second"), empty("");
  a.AssignFrom(&b);
  EXPECT_STREQ(a.text, "second");
  a.AssignFrom(&empty);
  EXPECT_STREQ(a.text, "");
  // Assigning a string to itself keeps its text intact.
  b.AssignFrom(&b);
  EXPECT_STREQ(b.text, "second");
  char* heap = static_cast<char*>(malloc(4));
  strcpy(heap, "abc");
  // Adopt takes over the malloc'd pointer without copying it and sets the capacity to the length
  // plus the terminator: 3 + 1 = 4. The test never frees heap, so the string keeps it from here
  // on.
  a.Adopt(heap);
  EXPECT_EQ(a.text, heap);
  EXPECT_EQ(a.capacity, 4u);
}

TEST(RescueString, EqualsAndSuffixes) {
  RescueString absent, empty(""), name("a.TMP");
  // An absent string equals nothing, not even "", so null and empty stay distinct.
  EXPECT_FALSE(absent.Equals(""));
  EXPECT_TRUE(empty.Equals(""));
  EXPECT_TRUE(name.Equals("a.TMP"));
  EXPECT_FALSE(name.Equals("a.tmp"));
  // The suffix match ignores case. An empty suffix matches any present text, but a suffix longer
  // than the text ("mp" against ".tmp") fails, and so does any suffix on an absent string.
  EXPECT_TRUE(name.EndsWithNoCase(".tmp"));
  EXPECT_TRUE(name.EndsWithNoCase(""));
  EXPECT_FALSE(RescueString("mp").EndsWithNoCase(".tmp"));
  EXPECT_FALSE(absent.EndsWithNoCase(".tmp"));
  EXPECT_FALSE(absent.EndsWithNoCase(""));
}

TEST(RescueString, EscapeAndUnescape) {
  // Escape turns a space into '+'. Slash, semicolon, '+', '%', tab and bytes above 127 become '%'
  // and two lowercase hex digits. Letters, digits and '.' stay as they are, so each row must also
  // survive Unescape unchanged.
  struct Case {
    std::string in, escaped;
  } escapes[] = {
      {"a b/c.d", "a+b%2fc.d"},
      {"A\xE9", "A%e9"},
      {"", ""},
      {";x+%", "%3bx%2b%25"},
      {"tab\tend", "tab%09end"},
  };
  for (const Case& k : escapes) {
    RescueString s(k.in.c_str());
    s.Escape();
    EXPECT_EQ(std::string(s.text), k.escaped) << k.in;
    s.Unescape();
    EXPECT_EQ(std::string(s.text), k.in) << k.in;
  }
  RescueString emptyEscaped("");
  emptyEscaped.Escape();
  // Escaping "" leaves the capacity at 1, so empty text causes no growth.
  EXPECT_EQ(emptyEscaped.capacity, 1u);
  RescueString absent;
  absent.Escape();
  absent.Unescape();
  // Escape and Unescape on a string with no buffer leave it null.
  EXPECT_EQ(absent.text, nullptr);

  // Unescape accepts uppercase hex. A lone trailing '%' is dropped. Text ends at a malformed
  // escape ("a%zzb" becomes "a") or at an escaped NUL. A single hex digit at the end ("%4") still
  // gives byte 4.
  struct Plain {
    const char* in;
    const char* out;
  } unescapes[] = {
      {"a+b%2Fc", "a b/c"}, {"x%41y", "xAy"}, {"ab%", "ab"}, {"a%zzb", "a"}, {"a%00b", "a"}, {"%4", "\x04"},
  };
  for (const Plain& k : unescapes) {
    RescueString s(k.in);
    s.Unescape();
    EXPECT_STREQ(s.text, k.out) << k.in;
  }
}

TEST(RescueString, StreamFormIsExact) {
  // In binary form, a string is an 8-byte big-endian length, then a 2-byte count that includes the
  // terminator, then the bytes and a NUL ("abc" gives 3, then 4, then "abc\0"). Empty text writes
  // only the 8 zero bytes. In text form, it is the length on one line and the escaped text on the
  // next. Binary text is not escaped, as ";x" shows.
  struct Case {
    int16_t binary;
    const char* text;
    std::string bytes;
  } cases[] = {
      {1, "abc", std::string("\0\0\0\0\0\0\0\x03\0\x04" "abc\0", 14)},
      {0, "a b", "3\na+b\n"},
      {0, "", "0\n"},
      {1, "", std::string(8, '\0')},
      {1, ";x", std::string("\0\0\0\0\0\0\0\x02\0\x03;x\0", 13)},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = k.binary;
    TempStream s;
    RescueString(k.text).Write(&c, s.get());
    EXPECT_EQ(s.Text(), k.bytes) << k.text;
    s.Rewind();
    RescueString back(&c, s.get());
    // Empty text reads back as a null buffer, not as "".
    if (k.text[0] == '\0') EXPECT_EQ(back.text, nullptr);
    else EXPECT_STREQ(back.text, k.text);
  }
  RescueContext c;
  c.BinaryFlag = 1;
  TempStream s;
  // A string with no buffer writes the same 8 zero bytes as an empty one.
  RescueString().Write(&c, s.get());
  EXPECT_EQ(s.Text(), std::string(8, '\0'));
}

TEST(RescueString, DamagedLengthsAreRefused) {
  // Each row is refused with a thrown C string: a huge binary length, a binary length of 5 with
  // only "ab" present, a text length of INT32_MAX, and a text length of 5 with only 2 characters.
  struct Case {
    int16_t binary;
    std::string bytes;
  } cases[] = {
      {1, std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
      {1, std::string("\0\0\0\0\0\0\0\x05\0\x06" "ab", 12)},
      {0, "2147483647\nab\n"},
      {0, "5\nab"},
  };
  for (const Case& k : cases) {
    RescueContext c;
    c.BinaryFlag = k.binary;
    TempStream s(k.bytes);
    bool threw = false;
    try {
      RescueString back(&c, s.get());
    } catch (const char*) {
      threw = true;
    }
    EXPECT_TRUE(threw) << k.bytes;
  }
  RescueContext c;
  c.BinaryFlag = 0;
  // A negative text length does not throw; it yields a null string.
  TempStream negative(std::string("-4\nnext\n"));
  RescueString back(&c, negative.get());
  EXPECT_EQ(back.text, nullptr);
}

TEST(RescueString, OverlongTextsCannotBeStoredInBinary) {
  RescueContext c;
  c.BinaryFlag = 1;
  // 70000 characters cannot fit the 2-byte count of the binary form, so Write throws, and the
  // empty stream shows that nothing was written first.
  std::string huge(70000, 'x');
  TempStream s;
  bool threw = false;
  try {
    RescueString(huge.c_str()).Write(&c, s.get());
  } catch (const char*) {
    threw = true;
  }
  EXPECT_TRUE(threw);
  EXPECT_TRUE(s.Contents().empty());
}
