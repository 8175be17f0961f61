/*
 * Gives GUI tests control of the application running in the same process. Helpers pump the
 * wxWidgets event loop until a condition holds or time runs out, list and destroy live top-level
 * windows, answer modal dialogs while recording what each one showed, capture log records, and
 * start the application with given arguments. For death tests needing a window manager, a managed
 * display starts a virtual X server and a window manager. A guard points DISPLAY at that server
 * and puts its name and the manager's process id into the environment. A process that inherits
 * these starts nothing and can pause the manager for a while.
 */
#include "GuiTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Quorvane.h"
#include "QuorvaneFrame.h"

// Each round handles pending events and yields before testing, and the test precedes the deadline
// check, so a condition that turns true in the final round still counts; between rounds it sleeps
// 2 ms.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds) {
  const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    if (condition()) return true;
    if (wxGetLocalTimeMillis() > end) return false;
    wxMilliSleep(2);
  }
}

// Ten fixed rounds with no sleep and no condition, giving events queued by earlier handlers a
// chance to run.
void Pump() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

void FlushLog() { wxLog::FlushActive(); }

// Windows already scheduled for destruction are left out, so a closed but not yet deleted window
// is neither counted nor destroyed twice.
std::vector<wxTopLevelWindow*> TopLevelWindows() {
  std::vector<wxTopLevelWindow*> windows;
  for (wxWindow* window : wxTopLevelWindows)
    if (!wxTheApp->IsScheduledForDestruction(window)) windows.push_back(static_cast<wxTopLevelWindow*>(window));
  return windows;
}

std::vector<QuorvaneFrame*> Frames() {
  std::vector<QuorvaneFrame*> frames;
  for (wxTopLevelWindow* window : TopLevelWindows())
    if (QuorvaneFrame* frame = dynamic_cast<QuorvaneFrame*>(window)) frames.push_back(frame);
  return frames;
}

// Destroy only schedules deletion; the pump lets the deletions run until the global list is empty
// or PumpUntil's default time runs out.
void DestroyAllTopLevelWindows() {
  for (wxTopLevelWindow* window : TopLevelWindows()) window->Destroy();
  PumpUntil([] { return wxTopLevelWindows.empty(); });
}

ModalAnswer::ModalAnswer(int answer, std::function<void(wxDialog*)> before)
    : answer(answer), before(std::move(before)) {
  Register();
}

ModalAnswer::~ModalAnswer() { Unregister(); }

// The kind starts as the class name and becomes "message" or "file" for those two dialog types,
// which also record their texts and style; the hook runs after the record is stored, and the fixed
// answer is returned whatever the hook did.
int ModalAnswer::Enter(wxDialog* dialog) {
  Shown record;
  record.kind = dialog->GetClassInfo()->GetClassName();
  record.parent = dialog->GetParent();
  if (wxMessageDialog* box = dynamic_cast<wxMessageDialog*>(dialog)) {
    record.kind = "message";
    record.caption = box->GetCaption();
    record.message = box->GetMessage();
    record.extended = box->GetExtendedMessage();
    record.style = box->GetMessageDialogStyle();
  } else if (wxFileDialog* files = dynamic_cast<wxFileDialog*>(dialog)) {
    record.kind = "file";
    record.message = files->GetMessage();
    record.wildcard = files->GetWildcard();
    record.style = files->GetWindowStyleFlag();
  }
  record.name = dialog->GetName();
  shown.push_back(record);
  if (before) before(dialog);
  return answer;
}

// Becomes the active log target for its lifetime and puts the previous target back on destruction,
// so nested captures must end in reverse order.
LogCapture::LogCapture() : previous(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture() { wxLog::SetActiveTarget(previous); }

std::vector<wxString> LogCapture::Errors() const {
  std::vector<wxString> texts;
  for (const Entry& entry : entries)
    if (entry.level == wxLOG_Error) texts.push_back(entry.text);
  return texts;
}

// Every level is stored; Errors filters afterwards.
void LogCapture::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) {
  entries.push_back({level, text});
}

// A fixed program path comes first as the program name; the wide buffers live in their own vector
// so the pointers in argv stay valid until the start call returns, and argv ends with a null
// entry.
int StartWith(const std::vector<std::string>& arguments, QuorvaneFrame** frame) {
  std::vector<wxString> texts{"/usr/local/bin/quorvane"};
  for (const std::string& argument : arguments) texts.emplace_back(wxString::FromUTF8(argument.c_str()));
  std::vector<wxChar*> argv;
  std::vector<wxWCharBuffer> buffers;
  for (const wxString& text : texts) buffers.push_back(text.wc_str());
  for (wxWCharBuffer& buffer : buffers) argv.push_back(buffer.data());
  argv.push_back(nullptr);
  return static_cast<int>(QuorvaneStart(static_cast<int>(texts.size()), argv.data(), frame));
}

namespace {

// Set for the process of a death test that runs on a managed display: its name
// and the process id of its window manager.
const char kManagedDisplayVariable[] = "QUORVANE_MANAGED_DISPLAY";
const char kWindowManagerVariable[] = "QUORVANE_MANAGED_DISPLAY_MANAGER";

// The name part of a "NAME=value" entry, with its "=".
std::string EnvironmentKey(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

// Starts a program with some entries of the environment replaced and its output
// discarded; a given descriptor becomes its descriptor 3. -1 when it does not start.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& replaced, int passed) {
  // Replacements come first, and an inherited entry stays only when no replacement has the same
  // name; the key keeps its "=", so "HOME=" does not match "HOMEDIR=x", and an entry without "="
  // gives an empty key that matches nothing.
  std::vector<std::string> environment = replaced;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string key = EnvironmentKey(*entry);
    if (std::none_of(replaced.begin(), replaced.end(),
                     [&](const std::string& setting) { return EnvironmentKey(setting) == key; }))
      environment.push_back(*entry);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  // Output and errors go to /dev/null; the given descriptor is duplicated onto 3, and the
  // duplicate loses close-on-exec, which is how a close-on-exec pipe end still reaches the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (passed >= 0) posix_spawn_file_actions_adddup2(&actions, passed, 3);
  pid_t pid = -1;
  // posix_spawnp searches PATH for the program; a nonzero result means no child was made, answered
  // as -1.
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed != 0 ? -1 : pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // A window manager held still by a death test that failed takes the signal only once it goes on.
  kill(pid, SIGCONT);
  // Reaping the child leaves no zombie behind once the object is gone.
  waitpid(pid, nullptr, 0);
}

bool OnPath(const char* program) {
  wxString found;
  return wxFindFileInPath(&found, wxGetenv("PATH"), program);
}

}  // namespace

// Close-on-exec keeps both pipe ends out of every child except as the duplicated descriptor 3.
ManagedDisplay::ManagedDisplay() {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return;
  server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, channel[1]);
  // Closing the parent's write end lets the read below see end of input if the server exits
  // without writing.
  close(channel[1]);
  // The server writes its display number once it takes connections.
  std::string number;
  pollfd wait = {channel[0], POLLIN, 0};
  char c = 0;
  while (server > 0 && poll(&wait, 1, 20000) == 1 && read(channel[0], &c, 1) == 1 && c != '\n') number += c;
  close(channel[0]);
  if (number.empty()) return;
  name = ":" + number;
  // The window manager runs its start-up command once it manages the screen.
  const std::string ready = home.File("ready");
  // The manager gets the new display and the object's own home directory; its start-up command
  // creates the ready file, which is polled for up to 2000 × 10 ms = 20 s.
  manager = Spawn({"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"},
                  {"DISPLAY=" + name, "HOME=" + home.path()}, -1);
  for (int i = 0; manager > 0 && i < 2000 && !wxFileExists(ready); ++i) wxMilliSleep(10);
  managed = wxFileExists(ready);
}

ManagedDisplay::~ManagedDisplay() {
  // The window manager is stopped before the server it is connected to.
  Stop(manager);
  Stop(server);
}

DeathTestOnManagedDisplay::DeathTestOnManagedDisplay() {
  // A process that inherits the variable, as the death test's process does, keeps the DISPLAY it
  // was given and starts nothing.
  if (wxGetenv(kManagedDisplayVariable) != nullptr) {
    ready = true;
    return;
  }
  // When either program is missing from PATH, available and ready both stay false; when the
  // programs are present but the display never becomes managed, only ready stays false.
  available = OnPath("Xvfb") && OnPath("openbox");
  if (!available) return;
  display = std::make_unique<ManagedDisplay>();
  if (!display->Managed()) return;
  // The old DISPLAY is saved for the destructor, and the manager's process id is passed on as
  // decimal text.
  wxGetEnv("DISPLAY", &testDisplay);
  wxSetEnv("DISPLAY", display->Name());
  wxSetEnv(kManagedDisplayVariable, display->Name());
  wxSetEnv(kWindowManagerVariable, wxString::Format("%d", static_cast<int>(display->Manager())));
  ready = true;
}

DeathTestOnManagedDisplay::~DeathTestOnManagedDisplay() {
  // The environment is restored only when this object changed it; a guard that inherited the
  // variable or failed to set up leaves it alone.
  if (display == nullptr || !display->Managed()) return;
  wxSetEnv("DISPLAY", testDisplay);
  wxUnsetEnv(kManagedDisplayVariable);
  wxUnsetEnv(kWindowManagerVariable);
}

void DeathTestOnManagedDisplay::PauseWindowManager(int milliseconds) {
  wxString text;
  long manager = 0;
  // The manager's id comes from the environment, so this works in the inheriting process; a
  // missing, unparsable or non-positive value does nothing.
  if (!wxGetEnv(kWindowManagerVariable, &text) || !text.ToLong(&manager) || manager <= 0) return;
  kill(static_cast<pid_t>(manager), SIGSTOP);
  // The call returns at once; a detached thread resumes the manager after the delay.
  std::thread([manager, milliseconds] {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    kill(static_cast<pid_t>(manager), SIGCONT);
  }).detach();
}

testing::Matcher<const std::string&> WithoutToolkitComplaints() {
  // Accepts text containing neither substring, matched case-sensitively.
  return testing::Not(testing::AnyOf(testing::HasSubstr("CRITICAL"), testing::HasSubstr("BUG")));
}
