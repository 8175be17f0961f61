// Triangulated-surface meshes, each figure beside its bound (BenchBesideBound:
// ms, bound_ms, ratio, the least times).
//
// BM_LoadMesh: loading a mesh of 10^4, 10^5 and 10^6 vertexes on a square
// lattice with twice as many faces (two per lattice cell), in both forms,
// into fresh and into reused memory, by turns with a careful loader of the
// same bytes: it reads the file with fread and puts the same values into
// plain arrays (ids and coordinates per vertex, three vertex indexes per
// face) with the same incident-face lists (per vertex an array of its faces,
// sized by a counting pass, in the order the library lists them), checked
// against the library's mesh (a checksum of every value and list) before the
// timing. Counter ns_per_vertex: the time per vertex, flat when the load is
// linear. The model wireframe file is read before the timing, so the loads
// read the mesh file alone. A plain fread of the same bytes is the floor.
//
// BM_IncidentFaces: one vertex given 10^3 to 10^6 faces one at a time beside
// a plain array that doubles as it fills; ns_per_face stays flat when the
// growth is amortised constant.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BenchBounds.h"
#include "BenchScratch.h"
#include "MeshTestKit.h"
#include "ModelFileWriter.h"
#include "ModelTestKit.h"
#include "RescueContext.h"
#include "RescueModel.h"
#include "RescueSurface.h"
#include "RescueTriangulatedSurface.h"

namespace {

using modelfile::Form;

// A lattice of side x side vertexes, two faces per cell, no octree.
modelfile::TSurfFile Lattice(int64_t side) {
  modelfile::TSurfFile file;
  file.vertexes.reserve(static_cast<size_t>(side * side));
  for (int64_t j = 0; j < side; ++j)
    for (int64_t i = 0; i < side; ++i)
      file.vertexes.push_back({1000 + j * side + i, static_cast<float>(i) * 12.5f, static_cast<float>(j) * 12.5f,
                               1000 + static_cast<float>((i * 7 + j * 3) % 101) * 0.25f, {}, {}});
  file.faces.reserve(static_cast<size_t>(2 * (side - 1) * (side - 1)));
  for (int64_t j = 0; j + 1 < side; ++j)
    for (int64_t i = 0; i + 1 < side; ++i) {
      const int64_t a = j * side + i, b = a + 1, c = a + side, d = c + 1;
      file.faces.push_back({{a, b, d}, {}});
      file.faces.push_back({{a, d, c}, {}});
    }
  return file;
}

int64_t SideFor(int64_t vertexes) {
  int64_t side = 1;
  while (side * side < vertexes) ++side;
  return side;
}

// One opened model per form and size, its mesh file beside it.
struct MeshSetup {
  std::string main;
  std::unique_ptr<OpenedModel> opened;
  RescueTriangulatedSurface* mesh = nullptr;
};

MeshSetup& Setup(bool binary, int64_t vertexes) {
  static std::map<std::pair<bool, int64_t>, MeshSetup> setups;
  MeshSetup& s = setups[{binary, vertexes}];
  if (s.mesh != nullptr) return s;
  const Form form = binary ? Form::Binary : Form::Text;
  const std::string dir = BenchScratch::File((binary ? "b" : "t") + std::to_string(vertexes));
  std::filesystem::create_directory(dir);
  s.main = dir + (binary ? "/m.bin" : "/m.txt");
  modelfile::Model m = meshtest::MeshModel(37, form);
  if (!modelfile::WriteModelFile(m, s.main) ||
      !modelfile::WriteBytes(modelfile::WriteModelWireframeFile(meshtest::EmptyWireframeFile(m, form)),
                             s.main + ".wireframe") ||
      !modelfile::WriteBytes(modelfile::WriteTSurfFile(m, Lattice(SideFor(vertexes))), s.main + ".615"))
    BenchScratch::Fail(s.main.c_str());
  s.opened = OpenPath(s.main);
  if (!s.opened->model || !s.opened->model->LoadWireframes()) BenchScratch::Fail("the mesh model");
  s.mesh = s.opened->model->ReferenceSurfaces->At(0)->TriangulatedSurface;
  return s;
}

// ---- the careful loader ---------------------------------------------------------------------------

struct CarefulMesh {
  int64_t vertexCount = 0, faceCount = 0;
  int64_t* ids = nullptr;
  float* xyz = nullptr;         // three per vertex
  int64_t* corners = nullptr;   // three vertex indexes per face, -1 for none
  int64_t* incidentCount = nullptr;
  int64_t** incident = nullptr;  // per vertex its faces' indexes, in face order
  ~CarefulMesh() {
    for (int64_t v = 0; v < vertexCount && incident != nullptr; ++v) free(incident[v]);
    for (void* p : {static_cast<void*>(ids), static_cast<void*>(xyz), static_cast<void*>(corners),
                    static_cast<void*>(incidentCount), static_cast<void*>(incident)})
      free(p);
  }
};

template <typename T>
T* Array(int64_t n) {
  return static_cast<T*>(malloc(static_cast<size_t>(n > 0 ? n : 1) * sizeof(T)));
}

bool LoadCareful(const std::vector<unsigned char>& bytes, bool binary, CarefulMesh* m) {
  BenchRecordCursor c(bytes, binary);
  c.SkipHeader(17);
  c.Int32();  // the save counter
  const int64_t nv = c.Int64();
  if (nv < 0) return false;
  m->ids = Array<int64_t>(nv);
  m->xyz = Array<float>(3 * nv);
  for (int64_t v = 0; v < nv && c.ok; ++v) {
    m->ids[v] = c.Int64();
    for (int k = 0; k < 3; ++k) m->xyz[3 * v + k] = c.Float();
    c.SkipRecordEnd();
  }
  m->vertexCount = nv;
  const int64_t nf = c.Int64();
  if (nf < 0) return false;
  m->corners = Array<int64_t>(3 * nf);
  m->incidentCount = static_cast<int64_t*>(calloc(static_cast<size_t>(nv > 0 ? nv : 1), sizeof(int64_t)));
  for (int64_t f = 0; f < nf && c.ok; ++f) {
    for (int k = 0; k < 3; ++k) {
      int64_t r = c.Int64();
      if (r < 0 || r >= nv) r = -1;
      m->corners[3 * f + k] = r;
      if (r >= 0) ++m->incidentCount[r];
    }
    c.SkipRecordEnd();
  }
  m->faceCount = nf;
  m->incident = Array<int64_t*>(nv);
  for (int64_t v = 0; v < nv; ++v) {
    m->incident[v] = m->incidentCount[v] > 0 ? Array<int64_t>(m->incidentCount[v]) : nullptr;
    m->incidentCount[v] = 0;
  }
  for (int64_t f = 0; f < nf; ++f)
    for (int k = 0; k < 3; ++k) {
      const int64_t r = m->corners[3 * f + k];
      if (r >= 0) m->incident[r][m->incidentCount[r]++] = f;
    }
  c.Int64();  // no octree nodes
  c.SkipRecordEnd();
  return c.ok;
}

BenchChecksum CarefulSum(const CarefulMesh& m) {
  BenchChecksum sum;
  sum.Add(m.vertexCount);
  for (int64_t v = 0; v < m.vertexCount; ++v) {
    sum.Add(m.ids[v]);
    for (int k = 0; k < 3; ++k) sum.Add(m.xyz[3 * v + k]);
    sum.Add(m.incidentCount[v]);
    for (int64_t i = 0; i < m.incidentCount[v]; ++i) sum.Add(m.incident[v][i]);
  }
  sum.Add(m.faceCount);
  for (int64_t f = 0; f < 3 * m.faceCount; ++f) sum.Add(m.corners[f]);
  return sum;
}

BenchChecksum LibrarySum(const RescueTriangulatedSurface* mesh) {
  std::unordered_map<const RescueTriangleFace*, int64_t> faceIndex;
  for (int64_t f = 0; f < mesh->FaceCount(); ++f) faceIndex[mesh->GetFace(f)] = f;
  std::unordered_map<const RescueTriangleVertex*, int64_t> vertexIndex;
  for (int64_t v = 0; v < mesh->VertexCount(); ++v) vertexIndex[mesh->GetVertex(v)] = v;
  BenchChecksum sum;
  sum.Add(mesh->VertexCount());
  for (int64_t v = 0; v < mesh->VertexCount(); ++v) {
    const RescueTriangleVertex* vertex = mesh->GetVertex(v);
    sum.Add(vertex->Id);
    sum.Add(vertex->X);
    sum.Add(vertex->Y);
    sum.Add(vertex->Z);
    sum.Add(vertex->FaceCount());
    for (int64_t i = 0; i < vertex->FaceCount(); ++i) sum.Add(faceIndex[vertex->GetFace(i)]);
  }
  sum.Add(mesh->FaceCount());
  for (int64_t f = 0; f < mesh->FaceCount(); ++f)
    for (int k = 0; k < 3; ++k) {
      const RescueTriangleVertex* vertex = mesh->GetFace(f)->GetVertex(k);
      sum.Add(vertex != nullptr ? vertexIndex[vertex] : int64_t{-1});
    }
  return sum;
}

// ---- the benchmarks ------------------------------------------------------------------------------

void BM_LoadMesh(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t vertexes = state.range(1);
  const int memory = static_cast<int>(state.range(2));
  MeshSetup& s = Setup(binary, vertexes);
  const std::string path = s.main + ".615";
  std::vector<unsigned char> bytes;
  std::unique_ptr<CarefulMesh> careful;
  BenchLoadBesideBound(
      state, memory, [&] { return s.mesh->Load() == 1 && s.mesh->VertexCount() >= vertexes; },
      [&] {
        careful.reset(new CarefulMesh);
        return BenchReadFile(path, &bytes) && LoadCareful(bytes, binary, careful.get());
      },
      [&] {
        s.mesh->Unload();
        careful.reset();
      },
      [&] { return LibrarySum(s.mesh); }, [&] { return CarefulSum(*careful); });
  const double n = static_cast<double>(SideFor(vertexes) * SideFor(vertexes));
  state.counters["ns_per_vertex"] = state.counters["ms"] * 1e6 / n;
  state.counters["bound_ns_per_vertex"] = state.counters["bound_ms"] * 1e6 / n;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_FreadMesh(benchmark::State& state) {
  const bool binary = state.range(0);
  const int64_t vertexes = state.range(1);
  const std::string path = Setup(binary, vertexes).main + ".615";
  std::vector<unsigned char> bytes;
  for (auto _ : state) {
    bytes.clear();
    bytes.shrink_to_fit();
    if (!BenchReadFile(path, &bytes)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.data());
  }
}

// A vertex and a face read from their records (the face's references name nothing).
struct Lonely {
  RescueContext context;
  std::unique_ptr<RescueTriangleVertex> vertex;
  std::unique_ptr<RescueTriangleFace> face;
  Lonely() {
    context.BinaryFlag = 0;
    context.ReadFileVersion = 36;
    FILE* f = tmpfile();
    fputs("1\n0\n0\n0\n-1\n-1\n-1\n", f);
    rewind(f);
    vertex.reset(new RescueTriangleVertex(&context, f));
    face.reset(new RescueTriangleFace(&context, f));
    fclose(f);
  }
};

void BM_IncidentFaces(benchmark::State& state) {
  const int64_t n = state.range(0);
  Lonely lonely;
  RescueTriangleFace** plain = nullptr;
  BenchBesideBound(
      state,
      [&] {
        RescueTriangleVertex* v = lonely.vertex.get();
        for (int64_t i = 0; i < n; ++i) v->AddFace(lonely.face.get());
        const bool ok = v->FaceCount() == n;
        free(v->IncidentFaces);
        v->IncidentFaces = nullptr;
        v->IncidentFaceCount = v->IncidentFaceCapacity = 0;
        return ok;
      },
      [&] {
        int64_t count = 0, capacity = 0;
        for (int64_t i = 0; i < n; ++i) {
          if (count == capacity) {
            capacity = capacity < 5 ? 5 : 2 * capacity;
            plain = static_cast<RescueTriangleFace**>(realloc(plain, static_cast<size_t>(capacity) * sizeof *plain));
          }
          plain[count++] = lonely.face.get();
        }
        benchmark::DoNotOptimize(plain);
        free(plain);
        plain = nullptr;
        return count == n;
      });
  state.counters["ns_per_face"] = state.counters["ms"] * 1e6 / static_cast<double>(n);
}

void MeshLoads(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {10000, 100000, 1000000})
      for (int memory : {kFreshMemory, kReusedMemory}) b->Args({binary, n, memory});
  b->ArgNames({"binary", "vertexes", "memory"})->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}

void MeshSizes(benchmark::internal::Benchmark* b) {
  for (int binary : {1, 0})
    for (int64_t n : {10000, 100000, 1000000}) b->Args({binary, n});
  b->ArgNames({"binary", "vertexes"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LoadMesh)->Apply(MeshLoads);
BENCHMARK(BM_FreadMesh)->Apply(MeshSizes);
BENCHMARK(BM_IncidentFaces)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("faces")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
