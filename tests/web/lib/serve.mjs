// Serves a directory over HTTP on a free loopback port with Python's own
// server, as the site is meant to be served: files as they are.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';

export async function serve(directory) {
  if (!existsSync(directory)) throw new Error(`no site at ${directory}`);
  // Port 0: the server takes a free port itself and says which.
  const server = spawn('python3', ['-u', '-m', 'http.server', '-d', directory, '0', '--bind', '127.0.0.1'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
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
