// Colours, colour tables and the model's list of named colour tables. A
// colour table's record holds only its id; its entries live in a "Rescue
// Color Table File" read when someone asks and rewritten by the record's
// save policy.
#ifndef RESCUE_COLOR_TABLE_H
#define RESCUE_COLOR_TABLE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueModel;
class RescueSideFileHost;
class RescueString;
struct RescueSideFileKind;

extern const RescueSideFileKind RescueColorTableFileKind;

// A named colour of three components, kept in file order.
class RescueColor : public RescueObject {
 public:
  RescueString* Name;  // owned
  float Components[3];
  RescueContext* Context;

  RescueColor(RescueContext* context, FILE* stream);  // reading constructor
  // A copy with a new id from the source's context.
  RescueColor(const RescueColor& source);
  ~RescueColor() override;
  int16_t IsA(int32_t code) const override;  // 48
  virtual void Write(RescueContext* context, FILE* stream);

 private:
  explicit RescueColor(RescueContext* context);  // no name yet, for the other constructors
};

// Answers only its base's IsA question; the stored code is 53.
class RescueColorTable : public RescueObject {
 public:
  int32_t SaveCounter;  // -1 until the side file is read
  int64_t RecordCount;  // stored after the id, kept and written back
  int64_t EntryCount;
  int64_t EntryCapacity;
  RescueColor** FirstColors;   // EntryCapacity entries, each owned and possibly null
  RescueColor** SecondColors;  // likewise
  int16_t* FirstFlags;
  float* FirstValues;
  int16_t* SecondFlags;
  float* SecondValues;
  int16_t Modified;
  int16_t Loaded;
  RescueModel* Model;        // set by Relink; not owned
  RescueSideFileHost* Host;  // the model's side of the side files, found at Relink

  RescueColorTable(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueColorTable() override;
  void Relink(RescueModel* model) override;
  // Relink with the model's side given directly (Relink passes the model).
  void RelinkWithHost(RescueModel* model, RescueSideFileHost* host);
  virtual int16_t IsLoaded() const { return Loaded; }
  // The record, with the model's context, and the side file by the save policy.
  virtual void Write(FILE* stream);
  // The side file's body after its save counter, in the context's form.
  virtual void WriteData(FILE* stream);
  virtual void ReadData(FILE* stream, int64_t version);
  virtual void Unload();

  // Reads "<basePath>.<id>"; false when it does not open (no message) or is
  // no colour-table file. The context's form, versions and widths are as before.
  int16_t ReadSideFile(const char* basePath, int16_t headerOnly);
  // Rewrites "<MainPath>.<id>" safely; false, with a message, when it cannot.
  int16_t WriteSideFile();
  RescueContext* Context() const;

 private:
  explicit RescueColorTable(RescueContext* context);  // empty, for the reading constructor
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
  virtual void Write(RescueContext* context, FILE* stream);

  const char* NameAt(int64_t index) const;
  RescueColorTable* TableAt(int64_t index) const;

 private:
  void Allocate(int64_t capacity);
};

#endif
