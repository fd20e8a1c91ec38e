// Serves a directory over HTTP on a free loopback port with Python's own
// server, as the site is meant to be served: files as they are.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';

// Python's file server with one change. Its Last-Modified counts whole
// seconds, and it answers "not modified" to a request that names the
// file's second: a file fetched in the second it was written, and written
// again before that second ended (a test's new service worker, say), would
// be answered 304 and the browser keep the old copy. Such a time is no
// validator until a second has passed (HTTP's own rule), so a file changed
// in the last two seconds is served without one, and the browser's next
// request for it asks for the whole file.
const SERVER = `
import email.utils, functools, http.server, sys, time

class Handler(http.server.SimpleHTTPRequestHandler):
    def send_header(self, keyword, value):
        if keyword == 'Last-Modified' and time.time() - email.utils.parsedate_to_datetime(value).timestamp() < 2:
            return
        super().send_header(keyword, value)

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=sys.argv[1]))
print('port', server.server_address[1], flush=True)
server.serve_forever()
`;

export async function serve(directory) {
  if (!existsSync(directory)) throw new Error(`no site at ${directory}`);
  // Port 0: the server takes a free port itself and says which.
  const server = spawn('python3', ['-u', '-c', SERVER, directory], { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error(`http.server said no port: ${said}`)), 20000);
    const listen = (chunk) => {
      said += chunk;
      const m = /port (\d+)/.exec(said);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    };
    server.stdout.on('data', listen);
    server.stderr.on('data', (chunk) => { said += chunk; });
    server.on('exit', (code) => { clearTimeout(timer); reject(new Error(`http.server ended (${code}): ${said}`)); });
  });
  server.stdout.resume();
  server.stderr.resume();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => {
      if (server.exitCode !== null || server.signalCode !== null) return resolve();
      server.once('exit', resolve);
      server.kill();
    }),
  };
}
