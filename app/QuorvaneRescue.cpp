/*
 * Converts between the library's 8-bit texts and paths and wxString, sets a new context's delay
 * options and reports library messages through the error log; a null pointer turns into an empty
 * string at each conversion.
 */
#include "QuorvaneRescue.h"

#include <wx/log.h>
#include <wx/strconv.h>

#include "QuorvaneLog.h"
#include "RescueContext.h"
#include "RescueString.h"

wxString QuorvaneText(const char* text) {
  if (text == nullptr) return wxString();
  return wxString(text, wxConvISO8859_1);
}

wxString QuorvaneText(const RescueString* text) {
  return text == nullptr ? wxString() : QuorvaneText(text->text);
}

wxString QuorvanePathFromLibrary(const char* path) {
  if (path == nullptr) return wxString();
  return wxString(path, *wxConvFileName);
}

wxCharBuffer QuorvanePathToLibrary(const wxString& path) { return path.fn_str(); }

void QuorvaneApplyDelayOptions(RescueContext* context, bool delayGeometry, bool delayProperty) {
  // Each option only clears a delay; a true option leaves the context's own setting in place.
  if (!delayGeometry) context->DelayGeometryLoad = 0;
  if (!delayProperty) context->DelayPropertyLoad = 0;
}

void QuorvaneReportLibraryError(const char* message, wxWindow* window) {
  // A null message is logged as an empty text, so the error still opens a box.
  QuorvaneLogError(window, QuorvaneText(message == nullptr ? "" : message));
}
