// Remote input through the real shell (brisel --automation under WebKitWebDriver): the page calls
// the input commands over the bridge, the shell's serial input lane runs them and XTest injects
// them on the X display. A small X client (brisel-x-input-recorder) records what arrives.
import { expect, test } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { dirname, join } from 'node:path';
import { briselBinary, Display, Scratch, ShellSession, stopProcess, testPageDir, until } from './shellHarness.ts';

test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

const display = new Display();
const scratch = new Scratch();
let shell: ShellSession;

/** The recording X client: its output lines as they arrive. */
class Recorder {
  readonly lines: string[] = [];
  private child?: ChildProcess;
  private partial = '';

  async start(): Promise<{ width: number; height: number }> {
    this.child = spawn(join(dirname(briselBinary), 'brisel-x-input-recorder'), [], {
      env: { ...process.env, DISPLAY: display.name },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    this.child.stdout?.on('data', (chunk: Buffer) => {
      const parts = (this.partial + chunk.toString()).split('\n');
      this.partial = parts.pop() ?? '';
      this.lines.push(...parts);
    });
    const ready = await until('the recorder', async () => this.lines.find((l) => l.startsWith('ready ')));
    this.lines.length = 0;
    const [, width = NaN, height = NaN] = ready.split(' ').map(Number);
    return { width, height };
  }

  async take(count: number): Promise<string[]> {
    await until(`${count} recorded events`, async () => this.lines.length >= count, 10_000).catch(() => undefined);
    return this.lines.splice(0, this.lines.length);
  }

  async stop() { await stopProcess(this.child); }
}

const recorder = new Recorder();
let screen = { width: 0, height: 0 };

test.beforeAll(async () => {
  await display.start();
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_AUTOMATION_WEB_DIR: testPageDir });
  await shell.start();
  screen = await recorder.start();
});

test.afterAll(async () => {
  await recorder.stop();
  await shell?.stop();
  await display.stop();
  scratch.dispose();
});

const batch = (events: object[]) => JSON.stringify({ events });
const answer = (text: string) => ({ ok: true, value: JSON.stringify(text) });

test('a move lands where the fractions point', async () => {
  const result = await shell.bridge('invoke', 'remote_control_input', JSON.stringify({ event: { kind: 'move', x: 0.25, y: 0.75 } }));
  expect(result).toEqual(answer('remote input applied'));
  const where = await display.x('xdotool', ['getmouselocation']);
  const x = Math.round((16384 / 65535) * (screen.width - 1));
  const y = Math.round((49151 / 65535) * (screen.height - 1));
  expect(where).toMatch(new RegExp(`^x:${x} y:${y} `));
});

test('a click, a wheel turn and a key reach an X client', async () => {
  const result = await shell.bridge('invoke', 'remote_control_input_batch', batch([
    { kind: 'move', x: 0.9, y: 0.9 },
    { kind: 'move', x: 0.5, y: 0.5, id: 4, from: 'ann', ctrl: false },
    { kind: 'down', x: 0.5, y: 0.5, button: 0 },
    { kind: 'up', x: 0.5, y: 0.5, button: 0 },
    { kind: 'wheel', dy: 100 },
    { kind: 'key', code: 'KeyQ', key: 'q', state: 'down' },
    { kind: 'key', code: 'KeyQ', key: 'q', state: 'up' },
  ]));
  expect(result).toEqual(answer('remote input batch applied: 6'));
  const at = `${Math.round((32768 / 65535) * (screen.width - 1))} ${Math.round((32768 / 65535) * (screen.height - 1))}`;
  expect(await recorder.take(8)).toEqual([
    `button-press 1 ${at}`, `button-release 1 ${at}`,
    `button-press 5 ${at}`, `button-release 5 ${at}`, `button-press 5 ${at}`, `button-release 5 ${at}`,
    'key-press q', 'key-release q',
  ]);
});

test('a bad event refuses the whole batch and the lane stays usable', async () => {
  const refused = await shell.bridge('invoke', 'remote_control_input_batch',
    '{"events":[{"kind":"key","code":"KeyA"},{"kind":"down","button":1.5}]}');
  expect(refused).toEqual({ ok: false, error:
    'Command "remote_control_input_batch": argument "events" element 1 is not a valid remote input event: "button" must be an integer from 0 to 255 or null.' });
  const duplicated = await shell.bridge('invoke', 'remote_control_input', '{"event":{"kind":"key","code":"KeyA","code":"KeyB"}}');
  expect(duplicated.ok).toBe(false);
  expect(await shell.bridge('invoke', 'remote_control_input_batch', batch([
    { kind: 'key', code: 'KeyZ', state: 'down' }, { kind: 'key', code: 'KeyZ', state: 'up' }])))
    .toEqual(answer('remote input batch applied: 2'));
  expect(await recorder.take(2)).toEqual(['key-press z', 'key-release z']);
});

test('two batches sent at the same moment are injected one after the other', async () => {
  const keys = (code: string) => Array.from({ length: 90 }, (_, i) => ({ kind: 'key', code, state: i % 2 ? 'up' : 'down' }));
  const answers = await shell.run<Array<{ ok: boolean; value?: string }>>(`
    const call = (args) => window.__BRISEL__.invoke('remote_control_input_batch', args).then(
      (value) => ({ ok: true, value }), (error) => ({ ok: false, error: error.message }));
    return Promise.all([call(arguments[0]), call(arguments[1])]);`, [batch(keys('KeyA')), batch(keys('KeyB'))]);
  expect(answers).toEqual([answer('remote input batch applied: 90'), answer('remote input batch applied: 90')]);
  const lines = await recorder.take(180);
  expect(lines).toHaveLength(180);
  const letters = lines.map((l) => l.split(' ')[1]).join('');
  expect(['a'.repeat(90) + 'b'.repeat(90), 'b'.repeat(90) + 'a'.repeat(90)]).toContain(letters);
});
