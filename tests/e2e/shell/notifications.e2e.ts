// System notifications through the desktop's notification service on the session bus: the
// "notification.show" facility and the page's own Notification API. The service itself is a
// stand-in (fixtures/notification-daemon.py) on a private bus, as no desktop runs here.
import { expect, test } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { join } from 'node:path';
import { Display, readText, Scratch, ShellSession, startProcess, stopProcess, testPageDir, until } from './shellHarness.ts';

test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

const display = new Display();
const scratch = new Scratch();
const log = scratch.path('notifications.log');
let bus: ChildProcess | undefined;
let daemon: ChildProcess | undefined;
let shell: ShellSession;

test.beforeAll(async () => {
  await display.start();
  bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise<string>((done, fail) => {
    const timer = setTimeout(() => fail(new Error('dbus-daemon did not start')), 10_000);
    let text = '';
    bus!.stdout!.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) { clearTimeout(timer); done(text.trim()); }
    });
  });
  daemon = startProcess('/usr/bin/python3', [join(import.meta.dirname, 'fixtures', 'notification-daemon.py'), log], {
    DBUS_SESSION_BUS_ADDRESS: address,
  });
  await until('the notification service', async () => {
    const { execFileSync } = await import('node:child_process');
    const names = execFileSync('dbus-send', ['--bus=' + address, '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListNames'], { encoding: 'utf8', timeout: 2000 });
    return names.includes('org.freedesktop.Notifications');
  });
  shell = new ShellSession(display, {
    ...scratch.userEnv(), DBUS_SESSION_BUS_ADDRESS: address, BRISEL_AUTOMATION_WEB_DIR: testPageDir });
  await shell.start();
});

test.afterAll(async () => {
  await shell?.stop();
  await stopProcess(daemon);
  await stopProcess(bus);
  await display.stop();
  scratch.dispose();
});

const shown = () => readText(log).split('\n').filter(Boolean).map((line) => JSON.parse(line) as Record<string, string>);

test('the notification.show facility shows a system notification', async () => {
  expect(await shell.bridge('platform', 'notification.show', '{"title":"Build ready","body":"v2 is up"}'))
    .toEqual({ ok: true, value: 'null' });
  expect(shown()).toEqual([{ app: 'Brisel', title: 'Build ready', body: 'v2 is up' }]);
  expect(await shell.bridge('platform', 'notification.show', '{"title":"x"}')).toEqual({
    ok: false, error: 'Facility "notification.show": argument "body" is missing.' });
});

test("the app's page may notify without asking", async () => {
  expect(await shell.run('return Notification.permission;')).toBe('granted');
  await shell.run(`new Notification('Unasked', { body: 'no prompt' }); return null;`);
  await until('the notification', async () => shown().some((n) => n.title === 'Unasked'));
  expect(shown().at(-1)).toEqual({ app: 'Brisel', title: 'Unasked', body: 'no prompt' });
});

test("the page's own notifications become system notifications", async () => {
  await shell.click('#notify');
  await until('permission', async () => (await shell.run('return window.notificationPermission || null;')) === 'granted');
  await until('the page notification', async () => shown().some((n) => n.title === 'From the page'));
  expect(shown().at(-1)).toEqual({ app: 'Brisel', title: 'From the page', body: 'Page body' });
});
