// Start-up: the command line, the version request, the start directory, the
// file dialog, the splash screen, the options the first frame receives, its
// error box and its first show under a window manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/splash.h>

#include <cstdio>
#include <cstdlib>

#include "GuiTest.h"
#include "ModelFileWriter.h"
#include "TestFiles.h"
#include "Quorvane.h"
#include "QuorvaneFrame.h"
#include "QuorvaneRescue.h"
#include "QuorvaneSplash.h"
#include "QuorvaneTree.h"
#include "RescueContext.h"

namespace {

constexpr int kFrame = static_cast<int>(QuorvaneStartOutcome::Frame);
constexpr int kNoWindow = static_cast<int>(QuorvaneStartOutcome::NoWindow);

class StartupTest : public testing::Test {
 protected:
  void SetUp() override { startDirectory = wxGetCwd(); }
  void TearDown() override {
    DestroyAllTopLevelWindows();
    wxSetWorkingDirectory(startDirectory);
  }
  wxString startDirectory;
};

// In the version request's own process: answers its box and writes what the box showed to standard error.
class VersionBox : public ModalAnswer {
 public:
  VersionBox() : ModalAnswer(wxID_OK) {}

 protected:
  int Enter(wxDialog* dialog) override {
    ModalAnswer::Enter(dialog);
    const Shown& box = shown.back();
    fprintf(stderr, "box kind=%s caption=%s style=%ld message=%s frames=%d\n",
            static_cast<const char*>(box.kind.utf8_str()), static_cast<const char*>(box.caption.utf8_str()),
            box.style & (wxOK | wxCENTRE | wxICON_INFORMATION),
            static_cast<const char*>(box.message.utf8_str()), static_cast<int>(TopLevelWindows().size()));
    return wxID_OK;
  }
};

void StartForVersion(const std::vector<std::string>& arguments) {
  VersionBox box;
  StartWith(arguments);
  exit(3);  // not reached when the request ends the process
}

// Notes when a frame of the browser has been shown on the screen.
class FrameShown : public wxEventFilter {
 public:
  FrameShown() { wxEvtHandler::AddFilter(this); }
  ~FrameShown() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_SHOW && dynamic_cast<QuorvaneFrame*>(event.GetEventObject()) != nullptr)
      shown = true;
    return Event_Skip;
  }
  bool shown = false;
};

// What the splash screen was at the first event seen while it stood: on a loaded
// machine its 1000 ms may be over before the start-up returns.
class SplashSeen : public wxEventFilter {
 public:
  SplashSeen() { wxEvtHandler::AddFilter(this); }
  ~SplashSeen() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent&) override {
    if (seen) return Event_Skip;
    for (wxTopLevelWindow* window : TopLevelWindows()) {
      wxSplashScreen* splash = dynamic_cast<wxSplashScreen*>(window);
      if (splash == nullptr) continue;
      seen = true;
      timeout = splash->GetTimeout();
      style = splash->GetSplashStyle();
      bitmapSize = splash->GetSplashWindow()->GetBitmap().GetSize();
      topWindow = wxTheApp->GetTopWindow() == splash;
    }
    return Event_Skip;
  }
  bool seen = false;
  int timeout = 0;
  long style = 0;
  wxSize bitmapSize;
  bool topWindow = false;
};

// Counts the paints of the splash screen's picture and notes how many there had
// been when the first message was logged, as the tree of a frame logs the open
// of a model that is not there.
class SplashPaintsBeforeFirstMessage : public wxEventFilter, public wxLog {
 public:
  SplashPaintsBeforeFirstMessage() : previous(wxLog::SetActiveTarget(this)) { wxEvtHandler::AddFilter(this); }
  ~SplashPaintsBeforeFirstMessage() override {
    wxEvtHandler::RemoveFilter(this);
    wxLog::SetActiveTarget(previous);
  }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && dynamic_cast<wxSplashScreenWindow*>(event.GetEventObject()) != nullptr)
      ++paints;
    return Event_Skip;
  }
  int paints = 0;
  int paintsBeforeFirstMessage = -1;

 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {
    if (paintsBeforeFirstMessage < 0) paintsBeforeFirstMessage = paints;
  }

 private:
  wxLog* previous;
};

// In a process of its own on the managed display: starts with the splash screen
// on a model that is not there while the window manager, which maps the splash,
// is held still for a while, and ends; the exit code says whether the splash had
// painted its picture when the frame's tree opened the model.
void StartWithSplashOnManagedDisplay() {
  int status = 4;
  {
    SplashPaintsBeforeFirstMessage splash;
    DeathTestOnManagedDisplay::PauseWindowManager(300);
    if (StartWith({"missing.bin"}) == kFrame) status = splash.paintsBeforeFirstMessage >= 1 ? 0 : 5;
    DestroyAllTopLevelWindows();
  }
  fflush(stderr);
  _exit(status);
}

// In a process of its own on the managed display: starts as the program does
// and ends once the first frame is on the screen.
void StartOnManagedDisplay() {
  int status = 4;
  {
    TempDir dir;
    const std::string path = dir.File("model.bin");
    if (modelfile::WriteModelFile(modelfile::Model(), path)) {
      FrameShown watch;
      QuorvaneFrame* frame = nullptr;
      if (StartWith({"-s", path}, &frame) == kFrame && PumpUntil([&] { return watch.shown; }, 20000)) status = 0;
      Pump();
      DestroyAllTopLevelWindows();
    }
  }
  fflush(stderr);
  _exit(status);
}

}  // namespace

TEST_F(StartupTest, VersionRequestWritesTheVersionLineShowsItAndExitsWithZero) {
  const std::string expected = "quorvane: Version 2\\.7 v37\\.6, Feb 27 2008";
  EXPECT_EXIT(StartForVersion({"-V"}), testing::ExitedWithCode(0),
              expected + "\nbox kind=message caption=Version style=" +
                  std::to_string(wxOK | wxCENTRE | wxICON_INFORMATION) + " message=" + expected + " frames=0");
}

TEST_F(StartupTest, VersionRequestWinsOverEverythingAfterIt) {
  // A directory that does not exist would make no difference; a parameter would need a frame.
  EXPECT_EXIT(StartForVersion({"-c", "-V", "-d", "/nonexistent-start", "model.bin"}),
              testing::ExitedWithCode(0), "Version 2\\.7 v37\\.6, Feb 27 2008\nbox kind=message .* frames=0");
}

TEST_F(StartupTest, VersionTextNamesApplicationAndLibraryVersions) {
  EXPECT_EQ(QuorvaneVersionText(), "2.7 v37.6");
}

TEST_F(StartupTest, CommandLineErrorsAndHelpOpenNoWindow) {
  const std::vector<std::vector<std::string>> refused = {
      {"one.bin", "two.bin"}, {"-h"}, {"--help"}, {"-x", "model.bin"}, {"-d"}, {"--unknown", "model.bin"}};
  for (const std::vector<std::string>& arguments : refused) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    ModalAnswer answer(wxID_OK);
    EXPECT_EQ(StartWith(arguments), kNoWindow);
    EXPECT_TRUE(TopLevelWindows().empty());
    for (const ModalAnswer::Shown& shown : answer.shown) EXPECT_NE(shown.kind, "file");
  }
}

TEST_F(StartupTest, CancelledFileDialogEndsWithoutWindowOrMessage) {
  ModalAnswer answer(wxID_CANCEL);
  LogCapture log;
  EXPECT_EQ(StartWith({"-s"}), kNoWindow);
  EXPECT_TRUE(TopLevelWindows().empty());
  EXPECT_TRUE(log.entries.empty());
  ASSERT_EQ(answer.shown.size(), 1u);
  const ModalAnswer::Shown& dialog = answer.shown[0];
  EXPECT_EQ(dialog.kind, "file");
  EXPECT_EQ(dialog.message, "Select RESCUE file");
  EXPECT_EQ(dialog.wildcard, "RESCUE files (*.bin;*.txt)|*.bin;*.txt");
  EXPECT_EQ(dialog.style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_SAVE), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  EXPECT_EQ(dialog.parent, nullptr);
}

TEST_F(StartupTest, ParameterOpensFirstFrameWithVersionAndPath) {
  QuorvaneFrame* frame = nullptr;
  ModalAnswer answer(wxID_OK);
  LogCapture log;
  ASSERT_EQ(StartWith({"-s", "/data/100%d model.bin"}, &frame), kFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(answer.shown.empty());
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle(), "Quorvane - /data/100%d model.bin");
  EXPECT_EQ(frame->GetVersion(), "2.7 v37.6");
  // The tree was given the path (there is no model behind it).
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model /data/100%d model.bin"});
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(StartupTest, DelayOptionsReachTheFrameTheTreeAndTheContext) {
  struct Case {
    std::vector<std::string> switches;
    bool delayGeometry;
    bool delayProperty;
    int contextDelayGeometry;
    int contextDelayProperty;
  };
  // Geometries wait unless -g; property values are read during the open unless -p.
  const Case cases[] = {{{}, true, false, 1, 0},
                        {{"-g"}, false, false, 0, 0},
                        {{"-p"}, true, true, 1, 1},
                        {{"-g", "-p"}, false, true, 0, 1},
                        {{"--no_delay_geometry_load", "--delay_property_load"}, false, true, 0, 1}};
  TempDir dir;
  const std::string path = dir.File("model.bin");
  ASSERT_TRUE(modelfile::WriteModelFile(modelfile::Model(), path));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.switches));
    std::vector<std::string> arguments = c.switches;
    arguments.push_back("-s");
    arguments.push_back(path);
    QuorvaneFrame* frame = nullptr;
    ASSERT_EQ(StartWith(arguments, &frame), kFrame);
    EXPECT_EQ(frame->GetDelayGeometry(), c.delayGeometry);
    EXPECT_EQ(frame->GetDelayProperty(), c.delayProperty);
    QuorvaneTree* tree = frame->GetTree();
    EXPECT_EQ(tree->GetDelayGeometry(), c.delayGeometry);
    EXPECT_EQ(tree->GetDelayProperty(), c.delayProperty);
    // The context the model was opened with.
    ASSERT_NE(tree->GetContext(), nullptr);
    EXPECT_EQ(tree->GetContext()->DelayGeometryLoad, c.contextDelayGeometry);
    EXPECT_EQ(tree->GetContext()->DelayPropertyLoad, c.contextDelayProperty);
    DestroyAllTopLevelWindows();
  }
}

TEST_F(StartupTest, StartDirectoryChangesBeforeRelativeParameterIsUsed) {
  const wxString directory = wxFileName::CreateTempFileName("quorvane-start");
  wxRemoveFile(directory);
  ASSERT_TRUE(wxMkdir(directory));
  modelfile::Model model;
  model.name = "Started";
  ASSERT_TRUE(modelfile::WriteModelFile(model, std::string(directory.fn_str()) + "/model.bin"));
  QuorvaneFrame* frame = nullptr;
  ASSERT_EQ(StartWith({"-s", "-d", std::string(directory.utf8_str()), "model.bin"}, &frame), kFrame);
  EXPECT_EQ(wxFileName::DirName(wxGetCwd()).GetFullPath(), wxFileName::DirName(directory).GetFullPath());
  EXPECT_EQ(frame->GetTree()->GetFile(), "model.bin");
  EXPECT_NE(frame->GetTree()->GetModel(), nullptr);
  DestroyAllTopLevelWindows();
  wxSetWorkingDirectory(startDirectory);
  wxRemoveFile(directory + "/model.bin");
  wxRmdir(directory);
}

TEST_F(StartupTest, StartDirectoryThatCannotBeEnteredIsIgnoredSilently) {
  LogCapture log;
  QuorvaneFrame* frame = nullptr;
  ASSERT_EQ(StartWith({"-s", "--directory", "/nonexistent/quorvane", "model.bin"}, &frame), kFrame);
  EXPECT_EQ(wxGetCwd(), startDirectory);
  // Nothing about the directory; only the open of a path that holds no model.
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.Errors(), std::vector<wxString>{"Unable to open RESCUE model model.bin"});
}

TEST_F(StartupTest, SplashScreenIsTopWindowUntilItTimesOut) {
  QuorvaneFrame* frame = nullptr;
  SplashSeen splash;
  ASSERT_EQ(StartWith({"model.bin"}, &frame), kFrame);
  ASSERT_TRUE(splash.seen);
  EXPECT_EQ(splash.timeout, 1000);
  EXPECT_EQ(splash.style, wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT);
  EXPECT_EQ(splash.bitmapSize, wxSize(QUORVANE_SPLASH_WIDTH, QUORVANE_SPLASH_HEIGHT));
  EXPECT_TRUE(splash.topWindow);
  // It goes by itself; after that the first frame is the top window.
  EXPECT_TRUE(PumpUntil([] { return Frames().size() == TopLevelWindows().size(); }, 5000));
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
}

TEST_F(StartupTest, SplashScreenUnderWindowManagerHasPaintedItsPictureBeforeTheModelIsOpened) {
  DeathTestOnManagedDisplay display;
  if (!display.Available()) GTEST_SKIP() << "needs Xvfb and openbox";
  ASSERT_TRUE(display.Ready()) << "Xvfb or openbox did not start";
  EXPECT_EXIT(StartWithSplashOnManagedDisplay(), testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, ErrorAtStartOpensOverTheFirstFrameOnceItIsShown) {
  const std::vector<std::vector<std::string>> starts = {{"-s", "missing 100%s.bin"}, {"missing 100%s.bin"}};
  for (const std::vector<std::string>& arguments : starts) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    FlushLog();
    QuorvaneFrame* frame = nullptr;
    bool frameShown = false;
    ModalAnswer answer(wxID_OK, [&](wxDialog*) { frameShown = frame != nullptr && frame->IsShownOnScreen(); });
    ASSERT_EQ(StartWith(arguments, &frame), kFrame);
    ASSERT_TRUE(PumpUntil([&] { return FlushLog(), !answer.shown.empty(); }));
    ASSERT_EQ(answer.shown.size(), 1u);
    EXPECT_EQ(answer.shown[0].message, "Unable to open RESCUE model missing 100%s.bin");
    EXPECT_EQ(answer.shown[0].parent, frame);
    EXPECT_TRUE(frameShown);
    DestroyAllTopLevelWindows();
  }
}

TEST_F(StartupTest, FirstFrameUnderWindowManagerStartsWithoutToolkitAssertions) {
  DeathTestOnManagedDisplay display;
  if (!display.Available()) GTEST_SKIP() << "needs Xvfb and openbox";
  ASSERT_TRUE(display.Ready()) << "Xvfb or openbox did not start";
  EXPECT_EXIT(StartOnManagedDisplay(), testing::ExitedWithCode(0), WithoutToolkitComplaints());
}

TEST_F(StartupTest, NoSplashScreenWithSwitch) {
  ASSERT_EQ(StartWith({"--no_splash_screen", "model.bin"}), kFrame);
  EXPECT_EQ(TopLevelWindows().size(), 1u);
  EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(StartupTest, SplashPictureHasItsSize) {
  const wxBitmap bitmap = QuorvaneSplashBitmap();
  EXPECT_EQ(bitmap.GetWidth(), 279);
  EXPECT_EQ(bitmap.GetHeight(), 173);
}
