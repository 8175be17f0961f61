/*
 * Errors, warnings and plain messages are held back and shown as message boxes, one per top-level
 * window; all other levels go straight to wxLogGui. DoLogRecord stores each record with the window
 * that QuorvaneLogError put under wxLOG_KEY_FRAME. Flush keeps the messages of a window that is
 * not shown yet for a later round, groups the rest by window and hands each group to ShowBox. The
 * window is held by a weak reference, so a window destroyed while its messages wait turns into a
 * null parent instead of a dangling one.
 */
#include "QuorvaneLog.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/scopeguard.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

// Only these three levels are gathered into boxes; any other level keeps the base class's
// handling.
bool ShownInBox(wxLogLevel level) {
  return level == wxLOG_Error || level == wxLOG_Warning || level == wxLOG_Message;
}

}  // namespace

void QuorvaneLogGui::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) {
  if (!ShownInBox(level)) {
    wxLogGui::DoLogRecord(level, text, info);
    return;
  }
  // A record logged without the frame key leaves this at 0, which becomes a null window, and its
  // box then opens with no parent.
  wxUIntPtr window = 0;
  info.GetNumValue(wxLOG_KEY_FRAME, &window);
  pending.push_back({static_cast<wxWindow*>(wxUIntToPtr(window)), level, text});
}

void QuorvaneLogGui::Flush() {
  wxLogGui::Flush();
  // A box opened before its window would end up behind it.
  std::vector<Pending> ready;
  std::vector<Pending> waiting;
  for (Pending& message : pending) {
    wxWindow* window = message.window;
    (window != nullptr && !window->IsShown() ? waiting : ready).push_back(message);
  }
  // Messages for hidden windows are carried over, so a later Flush after the window is shown still
  // finds them.
  pending = waiting;
  if (ready.empty()) return;

  // A box's own event loop flushes too; its messages wait for the next round.
  wxLog::Suspend();
  // Resume runs on every way out of this block, including an exception thrown by a box.
  wxON_BLOCK_EXIT0(wxLog::Resume);
  while (!ready.empty()) {
    wxWindow* window = ready.front().window;
    std::vector<Pending> group;
    std::vector<Pending> rest;
    // Every message whose window matches the front one joins its box, in logged order; e.g. ready
    // A1, B1, A2 gives a box for A with A1 and A2, then one for B.
    for (Pending& message : ready) (message.window.get() == window ? group : rest).push_back(message);
    ready = rest;
    ShowBox(window, group);
  }
}

void QuorvaneLogGui::ShowBox(wxWindow* window, const std::vector<Pending>& messages) {
  wxLogLevel worst = wxLOG_Message;
  // Lower wxLogLevel values are more severe (error below warning below message), so the minimum is
  // the worst level in the group and picks the caption and icon.
  for (const Pending& message : messages) worst = std::min(worst, message.level);
  const wxString name = wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString();
  wxString caption;
  long icon;
  if (worst == wxLOG_Error) {
    caption = wxString::Format(_("%s Error"), name);
    icon = wxICON_ERROR;
  } else if (worst == wxLOG_Warning) {
    caption = wxString::Format(_("%s Warning"), name);
    icon = wxICON_WARNING;
  } else {
    caption = wxString::Format(_("%s Information"), name);
    icon = wxICON_INFORMATION;
  }
  wxString details;
  for (size_t i = 1; i < messages.size(); ++i) {
    if (i > 1) details += '\n';
    details += messages[i].text;
  }
  wxMessageDialog box(window, messages.front().text, caption, wxOK | icon);
  box.SetExtendedMessage(details);
  if (window != nullptr) window->Raise();
  box.ShowModal();
}

// A disabled error level is checked first, so nothing is formatted or stored for a record that
// would be dropped.
void QuorvaneLogError(wxWindow* window, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT)) return;
  // Keying by the top-level window means messages about the tree and about its frame land in the
  // same box.
  wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
  wxLogger(wxLOG_Error, __FILE__, __LINE__, __func__, wxLOG_COMPONENT)
      .Store(wxLOG_KEY_FRAME, wxPtrToUInt(top))
      .Log("%s", text);
}
