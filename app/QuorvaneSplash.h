// The splash picture: a 279 x 173 cross-section of layered strata cut by a
// fault, made once from RGB samples that live for the whole program.
#ifndef QUORVANE_SPLASH_H
#define QUORVANE_SPLASH_H

#include <wx/bitmap.h>

constexpr int QUORVANE_SPLASH_WIDTH = 279;
constexpr int QUORVANE_SPLASH_HEIGHT = 173;

// Rows from the top, three bytes (red, green, blue) per pixel.
const unsigned char* QuorvaneSplashPixels();
// A bitmap of the screen's depth over the pixels, with the program's name on it.
wxBitmap QuorvaneSplashBitmap();

// Shows the splash screen for a second, centred on the screen and above every
// window, and returns once it has painted itself or is gone.
void QuorvaneShowSplash();

#endif
