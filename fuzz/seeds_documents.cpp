// Seeds for fuzz_documents: small models in both forms with their document
// files, written by the test-side writers of main files and document files.
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "ModelFileWriter.h"
#include "SideFilePack.h"

namespace {

// Builds a small model named Documents at the given version and form; versions of 37 and above
// carry code version "37.0", older ones "36.9".
modelfile::Model Model(int version, modelfile::Form form) {
  modelfile::Model m;
  m.version = version;
  m.form = form;
  m.name = "Documents";
  m.items = {{"documents", {modelfile::ItemValue::Int64(9000)}}};  // version 37 only
  m.trailer.codeVersion = version >= 37 ? "37.0" : "36.9";
  return m;
}

// Named and unnamed documents (flags 1, 0 and 2), repeated and escaped strings, items.
modelfile::DocumentFile Documents() {
  modelfile::DocumentFile file;
  file.saveCounter = 4;
  // Ids run 9001 to 9012 and stored values from -3 to 8; name flags cycle 1, 0, 2 from i = 0, and
  // i = 0, 4 and 8 get a note item.
  for (int i = 0; i < 12; ++i) {
    modelfile::Document document;
    document.id = 9001 + i;
    document.storedValue = i - 3;
    document.nameFlag = i % 3 == 0 ? 1 : i % 3 == 1 ? 0 : 2;
    document.name = "Report " + std::to_string(i);
    document.strings = {"page one", "page/two", "page one"};
    if (i % 4 == 0) document.items = {{"note", {modelfile::ItemValue::String("x"), modelfile::ItemValue::Int(i)}}};
    file.documents.push_back(document);
  }
  return file;
}

int WriteDocumentSeeds(const std::string& targetDir) {
  int written = 0;
  // Two versions, two forms and two modes make eight seeds, and the count returned adds up what
  // each RescueWriteSeedFile call reports.
  for (int version : {37, 30}) {
    for (modelfile::Form form : {modelfile::Form::Binary, modelfile::Form::Text}) {
      for (uint8_t mode : {uint8_t(0), SideFilePack::kBinary}) {
        const modelfile::Model m = Model(version, form);
        SideFilePack pack;
        pack.mode = mode;
        pack.version = version;
        const std::string main = modelfile::WriteModelFile(m);
        const std::string side = modelfile::WriteDocumentFile(m, Documents());
        pack.main.assign(main.begin(), main.end());
        // The side file is packed under 9000, the same value the model's documents item holds.
        pack.sideFiles.emplace_back(9000, std::vector<uint8_t>(side.begin(), side.end()));
        // A seed packed with SideFilePack::kBinary gets the "-flipped" suffix, so each name stays
        // distinct.
        const std::string name = std::string(form == modelfile::Form::Binary ? "binary-" : "text-") +
                                 std::to_string(version) + (mode ? "-flipped" : "");
        written += RescueWriteSeedFile(targetDir, name, pack.Pack());
      }
    }
  }
  return written;
}

RescueSeedRegistration registration("fuzz_documents", WriteDocumentSeeds);

}  // namespace
