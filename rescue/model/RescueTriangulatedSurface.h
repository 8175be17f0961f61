// The triangulated surface a surface may carry. Its record in the main file
// holds its id and an optional face status; its mesh of vertexes and faces,
// with an octree over the vertexes, lives in a "Rescue TSurf File" of its own,
// loaded on demand and written back by the record's save policy. Properties
// on it lie on one-axis grids sized to its faces or vertexes, made anew
// whenever the mesh is read.
//
// A face names its three vertexes; each vertex keeps the faces that name it
// (once for every corner it takes), and removing a face or a vertex keeps both
// sides in step. A reference that names no vertex stays null: such a corner is
// skipped wherever faces are walked and is written as -1.
#ifndef RESCUE_TRIANGULATED_SURFACE_H
#define RESCUE_TRIANGULATED_SURFACE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueBitArray;
class RescueContext;
class RescueGrid;
class RescueIdIndex;
class RescueModel;
class RescueObjectSet;
class RescueSurface;
class RescueTriangleFace;
class RescueTriangulatedSurface;
struct RescueSideFileKind;

extern const RescueSideFileKind RescueTSurfFileKind;

// A vertex of the mesh. No type code of its own: it answers only R_OBJECT.
class RescueTriangleVertex : public RescueObject {
 public:
  int64_t IncidentFaceCount;
  int64_t IncidentFaceCapacity;
  // Null until the first face; the faces are not owned. The array is the
  // vertex's own, or a share of its surface's block made by a load
  // (SharedFaceArray), which the vertex leaves for an array of its own when it outgrows it.
  RescueTriangleFace** IncidentFaces;
  int16_t SharedFaceArray;
  float X, Y, Z;
  float ScratchValues[2];  // not stored in any file
  int64_t ListIndex;       // the position in the vertex list, set as the list is written

  RescueTriangleVertex(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueTriangleVertex() override;
  RescueTriangleVertex(const RescueTriangleVertex&) = delete;
  RescueTriangleVertex& operator=(const RescueTriangleVertex&) = delete;

  virtual void SetScratchValues(float first, float second);
  virtual int64_t FaceCount() const;
  virtual int32_t FaceCountAsInt() const;
  virtual RescueTriangleFace* GetFace(int64_t index) const;  // null out of range
  // Appends; the array starts at 5 entries and doubles, so a vertex of many faces grows in amortised constant time.
  virtual void AddFace(RescueTriangleFace* face);
  // Takes out the first occurrence, the later ones moving down; nothing when absent.
  virtual void RemoveFace(RescueTriangleFace* face);
  // Unlinks every face of the vertex, each once; with a list, takes each out
  // of it and deletes it.
  virtual void DetachFaces(RescuePointerList<RescueTriangleFace>* faces);
  virtual void Write(RescueContext* context, FILE* stream);
  // Room for n faces in one allocation.
  void ReserveFaces(int64_t n);
  // Takes n slots of a block its surface owns as its (empty) array.
  void ShareFaceArray(RescueTriangleFace** slots, int64_t n);
};

// A triangle of the mesh: three vertexes, each null when its reference named none.
class RescueTriangleFace {
 public:
  RescueTriangleVertex* Vertexes[3];  // set by Relink; not owned
  int64_t StoredReferences[3];        // as read: list indexes, or vertex ids before version 23

  RescueTriangleFace(RescueContext* context, FILE* stream);  // reading constructor
  virtual ~RescueTriangleFace();
  RescueTriangleFace(const RescueTriangleFace&) = delete;
  RescueTriangleFace& operator=(const RescueTriangleFace&) = delete;

  virtual RescueTriangleVertex* GetVertex(int64_t index) const;  // 0 to 2; null for others
  // The other face on edge i (vertex i to vertex (i + 1) mod 3): the first
  // incident face of vertex i that also has vertex (i + 1) mod 3; null when
  // none does or either vertex is missing.
  virtual RescueTriangleFace* GetNeighbour(int64_t edge) const;
  // The references as the context's FileVersion takes them; -1 for a missing vertex.
  virtual void Write(RescueContext* context, FILE* stream);
  // Resolves the stored references in the surface and joins each vertex
  // found; a face linked before leaves its old vertexes first.
  virtual void Relink(RescueTriangulatedSurface* surface);
  // Leaves each of its vertexes.
  virtual void Unlink();
};

// A node of the octree over the vertexes. The six values are kept as stored.
class RescueSOctTreeNode {
 public:
  static constexpr int kMaxLevels = 64;  // a deeper nesting is damage, not a mesh

  RescueSOctTreeNode* Children[8];  // owned, each may be null
  RescueObjectSet* VertexSet;       // owned, or null; members are vertexes, not owned
  float Values[6];

  // Reads a top-level node and its subtree; the vertexes by list index in the surface.
  RescueSOctTreeNode(FILE* stream, RescueTriangulatedSurface* surface);
  ~RescueSOctTreeNode();  // the vertex set and the whole subtree
  RescueSOctTreeNode(const RescueSOctTreeNode&) = delete;
  RescueSOctTreeNode& operator=(const RescueSOctTreeNode&) = delete;

  int64_t VertexCount() const;  // 0 without a set
  int32_t VertexCountAsInt() const;
  RescueTriangleVertex* GetVertex(int64_t index) const;
  RescueSOctTreeNode* GetChild(int index) const;  // 0 to 7; null for others
  int16_t IsLeaf() const;
  void Write(RescueContext* context, FILE* stream);
  // Takes the vertex out of this node's set and those of its subtree.
  void ForgetVertex(RescueTriangleVertex* vertex);

 private:
  RescueSOctTreeNode();  // empty, for the reading constructors
  RescueSOctTreeNode(FILE* stream, RescueTriangulatedSurface* surface, int level);
  void Read(FILE* stream, RescueTriangulatedSurface* surface, int level);
};

// No type code of its own: it answers only R_OBJECT.
class RescueTriangulatedSurface : public RescueObject {
 public:
  RescueIdIndex* TemporaryVertexIndex;  // only while a body before version 23 is read
  RescueSurface* Owner;                 // set by Relink; not owned
  RescuePointerList<RescueTriangleVertex>* Vertexes;  // owned
  RescuePointerList<RescueTriangleFace>* Faces;        // owned
  RescuePointerList<RescueSOctTreeNode>* OctTreeNodes;  // owned; the top-level nodes
  RescueGrid* FacePropertyGrid;    // owned; made on first request
  RescueGrid* VertexPropertyGrid;  // owned; made on first request
  int32_t SaveCounter;             // of the side file
  int16_t Modified;
  int16_t Loaded;                  // the mesh of the side file is in memory
  RescueBitArray* FaceStatus;      // owned, or null; from the item "faceStatus"
  RescueContext* Context;          // of the read
  RescueTriangleFace** IncidentFaceBlock;  // owned; the loaded vertexes' face arrays, freed with them

  RescueTriangulatedSurface(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueTriangulatedSurface() override;
  RescueTriangulatedSurface(const RescueTriangulatedSurface&) = delete;
  RescueTriangulatedSurface& operator=(const RescueTriangulatedSurface&) = delete;

  int16_t IsA(int32_t code) const override;  // 1 only
  void Relink(RescueSurface* owner);
  using RescueObject::Relink;
  RescueSurface* GetOwner() const { return Owner; }
  // The owner's model, or null.
  RescueModel* GetModel() const;
  // The model's context; the one of the read while there is no model.
  RescueContext* MeshContext() const;

  // The mesh's sizes: 0 while it is not in memory. With check set, a count
  // above 2147483647 throws "Model is too large to be read in 32 bit mode.".
  int64_t VertexCount() const;
  int64_t VertexCountChecked(int16_t check) const;
  int32_t VertexCountAsInt() const;
  RescueTriangleVertex* GetVertex(int64_t index) const;  // null out of range
  // The vertex a stored face reference names: by id while a body before
  // version 23 is read, else by list index; null when it names none.
  RescueTriangleVertex* FindStoredVertex(int64_t reference) const;
  int64_t FaceCount() const;
  int64_t FaceCountChecked(int16_t check) const;
  int32_t FaceCountAsInt() const;
  RescueTriangleFace* GetFace(int64_t index) const;
  int64_t OctTreeNodeCount() const;
  int64_t OctTreeNodeCountChecked(int16_t check) const;
  int32_t OctTreeNodeCountAsInt() const;
  RescueSOctTreeNode* GetOctTreeNode(int64_t index) const;

  // Append and take ownership; the flags stay as they are.
  void AddVertex(RescueTriangleVertex* vertex);
  void AddFace(RescueTriangleFace* face);
  // Deletes the vertex with its faces, after taking it out of the octree; false when it is not in the list.
  int16_t RemoveVertex(RescueTriangleVertex* vertex);
  // Unlinks and deletes the face; false when it is not in the list.
  int16_t RemoveFace(RescueTriangleFace* face);
  // Deletes a top-level node with its subtree, the order of the others kept; false when absent.
  int16_t RemoveOctTreeNode(RescueSOctTreeNode* node);

  // Location 1: the grid of one value per face; any other: per vertex.
  RescueGrid* GetPropertyGrid(int32_t location);
  // New grids for the present counts in place of those that exist, given to
  // the owner's properties on this surface.
  void ResizePropertyGrids();

  int16_t IsLoaded() const { return Loaded; }
  int16_t IsModified() const { return Modified; }
  void SetModified() { Modified = 1; }
  // Reads "<main path>.<id>"; false (silently) without a main path or a file.
  int16_t Load();
  // A modified mesh is written first; one that cannot be written stays in
  // memory and answers false.
  int16_t SaveAndUnload();
  void Unload();
  int16_t IsSideFileIncomplete() const;
  // With fromFile, the counter the side file's header holds (the one in memory when it cannot be read).
  int32_t GetSaveCounter(int16_t fromFile);
  void QueueSideFileRemoval();

  // The record, with the owner's model's context, then the save policy with the geometry flags.
  virtual void Write(FILE* stream);
  // The side-file body, with the model's context.
  virtual void WriteData(FILE* stream);
  // The body under the context's ReadFileVersion (not the side file's own version).
  virtual void ReadData(FILE* stream, int64_t version);
  // Reads "<basePath>.<id>" under the model's versions and widths; the
  // context keeps its form, versions and widths. False when the file does
  // not open (silently) or has another title.
  int16_t ReadSideFile(const char* basePath, int16_t headerOnly);
  // Rewrites "<main path>.<id>" safely; false, with a message, when it cannot.
  int16_t WriteSideFile();

 private:
  explicit RescueTriangulatedSurface(RescueContext* context);  // empty, for the reading constructor
  void WriteBody(RescueContext* context, FILE* stream);
  void ReadOctTree(RescueContext* context, FILE* stream);
  void LinkFaces();
  void DeleteMesh();
};

#endif
