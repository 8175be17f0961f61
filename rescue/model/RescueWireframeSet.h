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
  // Edge sets an old file held inline that are in their wireframes already,
  // whose loops wait for the adoption; not owned.
  int64_t AdoptionCount;
  RescueEdgeSet** PendingAdoptions;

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

  // Queues a link; answers its place in the queue.
  int64_t AddPendingLink(RescueObject* object, RescueObject* owner, RescueWireframeStub* stub);
  // The stub of the link at that place is about to go: the link forgets it,
  // and its object still moves. Nothing happens when the link there holds another stub.
  void ReleasePendingStub(int64_t place, const RescueWireframeStub* stub);
  // The loops of an edge set placed in its wireframe are adopted there with the queued links.
  void AddPendingAdoption(RescueEdgeSet* edgeSet);
  // Relinks every wireframe, then gives queued and legacy line work to wireframes.
  void Relink(RescueModel* model);
  // Each queued edge set and trim loop goes to the wireframe of its owner's
  // kind; then the legacy poly lines join the wireframes their vertexes are
  // in, whole connected networks at a time; what no owner or vertex takes
  // goes to the first wireframe, or is deleted when there is none. Afterwards
  // the queue is empty and the legacy lists are gone.
  void ResolvePendingLinks();
  // True while nothing is read into the set: no wireframe, link, adoption or legacy list.
  bool IsEmpty() const;

 private:
  void Reserve(int64_t slots);
  void DeleteWireframes();
  void DeletePendingLinks();
  int64_t adoptionCapacity_;

  RescueIdTable* index_;  // by id, first match; null until the first search
};

// Queues an edge set an old file holds inline for the wireframe of its owner,
// which keeps the stub answered; *queued (when given) learns the link's place,
// or -1. The edge set waits in the model's wireframe set until the wireframes
// are relinked; with no model to wait in nothing could take it: it goes, and
// the answer is null.
RescueEdgeSetStub* RescueQueueEdgeSet(RescueContext* context, RescueModel* model, RescueEdgeSet* edgeSet,
                                      RescueObject* owner, int64_t* queued = nullptr);

// An owner's edge-set part of the model wireframe file: before version 28 an
// edge set, queued for the owner's wireframe; from 28 a 64-bit value and,
// when it is greater than 0, a stub. Answers the owner's new stub, or null.
RescueEdgeSetStub* RescueReadEdgeSetPart(RescueModel* model, FILE* stream, RescueObject* owner);

// An owner's counted list of edge sets in the model wireframe file, read into
// the emptied list: before version 28 edge sets, each queued behind a stub
// appended to the list (the count named `edgeSetCount`); from 28 stubs (the
// count named `stubCount`).
void RescueReadEdgeSetPartList(RescueModel* model, FILE* stream, RescueObject* owner,
                               RescuePointerList<RescueEdgeSetStub>* stubs, const char* edgeSetCount,
                               const char* stubCount);

#endif
