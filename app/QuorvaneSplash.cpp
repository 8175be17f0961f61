#include "QuorvaneSplash.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/splash.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kSampleCount = QUORVANE_SPLASH_WIDTH * QUORVANE_SPLASH_HEIGHT * 3;

struct Colour {
  unsigned char r, g, b;
};

// Strata from the top down: sand, shale, reservoir sandstone, shale, limestone, basement.
const Colour kLayers[] = {{222, 196, 140}, {128, 120, 112}, {201, 142, 72},
                          {104, 98, 96},   {176, 180, 168}, {70, 62, 80}};
constexpr int kLayerCount = sizeof(kLayers) / sizeof(kLayers[0]);

// Depth of horizon h below the surface at column x; the right block is thrown down by the fault.
double HorizonDepth(int h, int x, bool rightOfFault) {
  const double base = 28.0 + h * 26.0;
  const double fold = 9.0 * std::sin((x + 40 * h) * 0.025) + 4.0 * std::sin(x * 0.071 + h);
  return base + fold + (rightOfFault ? 14.0 : 0.0);
}

void Paint(unsigned char* pixels) {
  for (int y = 0; y < QUORVANE_SPLASH_HEIGHT; ++y) {
    for (int x = 0; x < QUORVANE_SPLASH_WIDTH; ++x) {
      const double faultX = 170.0 + (y - 20) * 0.35;
      const bool right = x > faultX;
      int layer = 0;
      while (layer < kLayerCount - 1 && y > HorizonDepth(layer, x, right)) ++layer;
      Colour c = y < 18 ? Colour{150, 190, 225} : kLayers[layer];
      if (y >= 18 && std::fabs(x - faultX) < 1.0) c = Colour{40, 30, 30};
      // A little shading with depth keeps the strata from looking flat.
      const double shade = 1.0 - 0.25 * y / QUORVANE_SPLASH_HEIGHT;
      unsigned char* p = pixels + (static_cast<size_t>(y) * QUORVANE_SPLASH_WIDTH + x) * 3;
      p[0] = static_cast<unsigned char>(c.r * shade);
      p[1] = static_cast<unsigned char>(c.g * shade);
      p[2] = static_cast<unsigned char>(c.b * shade);
    }
  }
}

}  // namespace

const unsigned char* QuorvaneSplashPixels() {
  static unsigned char pixels[kSampleCount];
  static const bool painted = (Paint(pixels), true);
  (void)painted;
  return pixels;
}

wxBitmap QuorvaneSplashBitmap() {
  // The image only borrows the samples (static data), so nothing is copied.
  wxImage image(QUORVANE_SPLASH_WIDTH, QUORVANE_SPLASH_HEIGHT,
                const_cast<unsigned char*>(QuorvaneSplashPixels()), true);
  wxBitmap bitmap(image, -1);
  wxMemoryDC dc(bitmap);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(20).Bold());
  dc.DrawText("Quorvane", 12, 118);
  dc.SetFont(wxFontInfo(9));
  dc.DrawText("RESCUE model browser", 14, 148);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void QuorvaneShowSplash() {
  // Not kept: it closes and destroys itself when the time is up.
  wxSplashScreen* splash =
      new wxSplashScreen(QuorvaneSplashBitmap(), wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT, 1000, nullptr,
                         wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
  // The window manager maps the splash a while after it is shown, and the model
  // loads without a pause; a single yield returns before then and leaves an
  // empty box on the screen until the model is read.
  auto painted = std::make_shared<bool>(false);
  splash->GetSplashWindow()->Bind(wxEVT_PAINT, [painted](wxPaintEvent& event) {
    *painted = true;
    event.Skip();
  });
  const wxWeakRef<wxSplashScreen> standing(splash);
  while (!*painted && standing && standing->IsShown()) {
    wxYield();
    wxMilliSleep(1);
  }
}
