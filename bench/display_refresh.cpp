// SPDX-License-Identifier: GPL-2.0-or-later
// Gives the X screen in DISPLAY a mode of its present size at HZ refreshes a second,
// through RandR, so that a program started afterwards reads that rate from the display
// as it would from a monitor's (SDL's display mode). Xvfb has no refresh of its own: it
// reports a mode without timings, which SDL reads as "no rate". The mode outlives this
// program (its resources are kept when it closes), as long as the server does not
// reset: run the server with -noreset (bench/present_under_load.sh does).
//
// Usage: bench_display_refresh HZ
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Blanking as a monitor's mode has it; only the totals matter for the rate.
constexpr unsigned blank_columns = 80;
constexpr unsigned blank_rows = 45;

}  // namespace

int main(int argc, char** argv) {
  const int hz = argc == 2 ? std::atoi(argv[1]) : 0;
  if (hz < 1 || hz > 1000) {
    std::fprintf(stderr, "usage: %s HZ (1 to 1000)\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 1;
  }
  int major = 1, minor = 3;
  if (!XRRQueryVersion(d, &major, &minor) || (major == 1 && minor < 2)) {
    std::fprintf(stderr, "%s: the display has no RandR 1.2\n", argv[0]);
    return 1;
  }
  const Window root = DefaultRootWindow(d);
  XRRScreenResources* res = XRRGetScreenResources(d, root);
  if (!res || res->noutput < 1) {
    std::fprintf(stderr, "%s: the display has no output\n", argv[0]);
    return 1;
  }
  RROutput output = res->outputs[0];
  XRROutputInfo* info = XRRGetOutputInfo(d, res, output);
  if (!info || info->crtc == 0) {
    std::fprintf(stderr, "%s: the display's output has no CRTC\n", argv[0]);
    return 1;
  }
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, info->crtc);
  const unsigned w = crtc->width, h = crtc->height;

  std::string name = std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(hz);
  XRRModeInfo mode{};
  mode.width = w;
  mode.height = h;
  mode.hSyncStart = w + blank_columns / 4;
  mode.hSyncEnd = w + blank_columns / 2;
  mode.hTotal = w + blank_columns;
  mode.vSyncStart = h + blank_rows / 4;
  mode.vSyncEnd = h + blank_rows / 2;
  mode.vTotal = h + blank_rows;
  mode.dotClock = static_cast<unsigned long>(hz) * mode.hTotal * mode.vTotal;  // exactly HZ
  mode.name = name.data();
  mode.nameLength = static_cast<unsigned>(name.size());
  const RRMode id = XRRCreateMode(d, root, &mode);
  XRRAddOutputMode(d, output, id);
  if (XRRSetCrtcConfig(d, res, info->crtc, CurrentTime, crtc->x, crtc->y, id, crtc->rotation, &output, 1) !=
      RRSetConfigSuccess) {
    std::fprintf(stderr, "%s: the display refused the mode %s\n", argv[0], name.c_str());
    return 1;
  }
  XSetCloseDownMode(d, RetainPermanent);  // the mode stays when this program goes
  XRRFreeCrtcInfo(crtc);
  XRRFreeOutputInfo(info);
  XRRFreeScreenResources(res);
  XCloseDisplay(d);
  std::printf("display mode %s (%d Hz)\n", name.c_str(), hz);
  return 0;
}
