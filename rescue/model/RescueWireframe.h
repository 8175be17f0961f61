// Wireframes and the objects that own them. A wireframe holds the line work of
// one owner (poly lines, trim vertexes, edge sets and loose trim loops); its
// short record comes from the model wireframe file and its elements from a
// side file of its own, "<main file>.<wireframe id>", loaded on demand. Until
// then it answers its element counts from its record.
//
// The generation stamp rises each time the four lists are replaced (a body
// read, an unload); stubs compare it with the stamp they cached. Element
// look-ups by id go through one first-match index per searched list, kept in
// step with the list.
#ifndef RESCUE_WIREFRAME_H
#define RESCUE_WIREFRAME_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueSideFile.h"

class RescueContext;
class RescueEdgeSet;
class RescueIdIndex;
class RescueModel;
class RescuePolyLine;
class RescueTrimLoop;
class RescueTrimVertex;
class RescueWireframe;

// The title and message of both the model wireframe file and the per-wireframe side file.
extern const RescueSideFileKind RescueWireframeFileKind;

class RescueWireframeOwner : public RescueHistoryObject {
 public:
  RescueWireframe* Wireframe;  // not owned: the model's wireframe set owns it

  int16_t IsA(int32_t code) const override;  // 74, then the base
  virtual RescueModel* GetModel() = 0;

  // While the model's wireframe data is loaded: the held wireframe, made for
  // this owner when there is none. Otherwise null, and the reference is dropped.
  RescueWireframe* GetWireframe();

 protected:
  RescueWireframeOwner(RescueContext* context, int32_t typeCode);
};

class RescueWireframe : public RescueHistoryObject {
 public:
  RescueModel* Model;           // not owned
  RescueWireframeOwner* Owner;  // not owned; null when the owner was not found
  RescuePointerList<RescuePolyLine>* PolyLines;
  RescuePointerList<RescueTrimVertex>* TrimVertexes;
  RescuePointerList<RescueEdgeSet>* EdgeSets;
  RescuePointerList<RescueTrimLoop>* TrimLoops;
  int64_t SaveCounter;
  int16_t Loaded;
  int16_t Modified;
  uint64_t Stamp;
  int64_t OwnerTypeCode;  // as stored; only the low 32 bits name a type
  int64_t OwnerId;
  int64_t StoredTrimVertexCount;
  int64_t StoredPolyLineCount;
  int64_t StoredEdgeSetCount;
  int64_t StoredTrimLoopCount;
  float Values[10];  // kept as read, not interpreted
  int64_t ElementSearches;  // look-ups by id made so far; a stub's cache hit makes none

  // Reading constructor: the record of the model wireframe file; not loaded.
  RescueWireframe(RescueContext* context, FILE* stream);
  // A new, loaded and modified wireframe for the owner, added to the model's
  // set and made the owner's wireframe.
  RescueWireframe(RescueModel* model, RescueWireframeOwner* owner);
  ~RescueWireframe() override;

  int16_t IsA(int32_t code) const override;  // 73, then the base
  // Finds the owner from the stored code and id; only a wireframe owner is taken.
  void Relink(RescueModel* model) override;

  // The list sizes when loaded, else the stored counts.
  int64_t PolyLineCount() const;
  int64_t TrimVertexCount() const;
  int64_t EdgeSetCount() const;
  int64_t TrimLoopCount() const;

  // Load first when not loaded; a load that fails leaves the wireframe loaded
  // with what it holds, so the element stays. The wireframe takes the element.
  void AddPolyLine(RescuePolyLine* polyLine);
  void AddTrimVertex(RescueTrimVertex* trimVertex);
  void AddEdgeSet(RescueEdgeSet* edgeSet);
  void AddTrimLoop(RescueTrimLoop* trimLoop);

  // Rereads the side file (what was loaded is dropped). The context's form,
  // versions and widths are as they were afterwards.
  int16_t Load();
  // Reads "<mainPath>.<id>": the body, or only the save counter. False when
  // the file does not open (no message) or has another title.
  int16_t ReadSideFile(const char* mainPath, int16_t headerOnly);
  // The side file's body, in the context's form and read version. A body
  // that fails part way leaves the wireframe unloaded.
  void ReadData(RescueModel* model, FILE* stream);
  void Unload();

  // The first element with the id, through the lists' indexes.
  RescuePolyLine* FindPolyLine(int64_t id);
  RescueTrimVertex* FindTrimVertex(int64_t id);
  RescueEdgeSet* FindEdgeSet(int64_t id);
  // Builds the indexes anew from the lists, leaving the stamp alone.
  void IndexElements();

 private:
  explicit RescueWireframe(RescueContext* context);  // empty, for the reading constructor
  void DeleteLists();
  void MakeLists();
  void DropIndexes();
  void EnsureLoadedForAdd();

  RescueIdIndex* polyLineIndex_;
  RescueIdIndex* trimVertexIndex_;
  RescueIdIndex* edgeSetIndex_;
};

#endif
