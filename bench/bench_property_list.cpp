// The property list over one row of ten million floats: how long until the
// list shows and how much memory that takes, how long opening a row of items,
// going to its last item and closing it take as the row grows, and how long an
// item's text takes to make. Needs a display (run it under xvfb-run).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/vlbox.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PropertyListCtrl.h"
#include "PropertySet.h"

namespace {

constexpr int kTenMillion = 10 * 1000 * 1000;

wxFrame* frame = nullptr;
PropertyListCtrl* list = nullptr;

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(statm);
  return resident * 4096.0 / (1024.0 * 1024.0);
}

void Pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
  // Draws what is pending now rather than at the next idle time.
  list->GetLinesWindow()->Update();
}

// The values belong to the shown object, as a loaded array's do.
const std::vector<float>& Values() {
  static const std::vector<float> values = [] {
    std::vector<float> v(kTenMillion);
    for (int i = 0; i < kTenMillion; ++i) v[i] = i * 0.25f;
    return v;
  }();
  return values;
}

void BM_ShowTenMillionFloats(benchmark::State& state) {
  const float* values = Values().data();
  list->SetProperties(PropertySet());
  Pump();
  const double before = ResidentMegabytes();
  double extra = 0;
  for (auto _ : state) {
    PropertySet set;
    set.AddString("PropertyName", "Porosity");
    set.AddInt("ValueLength", kTenMillion);
    set.AddFloatArray("Value", values, kTenMillion, 0.0);
    list->SetProperties(set);
    Pump();
    extra = ResidentMegabytes() - before;
  }
  state.counters["extra_MB"] = extra;
}
BENCHMARK(BM_ShowTenMillionFloats)->Unit(benchmark::kMillisecond);

// Views with many scalar rows: every row is made when the list is filled.
void BM_ShowScalarRows(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PropertySet set;
  for (int i = 0; i < count; ++i) set.AddInt(wxString::Format("IsRegular (%d)", i), i);
  for (auto _ : state) {
    list->SetProperties(set);
    Pump();
  }
}
BENCHMARK(BM_ShowScalarRows)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// Opens a row of floats, goes to its last item as the End key does and closes
// the row again, drawing after each step. The cost should not grow with the
// row: only the lines on screen are ever made.
void BM_OpenFloatRow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const float* values = Values().data();
  wxVListBox* lines = list->GetLinesWindow();
  double open = 0, end = 0, close = 0, extra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PropertySet set;
    set.AddFloatArray("Value", values, count, 0.0);
    list->SetProperties(set);
    lines->SetSelection(0);
    Pump();
    const double before = ResidentMegabytes();
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    list->Expand(0);
    Pump();
    const auto opened = std::chrono::steady_clock::now();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_END;
    key.SetEventObject(lines);
    lines->HandleWindowEvent(key);
    Pump();
    const auto scrolled = std::chrono::steady_clock::now();
    const bool reached = lines->GetSelection() == count && lines->GetVisibleRowsEnd() == lines->GetItemCount();
    extra = ResidentMegabytes() - before;
    list->Collapse(0);
    Pump();
    const auto closed = std::chrono::steady_clock::now();

    state.PauseTiming();
    if (!reached || lines->GetSelection() != 0 || lines->GetItemCount() != 1)
      state.SkipWithError("the last item was not reached or the row did not close");
    open += std::chrono::duration<double>(opened - start).count();
    end += std::chrono::duration<double>(scrolled - opened).count();
    close += std::chrono::duration<double>(closed - scrolled).count();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open / runs * 1e3;
  state.counters["open_ns_per_item"] = open / runs / count * 1e9;
  state.counters["end_ms"] = end / runs * 1e3;
  state.counters["close_ms"] = close / runs * 1e3;
  state.counters["extra_MB"] = extra;
}
BENCHMARK(BM_OpenFloatRow)->Arg(10000)->Arg(1000000)->Arg(kTenMillion)->Iterations(5)->Unit(benchmark::kMillisecond);

// Makes the item texts of a row of a million floats, as drawing them does:
// values whose "%g" text reads back, values that need more digits, and those
// again with an origin offset added.
void BM_FloatItemTexts(benchmark::State& state) {
  constexpr int kCount = 1000 * 1000;
  static const std::vector<float> few = [] {
    std::vector<float> v(kCount);
    for (int i = 0; i < kCount; ++i) v[i] = static_cast<float>(i % 4096) * 0.5f;
    return v;
  }();
  static const std::vector<float> many = [] {
    std::vector<float> v(kCount);
    for (int i = 0; i < kCount; ++i) v[i] = 1000 + static_cast<float>(i) * 0.001f;
    return v;
  }();
  const int kind = static_cast<int>(state.range(0));
  PropertySet set;
  set.AddFloatArray("Value", (kind == 0 ? few : many).data(), kCount, kind == 2 ? 452000.5 : 0.0);
  const std::shared_ptr<const PropertyItems> items = set.GetItemSource(0);
  size_t characters = 0;
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) characters += items->GetText(i).length();
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(kind == 0 ? "six digits read back" : kind == 1 ? "more digits" : "more digits, offset");
}
BENCHMARK(BM_FloatItemTexts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (getenv("DISPLAY") == nullptr) {
    printf("bench_property_list: skipped, no display (run it under xvfb-run)\n");
    return 0;
  }
  wxApp::SetInstance(new wxApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) {
    printf("bench_property_list: skipped, the display cannot be opened\n");
    return 0;
  }
  wxTheApp->CallOnInit();
  frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 600));
  wxPanel* panel = new wxPanel(frame);
  list = new PropertyListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(580, 560));
  frame->Show(true);
  Values();
  Pump();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  frame->Destroy();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
