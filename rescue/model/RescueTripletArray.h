// X, Y, Z (and measured depth) for every node of a grid: the node coordinates
// of IJ surfaces and the trajectories of wellbores. From file version 14 the
// values live in a "Rescue Triplet File" read on first use; a coordinate that
// is not stored is computed from a regular grid axis when asked for.
#ifndef RESCUE_TRIPLET_ARRAY_H
#define RESCUE_TRIPLET_ARRAY_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueGrid;
class RescueSideFileHost;

// Twelve values kept, written back and read again; nothing else uses them.
class RescueTripletCellBlock {
 public:
  float* Values;  // 12 floats, owned

  RescueTripletCellBlock();
  ~RescueTripletCellBlock();
  RescueTripletCellBlock(const RescueTripletCellBlock&) = delete;
  RescueTripletCellBlock& operator=(const RescueTripletCellBlock&) = delete;
};

class RescueTripletArray : public RescueObject {
 public:
  RescueGrid* Grid;  // the owner's grid; not owned
  float MissingValue;
  float* XValue;
  float* YValue;
  float* ZValue;
  int64_t XValueLength;
  int64_t YValueLength;
  int64_t ZValueLength;
  int16_t Modified;
  int16_t Loaded;
  RescueModel* Model;        // set by Relink; not owned
  RescueSideFileHost* Host;  // the model's side of the side files, found at Relink
  int32_t SaveCounter;
  int64_t CellRows;
  int64_t CellColumns;
  RescueTripletCellBlock** CellBlocks;  // CellRows x CellColumns entries, each may be null

  RescueTripletArray(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;
  ~RescueTripletArray() override;
  void Relink(RescueModel* model) override;
  virtual void Write(FILE* stream);
  virtual void WriteData(FILE* stream);
  virtual void ReadData(FILE* stream, int64_t version);
  virtual void Unload();
  virtual void ReverseValues();
  virtual void FlipValues2D(bool flipI, bool flipJ);

  // Relink with the model's side given directly (Relink passes the model).
  void RelinkWithHost(RescueModel* model, RescueSideFileHost* host);
  bool Load();
  bool ReadSideFile(const char* basePath, int16_t headerOnly);
  bool WriteSideFile();
  void DeleteCellBlocks();

  float* RescueGetXValue();
  float* RescueGetYValue();
  float* RescueGetZValue();
  int64_t RescueGetXValueLength();
  int64_t RescueGetYValueLength();
  int64_t RescueGetZValueLength();
  // Fills the buffer of coordinate c (0 X, 1 Y, 2 Z) from the first regular
  // grid axis tied to that coordinate-system axis; null when there is none.
  float* ComputeAxisValues(float** buffer, int coordinate);

  RescueContext* Context() const;
  // Floats buffer 0 (X), 1 (Y) or 2 (Z) holds: its stored count, or what was computed.
  int64_t Held(int coordinate) const;

 protected:
  // Floats a computed buffer holds (its stored count stays 0).
  int64_t computed_[3];
  // Reads a coordinate buffer of a body: a count, then that many floats.
  float* ReadCoordinates(RescueContext* context, FILE* stream, int64_t* length, int16_t runLength);
  // Writes a buffer under the grid's node count (plain or coded); the null buffer as the count 0.
  void WriteCoordinates(RescueContext* context, FILE* stream, const float* values, int64_t held, int16_t runLength);
  void WriteInline(FILE* stream);
  void FreeBuffers();

 private:
  explicit RescueTripletArray(RescueContext* context);  // empty, for the reading constructor
};

class RescueQuadrupletArray : public RescueTripletArray {
 public:
  float* MDValue;
  int64_t MDValueLength;

  RescueQuadrupletArray(RescueContext* context, FILE* stream);

  int16_t IsA(int32_t code) const override;
  ~RescueQuadrupletArray() override;
  void WriteData(FILE* stream) override;
  void ReadData(FILE* stream, int64_t version) override;
  void Unload() override;
  void ReverseValues() override;
};

#endif
