// The application object and the start-up it runs before the event loop.
#ifndef QUORVANE_H
#define QUORVANE_H

#include <wx/app.h>

class QuorvaneFrame;

class Quorvane : public wxApp {
 public:
  ~Quorvane() override;
  bool OnInit() override;
  // A library message that got past every handler is reported and the program goes on.
  bool OnExceptionInMainLoop() override;

 protected:
  // Logged errors go to the browser's own boxes (QuorvaneLogGui).
  wxAppTraits* CreateTraits() override;
};

enum class QuorvaneStartOutcome {
  Frame,     // the first frame was made and shown
  NoWindow,  // a command-line error, the help text or a cancelled file dialog
};

// Parses the command line and does what it asks; the version request ends the
// process with exit code 0 from in here. The first frame is returned through frame.
QuorvaneStartOutcome QuorvaneStart(int argc, wxChar** argv, QuorvaneFrame** frame = nullptr);

// "Application version v<library version>.<library sub-version>".
wxString QuorvaneVersionText();

// Gives the process a console when asked. This platform starts programs with
// their standard streams already attached, so there is nothing to allocate.
void QuorvaneOpenConsole();

#endif
