// The real bridge in the real shell (brisel --automation under WebKitWebDriver, serving the test
// page of fixtures/page from its own origin): commands travel page -> bridge -> command table ->
// back unchanged, bad input is answered clearly without harming the bridge, and the platform
// facilities (start at login, full screen, clipboard, opener link rule) work for real.
import { expect, test } from '@playwright/test';
import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { briselBinary, Display, readText, Scratch, ShellSession, sleep, testPageDir, until } from './shellHarness.ts';

const run = promisify(execFile);
test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

const display = new Display();
const scratch = new Scratch();
const openedLog = scratch.path('opened.log');
let shell: ShellSession;

test.beforeAll(async () => {
  await display.start();
  // The system's default handler cannot be watched here: a recording xdg-open stands in for it.
  const bin = scratch.path('bin');
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openedLog}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  shell = new ShellSession(display, {
    ...scratch.userEnv(),
    PATH: `${bin}:${process.env.PATH}`,
    BRISEL_AUTOMATION_WEB_DIR: testPageDir,
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${scratch.path('no-bus')}`,
  });
  await shell.start();
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  scratch.dispose();
});

/** The same call through brisel-cli, which dispatches through the same command table. */
async function viaCli(name: string, args: string): Promise<{ ok: boolean; value?: string; error?: string }> {
  const cli = join(briselBinary, '..', 'brisel-cli');
  try {
    const { stdout } = await run(cli, ['invoke', name, args], { timeout: 15_000 });
    return { ok: true, value: stdout.trim() };
  } catch (error) {
    return { ok: false, error: String((error as { stderr?: string }).stderr ?? '').trim() };
  }
}

test('serves the page from its own secure origin with content types in the headers', async () => {
  expect(await shell.url()).toBe('brisel://app/index.html');
  const page = await shell.run<{ secure: boolean; type: string | null; missing: number }>(`
    return Promise.all([fetch('/index.html'), fetch('/no-such-file.js')]).then(([ok, missing]) =>
      ({ secure: window.isSecureContext, type: ok.headers.get('content-type'), missing: missing.status }));`);
  expect(page).toEqual({ secure: true, type: 'text/html; charset=utf-8', missing: 404 });
});

test('commands travel through the bridge and back exactly as the command table answers them', async () => {
  const calls: Array<[string, string]> = [
    ['launch_game', '{}'],
    ['launch_game', '{"gameId":7}'],
    ['launch_game', '{"role":null,"hostIp":null}'],
    ['stop_game', '{"gameId":"g1"}'],
    ['open_auto_fix', '{"kind":"microphone"}'],
    ['open_auto_fix', '{"kind":5}'],
    ['voice_start_offer', '{"stun":"x"}'],
    ['Detect_games', '{}'],
    ['launch_game', '{bad'],
    ['launch_game', '[1,2]'],
  ];
  for (const [name, args] of calls) {
    const viaBridge = await shell.bridge('invoke', name, args);
    expect(viaBridge, `${name} ${args}`).toEqual(await viaCli(name, args));
  }
  expect(await shell.bridge('invoke', 'launch_game', '{}')).toEqual({
    ok: false, error: 'Command "launch_game": argument "gameId" is missing.' });
  // The Linux build's voice engine checks its arguments like every other command.
  expect(await shell.bridge('invoke', 'voice_start_offer', '{}')).toEqual({
    ok: false, error: 'Command "voice_start_offer": argument "stun" is missing.' });
});

test('malformed and oversized messages get clear errors and the bridge stays usable', async () => {
  const results = await shell.run<Record<string, string>>(`
    const channel = window.webkit.messageHandlers.brisel;
    const settle = (p) => p.then((v) => 'resolved ' + v, (e) => 'rejected ' + (e && e.message || e));
    return (async () => ({
      notJson: await settle(channel.postMessage('nonsense')),
      notText: await settle(channel.postMessage({ kind: 'invoke' })),
      noKind: await settle(channel.postMessage('{"name":"launch_game"}')),
      noToken: await settle(channel.postMessage('{"kind":"invoke","name":"launch_game","args":"{}"}')),
      oversized: await settle(window.__BRISEL__.invoke('launch_game', JSON.stringify({ gameId: 'x'.repeat(9 * 1024 * 1024) }))),
      after: await settle(window.__BRISEL__.invoke('launch_game', '{}')),
    }))();`, [], 30_000);
  expect(results.notJson).toBe('rejected Bridge message is not valid JSON.');
  expect(results.notText).toBe('rejected Bridge message must be JSON text.');
  expect(results.noKind).toBe('rejected Bridge message must be a JSON object with a "kind".');
  expect(results.noToken).toBe("resolved 0The bridge only answers the application's own page.");
  expect(results.oversized).toMatch(/^rejected Bridge message too large: \d+ bytes \(the limit is 8388608 bytes\)\.$/);
  expect(results.after).toBe('rejected Command "launch_game": argument "gameId" is missing.');
});

test('many calls in flight each get their own answer', async () => {
  const answers = await shell.run<string[]>(`
    const names = Array.from({ length: 40 }, (_, i) => 'no_such_command_' + i);
    return Promise.all(names.map((n) => window.__BRISEL__.invoke(n, '{}').catch((e) => e.message)));`);
  expect(answers).toEqual(Array.from({ length: 40 }, (_, i) => `Unknown command "no_such_command_${i}".`));
});

test('platform facilities live in their own namespace and check their arguments', async () => {
  expect(await shell.bridge('platform', 'launch_game', '{"gameId":"x"}')).toEqual({
    ok: false, error: 'Unknown platform facility "launch_game".' });
  expect(await shell.bridge('invoke', 'opener.open', '{}')).toEqual({ ok: false, error: 'Unknown command "opener.open".' });
  expect(await shell.bridge('platform', 'window.setFullscreen', '{"on":"yes"}')).toEqual({
    ok: false, error: 'Facility "window.setFullscreen": argument "on" must be true or false.' });
  expect(await shell.bridge('platform', 'opener.open', '{}')).toEqual({
    ok: false, error: 'Facility "opener.open": argument "url" is missing.' });
  expect(await shell.bridge('platform', 'opener.open', '{"url":"javascript:alert(1)"}')).toEqual({
    ok: false, error: 'Only http, https, mailto and tel addresses and files can be opened.' });
});

test('notifications without a session bus answer a clear error', async () => {
  const answer = await shell.bridge('platform', 'notification.show', '{"title":"t","body":"b"}');
  expect(answer.ok).toBe(false);
  expect(answer.error).toMatch(/^System notifications are not available: .+\.$/);
});

test('start at login writes, reports and removes the XDG autostart entry', async () => {
  const entry = scratch.path('config', 'autostart', 'dev.brisel.Brisel.desktop');
  expect(await shell.bridge('platform', 'autostart.isEnabled', '{}')).toEqual({ ok: true, value: 'false' });
  expect(await shell.bridge('platform', 'autostart.enable', '{}')).toEqual({ ok: true, value: 'null' });
  expect(await shell.bridge('platform', 'autostart.isEnabled', '{}')).toEqual({ ok: true, value: 'true' });
  const text = readFileSync(entry, 'utf8');
  expect(text).toContain('[Desktop Entry]\n');
  expect(text).toMatch(/\nExec="\/[^"]*\/brisel"\n/);
  expect(await shell.bridge('platform', 'autostart.disable', '{}')).toEqual({ ok: true, value: 'null' });
  expect(existsSync(entry)).toBe(false);
  expect(await shell.bridge('platform', 'autostart.isEnabled', '{}')).toEqual({ ok: true, value: 'false' });
});

test('full screen switches the real window on and off', async () => {
  const window = await display.findWindow('Brisel');
  expect(await shell.bridge('platform', 'window.setFullscreen', '{"on":true}')).toEqual({ ok: true, value: 'null' });
  await until('full screen', async () => (await display.windowInfo(window)).width === 1920);
  await until('reported full screen', async () =>
    (await shell.bridge('platform', 'window.isFullscreen', '{}')).value === 'true');
  expect((await display.windowInfo(window)).height).toBe(1080);
  await shell.bridge('platform', 'window.setFullscreen', '{"on":false}');
  await until('windowed again', async () => (await display.windowInfo(window)).width < 1920);
  await until('reported windowed', async () =>
    (await shell.bridge('platform', 'window.isFullscreen', '{}')).value === 'false');
});

test('reads a PNG image from the clipboard, and null when it holds none', async () => {
  const env = { ...process.env, DISPLAY: display.name };
  // 1x1 red PNG.
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
  const file = scratch.path('red.png');
  writeFileSync(file, png);
  // xclip stays in the background to serve the selection: do not wait on its output pipes.
  const xclip = (args: string[]) => new Promise<void>((done) => {
    spawn('xclip', args, { env, stdio: 'ignore' }).once('exit', () => done());
  });
  writeFileSync(scratch.path('text.txt'), 'just text');
  await xclip(['-selection', 'clipboard', '-i', scratch.path('text.txt')]);
  expect(await shell.bridge('platform', 'clipboard.readImage', '{}')).toEqual({ ok: true, value: 'null' });
  await xclip(['-selection', 'clipboard', '-t', 'image/png', '-i', file]);
  // xclip's background child takes the selection a moment after the command returns.
  const answer = await until('the image to own the clipboard', async () => {
    const read = await shell.bridge('platform', 'clipboard.readImage', '{}');
    return read.value !== 'null' && read;
  });
  expect(answer.ok).toBe(true);
  expect(JSON.parse(answer.value ?? 'null')).toEqual({ mime: 'image/png', base64: png.toString('base64') });
});

test('link clicks follow the opener rule', async () => {
  const cases: Array<{ link: string; init: Record<string, unknown>; cancelFirst?: boolean; opened: string | null }> = [
    { link: 'blank-link', init: {}, opened: 'https://example.invalid/blank' },
    { link: 'plain-link', init: { ctrlKey: true }, opened: 'https://example.invalid/plain' },
    { link: 'plain-link', init: { shiftKey: true }, opened: 'https://example.invalid/plain' },
    { link: 'blank-link', init: { metaKey: true }, opened: null },
    { link: 'blank-link', init: { altKey: true }, opened: null },
    { link: 'blank-link', init: { button: 1 }, opened: null },
    { link: 'blank-link', init: {}, cancelFirst: true, opened: null },
    { link: 'ftp-link', init: {}, opened: null },
  ];
  for (const c of cases) {
    writeFileSync(openedLog, '');
    const prevented = await shell.run<boolean>(`
      const [id, init, cancelFirst] = arguments;
      const link = document.getElementById(id);
      const cancel = (e) => e.preventDefault();
      if (cancelFirst) link.addEventListener('click', cancel);
      const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
      link.dispatchEvent(event);
      link.removeEventListener('click', cancel);
      return event.defaultPrevented;`, [c.link, c.init as never, Boolean(c.cancelFirst)]);
    if (c.opened) {
      await until(`${c.link} opened`, async () => readText(openedLog).trim() === c.opened);
      expect(prevented).toBe(true);
    } else {
      await sleep(300);
      expect(readText(openedLog), JSON.stringify(c)).toBe('');
    }
    expect(await shell.url()).toBe('brisel://app/index.html');
  }
});

test('local storage persists across a restart', async () => {
  await shell.run(`localStorage.setItem('brisel-test', 'kept'); return null;`);
  await shell.stop();
  await shell.start();
  expect(await shell.run(`return localStorage.getItem('brisel-test');`)).toBe('kept');
});
