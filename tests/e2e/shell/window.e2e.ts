// The real brisel window under X: title, minimum size, one instance per user with the hand-over
// that brings the window forward, WebKit's folders, and no inspector port outside automation.
import { expect, test } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { connect, createServer, type Server } from 'node:net';
import { briselBinary, Display, freePort, Scratch, sleep, startProcess, stopProcess, until } from './shellHarness.ts';

test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

const display = new Display();
const scratch = new Scratch();
let app: ChildProcess | undefined;
let window = '';
let inspectorHits = 0;
let inspector: Server | undefined;
let inspectorPort = 0;
let inspectorHttpPort = 0;

test.beforeAll(async () => {
  await display.start();
  // An inspector address in the environment must be ignored without the test flag.
  inspectorPort = await freePort();
  inspector = createServer((socket) => { inspectorHits += 1; socket.destroy(); }).listen(inspectorPort, '127.0.0.1');
  inspectorHttpPort = await freePort();
  app = startProcess(briselBinary, [], {
    ...scratch.userEnv(),
    DISPLAY: display.name,
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorHttpPort}`,
  });
  window = await display.findWindow('Brisel');
});

test.afterAll(async () => {
  await stopProcess(app);
  inspector?.close();
  await display.stop();
  scratch.dispose();
});

test('opens one window titled "Brisel" of at least 1180 x 680', async () => {
  const info = await until('the window at its size', async () => {
    const i = await display.windowInfo(window);
    return i.width >= 1180 && i.height >= 680 ? i : undefined;
  });
  expect(info.viewable).toBe(true);
  expect(info.width).toBe(1180);
  expect(info.height).toBe(680);
});

test('cannot be made smaller than 1180 x 680', async () => {
  // Grown first, the window shows the shrink below as a change: waiting for that change, the test
  // sees what the shrink did and never passes on one that was not applied yet.
  const sizeOf = async () => {
    const i = await display.windowInfo(window);
    return `${i.width} x ${i.height}`;
  };
  await display.x('xdotool', ['windowsize', window, '1400', '900']);
  await until('the window grown to 1400 x 900', async () => (await sizeOf()) === '1400 x 900');
  await display.x('xdotool', ['windowsize', window, '700', '400']);
  const shrunk = await until('the shrink applied', async () => {
    const size = await sizeOf();
    return size !== '1400 x 900' && size;
  });
  expect(shrunk).toBe('1180 x 680');
});

test('keeps WebKit data and cache in folders named after the application id', async () => {
  await until('WebKit folders', async () =>
    existsSync(scratch.path('data', 'dev.brisel.Brisel')) && existsSync(scratch.path('cache', 'dev.brisel.Brisel')));
  expect(existsSync(scratch.path('data', 'brisel'))).toBe(false);
});

test('a second start exits at once and brings the minimised first window forward', async () => {
  await display.x('xdotool', ['windowminimize', '--sync', window]);
  expect((await display.windowInfo(window)).viewable).toBe(false);
  // A connection that never says anything must not hold up the hand-over.
  const silent = connect(scratch.path('runtime', 'dev.brisel.Brisel.sock'));
  await new Promise<void>((done, fail) => { silent.once('connect', () => done()); silent.once('error', fail); });

  const started = Date.now();
  const second = spawn(briselBinary, ['--some', 'args'], {
    env: { ...process.env, ...scratch.userEnv(), DISPLAY: display.name },
    stdio: 'ignore',
  });
  const code = await new Promise<number | null>((done) => second.once('exit', (c) => done(c)));
  expect(code).toBe(0);
  expect(Date.now() - started).toBeLessThan(3000);

  await until('the first window shown again', async () => (await display.windowInfo(window)).viewable);
  await until('the first window focused', async () => (await display.activeWindow()) === window);
  const info = await display.windowInfo(window);
  expect(info.width).toBeGreaterThanOrEqual(1180);
  expect(info.height).toBeGreaterThanOrEqual(680);
  // Still exactly one Brisel window.
  const all = (await display.x('xdotool', ['search', '--onlyvisible', '--name', '^Brisel$'])).split('\n').filter(Boolean);
  expect(all).toEqual([window]);
  expect(app?.exitCode).toBeNull();
  silent.destroy();
});

test('opens no inspector port and makes no inspector connection outside automation', async () => {
  expect(inspectorHits).toBe(0);
  const refused = await new Promise<boolean>((done) => {
    const socket = connect(inspectorHttpPort, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); done(false); });
    socket.once('error', () => done(true));
  });
  expect(refused).toBe(true);
});

test('closing the window ends the process', async () => {
  const exited = new Promise<number | null>((done) => app?.once('exit', (c) => done(c)));
  // The window manager's close (openbox binds Alt+F4), as a user would close it.
  await display.x('xdotool', ['windowactivate', '--sync', window]);
  await display.x('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
  expect(await Promise.race([exited, sleep(10_000).then(() => 'still running')])).toBe(0);
});
