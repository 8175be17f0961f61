// The rows a view hands to the property list: a name, a value text and, for
// array rows, the item texts shown as numbered child rows.
#ifndef QUORVANE_PROPERTY_SET_H
#define QUORVANE_PROPERTY_SET_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class RescueString;

// The item texts of one row. Array rows format item i only when it is asked
// for, so a row over millions of values costs nothing until it is opened.
class PropertyItems {
 public:
  virtual ~PropertyItems() = default;
  virtual int GetCount() const = 0;
  virtual wxString GetText(int index) const = 0;
};

// Array rows do not copy their values: they point into the shown object, which
// must outlive the list's rows (clear the list before deleting or unloading it).
class PropertySet {
 public:
  // The layout of a number's text: printf's "%g" or "%f".
  enum class Notation { General, Fixed };

  // The text of a number in the notation, as printf writes it in the "C" locale
  // when that reads back as the number, else the shortest text that does, laid
  // out as the notation lays out those digits (below 1e-4 with an exponent, as
  // "%g" has). A float reads back when the text gives the float itself, not the
  // double it widens to. A float shown with a double offset added (the sum taken
  // in double precision) reads back when the text less the offset gives the
  // float that the sum less the offset gives: the float itself, unless the
  // offset is so large that the sum cannot hold all the float's digits, and
  // then the text gives the sum.
  static wxString NumberText(double value, Notation notation);
  static wxString NumberText(float value, Notation notation, double offset = 0);

  int GetCount() const { return static_cast<int>(names.GetCount()); }
  wxString GetName(int i) const { return names[i]; }
  wxString GetValue(int i) const { return values[i]; }
  bool HasItems(int i) const;
  // Every item text of the row at once; the list itself uses GetItemSource.
  wxArrayString GetItems(int i) const;
  // Null for a row without items.
  std::shared_ptr<const PropertyItems> GetItemSource(int i) const { return items[i]; }

  void AddString(const wxString& name, const wxString& value);
  void AddStringWithItems(const wxString& name, const wxString& value, const wxArrayString& itemTexts);
  void AddStringWithItemSource(const wxString& name, const wxString& value,
                               std::shared_ptr<const PropertyItems> source);

  void AddRescueString(const wxString& name, const RescueString* value);
  void AddCString(const wxString& name, const char* value);
  void AddBool(const wxString& name, bool value);
  void AddInt(const wxString& name, int value);
  void AddInt64(const wxString& name, int64_t value);
  void AddDouble(const wxString& name, double value);
  void AddFloat(const wxString& name, float value);

  void AddByteArray(const wxString& name, const unsigned char* elements, int count);
  void AddShortArray(const wxString& name, const unsigned short* elements, int count);
  void AddIntArray(const wxString& name, const int* elements, int count);
  void AddDoubleArray(const wxString& name, const double* elements, int count);
  void AddFloatArray(const wxString& name, const float* elements, int count, double offset);

 private:
  wxArrayString names;
  wxArrayString values;
  std::vector<std::shared_ptr<const PropertyItems>> items;
};

#endif
