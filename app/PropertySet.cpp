#include "PropertySet.h"

#include "QuorvaneRescue.h"
#include "RescueString.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Notation = PropertySet::Notation;

// Room for printf's "%f" of the largest double: a sign, 309 digits, the point and six decimals.
constexpr size_t kNumberRoom = 320;

// The float nearest a double, infinite beyond the float range, where a plain cast is undefined.
float NearestFloat(double value) {
  constexpr double kHalfwayPastLargest = 0x1.ffffffp127;
  if (std::fabs(value) >= kHalfwayPastLargest) return static_cast<float>(std::copysign(HUGE_VAL, value));
  return static_cast<float>(value);
}

// What the text of a shown number must read back as: a double itself, or a
// float, which may be shown with an offset added.
struct StoredNumber {
  double shown;
  bool isFloat;
  double offset;
  float value;  // of a float: what the shown number less the offset gives

  bool ReadsBack(const char* first, const char* last) const {
    if (isFloat && offset == 0) {
      float read = 0;
      const auto result = std::from_chars(first, last, read);
      return result.ec == std::errc() && result.ptr == last && read == value;
    }
    double read = 0;
    const auto result = std::from_chars(first, last, read);
    if (result.ec != std::errc() || result.ptr != last) return false;
    return isFloat ? NearestFloat(read - offset) == value : read == shown;
  }
};

// The shortest text in scientific form that reads back.
char* ShortestText(const StoredNumber& stored, char* first, char* last) {
  if (!stored.isFloat) return std::to_chars(first, last, stored.shown, std::chars_format::scientific).ptr;
  if (stored.offset == 0) return std::to_chars(first, last, stored.value, std::chars_format::scientific).ptr;
  // The fewest digits of the sum; all 17 give the sum itself, which reads back.
  char* end = first;
  for (int decimals = 0; decimals <= 16; ++decimals) {
    end = std::to_chars(first, last, stored.shown, std::chars_format::scientific, decimals).ptr;
    if (stored.ReadsBack(first, end)) break;
  }
  return end;
}

// The digits of a scientific text laid out as the notation lays out that many
// significant digits: "%g" and, for a number from 1e-4 up, "%f" without an exponent.
char* LaidOut(const char* first, const char* last, Notation notation, char* out) {
  const char* e = std::find(first, last, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), last, exponent);
  const bool negative = *first == '-';
  char digits[24];
  int count = 0;
  for (const char* c = first + (negative ? 1 : 0); c != e; ++c)
    if (*c != '.') digits[count++] = *c;
  if (exponent < -4 || (notation == Notation::General && exponent >= count)) return std::copy(first, last, out);
  if (negative) *out++ = '-';
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    return std::copy_n(digits, count, std::fill_n(out, -exponent - 1, '0'));
  }
  const int whole = exponent + 1;
  if (whole >= count) return std::fill_n(std::copy_n(digits, count, out), whole - count, '0');
  out = std::copy_n(digits, whole, out);
  *out++ = '.';
  return std::copy(digits + whole, digits + count, out);
}

wxString NumberTextOf(const StoredNumber& stored, Notation notation) {
  char text[kNumberRoom];
  const std::chars_format format =
      notation == Notation::General ? std::chars_format::general : std::chars_format::fixed;
  char* end = std::to_chars(text, text + kNumberRoom, stored.shown, format, 6).ptr;
  // NaN never reads back as itself, and an infinity's text is all there is.
  if (std::isfinite(stored.shown) && !stored.ReadsBack(text, end)) {
    char shortest[32];
    end = LaidOut(shortest, ShortestText(stored, shortest, shortest + sizeof shortest), notation, text);
  }
  return wxString::FromAscii(text, static_cast<size_t>(end - text));
}

class StringItems : public PropertyItems {
 public:
  explicit StringItems(const wxArrayString& texts) : texts(texts) {}
  int GetCount() const override { return static_cast<int>(texts.GetCount()); }
  wxString GetText(int index) const override { return texts[index]; }

 private:
  wxArrayString texts;
};

// One item per element, formatted when asked; Format gives the element's text.
template <typename Element, wxString (*Format)(Element, double)>
class ArrayItems : public PropertyItems {
 public:
  ArrayItems(const Element* elements, int count, double offset)
      : elements(elements), count(count), offset(offset) {}
  int GetCount() const override { return count; }
  wxString GetText(int index) const override { return Format(elements[index], offset); }

 private:
  const Element* elements;
  int count;
  double offset;
};

wxString FormatByte(unsigned char value, double) { return wxString::Format("%d", static_cast<int>(value)); }
wxString FormatShort(unsigned short value, double) { return wxString::Format("%d", static_cast<int>(value)); }
wxString FormatInt(int value, double) { return wxString::Format("%d", value); }
wxString FormatDouble(double value, double) { return PropertySet::NumberText(value, Notation::Fixed); }
wxString FormatFloat(float value, double offset) { return PropertySet::NumberText(value, Notation::General, offset); }

// An array row keeps its value text whatever the count; only a positive count
// over real elements gets items.
template <typename Element, wxString (*Format)(Element, double)>
std::shared_ptr<const PropertyItems> MakeArrayItems(const Element* elements, int count, double offset) {
  if (elements == nullptr || count <= 0) return nullptr;
  return std::make_shared<ArrayItems<Element, Format>>(elements, count, offset);
}

}  // namespace

wxString PropertySet::NumberText(double value, Notation notation) {
  return NumberTextOf({value, false, 0, 0}, notation);
}

wxString PropertySet::NumberText(float value, Notation notation, double offset) {
  // An offset of 0 is left out, since -0 + 0 is +0.
  const double shown = offset == 0 ? static_cast<double>(value) : static_cast<double>(value) + offset;
  return NumberTextOf({shown, true, offset, offset == 0 ? value : NearestFloat(shown - offset)}, notation);
}

bool PropertySet::HasItems(int i) const { return items[i] && items[i]->GetCount() > 0; }

wxArrayString PropertySet::GetItems(int i) const {
  wxArrayString texts;
  if (!HasItems(i)) return texts;
  const int count = items[i]->GetCount();
  texts.Alloc(count);
  for (int j = 0; j < count; ++j) texts.Add(items[i]->GetText(j));
  return texts;
}

void PropertySet::AddString(const wxString& name, const wxString& value) {
  AddStringWithItemSource(name, value, nullptr);
}

void PropertySet::AddStringWithItems(const wxString& name, const wxString& value,
                                     const wxArrayString& itemTexts) {
  AddStringWithItemSource(name, value,
                          itemTexts.IsEmpty() ? nullptr : std::make_shared<StringItems>(itemTexts));
}

void PropertySet::AddStringWithItemSource(const wxString& name, const wxString& value,
                                          std::shared_ptr<const PropertyItems> source) {
  names.Add(name);
  values.Add(value);
  items.push_back(std::move(source));
}

void PropertySet::AddRescueString(const wxString& name, const RescueString* value) {
  if (value == nullptr || value->text == nullptr)
    AddString(name, "(null)");
  else
    AddString(name, QuorvaneText(value->text));
}

void PropertySet::AddCString(const wxString& name, const char* value) {
  AddString(name, value == nullptr ? wxString("(null)") : QuorvaneText(value));
}

void PropertySet::AddBool(const wxString& name, bool value) { AddString(name, value ? "true" : "false"); }

void PropertySet::AddInt(const wxString& name, int value) { AddString(name, wxString::Format("%d", value)); }

void PropertySet::AddInt64(const wxString& name, int64_t value) {
  AddString(name, wxString::Format("%lld", static_cast<long long>(value)));
}

void PropertySet::AddDouble(const wxString& name, double value) {
  AddString(name, NumberText(value, Notation::Fixed));
}

void PropertySet::AddFloat(const wxString& name, float value) {
  AddString(name, NumberText(value, Notation::General));
}

void PropertySet::AddByteArray(const wxString& name, const unsigned char* elements, int count) {
  AddStringWithItemSource(name, "<unsigned char array>",
                          MakeArrayItems<unsigned char, FormatByte>(elements, count, 0.0));
}

void PropertySet::AddShortArray(const wxString& name, const unsigned short* elements, int count) {
  AddStringWithItemSource(name, "<short array>",
                          MakeArrayItems<unsigned short, FormatShort>(elements, count, 0.0));
}

void PropertySet::AddIntArray(const wxString& name, const int* elements, int count) {
  AddStringWithItemSource(name, "<int array>", MakeArrayItems<int, FormatInt>(elements, count, 0.0));
}

void PropertySet::AddDoubleArray(const wxString& name, const double* elements, int count) {
  AddStringWithItemSource(name, "<double array>",
                          MakeArrayItems<double, FormatDouble>(elements, count, 0.0));
}

void PropertySet::AddFloatArray(const wxString& name, const float* elements, int count, double offset) {
  AddStringWithItemSource(name, "<float array>",
                          MakeArrayItems<float, FormatFloat>(elements, count, offset));
}
