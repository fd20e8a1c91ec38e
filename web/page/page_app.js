// The site as an app: installed, offline, told of a new version.
'use strict';
(function() {
  const page = window.kravitPageParts;
  const offer = document.getElementById('update');
  // Scripted pages load exactly what the server has, with no worker of ours.
  if (page.params.has('script') || !('serviceWorker' in navigator)) return;
  const workers = navigator.serviceWorker;

  // A new version is only offered: the player may be mid-game. Pressed, the
  // offer puts the version in place and then reloads; once it is in place
  // already (another tab took it, or the player stayed when the reload
  // asked), a reload is all that is left. The reload asks first in a game.
  let asked = false;
  function offerReload(worker) {
    offer.hidden = false;
    document.getElementById('update-now').onclick = () => {
      if (worker.state !== 'installed') {
        location.reload();
        return;
      }
      asked = true;
      worker.postMessage('take-over');
    };
  }
  workers.addEventListener('controllerchange', () => {
    if (!asked) return;
    asked = false;
    location.reload();
  });

  // After the first picture: the worker's own downloads must not slow the
  // game's on a first visit.
  page.shown.then(() => workers.register('sw.js')).then(registration => {
    // A version of the site was in charge already: any other is new.
    const hadOne = () => workers.controller !== null;
    const installed = worker => {
      if (worker.state === 'installed' && hadOne()) offerReload(worker);
    };
    const watch = worker => {
      if (!worker) return;
      installed(worker);
      worker.addEventListener('statechange', () => installed(worker));
    };
    // The browser may have found it before the page asked.
    watch(registration.waiting);
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    // Each visit asks for the newest version itself, rather than trust the
    // browser to look on its navigation, which it may put off while busy.
    if (hadOne()) registration.update().catch(() => {});
    // A long visit hears of a new version when the player comes back to it.
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) registration.update().catch(() => {});
    });
  }).catch(e => console.warn(`kravit: no offline copy of the site: ${e}`));
})();
