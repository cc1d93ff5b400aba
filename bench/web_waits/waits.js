// SPDX-License-Identifier: GPL-2.0-or-later
// The Asyncify sleep of the measurement: a timer to the given time.
mergeInto(LibraryManager.library, {
  js_wait_until: function (t) {
    Asyncify.handleSleep(function (wake) {
      setTimeout(wake, Math.max(0, t - performance.now()));
    });
  },
});
