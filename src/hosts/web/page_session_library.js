// SPDX-License-Identifier: GPL-2.0-or-later
// The session's calls into the page (page_session_js.h): the recordings are
// page_recordings.js's, the player's own settings page_own_way.js's.
mergeInto(LibraryManager.library, {
  sk_js_take: function (kind, to, room) {
    var bytes = SkSession.input(kind);
    if (!bytes) return 0;
    if (room > 0) HEAPU8.set(bytes.subarray(0, Math.min(room, bytes.length)), to);
    return bytes.length;
  },
  sk_js_recorded: function (bytes, size) {
    SkSession.recorded(HEAPU8.slice(bytes, bytes + size));
  },
  sk_js_session_said: function (text, failed) {
    SkSession.said(UTF8ToString(text), failed);
  },
  sk_js_session_ended: function (kind, screen, state, status) {
    SkSession.ended(kind, UTF8ToString(screen), UTF8ToString(state), status);
  },
  sk_js_playback_rows: function (rows) {
    SkSession.playbackRows(rows);
  },
  sk_js_playback_position: function (text) {
    SkSession.playbackPosition(UTF8ToString(text));
  },
  sk_js_settings_said: function (text) {
    SkOwnWay.warning(UTF8ToString(text));
  },
  sk_js_keep: function (text) {
    SkOwnWay.keep(UTF8ToString(text));
  },
});
