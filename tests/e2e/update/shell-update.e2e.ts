// The real shell's background update watcher: a few seconds after start-up it reads the update
// channel (HTTPS on loopback, its test authority trusted through BRISEL_CA_BUNDLE) and tells the
// page "update-available"; the check command answers through the same bridge.
import { expect, test } from '@playwright/test';
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { Display, Scratch, ShellSession, testPageDir, until } from '../shell/shellHarness.ts';

test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

type Heard = { event: string; payload: unknown };

const display = new Display();
const scratch = new Scratch();
let shell: ShellSession;
let channel: ChildProcess | undefined;
let base = '';

/** A certificate authority for this run and a loopback certificate it signed. */
function makeCertificates(dir: string): void {
  const openssl = (...args: string[]) => execFileSync('openssl', args, { stdio: 'ignore' });
  writeFileSync(join(dir, 'leaf.ext'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n');
  openssl('req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2', '-subj', '/CN=Brisel-Test-Authority',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign', '-keyout', join(dir, 'ca.key'), '-out', join(dir, 'ca.pem'));
  openssl('req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', join(dir, 'leaf.key'), '-out', join(dir, 'leaf.csr'));
  openssl('x509', '-req', '-days', '2', '-in', join(dir, 'leaf.csr'), '-CA', join(dir, 'ca.pem'), '-CAkey', join(dir, 'ca.key'), '-CAcreateserial',
    '-extfile', join(dir, 'leaf.ext'), '-out', join(dir, 'leaf.pem'));
}

test.beforeAll(async () => {
  const certs = scratch.path('certs');
  const root = scratch.path('channel');
  mkdirSync(certs, { recursive: true });
  mkdirSync(root, { recursive: true });
  makeCertificates(certs);
  writeFileSync(join(root, 'brisel-manifest.json'), JSON.stringify({ version: '2.9.0', packages: { 'linux-x86_64': { url: '/builds/brisel', sha256: 'ab' } } }));
  const script = resolve(import.meta.dirname, '../../../native/tests/update/channel_server.mjs');
  channel = spawn('node', [script, root, join(certs, 'leaf.pem'), join(certs, 'leaf.key')], { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise<string>((done) => createInterface({ input: channel!.stdout! }).once('line', done));
  base = `https://127.0.0.1:${(JSON.parse(first) as { port: number }).port}`;

  await display.start();
  shell = new ShellSession(display, {
    ...scratch.userEnv(),
    BRISEL_AUTOMATION_WEB_DIR: testPageDir,
    BRISEL_UPDATE_CHANNEL: base,
    BRISEL_CA_BUNDLE: join(certs, 'ca.pem'),
  });
  await shell.start();
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  channel?.kill('SIGTERM');
  scratch.dispose();
});

test('the watcher tells the page about the newer version', async () => {
  await shell.run('window.startListening(); return null;');
  const events = await until('the update-available event', async () => {
    const heard = await shell.run<Heard[]>('return window.heard;');
    return heard.some((e) => e.event === 'update-available') ? heard : undefined;
  }, 20_000);
  expect(events.filter((e) => e.event === 'update-available')).toEqual([
    { event: 'update-available', payload: { available: true, current: '2.8.9', latest: '2.9.0' } },
  ]);
});

test('check_brisel_update answers from the same channel', async () => {
  expect(await shell.bridge('invoke', 'check_brisel_update', '{}')).toEqual({
    ok: true,
    value: '{"available":true,"current":"2.8.9","latest":"2.9.0"}',
  });
});
