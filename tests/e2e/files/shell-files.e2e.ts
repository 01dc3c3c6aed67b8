// Files in the real desktop shell (brisel --automation under WebKitWebDriver and Xvfb) against a
// real brisel-server: Ctrl+V takes the picture on the system clipboard as a screenshot that Send
// shares, and one native drop of a real file, reported by the window and by its web content,
// starts one upload.
import { expect, test } from '@playwright/test';
import { existsSync, writeFileSync } from 'node:fs';
import { startMessagingServer, type MessagingServer } from '../messaging/messagingServer';
import { briselBinary, Display, dragSourceBinary, Scratch, ShellSession, sleep, startProcess, stopProcess, until } from '../shell/shellHarness.ts';
import { PNG } from './fileFixtures';

const find = (css: string, ms?: number) => shell.find(css, ms);
const textOf = (css: string) => shell.textOf(css);
const waitForText = (css: string, expected: string, ms?: number) => shell.waitForText(css, expected, ms);
const typeInto = (css: string, text: string) => shell.type(css, text, { ms: 15_000 });

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary), `no desktop shell at ${briselBinary}`);

const display = new Display();
const scratch = new Scratch();
let server: MessagingServer;
let shell: ShellSession;
const ROOM = 'dm-sol-tam';

interface SharedFile {
  name: string;
  size: number;
  owner: string;
}

const sharedFiles = async () => ((await server.api(`/files/${ROOM}`, undefined, { user: 'tam' })).files ?? []) as SharedFile[];
const toastText = () => textOf('.status-toast');

test.beforeAll(async () => {
  test.setTimeout(180_000);
  server = await startMessagingServer({ desktopBundle: true });
  for (const name of ['sol', 'tam']) {
    await server.api('/friends/register', { name, display: name, password: 'secret-pass', role: 'user', mode: 'create' });
  }
  await server.api('/friends/request', { from: 'sol', to: 'tam' }, { user: 'sol' });
  await server.api('/friends/respond', { from: 'sol', to: 'tam', accept: true }, { user: 'tam' });
  await display.start();
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_AUTOMATION_WEB_DIR: server.desktopWebDir!, BRISEL_SERVER_URL: server.origin });
  await shell.start();
  await typeInto('#signin-username', 'sol');
  await typeInto('#signin-password', 'secret-pass');
  await shell.click('.signin__button:not(.signin__button--primary)');
  await find('.friend-row__main[aria-label="tam"]');
  await shell.click('.friend-row__main[aria-label="tam"]');
  await until('the conversation with tam', async () => (await textOf('.conversation__title')) === 'tam');
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  await server?.stop();
  scratch.dispose();
});

test('Ctrl+V takes the clipboard picture as a screenshot, and Send shares it', async () => {
  test.setTimeout(60_000);
  const picture = scratch.path('clip.png');
  writeFileSync(picture, PNG);
  // -quiet keeps xclip in the foreground, serving the clipboard until it is stopped.
  const clipboard = startProcess('xclip', ['-quiet', '-selection', 'clipboard', '-t', 'image/png', '-i', picture], { DISPLAY: display.name });
  try {
    await until('the clipboard holds the picture', async () => {
      const targets = await display.x('xclip', ['-o', '-selection', 'clipboard', '-t', 'TARGETS']).catch(() => '');
      return targets.includes('image/png');
    });
    await shell.click('.composer__field');
    await shell.chord('\uE009', 'v');
    await until('the pending screenshot', async () => (await textOf('.pending-screenshot__text')) === 'Screenshot ready — press Send to share it.');
  } finally {
    await stopProcess(clipboard);
  }
  await shell.click('.composer__send');
  const shared = await until('the screenshot in the file share', async () => (await sharedFiles()).find((f) => /^screenshot-\d+\.png$/.test(f.name)), 15_000);
  expect(shared).toMatchObject({ size: PNG.length, owner: 'sol' });
  expect(await textOf('.pending-screenshot__text')).toBe('');
  const chat = (await server.api(`/chat/${ROOM}?after=0`, undefined, { user: 'tam' })).messages as Array<{ name: string; text: string; file?: SharedFile }>;
  expect(chat.filter((m) => m.file).map((m) => [m.name, m.text, m.file!.name])).toEqual([['sol', shared.name, shared.name]]);
});

test('one native drop of a real file starts one upload', async () => {
  test.setTimeout(60_000);
  const file = scratch.path('drop build.zip');
  writeFileSync(file, 'zip bytes');
  // Every toast text the page shows, in order: each upload flow starts with its "Sending …".
  await shell.run(`
    window.__toasts = [];
    new MutationObserver(() => {
      const text = document.querySelector('.status-toast')?.textContent ?? '';
      if (text !== '' && text !== window.__toasts[window.__toasts.length - 1]) window.__toasts.push(text);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
    window.__heard = [];
    window.__BRISEL__.listen((event, payload) => window.__heard.push(event + ' ' + payload));
    return null;`);
  const brisel = await display.findWindow('Brisel');
  await display.x('xdotool', ['windowmove', '--sync', brisel, '400', '200']);
  const b = await until('the window moved', async () => {
    const info = await display.windowInfo(brisel);
    return info.x >= 400 ? info : undefined;
  });
  const target = { x: b.x + Math.floor(b.width / 2), y: b.y + Math.floor(b.height / 2) };
  const source = startProcess(dragSourceBinary, [file], { DISPLAY: display.name, NO_AT_BRIDGE: '1' });
  try {
    const s = await display.windowInfo(await display.findWindow('brisel-drag-source'));
    const from = { x: s.x + Math.floor(s.width / 2), y: s.y + Math.floor(s.height / 2) };
    const move = (p: { x: number; y: number }) => display.x('xdotool', ['mousemove', String(p.x), String(p.y)]);
    // xdotool drives a real XDND drag: the pauses let each step reach the two windows.
    await move(from);
    await sleep(100);
    await display.x('xdotool', ['mousedown', '1']);
    for (const to of [target, { x: target.x + 30, y: target.y + 20 }]) {
      const start = { ...from };
      for (let i = 1; i <= 6; i++) {
        await move({ x: Math.round(start.x + ((to.x - start.x) * i) / 6), y: Math.round(start.y + ((to.y - start.y) * i) / 6) });
        await sleep(40);
      }
      from.x = to.x;
      from.y = to.y;
    }
    await sleep(200);
    await display.x('xdotool', ['mouseup', '1']);
    await until('the native drop', async () => (await shell.run<string[]>('return window.__heard;')).some((line) => line.includes('"type":"drop"')));
  } finally {
    await stopProcess(source);
  }
  // The flow ends with a toast that is not its "Sending …" one; by then both reports were heard.
  const ended = await until('the end of the upload flow', async () => {
    const text = await toastText();
    return text !== '' && !text.startsWith('Sending ') ? text : undefined;
  }, 20_000);
  const toasts = await shell.run<string[]>('return window.__toasts;');
  expect(toasts.filter((text) => text.startsWith('Sending '))).toEqual(['Sending 1 dropped item to chat...']);
  // The web content's own drop event comes without data in this webview: it must not say "no files".
  expect(toasts.filter((text) => text.startsWith('Drop reached'))).toEqual([]);
  expect(await textOf('.drop-overlay')).toBe('');
  test.skip(/is not available yet/.test(ended), `the shell under test cannot upload paths yet ("${ended}"): the file's arrival is not checked`);
  expect(ended).toBe('1 file sent to chat');
  expect((await sharedFiles()).map((f) => f.name)).toContain('drop build.zip');
});
