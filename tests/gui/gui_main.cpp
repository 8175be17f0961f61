// GUI tests run with a real toolkit set-up on the display that xvfb-run gives.
// Listing the tests needs no display, so the toolkit is left alone then.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include "Quorvane.h"

namespace {

// The program's own application class, without its start-up: each test starts what it needs.
class GuiTestApp : public Quorvane {
 public:
  bool OnInit() override { return true; }
};

// Boxes that no test answers itself, such as the error box of a frame opened
// on a path that holds no model, are cancelled here so the run never waits.
// Hooks registered later are asked first.
class CancelUnansweredDialogs : public wxModalDialogHook {
 protected:
  int Enter(wxDialog*) override { return wxID_CANCEL; }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The toolkit runs threads of its own, so death tests start a fresh process.
  testing::GTEST_FLAG(death_test_style) = "threadsafe";

  wxApp::SetInstance(new GuiTestApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) {
    fprintf(stderr, "the GUI tests need a display (run them under xvfb-run)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  CancelUnansweredDialogs cancel;
  cancel.Register();
  const int status = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
