// Lookups with their items, colours, the model's colour-table list and the
// "Rescue Color Table File".
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

namespace {

// Type code 37 writes a string entry and 38 a table entry. Any other code writes only the code
// itself.
void WriteLookupItem(Encoder& e, const LookupItem& item) {
  e.Int64(item.typeCode);
  if (item.typeCode == 37) {
    e.Comment("Lookup String");
    e.Int64(item.id);
    e.Record(item.translation);
    e.Items(item.items);
  } else if (item.typeCode == 38) {
    e.Comment("Lookup Table");
    e.Int64(item.id);
    e.Int64(item.rows);
    // The pairs are written as plain floats without run-length encoding. The row count before them
    // is written as given, not derived from the pairs.
    e.Floats(item.pairs, false);
    e.Items(item.items);
  }
}

}  // namespace

void WriteLookup(Encoder& e, const Lookup& lookup) {
  e.Comment("Lookup");
  e.Int64(lookup.id);
  e.Record(lookup.name);
  e.Count(lookup.entries.size());
  for (const LookupItem& item : lookup.entries) WriteLookupItem(e, item);
  e.Items(lookup.items);
}

void WriteColor(Encoder& e, const Color& color) {
  // Before version 15 a colour is only its item list, with no name or components.
  if (e.Version() >= 15) {
    e.Record(color.name);
    for (float component : color.components) e.Float(component);
  }
  e.Items(color.items);
}

void WriteColorTableList(Encoder& e, const std::vector<ColorTableListEntry>& tables, int64_t countOverride) {
  // A nonzero countOverride is written instead of the number of tables, but every table is still
  // written.
  e.Int64(countOverride != 0 ? countOverride : static_cast<int64_t>(tables.size()));
  for (const ColorTableListEntry& entry : tables) {
    // The name length defaults to the name's size and can be overridden independently of the name
    // written after it.
    e.Int64(entry.nameLength.value_or(static_cast<int64_t>(entry.name.size())));
    e.Record(entry.name);
    e.Comment("Color Table");
    e.Int64(entry.table.id);
    e.Int64(entry.table.recordCount);
    e.Items(entry.table.items);
  }
  // The list ends with an empty item list after the last table.
  e.Items({});
}

}  // namespace detail

using namespace detail;

std::string WriteColorTableFile(const Model& model, const ColorTableFile& file) {
  Encoder e = EncoderFor(model);
  WriteSideFileHeader(e, "Rescue Color Table File", file.version);
  e.Int(file.saveCounter);
  e.Count(file.entries.size());
  for (const ColorTableEntry& entry : file.entries) {
    // Each colour body follows only when its flag is nonzero.
    e.Int64(entry.firstColorFlag);
    if (entry.firstColorFlag != 0) WriteColor(e, entry.first);
    e.Int64(entry.secondColorFlag);
    if (entry.secondColorFlag != 0) WriteColor(e, entry.second);
    e.Flag(entry.firstFlag);
    e.Float(entry.firstValue);
    e.Flag(entry.secondFlag);
    e.Float(entry.secondValue);
  }
  // An empty item list closes the entries, then the end marker is written only when the file asks
  // for one.
  e.Items({});
  if (file.endMarker) WriteEndMarker(e);
  return e.Bytes();
}

}  // namespace modelfile
