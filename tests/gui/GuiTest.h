// Helpers for the browser's GUI tests: event pumping, answering modal dialogs
// without showing them, catching log output and starting the program in-process.
#ifndef QUORVANE_GUI_TEST_H
#define QUORVANE_GUI_TEST_H

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>
#include <vector>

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

#endif
