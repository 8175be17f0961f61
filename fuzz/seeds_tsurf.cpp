// Seeds for fuzz_tsurf: the sample model with properties on the mesh of its
// reference surface, its mesh file and its model wireframe file, at the
// versions that change the mesh body, in both forms; meshes with legacy
// values, references that name nothing and a deep octree; and one mesh file
// rewritten by the library's own writer after a face was removed.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "MeshTestKit.h"
#include "ModelFileWriter.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"
#include "SideFilePack.h"

namespace {

using modelfile::Form;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

SideFilePack PackOf(const modelfile::Model& m, const modelfile::TSurfFile& mesh, uint8_t mode) {
  SideFilePack pack;
  pack.mode = mode;
  pack.version = m.version;
  pack.main = Bytes(modelfile::WriteModelFile(m));
  pack.hasWireframe = true;
  pack.wireframe = Bytes(modelfile::WriteModelWireframeFile(meshtest::EmptyWireframeFile(m, m.form)));
  pack.sideFiles.emplace_back(615, Bytes(modelfile::WriteTSurfFile(m, mesh)));
  return pack;
}

// A mesh of a few more faces, odd references and a nested octree.
modelfile::TSurfFile Unusual(int version) {
  modelfile::TSurfFile file = meshtest::SampleMesh(version);
  for (modelfile::TSurfVertex& vertex : file.vertexes)
    vertex.legacy = version >= 28 ? std::vector<int64_t>{3, 1, 2} : std::vector<int64_t>{3};
  file.faces.push_back({{version < 23 ? 804 : 3, -1, int64_t{1} << 32}, {}});
  file.faces.push_back({{version < 23 ? 802 : 1, version < 23 ? 802 : 1, version < 23 ? 803 : 2}, {}});
  modelfile::OctTreeNode node = file.nodes[0];
  for (int level = 0; level < 6; ++level) {
    modelfile::OctTreeNode parent;
    parent.childFlags[level % 8] = 1;
    parent.children = {node};
    node = parent;
  }
  file.nodes.push_back(node);
  return file;
}

// The mesh file the library writes after loading the sample and removing a face.
std::vector<uint8_t> RewrittenByTheLibrary(const std::string& dir, const modelfile::Model& m) {
  const std::string main = dir + (m.form == Form::Binary ? "/m.bin" : "/m.txt");
  SideFilePack pack = PackOf(m, meshtest::SampleMesh(m.version), SideFilePack::kRewrite);
  pack.WriteFiles(main);
  {
    RescueContext c;
    c.KeepBackups = 0;
    std::unique_ptr<RescueModel> model(RescueOpenModel(&c, main.c_str()));
    if (!model || model->ReferenceSurfaces->count == 0) return {};
    RescueTriangulatedSurface* mesh = model->ReferenceSurfaces->At(0)->TriangulatedSurface;
    c.FileVersion = m.version;
    if (mesh == nullptr || !mesh->Load() || !mesh->RemoveFace(mesh->GetFace(0)) || !mesh->WriteSideFile()) return {};
  }
  pack.sideFiles[0].second = RescueReadSeedSource(main + ".615");
  unlink((main + ".615").c_str());
  unlink((main + ".wireframe").c_str());
  unlink(main.c_str());
  return pack.Pack();
}

int WriteTSurfSeeds(const std::string& targetDir) {
  int written = 0;
  for (int version : {20, 22, 23, 28, 31, 32, 37}) {
    for (Form form : {Form::Binary, Form::Text}) {
      const std::string name = std::string(form == Form::Binary ? "binary-" : "text-") + std::to_string(version);
      const modelfile::Model m = meshtest::MeshModel(version, form);
      written += RescueWriteSeedFile(targetDir, name, PackOf(m, meshtest::SampleMesh(version), 0).Pack());
      written += RescueWriteSeedFile(targetDir, name + "-delayed-rewrite",
                                     PackOf(m, meshtest::SampleMesh(version), 3 | SideFilePack::kRewrite).Pack());
      written += RescueWriteSeedFile(targetDir, name + "-unusual", PackOf(m, Unusual(version), 3).Pack());
    }
  }
  char pattern[] = "/tmp/rescue-seeds-tsurf-XXXXXX";
  char* scratch = mkdtemp(pattern);
  if (scratch == nullptr) return written;
  for (Form form : {Form::Binary, Form::Text}) {
    try {
      std::vector<uint8_t> seed = RewrittenByTheLibrary(scratch, meshtest::MeshModel(37, form));
      if (!seed.empty())
        written += RescueWriteSeedFile(targetDir, form == Form::Binary ? "binary-37-library" : "text-37-library", seed);
    } catch (const char* message) {
      fprintf(stderr, "mesh seed not written: %s\n", message);
    }
  }
  rmdir(scratch);
  return written;
}

RescueSeedRegistration registration("fuzz_tsurf", WriteTSurfSeeds);

}  // namespace
