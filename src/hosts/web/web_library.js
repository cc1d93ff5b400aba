// SPDX-License-Identifier: GPL-2.0-or-later
// The backend's calls into the page (page_js.h); the page itself is page.js.
mergeInto(LibraryManager.library, {
  sk_js_wait: function (deadline, untilKey) {
    return Asyncify.handleSleep(function (wakeUp) {
      SkPage.sleep(deadline, untilKey, wakeUp);
    });
  },
  sk_js_date_ms: function () {
    return Date.now();
  },
  sk_js_screen_rows: function () {
    return SkPage.screenRows();
  },
  sk_js_canvas_ok: function () {
    return SkPage.canvasOk() ? 1 : 0;
  },
  sk_js_frame_wanted: function () {
    SkPage.askFrame();
  },
  sk_js_speaker: function (atSample, on, divisor) {
    SkPage.speaker(atSample, on, divisor);
  },
  sk_js_audio_origin_ms: function () {
    return SkPage.audioOrigin();
  },
  sk_js_paused: function (on, hidden) {
    SkPage.paused(on, hidden);
  },
  sk_js_program_end: function (code) {
    SkPage.programEnd(code);
  },
});
