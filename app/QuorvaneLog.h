// The browser's log target. A box names what failed first and says why under
// it, and opens over the window the failure belongs to.
#ifndef QUORVANE_LOG_H
#define QUORVANE_LOG_H

#include <wx/log.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

class QuorvaneLogGui : public wxLogGui {
 public:
  // One box per window, its first message as the main text and the others
  // under it; a window not shown yet keeps its messages until it is.
  void Flush() override;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

 private:
  struct Pending {
    wxWeakRef<wxWindow> window;
    wxLogLevel level;
    wxString text;
  };
  void ShowBox(wxWindow* window, const std::vector<Pending>& messages);

  std::vector<Pending> pending;
};

// Logs an error about the top-level window of the given window.
void QuorvaneLogError(wxWindow* window, const wxString& text);

#endif
