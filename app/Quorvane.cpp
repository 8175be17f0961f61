/*
 * Runs the browser's start-up from the command line. QuorvaneStart parses the switches, handles a
 * version request, changes the directory, and picks a model file from the arguments or a file
 * dialog. It then shows the splash screen unless asked not to and makes the first frame with the
 * load options. The application class runs that start-up from OnInit, installs the traits that
 * route logged errors to the GUI log target, and reports library messages thrown as C strings.
 */
#include "Quorvane.h"

#include <wx/apptrait.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "QuorvaneFrame.h"
#include "QuorvaneLog.h"
#include "QuorvaneRescue.h"
#include "QuorvaneSplash.h"
#include "RescueContext.h"

namespace {

const char kApplicationVersion[] = "2.7";
const char kBuildDate[] = "Feb 27 2008";

// Each switch is looked up in QuorvaneStart by its short name. The one optional parameter is the
// model file.
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "c", "console", "Open console window", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "d", "directory", "Startup directory", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, "g", "no_delay_geometry_load", "Do not delay geometry load", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "h", "help", "Provide help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "p", "delay_property_load", "Delay property load", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "s", "no_splash_screen", "Do not display splash screen while loading", wxCMD_LINE_VAL_NONE,
     0},
    {wxCMD_LINE_SWITCH, "V", "version", "Print version", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "RESCUE file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0}};

class QuorvaneTraits : public wxGUIAppTraits {
 public:
  wxLog* CreateLogTarget() override { return new QuorvaneLogGui; }
};

}  // namespace

// Left empty because this platform needs no console set up; the -c and -V switches still call it.
void QuorvaneOpenConsole() {}

wxString QuorvaneVersionText() {
  return wxString::Format("%s v%d.%d", kApplicationVersion, LibraryVersion(), LibrarySubVersion());
}

QuorvaneStartOutcome QuorvaneStart(int argc, wxChar** argv, QuorvaneFrame** frameOut) {
  if (frameOut != nullptr) *frameOut = nullptr;
  wxCmdLineParser parser(argc, argv);
  parser.SetDesc(kCommandLine);
  // Parse shows the help text or the usage error itself and returns nonzero for both, so no window
  // is made.
  if (parser.Parse(true) != 0) return QuorvaneStartOutcome::NoWindow;

  if (parser.Found("c") || parser.Found("V")) QuorvaneOpenConsole();
  const wxString version = QuorvaneVersionText();

  if (parser.Found("V")) {
    const wxString program = wxFileNameFromPath(argc > 0 ? wxString(argv[0]) : wxString());
    const wxString text = wxString::Format("%s: Version %s, %s", program, version, kBuildDate);
    // The version goes to standard error as well as to a box, for runs without a visible desktop.
    fprintf(stderr, "%s\n", static_cast<const char*>(text.mb_str()));
    fflush(stderr);
    wxMessageDialog box(nullptr, text, "Version", wxOK | wxCENTRE | wxICON_INFORMATION);
    box.ShowModal();
    exit(0);
  }

  wxString directory;
  if (parser.Found("d", &directory)) {
    // A directory that cannot be entered is ignored without a word; the toolkit would log it.
    wxLogNull quiet;
    wxSetWorkingDirectory(directory);
  }

  wxString file;
  if (parser.GetParamCount() > 0) {
    file = parser.GetParam(0);
  } else if (!QuorvaneAskForModelFile(nullptr, &file)) {
    return QuorvaneStartOutcome::NoWindow;
  }

  if (!parser.Found("s")) QuorvaneShowSplash();

  // The g switch turns the delayed geometry load off, while the p switch turns the delayed
  // property load on.
  QuorvaneFrame* frame = new QuorvaneFrame(nullptr, file, !parser.Found("g"), parser.Found("p"), version);
  frame->Show(true);
  if (frameOut != nullptr) *frameOut = frame;
  return QuorvaneStartOutcome::Frame;
}

Quorvane::~Quorvane() = default;

wxAppTraits* Quorvane::CreateTraits() { return new QuorvaneTraits; }

bool Quorvane::OnInit() {
  try {
    // Returning false from OnInit ends the application, which is the outcome both for NoWindow and
    // for a library message during start-up.
    return QuorvaneStart(argc, argv) == QuorvaneStartOutcome::Frame;
  } catch (const char* message) {
    QuorvaneReportLibraryError(message);
    return false;
  }
}

bool Quorvane::OnExceptionInMainLoop() {
  try {
    // Rethrowing the pending exception lets the handlers below sort it by type. Returning true
    // keeps the event loop running, while an unknown exception returns false and ends the loop.
    throw;
  } catch (const char* message) {
    QuorvaneReportLibraryError(message);
    return true;
  } catch (const std::exception& error) {
    wxLogError("%s", error.what());
    return true;
  } catch (...) {
    return false;
  }
}
