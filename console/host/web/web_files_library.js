// The player's files of the web host in IndexedDB.
mergeInto(LibraryManager.library, {
  // The player's directory in IndexedDB, read in before the game starts.
  kravit_web_mount_player__deps: ['$FS', '$IDBFS'],
  kravit_web_mount_player: function(path) {
    return Asyncify.handleSleep(function(wakeUp) {
      var where = UTF8ToString(path);
      FS.mkdirTree(where);
      FS.mount(IDBFS, {}, where);
      FS.syncfs(true, function(error) { wakeUp(error ? 1 : 0); });
    });
  },

  // Writes what changed to IndexedDB and returns once it is stored.
  kravit_web_sync__deps: ['$FS', '$IDBFS'],
  kravit_web_sync: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      FS.syncfs(false, function(error) {
        // The page keeps the file for this visit; the player is told that
        // the browser would not keep it for the next.
        if (error && Module.kravitPage) Module.kravitPage.notStored(String(error));
        wakeUp(error ? 1 : 0);
      });
    });
  },
});
