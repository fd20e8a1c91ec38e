// The player's files of the web host in IndexedDB, as emscripten's IDBFS
// keeps them (database and key the mount's path, records {timestamp, mode,
// contents}), shared by every tab of the site: one tab at a time changes a
// file, under the site's lock, reading it fresh first and storing only the
// files it changed; the other tabs are told which, and read those fresh
// before their next look.
//
// The library's own members stay `name: function(...)`: emscripten copies
// each by its source text, which a method's shorthand would not survive,
// and names the C side's functions by their `function` keyword.
mergeInto(LibraryManager.library, {
  $KravitFiles__deps: ['$FS', '$IDBFS', '$MEMFS', '$KravitEventKind'],
  $KravitFiles__postset: 'KravitFiles.init();',
  $KravitFiles: {
    lockName: 'kravit-player-files',
    root: null,          // the mounted directory
    held: false,         // this page holds the lock (or has none to take)
    release: null,       // lets the site's lock go
    using: false,        // the program's change (or store) wants the lock
    unanswered: 0,       // stores past their deadline still out: the lock is theirs too
    missed: null,        // the lock not had by its deadline: the error, until the change ends
    readsOut: 0,         // reads past their deadline still out, queued behind another tab's store
    stale: {},           // path: true when another tab has stored it since
    channel: null,
    askedToPersist: false,
    imports: [],         // the page's import requests, oldest first
    db: null,            // the open database, once opened
    refused: false,      // the browser keeps nothing: the files last the visit
    // Longer than IndexedDB ever takes when it works; an answer that never
    // comes must not hold the game (or the site's lock) for ever.
    deadlineMs: 5000,
    // A mount slower than this is told on the page: the game waits for it.
    slowMountMs: 2000,

    init: function() {
      try {
        // A browser that keeps no site data refuses the channel too.
        KravitFiles.channel = new BroadcastChannel('kravit-player-files');
        KravitFiles.channel.onmessage = (event) => {
          const paths = event.data && event.data.paths;
          if (Array.isArray(paths)) for (const p of paths) KravitFiles.stale[p] = true;
        };
      } catch (e) {
        KravitFiles.channel = null;  // this tab hears no other
      }
      // A page back from the back/forward cache, or thawed, heard nothing
      // meanwhile.
      addEventListener('pageshow', (event) => {
        if (event.persisted) KravitFiles.allStale();
      });
      document.addEventListener('resume', KravitFiles.allStale);
      Module.kravitFiles = {
        // The cities of a text file (its bytes) added by the game's rules:
        // resolves with {fault, line, added, listed}.
        importCities(bytes) {
          return new Promise((resolve) => {
            KravitFiles.imports.push({ bytes, resolve });
            Module.kravitWeb.push({ kind: KravitEventKind.pageRequest });
          });
        },
        // False when the browser keeps none of the player's files, which
        // are then the page's own for this visit.
        kept: () => !KravitFiles.refused,
      };
    },

    allStale: function() {
      if (!KravitFiles.root) return;
      try {
        for (const name of FS.readdir(KravitFiles.root))
          if (name !== '.' && name !== '..') KravitFiles.stale[`${KravitFiles.root}/${name}`] = true;
      } catch (e) { /* no directory, nothing to read again */ }
    },

    // The site's lock, then `then(error)`: an error when another tab keeps
    // it past the deadline (paused in a debugger, frozen, or its storage
    // stuck), and the change then goes on in this page alone, its store
    // refused. The request is withdrawn by its signal, so that a lock
    // granted later is not held with nothing to do; polling with
    // ifAvailable instead would never queue, and lose the lock to every
    // tab that asks in time. A browser without locks has only this tab to
    // keep in order.
    lock: function(then) {
      KravitFiles.using = true;
      if (KravitFiles.held) return then(null);
      if (KravitFiles.missed) return then(KravitFiles.missed);
      let over = false, timer = null;
      const grant = () => {
        if (over) return;
        over = true;
        clearTimeout(timer);
        KravitFiles.held = true;
        then(null);
      };
      if (!navigator.locks || !navigator.locks.request) return grant();
      const miss = () => {
        if (over) return;
        over = true;
        if (withdraw) withdraw.abort();
        const error = new Error(`the site's lock: another tab held it past ${KravitFiles.deadlineMs / 1000} s`);
        error.lockMissed = true;
        KravitFiles.missed = error;
        console.warn(`kravit: ${error.message}; this change is not stored`);
        KravitFiles.say('Города заняты другой вкладкой игры: добавленные здесь пропадут после перезагрузки.');
        then(error);
      };
      // A read of this change has waited its deadline already, behind
      // another tab's store: the lock is taken only if it is free now.
      const now = KravitFiles.readsOut > 0;
      const withdraw = !now && typeof AbortController === 'function' ? new AbortController() : null;
      if (!now) timer = setTimeout(miss, KravitFiles.deadlineMs);
      try {
        const options = now ? { ifAvailable: true } : withdraw ? { signal: withdraw.signal } : {};
        navigator.locks.request(KravitFiles.lockName, options, (lock) => {
          if (!lock) return miss();
          if (over) return undefined;  // too late, and not withdrawn: let it go at once
          return new Promise((release) => {
            KravitFiles.release = release;
            grant();
          });
        }).catch(grant);  // withdrawn (then over already), or no locks for this page
      } catch (e) {
        grant();  // a page the browser gives no locks
      }
    },
    unlock: function() {
      KravitFiles.using = false;
      KravitFiles.missed = null;
      KravitFiles.letGo();
    },
    // The lock goes once neither the program nor a store still out needs it.
    letGo: function() {
      if (KravitFiles.using || KravitFiles.unanswered > 0 || !KravitFiles.held) return;
      KravitFiles.held = false;
      const release = KravitFiles.release;
      KravitFiles.release = null;
      if (release) release();
    },
    // A line of the page's own to the player.
    say: function(text) {
      if (window.kravitPageParts) window.kravitPageParts.say(text);
    },

    // `start(done)` given `deadlineMs` to call `done(error, ...)`: then,
    // or at the deadline, `then` is called once, with a timeout's error.
    // `late(...)` gets what a call past the deadline brings.
    within: function(what, start, then, late) {
      let over = false;
      const timer = setTimeout(() => {
        over = true;
        const error = new Error(`${what}: no answer within ${KravitFiles.deadlineMs / 1000} s`);
        error.timedOut = true;
        then(error);
      }, KravitFiles.deadlineMs);
      try {
        start((...results) => {
          if (over) return late && late(...results);
          over = true;
          clearTimeout(timer);
          then(...results);
        });
      } catch (e) {
        if (over) return;
        over = true;
        clearTimeout(timer);
        then(e);
      }
    },

    // The mount's database, made as IDBFS makes it (the same version,
    // store and index), opened once; `then(error, db)`.
    database: function(then) {
      if (KravitFiles.db) return then(null, KravitFiles.db);
      const keep = (error, db) => {
        if (error) return then(error);
        KravitFiles.db = db;
        // Site data cleared meanwhile: opened again at the next look.
        db.onclose = () => { KravitFiles.db = null; };
        db.onversionchange = () => { db.close(); KravitFiles.db = null; };
        then(null, db);
      };
      KravitFiles.within('IndexedDB open', (done) => {
        if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('this browser has no IndexedDB');
        const opening = indexedDB.open(KravitFiles.root, IDBFS.DB_VERSION);
        opening.onupgradeneeded = () => {
          const db = opening.result;
          const files = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
            ? opening.transaction.objectStore(IDBFS.DB_STORE_NAME)
            : db.createObjectStore(IDBFS.DB_STORE_NAME);
          if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', { unique: false });
        };
        opening.onsuccess = () => { done(null, opening.result); };
        opening.onerror = (e) => {
          e.preventDefault();
          done(opening.error || new Error('IndexedDB refused'));
        };
      }, keep, (error, db) => { if (db) db.close(); });
    },

    // Why the record of `path` is none a page could read, or null: a file
    // directly in the mount, its contents bytes, its time a date.
    damage: function(path, record) {
      if (typeof path !== 'string' || !path.startsWith(`${KravitFiles.root}/`) ||
          path.slice(KravitFiles.root.length + 1).includes('/'))
        return 'not a file of the player\'s directory';
      if (!record || typeof record !== 'object') return 'no record';
      if (!(record.timestamp instanceof Date) || isNaN(record.timestamp.getTime())) return 'its time is not a date';
      if (!ArrayBuffer.isView(record.contents) && !(record.contents instanceof ArrayBuffer)) return 'its contents are not bytes';
      if (typeof record.mode !== 'number' || !FS.isFile(record.mode)) return 'it is not a file';
      return null;
    },
    bytesOf: function(record) {
      const c = record.contents;
      return ArrayBuffer.isView(c) ? new Uint8Array(c.buffer, c.byteOffset, c.byteLength).slice() : new Uint8Array(c.slice(0));
    },

    // A damaged record is left out and the player told; the page's own
    // copy (the shipped file, on a first look) is used instead.
    skipDamaged: function(path, why) {
      console.warn(`kravit: the stored ${path} is damaged (${why}): not used`);
      if (Module.kravitPage && Module.kravitPage.damaged) Module.kravitPage.damaged(String(path).split('/').pop());
    },

    // Every record of the mount into the page's directory, the damaged ones
    // skipped; nothing is written unless all were read. `then(error)`.
    load: function(then) {
      KravitFiles.database((error, db) => {
        if (error) return then(error);
        KravitFiles.within('IndexedDB read', (done) => {
          const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
          const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
          let keys, records;
          store.getAllKeys().onsuccess = (e) => { keys = e.target.result; };
          store.getAll().onsuccess = (e) => { records = e.target.result; };
          transaction.oncomplete = () => { done(null, keys, records); };
          transaction.onabort = () => { done(transaction.error || new Error('IndexedDB read aborted')); };
        }, (error, keys, records) => {
          if (error) return then(error);
          try {
            keys.forEach((path, i) => {
              const why = KravitFiles.damage(path, records[i]);
              if (why) return KravitFiles.skipDamaged(path, why);
              KravitFiles.put(path, records[i]);
            });
          } catch (e) {
            return then(e);
          }
          then(null);
        });
      });
    },

    // The record's contents into the node at `path`, the same node when
    // there is one: a descriptor open on it reads them.
    put: function(path, record) {
      let node = null;
      try { node = FS.lookupPath(path).node; } catch (e) { /* a file new to this tab */ }
      const contents = KravitFiles.bytesOf(record);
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

    // Reads `path` from IndexedDB into the page's copy; a damaged record,
    // a refusal or no answer by the deadline leaves the page's copy as it is.
    refresh: function(path, then) {
      // Outside the lock, a read would queue behind the one still out, and
      // wait as long: the page's copy for now, read fresh next time.
      if (KravitFiles.readsOut > 0 && !KravitFiles.held) return then();
      delete KravitFiles.stale[path];
      KravitFiles.database((error, db) => {
        if (error) {
          console.warn(`kravit: ${path} not read again: ${error}`);
          return then();
        }
        KravitFiles.within('IndexedDB read', (done) => {
          const request = db.transaction([IDBFS.DB_STORE_NAME], 'readonly')
            .objectStore(IDBFS.DB_STORE_NAME).get(path);
          request.onsuccess = () => { done(null, request.result); };
          request.onerror = (e) => { e.preventDefault(); done(request.error); };
        }, (error, record) => {
          if (error) {
            console.warn(`kravit: ${path} not read again: ${error}`);
            KravitFiles.stale[path] = true;
            if (error.timedOut) KravitFiles.readsOut += 1;
          } else if (record !== undefined) {
            const why = KravitFiles.damage(path, record);
            if (why) KravitFiles.skipDamaged(path, why);
            else KravitFiles.put(path, record);
          }
          then();
        }, () => { KravitFiles.readsOut -= 1; });
      });
    },

    // The page's copies of `paths` in one transaction: a file written, a
    // missing one deleted; with `onlyMissing`, a file IndexedDB has already
    // (undamaged) is read from it instead. `then(error)` once it is stored,
    // or at the deadline, told as a refusal. A transaction unanswered by
    // then is left to run, and keeps the site's lock until it ends: no tab
    // changes the files meanwhile, so what it stores late is still right,
    // and one that fails late is made again, fresh, once.
    store: function(paths, onlyMissing, then, again) {
      const storeIn = (transaction, then) => {
        const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        let failed = null;
        const putOne = (path) => {
          let node = null;
          try { node = FS.lookupPath(path).node; } catch (e) { /* removed */ }
          if (!node || !FS.isFile(node.mode)) return store.delete(path);
          const record = {
            timestamp: new Date(node.timestamp),
            mode: node.mode,
            contents: MEMFS.getFileDataAsTypedArray(node).slice(),
          };
          if (!onlyMissing) return store.put(record, path);
          const there = store.get(path);
          there.onsuccess = () => {
            // A damaged record is replaced by the page's copy.
            const usable = there.result !== undefined && !KravitFiles.damage(path, there.result);
            try {
              if (usable) KravitFiles.put(path, there.result);
              else store.put(record, path);
            } catch (e) {
              failed = e;
              transaction.abort();
            }
          };
        };
        transaction.oncomplete = () => { then(null); };
        transaction.onerror = (e) => { failed = failed || transaction.error || e.target.error; e.preventDefault(); };
        transaction.onabort = () => { then(failed || transaction.error || new Error('aborted')); };
        try {
          paths.forEach(putOne);
        } catch (e) {
          failed = e;
          transaction.abort();
        }
      };
      const told = (error) => {
        if (error && error.name === 'InvalidStateError') KravitFiles.db = null;  // closed under us
        if (!error && KravitFiles.channel) KravitFiles.channel.postMessage({ paths });
      };
      // What a store past its deadline brings at last; its refusal was told.
      const late = (error) => {
        told(error);
        if (!error) {
          console.warn(`kravit: stored late: ${paths.join(', ')}`);
          KravitFiles.say('Города всё же сохранены.');
        }
        const settled = () => {
          KravitFiles.unanswered -= 1;
          KravitFiles.letGo();
        };
        if (!error || again) return settled();
        console.warn(`kravit: a late store failed (${error}): made again`);
        KravitFiles.store(paths, onlyMissing, (error) => {
          // Unanswered in its turn, it says so itself when it ends.
          if (!error) KravitFiles.say('Города всё же сохранены.');
          settled();
        }, true);
      };
      KravitFiles.database((error, db) => {
        if (error) return then(error);
        let transaction = null;
        KravitFiles.within('IndexedDB store', (done) => {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
          storeIn(transaction, done);
        }, (error) => {
          if (error && error.timedOut) {
            KravitFiles.unanswered += 1;
          } else if (error && transaction) {
            try { transaction.abort(); } catch (e) { /* over already */ }
          }
          told(error);
          then(error);
        }, late);
      });
    },

    // Storage the browser keeps when it runs short, asked for once a city
    // is added; a refusal is told to the player.
    persist: function() {
      if (KravitFiles.askedToPersist) return;
      KravitFiles.askedToPersist = true;
      const storage = navigator.storage;
      if (!storage || !storage.persist) return;
      try {
        const asked = storage.persisted ? storage.persisted() : Promise.resolve(false);
        asked.then((already) => already || storage.persist()).then((kept) => {
          if (!kept) KravitFiles.say('Браузер может удалить ваши города, когда ему не хватит места.');
        }, () => {});
      } catch (e) { /* a browser that will not say */ }
    },
  },

  // The player's directory in IndexedDB, read in before the game starts;
  // 1 when the browser keeps none (the directory is then the page's own,
  // empty, and the player is told).
  kravit_web_mount_player__deps: ['$FS', '$IDBFS', '$KravitFiles'],
  kravit_web_mount_player: function(path) {
    return Asyncify.handleSleep((wakeUp) => {
      const where = UTF8ToString(path);
      FS.mkdirTree(where);
      FS.mount(IDBFS, {}, where);
      KravitFiles.root = where;
      const page = Module.kravitPage;
      const slow = setTimeout(() => {
        if (page && page.waitingForStorage) page.waitingForStorage(true);
      }, KravitFiles.slowMountMs);
      KravitFiles.load((error) => {
        clearTimeout(slow);
        if (page && page.waitingForStorage) page.waitingForStorage(false);
        if (error) {
          KravitFiles.refused = true;
          // The page's own directory in its place: the mount's fsync would
          // go to IndexedDB.
          try { FS.unmount(where); } catch (e) { /* none to leave */ }
          if (Module.kravitPage && Module.kravitPage.storageRefused) Module.kravitPage.storageRefused(String(error));
        }
        wakeUp(error ? 1 : 0);
      });
    });
  },

  // Takes the site's lock and reads the file at `path` fresh; 1 when
  // another tab kept the lock past the deadline.
  kravit_web_lock__deps: ['$KravitFiles'],
  kravit_web_lock: function(path) {
    return Asyncify.handleSleep((wakeUp) => {
      const where = UTF8ToString(path);
      KravitFiles.lock((error) => {
        // Without the lock the page's copy is all there is to change.
        if (error) return wakeUp(1);
        KravitFiles.refresh(where, () => wakeUp(0));
      });
    });
  },

  // Reads the file at `path` fresh when another tab has stored it since.
  kravit_web_refresh_if_stale__deps: ['$KravitFiles'],
  kravit_web_refresh_if_stale: function(path) {
    return Asyncify.handleSleep((wakeUp) => {
      const where = UTF8ToString(path);
      if (!KravitFiles.stale[where]) return wakeUp(0);
      KravitFiles.refresh(where, () => wakeUp(0));
    });
  },

  // Stores the files of `paths` (one a line) under the site's lock, then,
  // with `release`, lets the lock go; returns once IndexedDB has answered.
  kravit_web_store__deps: ['$KravitFiles'],
  kravit_web_store: function(paths, onlyMissing, release) {
    return Asyncify.handleSleep((wakeUp) => {
      const list = UTF8ToString(paths).split('\n').filter((p) => p !== '');
      const finish = (error) => {
        if (release) KravitFiles.unlock();
        // The page keeps the file for this visit; the player is told that
        // the browser would not keep it for the next.
        // (Another tab's lock was told at its deadline.)
        if (error && !error.lockMissed && Module.kravitPage) Module.kravitPage.notStored(String(error));
        if (!error && list.length && !onlyMissing) KravitFiles.persist();
        wakeUp(error ? 1 : 0);
      };
      if (!list.length) return finish(null);
      KravitFiles.lock((error) => {
        if (error) return finish(error);
        KravitFiles.store(list, onlyMissing !== 0, finish);
      });
    });
  },

  // The oldest import request's size in bytes, -1 when there is none; its
  // bytes into `to`.
  kravit_web_import_size__deps: ['$KravitFiles'],
  kravit_web_import_size: function() {
    const request = KravitFiles.imports[0];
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
    const request = KravitFiles.imports.shift();
    if (request) request.resolve({ fault, line, added, listed });
  },
});
