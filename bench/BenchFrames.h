// For the benchmarks that build the browser's tree: the toolkit's pending
// work done, and a frame opened on a model file (its open checked).
#ifndef RESCUE_BENCH_FRAMES_H
#define RESCUE_BENCH_FRAMES_H

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>

#include "BenchScratch.h"
#include "QuorvaneFrame.h"
#include "QuorvaneTree.h"

inline void BenchPump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

// A shown frame on the model, geometry and properties delayed; the run ends when the model does not open.
inline QuorvaneFrame* BenchOpenFrame(const std::string& path) {
  QuorvaneFrame* frame = new QuorvaneFrame(nullptr, wxString::FromUTF8(path.c_str()), true, true, "bench");
  frame->Show(true);
  BenchPump();
  if (frame->GetTree()->GetModel() == nullptr) std::abort();
  return frame;
}

// The benchmarks' main with the toolkit started when there is a display
// (*gui says whether it is), taken down after the run.
inline int BenchMainWithToolkit(int argc, char** argv, bool* gui) {
  benchmark::Initialize(&argc, argv);
  BenchScratch::Dir();
  *gui = false;
  if (getenv("DISPLAY") != nullptr) {
    wxApp::SetInstance(new wxApp);
    int toolkitArgc = 1;
    *gui = wxEntryStart(toolkitArgc, argv);
    if (*gui) wxTheApp->CallOnInit();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (*gui) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return 0;
}

#endif
