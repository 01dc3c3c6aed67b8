// Native drag-and-drop of real files onto the real window (an XDND drag from a small GTK source
// window, driven with xdotool) reaches the page as "drag-drop" events carrying the paths, and
// events sent before the page listens wait for its ready() instead of being lost.
import { expect, test } from '@playwright/test';
import { type ChildProcess } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { Display, dragSourceBinary, Scratch, ShellSession, sleep, startProcess, stopProcess, testPageDir, until } from './shellHarness.ts';

test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

type Heard = { event: string; payload: { type: string; paths?: string[]; position: { x: number; y: number } } };

const display = new Display();
const scratch = new Scratch();
let shell: ShellSession;
let source: ChildProcess | undefined;
let files: string[] = [];
let sourceCentre = { x: 0, y: 0 };
let briselCentre = { x: 0, y: 0 };

test.beforeAll(async () => {
  await display.start();
  files = [scratch.path('build one.zip'), scratch.path('notes.txt')];
  for (const file of files) writeFileSync(file, 'content');
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_AUTOMATION_WEB_DIR: testPageDir });
  await shell.start();
  const brisel = await display.findWindow('Brisel');
  await display.x('xdotool', ['windowmove', '--sync', brisel, '400', '200']);
  const b = await until('the window moved', async () => {
    const info = await display.windowInfo(brisel);
    return info.x >= 400 ? info : undefined;
  });
  briselCentre = { x: b.x + Math.floor(b.width / 2), y: b.y + Math.floor(b.height / 2) };

  source = startProcess(dragSourceBinary, files, { DISPLAY: display.name, NO_AT_BRIDGE: '1' });
  const s = await display.windowInfo(await display.findWindow('brisel-drag-source'));
  sourceCentre = { x: s.x + Math.floor(s.width / 2), y: s.y + Math.floor(s.height / 2) };
});

test.afterAll(async () => {
  await stopProcess(source);
  await shell?.stop();
  await display.stop();
  scratch.dispose();
});

/** Presses on the source, moves through `path` in small steps and releases at its end. */
async function drag(path: Array<{ x: number; y: number }>): Promise<void> {
  const move = (p: { x: number; y: number }) => display.x('xdotool', ['mousemove', String(p.x), String(p.y)]);
  await move(sourceCentre);
  await sleep(100);
  await display.x('xdotool', ['mousedown', '1']);
  let from = sourceCentre;
  for (const to of path) {
    for (let i = 1; i <= 6; i++) {
      await move({ x: Math.round(from.x + ((to.x - from.x) * i) / 6), y: Math.round(from.y + ((to.y - from.y) * i) / 6) });
      await sleep(40);
    }
    from = to;
  }
  await sleep(200);
  await display.x('xdotool', ['mouseup', '1']);
  await sleep(300);
}

const heard = () => shell.run<Heard[]>('return window.heard;');

test('a drop before the page listens is queued and arrives, in order, on ready()', async () => {
  await drag([briselCentre, { x: briselCentre.x + 30, y: briselCentre.y + 20 }]);
  expect(await heard()).toEqual([]);  // nobody listens yet
  await shell.run('window.startListening(); return null;');
  const events = await until('the queued events', async () => {
    const list = await heard();
    return list.some((e) => e.payload.type === 'drop') ? list : undefined;
  });
  expect(events.every((e) => e.event === 'drag-drop')).toBe(true);
  const types = events.map((e) => e.payload.type);
  expect(types[0]).toBe('enter');
  expect(types.at(-1)).toBe('drop');
  expect(new Set(types.slice(1, -1))).toEqual(new Set(['over']));
  expect(events[0]?.payload.paths).toEqual(files);
  const drop = events.at(-1)!.payload;
  expect(drop.paths).toEqual(files);
  // Released 30,20 right of the centre of the 1180 x 680 page (CSS pixels; a little slack for
  // the window frame).
  expect(Math.abs(drop.position.x - (590 + 30))).toBeLessThanOrEqual(40);
  expect(Math.abs(drop.position.y - (340 + 20))).toBeLessThanOrEqual(40);
});

test('a drag that passes over the window and leaves gives enter, over and leave', async () => {
  await shell.run('window.heard.length = 0; return null;');
  // In, then back onto the source, where the drag ends without a drop on Brisel.
  await drag([briselCentre, sourceCentre]);
  const events = await until('enter..leave', async () => {
    const list = await heard();
    return list.some((e) => e.payload.type === 'leave') ? list : undefined;
  });
  const types = events.map((e) => e.payload.type);
  expect(types[0]).toBe('enter');
  expect(types.at(-1)).toBe('leave');
  expect(types).not.toContain('drop');
  expect(events[0]?.payload.paths).toEqual(files);
  expect(events.at(-1)!.payload.paths).toBeUndefined();
});
