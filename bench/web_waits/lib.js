mergeInto(LibraryManager.library, {
  js_wait_until: function(t) {
    Asyncify.handleSleep(function(wake){ setTimeout(wake, Math.max(0, t - performance.now())); });
  },
});
