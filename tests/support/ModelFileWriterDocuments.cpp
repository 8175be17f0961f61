// The "Rescue Document File": its header, save counter and document records.
#include "ModelFileEncoder.h"

namespace modelfile {

using namespace detail;

std::string WriteDocumentFile(const Model& model, const DocumentFile& file) {
  Encoder e = EncoderFor(model);
  WriteSideFileHeader(e, "Rescue Document File", file.version);
  e.Int64(file.saveCounter);
  e.Count(file.documents.size());
  for (const Document& document : file.documents) {
    e.Int64(document.id);
    e.Int64(document.storedValue);
    e.Int64(document.nameFlag);
    if (document.nameFlag == 1) e.String(document.name);
    e.Count(document.strings.size());
    for (const std::string& text : document.strings) e.String(text);
    // Not gated on the version: every document record ends with "EOD".
    for (const TaggedItem& item : document.items) e.Item(item);
    e.Record("EOD");
  }
  return e.Bytes();
}

}  // namespace modelfile
