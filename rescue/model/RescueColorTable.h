// Colour tables and the model's list of named colour tables. Only a list
// without tables can be read yet: a stored count above 0 refuses the model.
#ifndef RESCUE_COLOR_TABLE_H
#define RESCUE_COLOR_TABLE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueModel;

// A colour table answers only its base's question; the stored code is 53.
class RescueColorTable : public RescueObject {
 public:
  void Relink(RescueModel* model) override;
};

class RescueColorTableList : public RescueObject {
 public:
  int64_t Capacity;
  int64_t Count;
  char** Names;               // owned
  RescueColorTable** Tables;  // owned; entry i is (Names[i], Tables[i])

  RescueColorTableList(RescueContext* context, FILE* stream);  // reading constructor
  RescueColorTableList(RescueContext* context, int64_t capacity);  // an empty list
  ~RescueColorTableList() override;
  void Relink(RescueModel* model) override;

  const char* NameAt(int64_t index) const;
  RescueColorTable* TableAt(int64_t index) const;

 private:
  void Allocate(int64_t capacity);
};

#endif
