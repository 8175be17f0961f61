#include "PropertySet.h"

#include "QuorvaneRescue.h"
#include "RescueString.h"

namespace {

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
wxString FormatDouble(double value, double) { return wxString::Format("%f", value); }
wxString FormatFloat(float value, double offset) {
  return wxString::Format("%g", static_cast<double>(value) + offset);
}

// An array row keeps its value text whatever the count; only a positive count
// over real elements gets items.
template <typename Element, wxString (*Format)(Element, double)>
std::shared_ptr<const PropertyItems> MakeArrayItems(const Element* elements, int count, double offset) {
  if (elements == nullptr || count <= 0) return nullptr;
  return std::make_shared<ArrayItems<Element, Format>>(elements, count, offset);
}

}  // namespace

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
  AddString(name, wxString::Format("%f", value));
}

void PropertySet::AddFloat(const wxString& name, float value) {
  AddString(name, wxString::Format("%g", static_cast<double>(value)));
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
