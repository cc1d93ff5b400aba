// SPDX-License-Identifier: GPL-2.0-or-later
// A screen recorder's load on the display server: the whole root window read through
// MIT-SHM (XShmGetImage) a number of times a second, each read waited for, as a
// recorder of the desktop does. Runs until killed, or for SECONDS.
// Usage: bench_screen_load HZ [SECONDS]
// Prints, at its end (SIGTERM too), how many reads it made and how long they took.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

volatile std::sig_atomic_t stop = 0;
void on_term(int) { stop = 1; }

double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s HZ [SECONDS]\n", argv[0]);
    return 2;
  }
  const double hz = std::atof(argv[1]);
  const double seconds = argc > 2 ? std::atof(argv[2]) : 1e9;
  if (hz <= 0) return 2;
  std::signal(SIGTERM, on_term);
  std::signal(SIGINT, on_term);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "screen load: no display\n");
    return 1;
  }
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(dpy, &major, &minor, &pixmaps)) {
    std::fprintf(stderr, "screen load: no MIT-SHM\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
  XShmSegmentInfo info{};
  XImage* im = XShmCreateImage(dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)),
                               ZPixmap, nullptr, &info, static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!im) return 1;
  info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(h),
                      IPC_CREAT | 0600);
  info.shmaddr = im->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  shmctl(info.shmid, IPC_RMID, nullptr);
  info.readOnly = False;
  if (!XShmAttach(dpy, &info)) return 1;
  XSync(dpy, False);
  const double period = 1.0 / hz;
  const double start = now_s();
  double due = start;
  std::vector<double> took;
  while (!stop && now_s() - start < seconds) {
    const double t0 = now_s();
    XShmGetImage(dpy, root, im, 0, 0, AllPlanes);  // waits for the reply, as a recorder does
    took.push_back((now_s() - t0) * 1000);
    due += period;
    const double left = due - now_s();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    else due = now_s();  // behind: no burst to catch up
  }
  std::sort(took.begin(), took.end());
  if (!took.empty())
    std::printf("screen load: %zu reads of %d x %d at %.0f Hz; a read took median %.2f max %.2f ms\n", took.size(), w,
                h, hz, took[took.size() / 2], took.back());
  XShmDetach(dpy, &info);
  shmdt(info.shmaddr);
  XDestroyImage(im);
  XCloseDisplay(dpy);
  return 0;
}
