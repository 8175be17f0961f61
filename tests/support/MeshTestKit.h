// Helpers for the triangulated-surface mesh tests: the sample mesh, the
// sample model with properties on the mesh of its reference surface, and
// that model written with its mesh file into a temporary directory and opened.
#ifndef RESCUE_MESH_TEST_KIT_H
#define RESCUE_MESH_TEST_KIT_H

#include <memory>
#include <string>

#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"
#include "TestFiles.h"

namespace meshtest {

// The sample mesh: vertexes 801 to 804 at the corners of a unit square
// (z 10 to 13), faces A (0, 1, 2) and B (0, 2, 3) on the diagonal 0-2 (by id
// before version 23), and one octree node over all four (values 1 to 6)
// whose child 3 is a leaf over vertexes 0 and 1 (values -1 to -6).
inline modelfile::TSurfFile SampleMesh(int version, int32_t saveCounter = 4) {
  modelfile::TSurfFile file;
  file.saveCounter = saveCounter;
  file.vertexes = {{801, 0, 0, 10, {0}, {}}, {802, 1, 0, 11, {0}, {}}, {803, 1, 1, 12, {0}, {}},
                   {804, 0, 1, 13, {0}, {}}};
  const bool byId = version < 23;
  file.faces = {{{byId ? 801 : 0, byId ? 802 : 1, byId ? 803 : 2}, {}},
                {{byId ? 801 : 0, byId ? 803 : 2, byId ? 804 : 3}, {}}};
  modelfile::OctTreeNode leaf;
  leaf.values = {-1, -2, -3, -4, -5, -6};
  leaf.vertexFlag = 1;
  leaf.vertexes = {0, 1};
  modelfile::OctTreeNode root;
  root.values = {1, 2, 3, 4, 5, 6};
  root.vertexFlag = 1;
  root.vertexes = {0, 1, 2, 3};
  root.childFlags[3] = 1;
  root.children = {leaf};
  file.nodes = {root};
  return file;
}

// A property on the triangulated surface: location 1 a value per face, any other per vertex.
inline modelfile::Property MeshProperty(int64_t id, int64_t location, const char* name) {
  modelfile::Property p;
  p.id = id;
  p.ownerKind = 3;
  p.gridLocation = location;
  p.triangulated = 1;
  p.array.propertyName = name;
  p.array.id = id + 1;
  p.array.nullValue = -1;
  return p;
}

// The sample model (from version 20) whose reference surface 611 holds, on
// its triangulated surface 615, the face property 616 "Dip" (array 617) and
// the vertex property 618 "Depth" (array 619); the locations are stored from
// version 21, so at 20 both lie on vertexes. Its integers take 8 bytes at every version.
inline modelfile::Model MeshModel(int version, modelfile::Form form) {
  modelfile::Model m = SampleModel(version, form);
  m.trailer.codeVersion = "37.0";
  m.referenceSurfaces[0].surface.properties = {MeshProperty(616, 1, "Dip"), MeshProperty(618, 0, "Depth")};
  return m;
}

// A model wireframe file of the model that the model reads without error.
inline modelfile::ModelWireframeFile EmptyWireframeFile(const modelfile::Model& m, modelfile::Form form) {
  modelfile::ModelWireframeFile file;
  file.form = form;
  file.version = m.version;
  file.ints = form == modelfile::Form::Binary ? modelfile::StoredIntEncoding(m.trailer) : modelfile::IntEncoding{};
  AddEmptySurfaceParts(m, &file);
  return file;
}

// The model's main file, its model wireframe file and the mesh file of 615
// in a directory of their own, opened with both delays on.
class MeshFiles {
 public:
  TempDir dir;
  modelfile::Model m;
  std::unique_ptr<OpenedModel> opened;

  std::string Main() const { return dir.File(ModelFileName(m)); }
  std::string Side(int64_t id = 615) const { return Main() + "." + std::to_string(id); }
  void WriteSide(const std::string& bytes, int64_t id = 615) const { modelfile::WriteBytes(bytes, Side(id)); }
  void WriteMesh(const modelfile::TSurfFile& file) const { WriteSide(modelfile::WriteTSurfFile(m, file)); }
  void WriteWireframeFile(modelfile::Form form) const {
    modelfile::WriteBytes(modelfile::WriteModelWireframeFile(EmptyWireframeFile(m, form)), Main() + ".wireframe");
  }

  RescueModel* Open(const modelfile::Model& model) {
    m = model;
    modelfile::WriteModelFile(m, Main());
    WriteMesh(SampleMesh(m.version));
    WriteWireframeFile(m.form);
    opened = OpenPath(Main());
    return opened->model.get();
  }
  RescueModel* model() const { return opened->model.get(); }
  RescueContext* context() const { return opened->context.get(); }
  RescueReferenceSurface* Surface() const { return model()->ReferenceSurfaces->At(0); }
  RescueTriangulatedSurface* Mesh() const { return Surface()->TriangulatedSurface; }
  RescueProperty* FaceProperty() const { return Surface()->Properties->At(0); }
  RescueProperty* VertexProperty() const { return Surface()->Properties->At(1); }
  std::string ErrorText() const { return opened->ErrorText(); }
};

}  // namespace meshtest

#endif
