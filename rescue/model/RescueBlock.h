// Blocks, block units, block-unit sides and macro volumes. Their records
// cannot be read yet.
#ifndef RESCUE_BLOCK_H
#define RESCUE_BLOCK_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueWireframe.h"

class RescueBlock;
class RescueContext;
class RescueGeometry;
class RescueModel;
class RescueObjectSet;
class RescueProperty;
class RescueString;

class RescueBlockUnit : public RescueWireframeOwner {
 public:
  RescueBlock* Block;  // not owned
  RescuePointerList<RescueGeometry>* Geometries;
  // The geobody parts that name this block unit; each joins at its relink.
  RescueObjectSet* GeobodyParts;  // members not owned

  explicit RescueBlockUnit(RescueContext* context);  // no block, no geometries
  int16_t IsA(int32_t code) const override;  // 7, then the wireframe owner
  // Every geobody part that touches it lets go of it.
  ~RescueBlockUnit() override;
  RescueModel* GetModel() override;  // the block's
  // Makes the IJ surfaces that its geometries' surface cells name forget them.
  void ResetSurfaceCellBackReferences();
  // The first property with the id over its geometries and their refinements.
  RescueProperty* FindProperty(int64_t id) const;
};

class RescueBlock : public RescueHistoryObject {
 public:
  RescueString* BlockName;
  RescueModel* Model;  // not owned
  RescuePointerList<RescueBlockUnit>* BlockUnits;

  explicit RescueBlock(RescueContext* context);  // no name, no model, no block units
  int16_t IsA(int32_t code) const override;  // 3
  ~RescueBlock() override;
  // The wireframe parts of the block's block units and macro volumes.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);
};

#endif
