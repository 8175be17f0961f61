// The history records and the model's name/value pairs.
#include "ModelFileEncoder.h"

namespace modelfile {
namespace detail {

void WriteHistory(Encoder& e, const History& history) {
  e.Comment("RescueHistory");
  e.Int64(history.id);
  e.String(history.changeDescription);
  e.String(history.parsableDescription);
  e.String(history.timeStamp);
  WriteIds(e, history.parentIds);
  WriteReferences(e, history.inputs);
  WriteReferences(e, history.outputs);
  e.Items(history.items);
}

void WriteNameValuePairs(Encoder& e, const std::vector<NameValue>& pairs) {
  // Neither escaped nor shortened when empty: every length is followed by a record.
  e.Count(pairs.size());
  for (const NameValue& pair : pairs) {
    e.Count(pair.name.size());
    e.Record(pair.name);
    e.Count(pair.value.size());
    e.Record(pair.value);
  }
}

}  // namespace detail
}  // namespace modelfile
