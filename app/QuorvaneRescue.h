// Where the browser meets the library: 8-bit library texts and paths, the two
// delay options and the report of a thrown library message.
#ifndef QUORVANE_RESCUE_H
#define QUORVANE_RESCUE_H

#include <wx/buffer.h>
#include <wx/string.h>

class RescueContext;
class RescueString;

// Library strings are 8-bit with no declared encoding; Latin-1 maps every
// byte, so a name that is not UTF-8 still shows instead of coming out empty.
wxString QuorvaneText(const char* text);
// The text of a library string, empty when the string or its text is missing.
wxString QuorvaneText(const RescueString* text);

// Paths go to and come from the library in the file-name encoding.
wxString QuorvanePathFromLibrary(const char* path);
wxCharBuffer QuorvanePathToLibrary(const wxString& path);

// A new context loads geometries and property values on first use; the two
// command-line choices clear those delays.
void QuorvaneApplyDelayOptions(RescueContext* context, bool delayGeometry, bool delayProperty);

class wxWindow;

// Reports a message thrown by the library (a zero-terminated text) through the
// error log, so the window that called the library stays usable; its box opens
// over that window's frame.
void QuorvaneReportLibraryError(const char* message, wxWindow* window = nullptr);

#endif
