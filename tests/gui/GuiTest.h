// Helpers for the browser's GUI tests: event pumping, answering modal dialogs
// without showing them, catching log output and starting the program in-process.
#ifndef QUORVANE_GUI_TEST_H
#define QUORVANE_GUI_TEST_H

#include <gmock/gmock.h>
#include <sys/types.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"

class QuorvaneFrame;

// Lets pending events, idle handlers and timers run until the condition holds
// or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000);
void Pump();
// Shows what was logged, as the program's idle time does; a Yield holds log boxes back.
void FlushLog();

// Destroys every top-level window and waits until they are gone.
void DestroyAllTopLevelWindows();
std::vector<wxTopLevelWindow*> TopLevelWindows();
std::vector<QuorvaneFrame*> Frames();

// Every modal dialog shown while this lives is recorded and answered with the
// given result instead of being shown.
class ModalAnswer : public wxModalDialogHook {
 public:
  struct Shown {
    wxString kind;  // "message", "file" or the dialog's class name
    wxString caption;
    wxString message;
    wxString extended;  // a message box's text under its main text
    wxString wildcard;
    wxString name;
    long style = 0;
    wxWindow* parent = nullptr;
  };

  explicit ModalAnswer(int answer, std::function<void(wxDialog*)> before = nullptr);
  ~ModalAnswer() override;
  std::vector<Shown> shown;

 protected:
  int Enter(wxDialog* dialog) override;

 private:
  int answer;
  std::function<void(wxDialog*)> before;
};

// Collects log messages while it lives, in place of the usual target.
class LogCapture : public wxLog {
 public:
  LogCapture();
  ~LogCapture() override;
  struct Entry {
    wxLogLevel level;
    wxString text;
  };
  std::vector<Entry> entries;
  // The texts logged as errors, in order.
  std::vector<wxString> Errors() const;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

 private:
  wxLog* previous;
};

// Runs the start-up as the program would with the given arguments after the program name.
int StartWith(const std::vector<std::string>& arguments, QuorvaneFrame** frame = nullptr);

// An X server of its own with a window manager (openbox) on it. The toolkit
// shows and sizes frames in other ways when a window manager is there to tell
// the size of their borders, and the test display has none.
class ManagedDisplay {
 public:
  ManagedDisplay();
  ~ManagedDisplay();
  ManagedDisplay(const ManagedDisplay&) = delete;
  ManagedDisplay& operator=(const ManagedDisplay&) = delete;

  bool Managed() const { return managed; }
  const std::string& Name() const { return name; }
  pid_t Manager() const { return manager; }

 private:
  TempDir home;
  pid_t server = -1;
  pid_t manager = -1;
  std::string name;
  bool managed = false;
};

// Puts the process of a death test on a managed display: in the test's own
// process it starts one and points DISPLAY at it while it lives; in the death
// test's process, which runs the test body again already on that display, it
// does nothing.
class DeathTestOnManagedDisplay {
 public:
  DeathTestOnManagedDisplay();
  ~DeathTestOnManagedDisplay();
  DeathTestOnManagedDisplay(const DeathTestOnManagedDisplay&) = delete;
  DeathTestOnManagedDisplay& operator=(const DeathTestOnManagedDisplay&) = delete;

  // Xvfb and openbox are installed.
  bool Available() const { return available; }
  // The death test's process will run on a managed display.
  bool Ready() const { return ready; }
  // In the death test's process: holds the window manager still for the given
  // time from now, as a busy one would be, while the process goes on.
  static void PauseWindowManager(int milliseconds);

 private:
  std::unique_ptr<ManagedDisplay> display;
  wxString testDisplay;
  bool available = true;
  bool ready = false;
};

// Standard error of a process in which the toolkit refused nothing: no GTK
// "CRITICAL" and no pixman "BUG" line.
testing::Matcher<const std::string&> WithoutToolkitComplaints();

#endif
