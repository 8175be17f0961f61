/*
 * Encodes the test model files' items in a binary or a text form. Binary values go out big-endian
 * at fixed widths, except stored integers and run counts, whose width and byte order come from an
 * IntEncoding. Text values go out one per line. Encoder writes single values, run-length encoded
 * arrays, string records and tagged items into its output. EncodeBlock builds a tagged item's data
 * apart, so that its byte size can be counted before the data itself. The detail helpers write the
 * headers, end markers and id lists shared by the side files.
 */
#include "ModelFileEncoder.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace modelfile {

ItemValue ItemValue::String(const std::string& text) {
  ItemValue v;
  v.kind = Kind::String;
  v.text = text;
  return v;
}

static ItemValue IntegerValue(ItemValue::Kind kind, int64_t value) {
  ItemValue v;
  v.kind = kind;
  v.integer = value;
  return v;
}

ItemValue ItemValue::Int(int32_t value) { return IntegerValue(Kind::Int, value); }
ItemValue ItemValue::UInt(uint32_t value) { return IntegerValue(Kind::UInt, value); }
ItemValue ItemValue::Int64(int64_t value) { return IntegerValue(Kind::Int64, value); }
ItemValue ItemValue::Byte(uint8_t value) { return IntegerValue(Kind::Byte, value); }
ItemValue ItemValue::UShort(uint16_t value) { return IntegerValue(Kind::UShort, value); }
ItemValue ItemValue::Short(int16_t value) { return IntegerValue(Kind::Short, value); }

ItemValue ItemValue::Float(float value) {
  ItemValue v;
  v.kind = Kind::Float;
  v.real = value;
  return v;
}

// Spaces become '+', letters, digits and '.' stay, and every other byte becomes '%' and two
// lowercase hex digits, so "a b/" becomes "a+b%2f".
std::string EscapeForText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ')
      out += '+';
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
      out += static_cast<char>(c);
    else
      out += detail::Format("%%%02x", c);
  }
  return out;
}

namespace detail {

// The most significant of the low bytes comes first: 0x0102 at 2 bytes gives 01 02; the
// little-endian form below gives 02 01.
void AppendBigEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendLittleEndian(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Results longer than 63 characters are cut to fit the buffer.
std::string Format(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// A 4-byte width accepts only -2147483647 to 2147483647; within that range, only the low width
// bytes of the two's-complement bits are written.
void AppendStoredInt(std::string& out, int64_t value, IntEncoding ints) {
  if (ints.width == 4 && (value < -2147483647LL || value > 2147483647LL))
    throw std::invalid_argument("a 64-bit value does not fit a 4-byte stored integer");
  uint64_t bits = static_cast<uint64_t>(value);
  if (ints.bigEndian)
    AppendBigEndian(out, bits, ints.width);
  else
    AppendLittleEndian(out, bits, ints.width);
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t DoubleBits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Each value adds one to itemCount whatever its kind. A binary string takes a 4-byte length before
// its bytes, while a text item of any kind ends with a newline.
Block EncodeBlock(const std::vector<ItemValue>& values, bool binary, IntEncoding ints) {
  Block block;
  for (const ItemValue& v : values) {
    ++block.itemCount;
    std::string& d = block.data;
    if (binary) {
      switch (v.kind) {
        case ItemValue::Kind::String:
          AppendBigEndian(d, v.text.size(), 4);
          d += v.text;
          break;
        case ItemValue::Kind::Int:
        case ItemValue::Kind::UInt: AppendBigEndian(d, static_cast<uint32_t>(v.integer), 4); break;
        case ItemValue::Kind::Int64: AppendStoredInt(d, v.integer, ints); break;
        case ItemValue::Kind::Byte: d += static_cast<char>(v.integer & 0xFF); break;
        case ItemValue::Kind::UShort:
        case ItemValue::Kind::Short: AppendBigEndian(d, static_cast<uint16_t>(v.integer), 2); break;
        case ItemValue::Kind::Float: AppendBigEndian(d, FloatBits(v.real), 4); break;
      }
    } else {
      switch (v.kind) {
        case ItemValue::Kind::String: d += v.text; break;
        case ItemValue::Kind::Int: d += Format("%d", static_cast<int32_t>(v.integer)); break;
        case ItemValue::Kind::UInt: d += Format("%u", static_cast<uint32_t>(v.integer)); break;
        // The text form keeps only the low 32 bits of a 64-bit item.
        case ItemValue::Kind::Int64:
          // So -1 is written as 4294967295, unlike Encoder::Int64, which prints the full signed
          // value.
          d += Format("%u", static_cast<uint32_t>(static_cast<uint64_t>(v.integer)));
          break;
        case ItemValue::Kind::Byte: d += Format("%hu", static_cast<unsigned short>(v.integer & 0xFF)); break;
        case ItemValue::Kind::UShort: d += Format("%hu", static_cast<unsigned short>(v.integer)); break;
        case ItemValue::Kind::Short: d += Format("%hd", static_cast<short>(v.integer)); break;
        case ItemValue::Kind::Float: d += Format("%.9g", static_cast<double>(v.real)); break;
      }
      d += '\n';
    }
  }
  return block;
}

void Encoder::Byte(uint8_t value) {
  if (binary_)
    out_ += static_cast<char>(value);
  else
    Line(Format("%hu", static_cast<unsigned short>(value)));
}

void Encoder::Int(int32_t value) {
  if (binary_)
    AppendBigEndian(out_, static_cast<uint32_t>(value), 4);
  else
    Line(Format("%d", value));
}

void Encoder::Int64(int64_t value) {
  if (binary_)
    AppendStoredInt(out_, value, ints_);
  else
    Line(Format("%lld", static_cast<long long>(value)));
}

void Encoder::Float(float value) {
  // A binary float takes 8 bytes at version 5 and below, and 4 bytes after. In text, NaN is
  // written as "0".
  if (binary_ && version_ <= 5)  // such files hold floats as doubles
    AppendBigEndian(out_, DoubleBits(static_cast<double>(value)), 8);
  else if (binary_)
    AppendBigEndian(out_, FloatBits(value), 4);
  else
    Line(std::isnan(value) ? std::string("0") : Format("%.9g", static_cast<double>(value)));
}

void Encoder::UShort(uint16_t value) {
  if (binary_)
    AppendBigEndian(out_, value, 2);
  else
    Line(Format("%hu", static_cast<unsigned short>(value)));
}

void Encoder::Flag(int16_t value) {
  if (binary_)
    AppendBigEndian(out_, static_cast<uint16_t>(value), 2);
  else
    Line(Format("%hd", static_cast<short>(value)));
}

// Only the binary form uses runCounts_, whose width may differ from that of the stored integers.
void Encoder::RunCount(uint64_t value) {
  if (!binary_) {
    Line(Format("%llu", static_cast<unsigned long long>(value)));
  } else if (runCounts_.bigEndian) {
    AppendBigEndian(out_, value, runCounts_.width);
  } else {
    AppendLittleEndian(out_, value, runCounts_.width);
  }
}

// Runs of 2 to 250 equal values take their count byte, and longer runs take byte 255 and a run
// count; either way the value follows once. Literal stretches take byte 1 for a single value, 253
// and a count byte for up to 250, and 254 and a run count beyond. For example, {5,5,5,7,8,9,9}
// becomes 3 5, 253 2 7 8, 2 9. Without runLength, every value is written plainly with no markers.
template <typename T, typename Put>
void Encoder::Values(const std::vector<T>& v, bool runLength, Put put) {
  if (!runLength) {
    for (const T& value : v) put(value);
    return;
  }
  const size_t n = v.size();
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && v[i + run] == v[i]) ++run;
    if (run >= 2) {
      if (run <= 250) {
        Byte(static_cast<uint8_t>(run));
      } else {
        Byte(255);
        RunCount(run);
      }
      put(v[i]);
      i += run;
      continue;
    }
    // Literals up to the next pair of equal neighbours.
    size_t end = i + 1;
    while (end < n && !(end + 1 < n && v[end] == v[end + 1])) ++end;
    const size_t literals = end - i;
    if (literals == 1) {
      Byte(1);
    } else if (literals <= 250) {
      Byte(253);
      Byte(static_cast<uint8_t>(literals));
    } else {
      Byte(254);
      RunCount(literals);
    }
    for (; i < end; ++i) put(v[i]);
  }
}

void Encoder::Floats(const std::vector<float>& values, bool runLength) {
  Values(values, runLength, [this](float value) { Float(value); });
}

void Encoder::Ints(const std::vector<int32_t>& values, bool runLength) {
  Values(values, runLength, [this](int32_t value) { Int(value); });
}

void Encoder::Doubles(const std::vector<double>& values, bool runLength) {
  Values(values, runLength, [this](double value) { Double(value); });
}

void Encoder::Int64s(const std::vector<int64_t>& values) {
  for (int64_t value : values) Int64(value);
}

void Encoder::Double(double value) {
  if (binary_)
    AppendBigEndian(out_, DoubleBits(value), 8);
  else
    Line(std::isnan(value) ? std::string("0") : Format("%.15g", value));
}

void Encoder::Record(const std::string& text) {
  if (!binary_) {
    Line(text);
    return;
  }
  // The 2-byte length counts the trailing NUL, so a binary record holds at most 65534 characters
  // of text.
  if (text.size() + 1 > 0xFFFF) throw std::invalid_argument("a string is too long for a binary string record");
  AppendBigEndian(out_, text.size() + 1, 2);
  out_ += text;
  out_ += '\0';
}

// An empty string is written as a single stored integer 0, with no record after it. Text-form
// strings are escaped before their length is counted.
void Encoder::String(const std::string& text) {
  if (text.empty()) {
    Int64(0);
    return;
  }
  const std::string stored = binary_ ? text : EscapeForText(text);
  Count(stored.size());
  Record(stored);
}

// The order is: tag record, then, in text only, the item count, then the byte size of the encoded
// data, then the data unframed.
void Encoder::Item(const TaggedItem& item) {
  Record(item.tag);
  Block block = EncodeBlock(item.values, binary_, ints_);
  if (!binary_) Int64(block.itemCount);
  Count(block.data.size());
  Raw(block.data);
}

// Before version 37, nothing is written, not even the "EOD" record that closes the list.
void Encoder::Items(const std::vector<TaggedItem>& items) {
  if (version_ < 37) return;
  for (const TaggedItem& item : items) Item(item);
  Record("EOD");
}

// Only binary models take the integer encoding stored in their trailer; text uses the default.
Encoder EncoderFor(const Model& model) {
  return Encoder(model, model.form == Form::Binary ? StoredIntEncoding(model.trailer) : IntEncoding{});
}

// Builds an encoder with no model and returns what the callback wrote, ignoring the given encoding
// for the text form.
std::string WriteAlone(Form form, int version, IntEncoding ints, const std::function<void(Encoder&)>& write) {
  Encoder e(form, version, form == Form::Binary ? ints : IntEncoding{});
  write(e);
  return e.Bytes();
}

// The binary header is one byte holding the low 8 bits of the version, followed by the title with
// no length and no terminator. In text, it is a single line such as "Title Version 37".
void WriteSideFileHeader(Encoder& e, const char* title, int version) {
  if (e.Binary()) {
    e.Raw(std::string(1, static_cast<char>(version & 0xFF)));
    e.Raw(title);
  } else {
    e.Line(std::string(title) + " Version " + std::to_string(version));
  }
}

void WriteEndMarker(Encoder& e) { e.Record("abracadabra jump jump"); }

// The count comes first, then a typeCode and id pair for each reference.
void WriteReferences(Encoder& e, const std::vector<Reference>& references) {
  e.Count(references.size());
  for (const Reference& r : references) {
    e.Int64(r.typeCode);
    e.Int64(r.id);
  }
}

void WriteIds(Encoder& e, const std::vector<int64_t>& ids) {
  e.Count(ids.size());
  for (int64_t id : ids) e.Int64(id);
}

}  // namespace detail
}  // namespace modelfile
