// A friend drives a Linux desktop: the real shell (brisel --automation under WebKitWebDriver and
// Xvfb) shares its X screen natively through a real brisel-server; the friend in Chromium asks
// for control (or is given it), and the pointer, clicks and keys on the picture arrive as XTest
// input in a test window that covers the X screen (brisel-x-input-recorder).
import { expect, test, type Page } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { briselBinary, Display, Scratch, ShellSession, stopProcess, until } from '../shell/shellHarness.ts';
import { type FriendPage, RealtimeWorld, SLOW } from './twoFriends';

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary), `no desktop shell at ${briselBinary}`);

const display = new Display();
const scratch = new Scratch();
let world: RealtimeWorld;
let shell: ShellSession;
let vic: FriendPage;

/** The window that covers the X screen and prints every button and key it receives. */
class Recorder {
  readonly lines: string[] = [];
  /** Every line since the start, for what is still held at the end. */
  readonly all: string[] = [];
  private child?: ChildProcess;
  private partial = '';

  async start(): Promise<void> {
    this.child = spawn(join(dirname(briselBinary), 'brisel-x-input-recorder'), [], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    this.child.stdout?.on('data', (chunk: Buffer) => {
      const parts = (this.partial + chunk.toString()).split('\n');
      this.partial = parts.pop() ?? '';
      this.lines.push(...parts);
      this.all.push(...parts);
    });
    await until('the recorder', async () => this.lines.some((l) => l.startsWith('ready ')));
    this.lines.length = 0;
    this.all.length = 0;
  }

  /** Waits until a recorded line matches, then hands over (and forgets) everything so far. */
  async until(pattern: RegExp, ms = 10_000): Promise<string[]> {
    await until(`a recorded ${pattern}`, async () => this.lines.some((l) => pattern.test(l)), ms);
    return this.lines.splice(0, this.lines.length);
  }

  async stop() {
    await stopProcess(this.child);
  }
}

const recorder = new Recorder();

/** Keys and buttons whose last recorded event is a press. */
function stillHeld(lines: readonly string[]): string[] {
  const held = new Set<string>();
  for (const line of lines) {
    const [event = '', what = ''] = line.split(' ');
    if (event.endsWith('-press')) held.add(what);
    if (event.endsWith('-release')) held.delete(what);
  }
  return [...held];
}

/** The X position of the first button press in `lines` near (x, y), or null. */
function pressNear(lines: readonly string[], x: number, y: number): string | null {
  return (
    lines.find((line) => {
      const [event, button, px = NaN, py = NaN] = line.split(' ');
      return event === 'button-press' && button === '1' && near({ x: Number(px), y: Number(py) }, x, y);
    }) ?? null
  );
}

/** A click in the shell's page through the DOM (the X pointer and focus stay with the test window). */
const shellClick = (css: string) => shell.run(`document.querySelector(arguments[0]).click();`, [css]);
const shellHas = (text: string) => shell.run<boolean>(`return document.body.innerText.includes(arguments[0]);`, [text]);

/** Where a fraction of the shown picture is on the page (scaled to fit, ratio kept), once a picture
 * is loaded (the relay swaps pictures about twenty times a second, and one still loading has no size yet). */
function pictureSpot(page: Page, fx: number, fy: number): Promise<{ x: number; y: number }> {
  return until('a loaded relayed picture', () => pictureSpotNow(page, fx, fy), 10_000);
}

function pictureSpotNow(page: Page, fx: number, fy: number): Promise<{ x: number; y: number } | null> {
  return page.evaluate(
    ([fx, fy]) => {
      const image = document.querySelector<HTMLImageElement>('[aria-label="Remote screen"] img');
      if (!image || !image.complete || image.naturalWidth === 0 || image.naturalHeight === 0) return null;
      const box = image.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return null;
      const aspect = image.naturalWidth / image.naturalHeight;
      const wide = aspect > box.width / box.height;
      const width = wide ? box.width : box.height * aspect;
      const height = wide ? box.width / aspect : box.height;
      return { x: box.left + (box.width - width) / 2 + fx * width, y: box.top + (box.height - height) / 2 + fy * height };
    },
    [fx, fy] as const,
  );
}

async function pointer(): Promise<{ x: number; y: number }> {
  const where = await display.x('xdotool', ['getmouselocation']);
  const [, x = NaN, y = NaN] = /^x:(\d+) y:(\d+)/.exec(where)?.map(Number) ?? [];
  return { x, y };
}

function near(actual: { x: number; y: number }, x: number, y: number): boolean {
  return Math.abs(actual.x - x) <= 2 && Math.abs(actual.y - y) <= 2;
}

const controlActive = () => vic.page.getByText('Control active', { exact: true });

test.beforeAll(async () => {
  test.setTimeout(240_000);
  world = await RealtimeWorld.start({ desktopBundle: true });
  await display.start();
  await world.accounts(['uma', 'vic']);
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_AUTOMATION_WEB_DIR: world.server.desktopWebDir!, BRISEL_SERVER_URL: world.server.origin });
  await shell.start();
  await shell.type('#signin-username', 'uma');
  await shell.type('#signin-password', 'realtime-pass\uE007');
  await shell.find('.friend-row__main[aria-label="vic"]', 20_000);
  await shell.click('.friend-row__main[aria-label="vic"]');
  await shell.waitForText('.conversation__title', 'vic');

  vic = await world.signIn('vic');
  await world.openConversation(vic, 'uma');
  await shell.click('button[title="Invite remote screen"]');
  await shell.find('.share-dialog .screen-button--primary');
  await shell.click('.share-dialog .screen-button--primary');
  await vic.page.getByRole('button', { name: 'Accept remote screen' }).click(SLOW);
  await expect(vic.page.locator('[aria-label="Remote screen"] img')).toBeVisible({ timeout: 30_000 });
  await recorder.start();
});

test.afterAll(async () => {
  await recorder.stop();
  await shell?.stop();
  await display.stop();
  await world?.stop();
  scratch.dispose();
});

test('the viewer requests control, the presenter accepts; a click and typed keys land on the shared screen, Alt+C ends control unforwarded', async () => {
  test.setTimeout(90_000);
  const region = vic.page.getByRole('region', { name: 'Remote screen' });
  await region.getByRole('button', { name: 'Remote Control' }).click();
  await region.getByRole('menuitem', { name: 'Request Control' }).click();
  await expect(region.getByText('Waiting for control')).toBeVisible();
  await until('the request on the shared side', () => shellHas('vic wants to control your screen'), 15_000);
  await shellClick('.control-overlay .button:not(.button--danger)');
  await expect(controlActive()).toBeVisible(SLOW);

  // A quarter across and three quarters down the 1920×1080 picture.
  const spot = await pictureSpot(vic.page, 0.25, 0.75);
  await vic.page.mouse.click(spot.x, spot.y);
  const clicked = await recorder.until(/^button-release 1 /);
  expect(clicked.filter((l) => l.startsWith('button-'))).toHaveLength(2);
  const [, px = NaN, py = NaN] = clicked[0]!.split(' ').slice(1).map(Number);
  expect(near({ x: px, y: py }, 480, 809), `clicked at ${px} ${py}`).toBe(true);
  expect(near(await pointer(), 480, 809)).toBe(true);

  await vic.page.keyboard.type('hi');
  expect(await recorder.until(/^key-release i$/)).toEqual(['key-press h', 'key-release h', 'key-press i', 'key-release i']);

  // Alt goes through; C with it ends control on both sides and never arrives; the Alt left held
  // on the shared computer is released when its side stops injecting.
  await vic.page.keyboard.press('Alt+KeyC');
  await expect(controlActive()).toBeHidden(SLOW);
  const ending = await recorder.until(/^key-release Alt_L$/, 15_000);
  expect(ending).toEqual(['key-press Alt_L', 'key-release Alt_L']);
  await until('control ended on the shared side', async () => !(await shellHas('End control')), 15_000);
  expect(vic.problems).toEqual([]);
});

test('the presenter gives control; with the fast lane blocked the events come through the fallback lane', async () => {
  test.setTimeout(90_000);
  const posts: string[] = [];
  await vic.page.routeWebSocket(/\/controlws\//, (socket) => socket.close());
  vic.page.on('request', (request) => {
    if (request.method() === 'POST' && /\/control\/dm-uma-vic\/uma$/.test(request.url())) posts.push(request.postData() ?? '');
  });
  await shellClick('.control-menu > button');
  await until('the menu on the shared side', () => shellHas('Give Control'), 5_000);
  await shellClick('.control-menu__item');
  const overlay = vic.page.getByRole('alertdialog', { name: 'uma invites you to control their screen' });
  await expect(overlay).toBeVisible(SLOW);
  await overlay.getByRole('button', { name: 'Accept' }).click();
  await expect(controlActive()).toBeVisible(SLOW);
  // The shared side injects once the accept has reached it; input sent before then waits in the
  // mailbox only as long as the server keeps events.
  await until('control active on the shared side', () => shellHas('End control'), 15_000);

  // Injecting starts again from cursor 0, so what the mailbox may still keep of the first session
  // (the server keeps events 3 s) arrives first; the new click is the one three quarters across.
  const spot = await pictureSpot(vic.page, 0.75, 0.25);
  await vic.page.mouse.click(spot.x, spot.y);
  await until('the click three quarters across', async () => pressNear(recorder.lines, 1439, 270), 10_000);
  await vic.page.keyboard.press('KeyZ');
  const typed = await recorder.until(/^key-release z$/);
  expect(typed.slice(typed.indexOf('key-press z'))).toEqual(['key-press z', 'key-release z']);
  expect(posts.some((body) => body.includes('"kind":"down"'))).toBe(true);
  expect(posts.every((body) => JSON.parse(body).from === 'vic')).toBe(true);
});

test('ending the share while control is active ends control first, on both sides, and releases a key held down', async () => {
  test.setTimeout(60_000);
  // The messages the viewer's mailbox hands over, in their order.
  const arrived: string[] = [];
  vic.page.on('response', async (response) => {
    if (!/\/signal\/dm-uma-vic\/vic\?/.test(response.url())) return;
    const body = (await response.json().catch(() => null)) as { messages?: Array<{ id: number; payload: { t: string; kind?: string } }> } | null;
    for (const { payload } of body?.messages ?? []) arrived.push(payload.kind ? `${payload.t}:${payload.kind}` : payload.t);
  });
  await vic.page.keyboard.down('Shift');
  await recorder.until(/^key-press Shift_L$/);
  expect(stillHeld(recorder.all)).toContain('Shift_L');
  await shellClick('.screen-panel__tools > .button--danger:last-child');
  await expect(vic.page.getByRole('region', { name: 'Remote screen' })).toBeHidden(SLOW);
  await recorder.until(/^key-release Shift_L$/);
  await until('every key and button released', async () => stillHeld(recorder.all).length === 0, 5_000);
  await vic.page.keyboard.up('Shift');
  // The response handler above reads each body on its own time: the page may have acted on both
  // messages before the handler has noted them.
  await until('both messages noted from the viewer\u2019s polls', async () => arrived.length >= 2, 5_000).catch(() => undefined);
  expect(arrived).toEqual(['remote-control-end', 'end:screen']);
  expect(await shellHas('End control')).toBe(false);
  expect(vic.problems).toEqual([]);
  await world.close(vic);
});
