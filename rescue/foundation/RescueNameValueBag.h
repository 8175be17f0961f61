// A string-to-string dictionary searched by halving over keys kept in the
// order they were stored (expected ascending, byte-wise); nothing sorts them.
// The model's "Name/Value Pairs" and a data container's pairs.
#ifndef RESCUE_NAME_VALUE_BAG_H
#define RESCUE_NAME_VALUE_BAG_H

#include <cstdint>
#include <cstdio>

class RescueContext;
class RescueString;

class RescueNameValueBag {
 public:
  RescueString** keys;    // owned
  RescueString** values;  // owned; value i belongs to key i
  int64_t capacity;       // the larger of the stored count and 10
  int64_t count;

  RescueNameValueBag();
  RescueNameValueBag(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueNameValueBag();
  RescueNameValueBag(const RescueNameValueBag&) = delete;
  RescueNameValueBag& operator=(const RescueNameValueBag&) = delete;

  void Write(RescueContext* context, FILE* stream) const;
  // Position of an equal key, else the number of keys that compare smaller.
  int64_t LowerBound(const char* key) const;
  // The value stored under an equal key, or null.
  const char* Lookup(const char* key) const;

 private:
  explicit RescueNameValueBag(int64_t slots);
  void Allocate(int64_t slots);
  void Free();
};

#endif
