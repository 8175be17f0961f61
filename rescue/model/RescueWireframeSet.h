// The model's wireframe set: every wireframe of the model, the links that old
// files queue while they are read, and the flat line work of old files before
// it is given to wireframes. A model without a wireframe file keeps its empty set.
#ifndef RESCUE_WIREFRAME_SET_H
#define RESCUE_WIREFRAME_SET_H

#include <cstdint>
#include <cstdio>

#include "RescuePointerList.h"

class RescueContext;
class RescueEdgeSet;
class RescueEdgeSetStub;
class RescueIdTable;
class RescueModel;
class RescueObject;
class RescuePolyLine;
class RescueTrimVertex;
class RescueWireframe;
class RescueWireframeStub;

// An edge set or trim loop that an old file held inside its owner, the owner
// whose wireframe must receive it, and the stub through which the owner names it.
struct RescuePendingWireframeLink {
  RescueObject* Object;
  RescueObject* Owner;
  RescueWireframeStub* Stub;
};

class cSetRescueWireframe {
 public:
  int64_t PendingCapacity;
  int64_t PendingCount;
  RescuePendingWireframeLink* PendingLinks;
  int64_t Capacity;
  int64_t Count;
  RescueWireframe** Wireframes;  // owned
  RescuePointerList<RescuePolyLine>* LegacyPolyLines;      // null unless an old file held them
  RescuePointerList<RescueTrimVertex>* LegacyTrimVertexes;  // likewise

  cSetRescueWireframe();
  ~cSetRescueWireframe();
  cSetRescueWireframe(const cSetRescueWireframe&) = delete;
  cSetRescueWireframe& operator=(const cSetRescueWireframe&) = delete;

  void Add(RescueWireframe* wireframe);
  // Deletes every wireframe; each owner that holds one of them forgets it.
  void DeleteAll();
  // The first wireframe with the id, through an index kept in step with the array.
  RescueWireframe* FindById(int64_t id) const;
  RescueWireframe* At(int64_t index) const;
  int CountAsInt() const { return static_cast<int>(Count); }

  // The wireframe records of the model wireframe file: a count and the records.
  void Read(RescueContext* context, FILE* stream);
  void ReadLegacyPolyLines(RescueContext* context, FILE* stream);
  void ReadLegacyTrimVertexes(RescueContext* context, FILE* stream);

  void AddPendingLink(RescueObject* object, RescueObject* owner, RescueWireframeStub* stub);
  // Relinks every wireframe, then gives queued and legacy line work to wireframes.
  void Relink(RescueModel* model);
  // Each queued edge set and trim loop goes to the wireframe of its owner's
  // kind; then the legacy poly lines join the wireframes their vertexes are
  // in, whole connected networks at a time; what no owner or vertex takes
  // goes to the first wireframe, or is deleted when there is none. Afterwards
  // the queue is empty and the legacy lists are gone.
  void ResolvePendingLinks();
  // True while nothing is read into the set: no wireframe, link or legacy list.
  bool IsEmpty() const;

 private:
  void Reserve(int64_t slots);
  void DeleteWireframes();
  void DeletePendingLinks();

  RescueIdTable* index_;  // by id, first match; null until the first search
};

// Queues an edge set an old file holds inline for the wireframe of its owner,
// which keeps the stub answered. The edge set waits in the model's wireframe
// set until the wireframes are relinked; with no model to wait in nothing
// could take it: it goes, and the answer is null.
RescueEdgeSetStub* RescueQueueEdgeSet(RescueContext* context, RescueModel* model, RescueEdgeSet* edgeSet,
                                      RescueObject* owner);

#endif
