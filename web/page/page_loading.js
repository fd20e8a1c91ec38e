// The loading line under the picture: the module's downloads followed
// until it draws its first picture.
'use strict';
(function() {
  const page = window.kravitPageParts;
  const line = document.getElementById('loading');
  // Bytes [loaded, total] of the two big downloads, as far as known: a
  // download served at once from a cache may never tell its size.
  const wasm = [0, 0], data = [0, 0];
  let compiled = false, unpacked = false, failed = false, shown = 0;

  function show() {
    if (failed || line.hidden) return;
    const total = wasm[1] + data[1];
    if (unpacked || compiled && data[1] > 0 && data[0] >= data[1]) {
      line.textContent = 'Запуск игры…';
    } else if (total > 0) {
      // Never back: a total learnt late only slows the count.
      const share = (Math.min(wasm[0], wasm[1]) + Math.min(data[0], data[1])) / total;
      shown = Math.max(shown, Math.min(99, Math.floor(share * 100)));
      line.textContent = `Загрузка игры… ${shown} %`;
    } else {
      line.textContent = 'Загрузка игры…';
    }
  }
  function fail(why) {
    console.warn(`kravit: the game could not be loaded: ${why}`);
    failed = true;
    line.textContent = 'Игра не загрузилась: нет связи с сайтом. Обновите страницу.';
  }

  // The response's bytes counted as they arrive, compiled as they come.
  function counted(response) {
    wasm[1] = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || typeof WebAssembly.instantiateStreaming !== 'function') return null;
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) return controller.close();
        wasm[0] += value.length;
        show();
        controller.enqueue(value);
      },
    });
    return new Response(body, { headers: { 'Content-Type': 'application/wasm' } });
  }

  // Asked for now, not once the module has come and run: both come side by
  // side, and every byte of the code is counted.
  const code = fetch('kravit.wasm', { credentials: 'same-origin' });
  code.catch(() => {});  // told by the module's own call below
  Module.instantiateWasm = (imports, receive) => {
    code.then(response => {
      if (!response.ok) throw new Error(`kravit.wasm: ${response.status}`);
      const streamed = counted(response);
      if (streamed) return WebAssembly.instantiateStreaming(streamed, imports);
      return response.arrayBuffer().then(bytes => WebAssembly.instantiate(bytes, imports));
    }).then(result => {
      compiled = true;
      show();
      receive(result.instance, result.module);
    }, fail);
    return {};
  };

  // The package of city files reports "Downloading data... (loaded/total)".
  Module.setStatus = text => {
    const m = /\((\d+)\/(\d+)\)/.exec(text);
    if (!m) return;
    data[0] = Number(m[1]);
    data[1] = Number(m[2]);
    show();
    // Once it is all here, the module would only be slowed by status calls.
    if (data[0] >= data[1]) delete Module.setStatus;
  };
  // The module waits for the compiled code (one dependency) and for the
  // package's files (many): none left after many means all is in.
  let waitedForFiles = false;
  Module.monitorRunDependencies = left => {
    if (left > 1) waitedForFiles = true;
    if (left === 0 && waitedForFiles) {
      unpacked = true;
      show();
    }
  };
  Module.onAbort = () => page.say('Игра остановилась из-за ошибки. Обновите страницу.');

  page.shown.then(() => { line.hidden = true; });
})();
