/*
 * Holds the triangle mesh that a surface may carry, which is vertexes, faces and octree nodes kept
 * in a side file of their own, along with the record in the main file that stores the id and an
 * optional face-status bit array. A load reads the vertexes and faces first. LinkFaces then
 * resolves each face's stored references and fills every vertex's incident-face array from one
 * block that the surface owns. After that the property grids are remade and the octree is read.
 * Removing a vertex or a face updates the octree sets, the vertexes' face arrays and the faces'
 * corners together. Each read runs inside a context scope, so the context gets back its versions
 * and widths, and a body that fails partway is unloaded.
 */
#include "RescueTriangulatedSurface.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "RescueArray.h"
#include "RescueBitArray.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueProperty.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"

// Passed to RescueOpenSideFile and RescueWriteHostSideFile, which open and write the mesh side
// file as a file of this kind.
const RescueSideFileKind RescueTSurfFileKind = {"Rescue TSurf File", 1, "Not a Rescue TSurf File:",
                                                "Error writing to TSurf file:", 1};

namespace {

// The least each record of the body takes in a binary file, for the counts that announce them.
int64_t VertexBytes(const RescueContext* c) {
  // This sums the id, 12 bytes for X, Y and Z, and the unused value of files before version 32.
  // With IntWidth 4 and version 30 that is 20 bytes plus the record end. The two extra values of
  // versions 28 to 31 are left out because this is a lower bound.
  return c->IntWidth + 12 + (c->ReadFileVersion < 32 ? c->IntWidth : 0) + RescueRecordEndBytes(c);
}
// A face is its three references and a record end.
int64_t FaceBytes(const RescueContext* c) { return 3 * c->IntWidth + RescueRecordEndBytes(c); }
// A node is six floats (24 bytes), plus one presence flag for the vertex set and eight for the
// children, so nine ints. With IntWidth 8 that is 96 bytes plus the record end.
int64_t NodeBytes(const RescueContext* c) { return 24 + 9 * c->IntWidth + RescueRecordEndBytes(c); }
// The same in a text file: a digit and a line end for each number, less the
// last line end of the file, which a body cut after its last digit may lack.
constexpr int64_t TextBytes(int64_t numbers) { return 2 * numbers - 1; }
// There are four numbers (id, X, Y, Z), plus the unused value before version 32, so 7 or 9 bytes.
int64_t VertexTextBytes(const RescueContext* c) { return TextBytes(c->ReadFileVersion < 32 ? 5 : 4); }
constexpr int64_t kFaceTextBytes = TextBytes(3);
// The 15 numbers are six values, the vertex-set flag and eight child flags. A node without a set
// or children needs no more.
constexpr int64_t kNodeTextBytes = TextBytes(15);

// The count comes back unchanged; RescueNarrowToInt only checks it, and only when check is set.
int64_t CheckedCount(int64_t count, int16_t check) {
  RescueNarrowToInt(count, check);
  return count;
}

template <typename T>
bool Holds(const RescuePointerList<T>* list, const T* element) {
  for (int64_t i = 0; i < list->count; ++i)
    if (list->items[i] == element) return true;
  return false;
}

// A face may have been put on any vertex by hand (AddFace takes any face):
// every vertex but the one given lets go of the doomed faces, so that none is
// left listing a face once it is deleted.
void ForgetFaces(RescuePointerList<RescueTriangleVertex>* vertexes, std::vector<RescueTriangleFace*> doomed,
                 const RescueTriangleVertex* except) {
  // With nothing to drop, the walk over every vertex is skipped.
  if (doomed.empty()) return;
  // Sorting lets each incident face be tested with a binary search rather than a scan of the
  // doomed list.
  std::sort(doomed.begin(), doomed.end());
  for (int64_t v = 0; v < vertexes->count; ++v) {
    RescueTriangleVertex* vertex = vertexes->items[v];
    if (vertex == except) continue;
    // The array is compacted in place and keeps its order. Every occurrence of a doomed face goes,
    // including a face listed more than once.
    int64_t kept = 0;
    for (int64_t i = 0; i < vertex->IncidentFaceCount; ++i) {
      RescueTriangleFace* face = vertex->IncidentFaces[i];
      if (!std::binary_search(doomed.begin(), doomed.end(), face)) vertex->IncidentFaces[kept++] = face;
    }
    // Capacity is untouched, so a shared array keeps its slots within the surface's block.
    vertex->IncidentFaceCount = kept;
  }
}

// Before version 23 a face names its vertexes by id, so a missing corner is
// written as an id no vertex holds: -1, else the first free one below it.
// Ids are also taken in their low 32 bits, all that a text or 4-byte file keeps.
int64_t UnheldVertexId(const RescuePointerList<RescueTriangleVertex>* vertexes) {
  const int64_t n = vertexes->count;
  // There are n + 1 candidate slots for n vertexes. Slot k stands for id -(k + 1).
  std::vector<bool> held(static_cast<size_t>(n) + 1);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t id = vertexes->items[i]->Id;
    // Each id is marked both as it stands and as its low 32 bits read as a signed 32-bit value.
    // This way, an id that truncates to a small negative number also blocks that number.
    for (int64_t kept : {id, int64_t{static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id)))}})
      if (kept < 0 && kept >= -(n + 1)) held[static_cast<size_t>(-kept - 1)] = true;
  }
  // For example, with ids -1 and 5, slot 0 is marked and k stops at 1, so -2 is returned.
  int64_t k = 0;
  while (held[static_cast<size_t>(k)]) ++k;
  return -k - 1;
}

}  // namespace

// ---- vertexes ----------------------------------------------------------------------------------

RescueTriangleVertex::RescueTriangleVertex(RescueContext* context, FILE* stream)
    : RescueObject(context, R_OBJECT),
      IncidentFaceCount(0),
      IncidentFaceCapacity(0),
      IncidentFaces(nullptr),
      SharedFaceArray(0),
      X(0),
      Y(0),
      Z(0),
      ScratchValues{0, 0},
      ListIndex(-1) {
  // The fields are read in the order Write puts them: id, X, Y, Z, then the old value before
  // version 32.
  const int v = context->ReadFileVersion;
  ReadId(context, stream);
  RescueReadFloat(context, stream, &X);
  RescueReadFloat(context, stream, &Y);
  RescueReadFloat(context, stream, &Z);
  if (v < 32) {
    // A value of old files that nothing uses; a non-zero one of 28 to 31 brings two more.
    int64_t legacy = 0;
    RescueReadInt64(context, stream, &legacy);
    if (legacy != 0 && v > 27) {
      RescueReadInt64(context, stream, &legacy);
      RescueReadInt64(context, stream, &legacy);
    }
  }
  // The record end is skipped only after every field of the version has been read, so the stream
  // is left at the next vertex.
  RescueSkipRecordEnd(context, stream);
}

RescueTriangleVertex::~RescueTriangleVertex() {
  // A shared array lies inside the surface's IncidentFaceBlock and is freed with that block, never
  // here.
  if (!SharedFaceArray) free(IncidentFaces);
}

void RescueTriangleVertex::SetScratchValues(float first, float second) {
  ScratchValues[0] = first;
  ScratchValues[1] = second;
}

int64_t RescueTriangleVertex::FaceCount() const { return IncidentFaceCount; }

// This is a plain narrowing cast with no range check, unlike the surface's Checked counts.
int32_t RescueTriangleVertex::FaceCountAsInt() const { return static_cast<int32_t>(IncidentFaceCount); }

RescueTriangleFace* RescueTriangleVertex::GetFace(int64_t index) const {
  return index >= 0 && index < IncidentFaceCount ? IncidentFaces[index] : nullptr;
}

void RescueTriangleVertex::ReserveFaces(int64_t n) {
  // The array never shrinks. A request that is no larger than the present capacity does nothing.
  if (n <= IncidentFaceCapacity) return;
  const size_t bytes = static_cast<size_t>(n) * sizeof *IncidentFaces;
  // A shared array cannot be passed to realloc because it is a slice of the surface's block. It is
  // copied into a fresh allocation instead, and realloc already keeps an owned array's entries.
  void* grown = SharedFaceArray ? malloc(bytes) : realloc(IncidentFaces, bytes);
  // This throws before any field changes, and a failed realloc leaves the old array in place, so
  // the vertex stays as it was.
  if (grown == nullptr) RescueThrowf("Out of memory for %" PRId64 " faces of a vertex.", n);
  if (SharedFaceArray && IncidentFaceCount > 0)
    memcpy(grown, IncidentFaces, static_cast<size_t>(IncidentFaceCount) * sizeof *IncidentFaces);
  IncidentFaces = static_cast<RescueTriangleFace**>(grown);
  IncidentFaceCapacity = n;
  // From here on the array belongs to the vertex, so the destructor frees it.
  SharedFaceArray = 0;
}

void RescueTriangleVertex::ShareFaceArray(RescueTriangleFace** slots, int64_t n) {
  // An owned array is released before the slots are taken. With n of 0 the vertex ends with a
  // null, unshared array, which the first AddFace allocates.
  if (!SharedFaceArray) free(IncidentFaces);
  IncidentFaces = n > 0 ? slots : nullptr;
  // The count starts at 0 because LinkFaces fills exactly n slots afterwards.
  IncidentFaceCount = 0;
  IncidentFaceCapacity = n;
  SharedFaceArray = n > 0 ? 1 : 0;
}

void RescueTriangleVertex::AddFace(RescueTriangleFace* face) {
  // Capacity goes 0 to 5, then 10, then 20. A full shared array moves to an array of its own at
  // this point.
  if (IncidentFaceCount == IncidentFaceCapacity)
    ReserveFaces(IncidentFaceCapacity < 5 ? 5 : 2 * IncidentFaceCapacity);
  IncidentFaces[IncidentFaceCount++] = face;
}

void RescueTriangleVertex::RemoveFace(RescueTriangleFace* face) {
  for (int64_t i = 0; i < IncidentFaceCount; ++i) {
    if (IncidentFaces[i] != face) continue;
    // The entries after the removed one move down one place, so the order of the faces is kept.
    memmove(IncidentFaces + i, IncidentFaces + i + 1,
            static_cast<size_t>(IncidentFaceCount - i - 1) * sizeof *IncidentFaces);
    --IncidentFaceCount;
    return;
  }
}

void RescueTriangleVertex::DetachFaces(RescuePointerList<RescueTriangleFace>* faces) {
  // Each pass takes every occurrence of the first face out of the array, so the loop ends once the
  // array is empty.
  while (IncidentFaceCount > 0) {
    RescueTriangleFace* face = IncidentFaces[0];
    // Unlink takes the face off each vertex it names, this one included, once per corner. It also
    // nulls the face's corners.
    face->Unlink();
    // A face put here without naming this vertex leaves it too, so that none is met twice.
    for (int64_t i = IncidentFaceCount - 1; i >= 0; --i)
      if (IncidentFaces[i] == face) RemoveFace(face);
    // Only the list's own faces are deleted; one the caller holds elsewhere is only unlinked.
    if (faces == nullptr || !Holds(faces, face)) continue;
    // The face is taken out of the list before it is deleted, so the list never holds a freed
    // pointer.
    faces->Remove(face);
    delete face;
  }
}

void RescueTriangleVertex::Write(RescueContext* context, FILE* stream) {
  RescueWriteInt64(context, stream, Id);
  RescueWriteFloat(context, stream, X);
  RescueWriteFloat(context, stream, Y);
  RescueWriteFloat(context, stream, Z);
  // A zero is written for the old value. The reader then reads no extra pair, because those two
  // values come only after a non-zero one.
  if (context->FileVersion < 32) RescueWriteInt64(context, stream, 0);
  RescueWriteEndOfRecord(context, stream);
}

// ---- faces -------------------------------------------------------------------------------------

RescueTriangleFace::RescueTriangleFace(RescueContext* context, FILE* stream)
    : Vertexes{nullptr, nullptr, nullptr}, StoredReferences{0, 0, 0} {
  // The references stay raw until LinkFaces or Relink turns them into vertexes.
  for (int64_t& reference : StoredReferences) RescueReadInt64(context, stream, &reference);
  RescueSkipRecordEnd(context, stream);
}

RescueTriangleFace::~RescueTriangleFace() = default;

RescueTriangleVertex* RescueTriangleFace::GetVertex(int64_t index) const {
  return index >= 0 && index < 3 ? Vertexes[index] : nullptr;
}

RescueTriangleFace* RescueTriangleFace::GetNeighbour(int64_t edge) const {
  // Edge 2 runs from Vertexes[2] to Vertexes[0]. Any edge outside 0 to 2 gives null.
  if (edge < 0 || edge > 2) return nullptr;
  const RescueTriangleVertex* from = Vertexes[edge];
  const RescueTriangleVertex* to = Vertexes[(edge + 1) % 3];
  if (from == nullptr || to == nullptr) return nullptr;
  // Only the faces of the edge's first vertex are searched, and the first one that also has the
  // second vertex is returned.
  for (int64_t i = 0; i < from->IncidentFaceCount; ++i) {
    RescueTriangleFace* face = from->IncidentFaces[i];
    if (face == this) continue;
    if (face->Vertexes[0] == to || face->Vertexes[1] == to || face->Vertexes[2] == to) return face;
  }
  return nullptr;
}

void RescueTriangleFace::Write(RescueContext* context, FILE* stream, int64_t missing) {
  // Files before version 23 name vertexes by id; later files name them by their place in the list.
  // ListIndex is valid only after WriteBody has numbered the vertexes.
  const bool byId = context->FileVersion < 23;
  for (const RescueTriangleVertex* vertex : Vertexes)
    RescueWriteInt64(context, stream, vertex == nullptr ? missing : byId ? vertex->Id : vertex->ListIndex);
  RescueWriteEndOfRecord(context, stream);
}

void RescueTriangleFace::Relink(RescueTriangulatedSurface* surface) {
  // Unlinking first stops a repeated Relink from putting this face on the same vertex twice.
  Unlink();
  for (int k = 0; k < 3; ++k) {
    // A reference that names no vertex leaves that corner null and the vertex list untouched.
    Vertexes[k] = surface->FindStoredVertex(StoredReferences[k]);
    if (Vertexes[k] != nullptr) Vertexes[k]->AddFace(this);
  }
}

// The face no longer names the vertexes it left, so nothing reaches one that goes later.
void RescueTriangleFace::Unlink() {
  for (RescueTriangleVertex*& vertex : Vertexes) {
    if (vertex != nullptr) vertex->RemoveFace(this);
    vertex = nullptr;
  }
}

// ---- octree nodes ------------------------------------------------------------------------------

RescueSOctTreeNode::RescueSOctTreeNode() : Children{}, VertexSet(nullptr), Values{0, 0, 0, 0, 0, 0} {}

// A top-level node starts at level 1, so the nesting can be at most kMaxLevels deep.
RescueSOctTreeNode::RescueSOctTreeNode(FILE* stream, RescueTriangulatedSurface* surface)
    : RescueSOctTreeNode(stream, surface, 1) {}

// Reads into an empty node, so a throw runs the destructor.
RescueSOctTreeNode::RescueSOctTreeNode(FILE* stream, RescueTriangulatedSurface* surface, int level)
    : RescueSOctTreeNode() {
  Read(stream, surface, level);
}

void RescueSOctTreeNode::Read(FILE* stream, RescueTriangulatedSurface* surface, int level) {
  RescueContext* c = surface->MeshContext();
  // The layout is six values, then the set's presence flag, count and list indexes, then a
  // presence flag and subtree for each of the eight children. This is the same order Write uses.
  for (float& value : Values) RescueReadFloat(c, stream, &value);
  if (RescueReadPresence(c, stream)) {
    int64_t n = 0;
    RescueReadInt64(c, stream, &n);
    // A count of 0 or less is an empty set, as it is an empty list everywhere else in the body.
    if (n > 0) RescueCheckStoredCount(c, stream, n, c->IntWidth, "octree node vertex count");
    VertexSet = new RescueObjectSet;
    for (int64_t i = 0; i < n; ++i) {
      int64_t index = 0;
      RescueReadInt64(c, stream, &index);
      // Vertexes are read before the octree, so list indexes resolve here. An index that names no
      // vertex is dropped, which leaves the set smaller than n.
      if (RescueTriangleVertex* vertex = surface->GetVertex(index)) VertexSet->Add(vertex);
    }
  }
  for (RescueSOctTreeNode*& child : Children) {
    if (!RescueReadPresence(c, stream)) continue;
    // The depth check happens before the child is built, so damaged nesting throws rather than
    // recursing without a limit.
    if (level >= kMaxLevels)
      RescueThrowf("Damaged file at byte %" PRId64 ": octree nodes nested more than %d levels deep.",
                   RescueTell(stream), kMaxLevels);
    child = new RescueSOctTreeNode(stream, surface, level + 1);
  }
  RescueSkipRecordEnd(c, stream);
}

RescueSOctTreeNode::~RescueSOctTreeNode() {
  delete VertexSet;
  // Each child deletes its own subtree in turn.
  for (RescueSOctTreeNode* child : Children) delete child;
}

int64_t RescueSOctTreeNode::VertexCount() const { return VertexSet != nullptr ? VertexSet->set->count : 0; }

int32_t RescueSOctTreeNode::VertexCountAsInt() const { return static_cast<int32_t>(VertexCount()); }

RescueTriangleVertex* RescueSOctTreeNode::GetVertex(int64_t index) const {
  return VertexSet != nullptr ? static_cast<RescueTriangleVertex*>(VertexSet->At(index)) : nullptr;
}

RescueSOctTreeNode* RescueSOctTreeNode::GetChild(int index) const {
  return index >= 0 && index < 8 ? Children[index] : nullptr;
}

int16_t RescueSOctTreeNode::IsLeaf() const {
  for (const RescueSOctTreeNode* child : Children)
    if (child != nullptr) return 0;
  return 1;
}

void RescueSOctTreeNode::Write(RescueContext* context, FILE* stream) {
  for (float value : Values) RescueWriteFloat(context, stream, value);
  // The presence flag is written as an integer 1 or 0, matching RescueReadPresence on the read
  // side.
  RescueWriteInt64(context, stream, VertexSet != nullptr ? 1 : 0);
  if (VertexSet != nullptr) {
    const int64_t n = VertexSet->set->count;
    RescueWriteInt64(context, stream, n);
    // This writes list indexes, which relies on WriteBody having renumbered the vertexes before
    // the octree is written.
    for (int64_t i = 0; i < n; ++i) RescueWriteInt64(context, stream, GetVertex(i)->ListIndex);
  }
  for (RescueSOctTreeNode* child : Children) {
    RescueWriteInt64(context, stream, child != nullptr ? 1 : 0);
    if (child != nullptr) child->Write(context, stream);
  }
  RescueWriteEndOfRecord(context, stream);
}

void RescueSOctTreeNode::ForgetVertex(RescueTriangleVertex* vertex) {
  // The vertex is removed from every set in the subtree, since a vertex may sit in more than one
  // node.
  if (VertexSet != nullptr) VertexSet->Remove(vertex);
  for (RescueSOctTreeNode* child : Children)
    if (child != nullptr) child->ForgetVertex(vertex);
}

// ---- the triangulated surface ------------------------------------------------------------------

RescueTriangulatedSurface::RescueTriangulatedSurface(RescueContext* context)
    : RescueObject(context, R_OBJECT),
      TemporaryVertexIndex(nullptr),
      Owner(nullptr),
      Vertexes(new RescuePointerList<RescueTriangleVertex>),
      Faces(new RescuePointerList<RescueTriangleFace>),
      OctTreeNodes(new RescuePointerList<RescueSOctTreeNode>),
      FacePropertyGrid(nullptr),
      VertexPropertyGrid(nullptr),
      SaveCounter(0),
      Modified(0),
      Loaded(0),
      FaceStatus(nullptr),
      Context(context),
      IncidentFaceBlock(nullptr) {}

RescueTriangulatedSurface::RescueTriangulatedSurface(RescueContext* context, FILE* stream)
    : RescueTriangulatedSurface(context) {
  // The id is read first. The record end then hands each tagged item to the callback, and only
  // "faceStatus" is kept.
  ReadId(context, stream);
  RescueReadRecordEnd(context, stream, [this, context](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, "faceStatus") != 0) return;
    // The new array is built before the old one is deleted, so a throw leaves the earlier status
    // in place. A repeated item replaces the earlier one.
    RescueBitArray* status = new RescueBitArray(context, &block);
    delete FaceStatus;
    FaceStatus = status;
  });
}

RescueTriangulatedSurface::~RescueTriangulatedSurface() {
  delete OctTreeNodes;
  delete Vertexes;
  delete Faces;
  delete FacePropertyGrid;
  delete VertexPropertyGrid;
  delete FaceStatus;
  delete TemporaryVertexIndex;
  // The block is freed last, after the vertexes that may point into it have been deleted.
  free(IncidentFaceBlock);
}

int16_t RescueTriangulatedSurface::IsA(int32_t code) const { return code == R_OBJECT ? 1 : 0; }

void RescueTriangulatedSurface::Relink(RescueSurface* owner) { Owner = owner; }

RescueModel* RescueTriangulatedSurface::GetModel() const { return Owner != nullptr ? Owner->GetModel() : nullptr; }

RescueContext* RescueTriangulatedSurface::MeshContext() const {
  RescueModel* model = GetModel();
  // The model's context is preferred. The context of the read is used while there is no model or
  // the model has no context.
  return model != nullptr && model->Context != nullptr ? model->Context : Context;
}

// ---- counts and elements -------------------------------------------------------------------

int64_t RescueTriangulatedSurface::VertexCount() const { return Vertexes->count; }
// For example, a count of 3000000000 with check set is not accepted; with check clear it comes
// back unchanged.
int64_t RescueTriangulatedSurface::VertexCountChecked(int16_t check) const { return CheckedCount(VertexCount(), check); }
int32_t RescueTriangulatedSurface::VertexCountAsInt() const { return static_cast<int32_t>(VertexCount()); }
RescueTriangleVertex* RescueTriangulatedSurface::GetVertex(int64_t index) const { return Vertexes->At(index); }

int64_t RescueTriangulatedSurface::FaceCount() const { return Faces->count; }
int64_t RescueTriangulatedSurface::FaceCountChecked(int16_t check) const { return CheckedCount(FaceCount(), check); }
int32_t RescueTriangulatedSurface::FaceCountAsInt() const { return static_cast<int32_t>(FaceCount()); }
RescueTriangleFace* RescueTriangulatedSurface::GetFace(int64_t index) const { return Faces->At(index); }

int64_t RescueTriangulatedSurface::OctTreeNodeCount() const { return OctTreeNodes->count; }
int64_t RescueTriangulatedSurface::OctTreeNodeCountChecked(int16_t check) const {
  return CheckedCount(OctTreeNodeCount(), check);
}
int32_t RescueTriangulatedSurface::OctTreeNodeCountAsInt() const { return static_cast<int32_t>(OctTreeNodeCount()); }
RescueSOctTreeNode* RescueTriangulatedSurface::GetOctTreeNode(int64_t index) const { return OctTreeNodes->At(index); }

// The whole 64-bit reference: one beyond 32 bits names no vertex, where its
// low 32 bits would name another.
RescueTriangleVertex* RescueTriangulatedSurface::FindStoredVertex(int64_t reference) const {
  // The id index exists only during ReadData for bodies before version 23.
  if (TemporaryVertexIndex != nullptr)
    return static_cast<RescueTriangleVertex*>(TemporaryVertexIndex->FindById(reference));
  // Otherwise the reference is a list index, and GetVertex gives null for an index out of range.
  return GetVertex(reference);
}

void RescueTriangulatedSurface::AddVertex(RescueTriangleVertex* vertex) { Vertexes->Append(vertex); }

void RescueTriangulatedSurface::AddFace(RescueTriangleFace* face) { Faces->Append(face); }

// The octree lets go of the vertex first, so no set is left naming it. The
// faces of the list that it holds go with it; a face that still names it
// without being on its array (the caller took it off) keeps a null corner
// there, so that no face is left naming a deleted vertex.
int16_t RescueTriangulatedSurface::RemoveVertex(RescueTriangleVertex* vertex) {
  // A vertex that is not in the list is neither touched nor deleted, and the answer is 0.
  if (vertex == nullptr || !Holds(Vertexes, vertex)) return 0;
  // The octree lets go first, so no node set keeps a pointer to the deleted vertex.
  for (int64_t i = 0; i < OctTreeNodes->count; ++i) OctTreeNodes->items[i]->ForgetVertex(vertex);
  std::vector<RescueTriangleFace*> doomed;
  // Only faces held in the list are doomed. A face held elsewhere is only unlinked by DetachFaces.
  for (int64_t i = 0; i < vertex->IncidentFaceCount; ++i)
    if (Holds(Faces, vertex->IncidentFaces[i])) doomed.push_back(vertex->IncidentFaces[i]);
  // The other vertexes drop the doomed faces. The vertex itself is skipped because DetachFaces
  // walks its array next.
  ForgetFaces(Vertexes, std::move(doomed), vertex);
  // Each incident face is unlinked from all its corners, and the list's faces are deleted.
  vertex->DetachFaces(Faces);
  for (int64_t f = 0; f < Faces->count; ++f)
    for (RescueTriangleVertex*& corner : Faces->items[f]->Vertexes)
      if (corner == vertex) corner = nullptr;
  // The vertex leaves the list only after no face or octree node refers to it.
  Vertexes->Remove(vertex);
  delete vertex;
  return 1;
}

int16_t RescueTriangulatedSurface::RemoveFace(RescueTriangleFace* face) {
  if (face == nullptr || !Holds(Faces, face)) return 0;
  // Unlink covers the vertexes the face names. ForgetFaces covers any vertex that lists the face
  // without being named by it.
  face->Unlink();
  ForgetFaces(Vertexes, {face}, nullptr);
  Faces->Remove(face);
  // The face is already out of the list and off every vertex, so no array keeps the freed pointer.
  delete face;
  return 1;
}

int16_t RescueTriangulatedSurface::RemoveOctTreeNode(RescueSOctTreeNode* node) {
  if (node == nullptr || !Holds(OctTreeNodes, node)) return 0;
  // The node's subtree goes with it through its destructor.
  OctTreeNodes->Remove(node);
  delete node;
  return 1;
}

// ---- property grids ------------------------------------------------------------------------

RescueGrid* RescueTriangulatedSurface::GetPropertyGrid(int32_t location) {
  // The grid's size is fixed by the count at its first request. Later changes to the mesh are
  // reflected only by ResizePropertyGrids.
  RescueGrid*& grid = location == 1 ? FacePropertyGrid : VertexPropertyGrid;
  if (grid == nullptr) grid = new RescueGrid(Context, 1, 0, location == 1 ? FaceCount() : VertexCount());
  return grid;
}

void RescueTriangulatedSurface::ResizePropertyGrids() {
  RescueGrid* oldFaces = FacePropertyGrid;
  RescueGrid* oldVertexes = VertexPropertyGrid;
  // When neither grid exists, no property can point to one, so nothing is made.
  if (oldFaces == nullptr && oldVertexes == nullptr) return;
  // The new grids are built before the old ones are deleted, so the properties can be repointed
  // while the old grids still exist.
  if (oldFaces != nullptr) FacePropertyGrid = new RescueGrid(Context, 1, 0, FaceCount());
  if (oldVertexes != nullptr) VertexPropertyGrid = new RescueGrid(Context, 1, 0, VertexCount());
  RescuePointerList<RescueProperty>* properties = Owner != nullptr ? Owner->Properties : nullptr;
  for (int64_t i = 0; properties != nullptr && i < properties->count; ++i) {
    RescueProperty* property = properties->items[i];
    // Properties not on a triangulated surface, or without a value array, keep their grids.
    if (property->TriangulatedSurface == 0 || property->ValueArray == nullptr) continue;
    RescueGrid* grid = property->GridLocation == 1 ? FacePropertyGrid : VertexPropertyGrid;
    // Only the array's grid pointer changes here; the values themselves are not resized in this
    // method.
    if (grid != nullptr) property->ValueArray->Grid = grid;
  }
  delete oldFaces;
  delete oldVertexes;
}

// ---- loading and unloading -----------------------------------------------------------------

void RescueTriangulatedSurface::DeleteMesh() {
  // The octree and faces go before the vertexes. The block goes after them because loaded vertexes
  // point into it.
  OctTreeNodes->DeleteAll();
  Faces->DeleteAll();
  Vertexes->DeleteAll();
  // The block pointer is cleared so that the destructor or a later LinkFaces does not free it a
  // second time.
  free(IncidentFaceBlock);
  IncidentFaceBlock = nullptr;
}

void RescueTriangulatedSurface::Unload() {
  DeleteMesh();
  delete TemporaryVertexIndex;
  TemporaryVertexIndex = nullptr;
  // The flags are cleared, so an unloaded mesh reads as neither loaded nor modified.
  Loaded = 0;
  Modified = 0;
}

int16_t RescueTriangulatedSurface::Load() {
  // A reload drops the present mesh, including any unsaved edits.
  if (Loaded) Unload();
  RescueModel* model = GetModel();
  if (model == nullptr || model->MainPath == nullptr) return 0;
  const int16_t read = ReadSideFile(model->MainPath, 0);
  // Modified is cleared only when the read succeeds.
  if (read) Modified = 0;
  return read;
}

int16_t RescueTriangulatedSurface::SaveAndUnload() {
  if (Modified) {
    RescueModel* model = GetModel();
    // A modified mesh that is not loaded, or has no main path, keeps its state and answers 0.
    if (!Loaded || model == nullptr || model->MainPath == nullptr) return 0;
    if (!WriteSideFile()) return 0;
  }
  Unload();
  return 1;
}

int16_t RescueTriangulatedSurface::IsSideFileIncomplete() const {
  RescueModel* model = GetModel();
  // Without a model or a main path, the side file is reported as incomplete.
  if (model == nullptr || model->MainPath == nullptr) return 1;
  RescueString path;
  RescueSideFilePath(&path, model->MainPath, Id);
  return model->Context->IsSideFileIncomplete(path.CStr());
}

int32_t RescueTriangulatedSurface::GetSaveCounter(int16_t fromFile) {
  if (!fromFile) return SaveCounter;
  RescueModel* model = GetModel();
  const int32_t inMemory = SaveCounter;
  // Keep puts the in-memory counter back on every exit. A header read therefore changes
  // SaveCounter only for the moment it is returned.
  struct Keep {
    int32_t* counter;
    int32_t value;
    ~Keep() { *counter = value; }
  } keep{&SaveCounter, inMemory};
  if (model == nullptr || model->MainPath == nullptr) return inMemory;
  // The counter is part of the header: one cut inside it is a header that cannot be read.
  try {
    if (!ReadSideFile(model->MainPath, 1)) return inMemory;
  } catch (const char*) {
    return inMemory;
  }
  // The file's value is evaluated for the return before Keep's destructor restores the in-memory
  // one.
  return SaveCounter;
}

void RescueTriangulatedSurface::QueueSideFileRemoval() {
  RescueModel* model = GetModel();
  // An empty main path is treated like a missing one, and nothing is queued.
  if (model == nullptr || model->MainPath == nullptr || model->MainPath[0] == '\0') return;
  RescueString path;
  RescueSideFilePath(&path, model->MainPath, Id);
  model->QueueFileForDeletion(path.CStr());
}

// ---- the side file -------------------------------------------------------------------------

// The body is read under the main file's versions and widths; the context
// keeps what it held, whatever was being read or written around this (a
// record writer, a property's writer, the save policy's copy).
int16_t RescueTriangulatedSurface::ReadSideFile(const char* basePath, int16_t headerOnly) {
  RescueModel* model = GetModel();
  if (model == nullptr || model->Context == nullptr || basePath == nullptr) return 0;
  RescueContext* c = model->Context;
  // The scope gives the context back its previous state on every exit, including a throw.
  RescueContextScope scope(c);
  // The body is read with the model's widths and versions, not with those of the caller's current
  // read.
  model->RestoreContextWidths();
  RescueUseHostVersions(c, model);
  RescueString path;
  RescueSideFilePath(&path, basePath, Id);
  return RescueReadSideFile(path.CStr(), [&]() -> int16_t {
    int version = 0;
    // A file that does not open, or has another title, gives 0 without touching the mesh.
    FILE* stream = RescueOpenSideFile(c, path.CStr(), RescueTSurfFileKind, &version, nullptr);
    if (stream == nullptr) return 0;
    // The closer closes the stream on every exit, including one through a throw in ReadData.
    RescueFileCloser closer(stream);
    // The save counter is the header's first value, and it is read even when only the header is
    // wanted.
    RescueReadInt(c, stream, &SaveCounter);
    if (!headerOnly) ReadData(stream, version);
    return 1;
  });
}

void RescueTriangulatedSurface::ReadData(FILE* stream, int64_t) {
  RescueContext* c = MeshContext();
  const int v = c->ReadFileVersion;
  // A body that does not finish leaves no mesh behind.
  struct Undo {
    RescueTriangulatedSurface* surface;
    bool done = false;
    ~Undo() {
      if (!done) surface->Unload();
    }
  } undo{this};
  // The old mesh is dropped before the new one is read, so the lists never mix two bodies.
  DeleteMesh();
  // Each announced count is checked against the least size of its records in binary or text form.
  Vertexes->Read(c, stream, "TSurf vertex count", VertexBytes(c), VertexTextBytes(c));
  Faces->Read(c, stream, "TSurf face count", FaceBytes(c), kFaceTextBytes);
  RescueModel* model = GetModel();
  if (model != nullptr && !model->WireframesLoaded) {
    // That read leaves its own form and widths in the context; this body goes on in the mesh file's.
    const char* base = RescueSideFileSourceBase(model);
    RescueContextScope keep(c);
    // A successful wireframe read also marks the wireframes as unmodified.
    if (base != nullptr && model->ReadWireframeSideFile(base, 0)) model->WireframesModified = 0;
  }
  // Before version 23 face references are vertex ids, so an index by id is built over the vertexes
  // that were just read.
  if (v < 23) {
    TemporaryVertexIndex = new RescueIdIndex;
    TemporaryVertexIndex->InsertAll(Vertexes);
  }
  LinkFaces();
  // The index is removed right after linking, so later Relink calls resolve by list index.
  delete TemporaryVertexIndex;
  TemporaryVertexIndex = nullptr;
  // Loaded is set before the octree read. If that read throws, Undo still unloads everything.
  Loaded = 1;
  ResizePropertyGrids();
  ReadOctTree(c, stream);
  RescueSkipRecordEnd(c, stream);
  undo.done = true;
}

// What each face's Relink does, in two passes so that the vertexes' face
// arrays are counted first and cut from one block, in place of an allocation
// (and a growth or two) per vertex: the corners are resolved and counted,
// then each face joins its vertexes in face order.
void RescueTriangulatedSurface::LinkFaces() {
  const int64_t n = Vertexes->count;
  // The list positions serve as slots in the count array and as the references written later.
  for (int64_t i = 0; i < n; ++i) Vertexes->items[i]->ListIndex = i;
  RescueBufferHolder<int64_t> counts(RescueAllocateValues<int64_t>(n, "vertex face counts"));
  if (n > 0) memset(counts.Get(), 0, static_cast<size_t>(n) * sizeof(int64_t));
  int64_t corners = 0;
  for (int64_t f = 0; f < Faces->count; ++f) {
    RescueTriangleFace* face = Faces->items[f];
    for (int k = 0; k < 3; ++k) {
      RescueTriangleVertex* vertex = FindStoredVertex(face->StoredReferences[k]);
      face->Vertexes[k] = vertex;
      if (vertex == nullptr) continue;
      // For example, three faces that name vertex 0 leave counts[0] at 3.
      ++counts.Get()[vertex->ListIndex];
      ++corners;
    }
  }
  free(IncidentFaceBlock);
  // All the arrays come from one block of corners entries. Counts of 2, 0 and 1 give slices
  // starting at offsets 0, 2 and 2.
  IncidentFaceBlock = RescueAllocateValues<RescueTriangleFace*>(corners, "vertex faces");
  RescueTriangleFace** next = IncidentFaceBlock;
  for (int64_t i = 0; i < n; ++i) {
    // A vertex with no faces gets a null, unshared array.
    Vertexes->items[i]->ShareFaceArray(next, counts.Get()[i]);
    next += counts.Get()[i];
  }
  for (int64_t f = 0; f < Faces->count; ++f) {
    RescueTriangleFace* face = Faces->items[f];
    for (RescueTriangleVertex* vertex : face->Vertexes)
      if (vertex != nullptr) vertex->IncidentFaces[vertex->IncidentFaceCount++] = face;
  }
}

void RescueTriangulatedSurface::ReadOctTree(RescueContext* c, FILE* stream) {
  // Any earlier top-level nodes are dropped before the count is read.
  OctTreeNodes->DeleteAll();
  int64_t n = 0;
  RescueReadInt64(c, stream, &n);
  // A count of zero or less means the body has no octree.
  if (n <= 0) return;
  RescueCheckStoredCount(c, stream, n, NodeBytes(c), "TSurf octree node count", kNodeTextBytes);
  OctTreeNodes->Reserve(n);
  for (int64_t i = 0; i < n; ++i) OctTreeNodes->Append(new RescueSOctTreeNode(stream, this));
}

void RescueTriangulatedSurface::WriteData(FILE* stream) {
  WriteBody(RescueModelWriteContext(GetModel(), "triangulated surface"), stream);
}

void RescueTriangulatedSurface::WriteBody(RescueContext* c, FILE* stream) {
  // Vertexes are renumbered while they are written, so the faces and octree that follow can write
  // valid list indexes.
  RescueWriteInt64(c, stream, Vertexes->count);
  for (int64_t i = 0; i < Vertexes->count; ++i) {
    Vertexes->items[i]->ListIndex = i;
    Vertexes->items[i]->Write(c, stream);
  }
  // Version 23 and later write -1 for a missing corner. Older files need an id that no vertex
  // holds.
  const int64_t missing = c->FileVersion < 23 ? UnheldVertexId(Vertexes) : -1;
  RescueWriteInt64(c, stream, Faces->count);
  for (int64_t i = 0; i < Faces->count; ++i) Faces->items[i]->Write(c, stream, missing);
  OctTreeNodes->WriteAll(c, stream);
  RescueWriteEndOfRecord(c, stream);
}

int16_t RescueTriangulatedSurface::WriteSideFile() {
  RescueModel* model = GetModel();
  if (model == nullptr) return 0;
  const int16_t written = RescueWriteHostSideFile(model, Id, RescueTSurfFileKind, [this](RescueContext* c, FILE* out) {
    // The next counter is written, but SaveCounter advances only once the whole write succeeds, so
    // a failed write leaves it unchanged.
    RescueWriteInt(c, out, RescueNextSaveCounter(SaveCounter));
    WriteBody(c, out);
  });
  if (!written) return 0;
  SaveCounter = RescueNextSaveCounter(SaveCounter);
  return 1;
}

// ---- the record ----------------------------------------------------------------------------

void RescueTriangulatedSurface::Write(FILE* stream) {
  RescueModel* model = GetModel();
  RescueContext* c = RescueModelWriteContext(model, "triangulated surface");
  RescueWriteRecordComment(c, stream, "RescueTriangulatedSurface");
  RescueWriteInt64(c, stream, Id);
  // The face status is written only to files of version 37 or later, and only when it exists.
  if (c->FileVersion >= 37 && FaceStatus != nullptr) {
    RescueExtensionBlock block(c, 100);
    FaceStatus->WriteToBlock(&block);
    RescueWriteTaggedItem(c, stream, "faceStatus", block);
  }
  RescueWriteEndOfRecord(c, stream);
  // The save policy decides from the loaded, delay, modified and load-all flags what happens to
  // the side file.
  RescueApplySideFileAction(
      RescueSideFileSavePolicy(Loaded, 0, c->DelayGeometryLoad, Modified, model->LoadAllGeometry), this, model);
}
