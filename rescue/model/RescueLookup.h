// Lookups: named lists of translations that byte and 16-bit value arrays name
// to give their codes a meaning. Each item is a text (RescueLookupString) or a
// table of value pairs (RescueLookupTable); an entry may be empty.
#ifndef RESCUE_LOOKUP_H
#define RESCUE_LOOKUP_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueString;

class RescueLookupItem : public RescueObject {
 public:
  int16_t IsA(int32_t code) const override;  // 36
  // The record of the item; the lookup writes its type code before it.
  virtual void Write(RescueContext* context, FILE* stream) = 0;

 protected:
  RescueLookupItem(RescueContext* context, int32_t typeCode);
};

class RescueLookupString : public RescueLookupItem {
 public:
  RescueString* Translation;  // owned

  RescueLookupString(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueLookupString() override;
  int16_t IsA(int32_t code) const override;  // 37, then the item
  void Write(RescueContext* context, FILE* stream) override;

 private:
  explicit RescueLookupString(RescueContext* context);  // empty, for the reading constructor
};

class RescueLookupTable : public RescueLookupItem {
 public:
  float* Translation;  // 2 x Rows floats, owned; null when Rows is 0
  int64_t Rows;

  RescueLookupTable(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueLookupTable() override;
  int16_t IsA(int32_t code) const override;  // 38, then the item
  void Write(RescueContext* context, FILE* stream) override;

 private:
  explicit RescueLookupTable(RescueContext* context);  // empty, for the reading constructor
};

class RescueLookup : public RescueHistoryObject {
 public:
  RescueString* LookupName;  // owned
  RescueModel* Model;        // set by Relink
  int64_t ItemCount;
  RescueLookupItem** Items;  // ItemCount entries, each owned and possibly null

  RescueLookup(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueLookup() override;
  int16_t NameMatches(const char* name) const override;
  int16_t IsA(int32_t code) const override;  // 35, then the history object
  void Relink(RescueModel* model) override;
  // The record, with the context of the model it was relinked with.
  virtual void Write(FILE* stream);

  // Null when the index is out of range or the entry is empty.
  RescueLookupItem* GetLookupItem(int64_t index) const;

 private:
  explicit RescueLookup(RescueContext* context);  // empty, for the reading constructor
};

#endif
