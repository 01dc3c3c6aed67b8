// A loopback HTTPS update channel for the update tests and benchmark: serves the files of a
// folder, answers 404 for the rest, follows "<name>.redirect" files with a 302, and keeps a log
// of the requests it saw (GET /__log answers it; DELETE /__log clears it).
// Usage: node channel_server.mjs ROOT CERT KEY   -- prints {"port":N,"pid":P} once listening.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

const [root, certFile, keyFile] = process.argv.slice(2);
const log = [];

const server = https.createServer({ cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) }, (req, res) => {
  const url = new URL(req.url, 'https://127.0.0.1');
  if (url.pathname === '/__log') {
    if (req.method === 'DELETE') log.length = 0;
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(log));
    return;
  }
  log.push({ path: url.pathname, invite: url.searchParams.get('invite'), header: req.headers['x-brisel-invite'] ?? null });
  const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, ''));
  if (!file.startsWith(path.resolve(root))) {
    res.writeHead(403).end();
    return;
  }
  if (fs.existsSync(file + '.redirect')) {
    res.writeHead(302, { location: fs.readFileSync(file + '.redirect', 'utf8').trim() }).end();
    return;
  }
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    res.writeHead(200, { 'content-length': stat.size, 'content-type': 'application/octet-stream' });
    fs.createReadStream(file, { highWaterMark: 1 << 20 }).pipe(res);
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ port: server.address().port, pid: process.pid }) + '\n');
});
process.on('SIGTERM', () => process.exit(0));
