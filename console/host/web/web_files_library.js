// The player's files of the web host in IndexedDB, as emscripten's IDBFS
// keeps them (database and key the mount's path, records {timestamp, mode,
// contents}), shared by every tab of the site: one tab at a time changes a
// file, under the site's lock, reading it fresh first and storing only the
// files it changed; the other tabs are told which, and read those fresh
// before their next look.
mergeInto(LibraryManager.library, {
  $KravitFiles__deps: ['$FS', '$IDBFS', '$MEMFS'],
  $KravitFiles__postset: 'KravitFiles.init();',
  $KravitFiles: {
    lockName: 'kravit-player-files',
    root: null,          // the mounted directory
    held: false,         // this page holds the lock (or has none to take)
    release: null,       // lets the site's lock go
    stale: {},           // path: true when another tab has stored it since
    channel: null,
    askedToPersist: false,
    imports: [],         // the page's import requests, oldest first

    init: function() {
      if (typeof BroadcastChannel === 'function') {
        KravitFiles.channel = new BroadcastChannel('kravit-player-files');
        KravitFiles.channel.onmessage = function(event) {
          var paths = event.data && event.data.paths;
          if (Array.isArray(paths)) paths.forEach(function(p) { KravitFiles.stale[p] = true; });
        };
      }
      // A page back from the back/forward cache, or thawed, heard nothing
      // meanwhile.
      addEventListener('pageshow', function(event) {
        if (event.persisted) KravitFiles.allStale();
      });
      document.addEventListener('resume', KravitFiles.allStale);
      Module.kravitFiles = {
        // The cities of a text file (its bytes) added by the game's rules:
        // resolves with {fault, line, added, listed}.
        importCities: function(bytes) {
          return new Promise(function(resolve) {
            KravitFiles.imports.push({ bytes: bytes, resolve: resolve });
            Module.kravitWeb.push({ kind: 5 });
          });
        },
      };
    },

    allStale: function() {
      if (!KravitFiles.root) return;
      try {
        FS.readdir(KravitFiles.root).forEach(function(name) {
          if (name !== '.' && name !== '..') KravitFiles.stale[KravitFiles.root + '/' + name] = true;
        });
      } catch (e) { /* no directory, nothing to read again */ }
    },

    // The site's lock, then `then()`; a browser without locks has only
    // this tab to keep in order.
    lock: function(then) {
      if (KravitFiles.held) return then();
      var granted = false;
      var grant = function() {
        if (granted) return;
        granted = true;
        KravitFiles.held = true;
        then();
      };
      if (!navigator.locks || !navigator.locks.request) return grant();
      try {
        navigator.locks.request(KravitFiles.lockName, function() {
          return new Promise(function(release) {
            KravitFiles.release = release;
            grant();
          });
        }).catch(grant);
      } catch (e) {
        grant();  // a page the browser gives no locks
      }
    },
    unlock: function() {
      KravitFiles.held = false;
      var release = KravitFiles.release;
      KravitFiles.release = null;
      if (release) release();
    },

    database: function(then) {
      var mount = FS.lookupPath(KravitFiles.root).node.mount;
      IDBFS.getDB(mount.mountpoint, then);
    },

    // The record's contents into the node at `path`, the same node when
    // there is one: a descriptor open on it reads them.
    put: function(path, record) {
      var node = null;
      try { node = FS.lookupPath(path).node; } catch (e) { /* a file new to this tab */ }
      var contents = new Uint8Array(record.contents);
      if (node && FS.isFile(node.mode)) {
        node.contents = contents;
        node.usedBytes = contents.length;
        node.timestamp = record.timestamp.getTime();
      } else if (!node) {
        FS.writeFile(path, contents, { canOwn: true });
        FS.chmod(path, record.mode);
        FS.utime(path, record.timestamp, record.timestamp);
      }
    },

    // Reads `path` from IndexedDB into the page's copy.
    refresh: function(path, then) {
      delete KravitFiles.stale[path];
      KravitFiles.database(function(error, db) {
        if (error) return then();
        try {
          var request = db.transaction([IDBFS.DB_STORE_NAME], 'readonly')
            .objectStore(IDBFS.DB_STORE_NAME).get(path);
          request.onsuccess = function() {
            var record = request.result;
            if (record && record.contents) KravitFiles.put(path, record);
            then();
          };
          request.onerror = function(e) { e.preventDefault(); then(); };
        } catch (e) {
          then();
        }
      });
    },

    // The page's copies of `paths` in one transaction: a file written, a
    // missing one deleted; with `onlyMissing`, a file IndexedDB has already
    // is read from it instead. `then(error)` once it is stored.
    store: function(paths, onlyMissing, then) {
      KravitFiles.database(function(error, db) {
        if (error) return then(error);
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) {
          return then(e);
        }
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        var failed = null;
        transaction.oncomplete = function() {
          if (KravitFiles.channel) KravitFiles.channel.postMessage({ paths: paths });
          then(null);
        };
        transaction.onerror = function(e) { failed = failed || transaction.error || e.target.error; e.preventDefault(); };
        transaction.onabort = function() { then(failed || transaction.error || new Error('aborted')); };
        try {
          paths.forEach(putOne);
        } catch (e) {
          failed = e;
          transaction.abort();
        }
        function putOne(path) {
          var node = null;
          try { node = FS.lookupPath(path).node; } catch (e) { /* removed */ }
          if (!node || !FS.isFile(node.mode)) return store.delete(path);
          var record = {
            timestamp: new Date(node.timestamp),
            mode: node.mode,
            contents: MEMFS.getFileDataAsTypedArray(node).slice(),
          };
          if (!onlyMissing) return store.put(record, path);
          var there = store.get(path);
          there.onsuccess = function() {
            if (there.result && there.result.contents) KravitFiles.put(path, there.result);
            else {
              try {
                store.put(record, path);
              } catch (e) {
                failed = e;
                transaction.abort();
              }
            }
          };
        }
      });
    },

    // Storage the browser keeps when it runs short, asked for once a city
    // is added; a refusal is told to the player.
    persist: function() {
      if (KravitFiles.askedToPersist) return;
      KravitFiles.askedToPersist = true;
      var storage = navigator.storage;
      if (!storage || !storage.persist) return;
      var asked = storage.persisted ? storage.persisted() : Promise.resolve(false);
      asked.then(function(already) { return already || storage.persist(); }).then(function(kept) {
        if (!kept && window.kravitPageParts)
          window.kravitPageParts.say('Браузер может удалить ваши города, когда ему не хватит места.');
      }, function() {});
    },
  },

  // The player's directory in IndexedDB, read in before the game starts.
  kravit_web_mount_player__deps: ['$FS', '$IDBFS', '$KravitFiles'],
  kravit_web_mount_player: function(path) {
    return Asyncify.handleSleep(function(wakeUp) {
      var where = UTF8ToString(path);
      FS.mkdirTree(where);
      FS.mount(IDBFS, {}, where);
      KravitFiles.root = where;
      FS.syncfs(true, function(error) { wakeUp(error ? 1 : 0); });
    });
  },

  // Takes the site's lock and reads the file at `path` fresh.
  kravit_web_lock__deps: ['$KravitFiles'],
  kravit_web_lock: function(path) {
    return Asyncify.handleSleep(function(wakeUp) {
      var where = UTF8ToString(path);
      KravitFiles.lock(function() {
        KravitFiles.refresh(where, function() { wakeUp(0); });
      });
    });
  },

  // Reads the file at `path` fresh when another tab has stored it since.
  kravit_web_refresh_if_stale__deps: ['$KravitFiles'],
  kravit_web_refresh_if_stale: function(path) {
    return Asyncify.handleSleep(function(wakeUp) {
      var where = UTF8ToString(path);
      if (!KravitFiles.stale[where]) return wakeUp(0);
      KravitFiles.refresh(where, function() { wakeUp(0); });
    });
  },

  // Stores the files of `paths` (one a line) under the site's lock, then,
  // with `release`, lets the lock go; returns once IndexedDB has answered.
  kravit_web_store__deps: ['$KravitFiles'],
  kravit_web_store: function(paths, onlyMissing, release) {
    return Asyncify.handleSleep(function(wakeUp) {
      var list = UTF8ToString(paths).split('\n').filter(function(p) { return p !== ''; });
      var finish = function(error) {
        if (release) KravitFiles.unlock();
        // The page keeps the file for this visit; the player is told that
        // the browser would not keep it for the next.
        if (error && Module.kravitPage) Module.kravitPage.notStored(String(error));
        if (!error && list.length && !onlyMissing) KravitFiles.persist();
        wakeUp(error ? 1 : 0);
      };
      if (!list.length) return finish(null);
      KravitFiles.lock(function() { KravitFiles.store(list, onlyMissing !== 0, finish); });
    });
  },

  // The oldest import request's size in bytes, -1 when there is none; its
  // bytes into `to`.
  kravit_web_import_size__deps: ['$KravitFiles'],
  kravit_web_import_size: function() {
    var request = KravitFiles.imports[0];
    return request ? request.bytes.length : -1;
  },
  kravit_web_import_take__deps: ['$KravitFiles'],
  kravit_web_import_take: function(to) {
    HEAPU8.set(KravitFiles.imports[0].bytes, to);
  },
  // What became of the oldest import request; fault 0 for none, -1 when
  // the program takes none.
  kravit_web_import_done__deps: ['$KravitFiles'],
  kravit_web_import_done: function(fault, line, added, listed) {
    var request = KravitFiles.imports.shift();
    if (request) request.resolve({ fault: fault, line: line, added: added, listed: listed });
  },
});
