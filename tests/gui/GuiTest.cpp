#include "GuiTest.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "Quorvane.h"
#include "QuorvaneFrame.h"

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

void Pump() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

void FlushLog() { wxLog::FlushActive(); }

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

void DestroyAllTopLevelWindows() {
  for (wxTopLevelWindow* window : TopLevelWindows()) window->Destroy();
  PumpUntil([] { return wxTopLevelWindows.empty(); });
}

ModalAnswer::ModalAnswer(int answer, std::function<void(wxDialog*)> before)
    : answer(answer), before(std::move(before)) {
  Register();
}

ModalAnswer::~ModalAnswer() { Unregister(); }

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

LogCapture::LogCapture() : previous(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture() { wxLog::SetActiveTarget(previous); }

std::vector<wxString> LogCapture::Errors() const {
  std::vector<wxString> texts;
  for (const Entry& entry : entries)
    if (entry.level == wxLOG_Error) texts.push_back(entry.text);
  return texts;
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) {
  entries.push_back({level, text});
}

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
