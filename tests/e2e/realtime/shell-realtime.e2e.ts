// Calls and shares in the real desktop shell (brisel --automation under WebKitWebDriver and Xvfb),
// whose WebKit has no WebRTC, against a real brisel-server, with a friend in Chromium.
import { expect, test } from '@playwright/test';
import { existsSync } from 'node:fs';
import { briselBinary, Display, Scratch, ShellSession, until } from '../shell/shellHarness.ts';
import { RealtimeWorld } from './twoFriends';

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary), `no desktop shell at ${briselBinary}`);

const display = new Display();
const scratch = new Scratch();
let world: RealtimeWorld;
let shell: ShellSession | undefined;

test.beforeAll(async () => {
  test.setTimeout(180_000);
  world = await RealtimeWorld.start({ desktopBundle: true });
  await display.start();
  await world.accounts(['sam', 'tia']);
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_AUTOMATION_WEB_DIR: world.server.desktopWebDir! });
  await shell.start();
  await shell.call('POST', `/session/${sessionId()}/element/${await find('#signin-username')}/value`, { text: 'sam' });
  // Enter in the password field signs in.
  await shell.call('POST', `/session/${sessionId()}/element/${await find('#signin-password')}/value`, { text: 'realtime-pass\uE007' });
  await find('.friend-row__main[aria-label="tia"]', 20_000);
  await shell.click('.friend-row__main[aria-label="tia"]');
  await waitForText('.conversation__title', 'tia');
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  await world?.stop();
  scratch.dispose();
});

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

function sessionId(): string {
  return (shell as unknown as { id: string }).id;
}

async function find(css: string, ms = 12_000): Promise<string> {
  return until(`element ${css}`, async () => {
    const found = (await shell!.call('POST', `/session/${sessionId()}/elements`, { using: 'css selector', value: css })) as Array<Record<string, string>>;
    return found[0]?.[ELEMENT];
  }, ms);
}

async function textOf(css: string): Promise<string> {
  return shell!.run<string>(`return Array.from(document.querySelectorAll(arguments[0])).map((e) => e.textContent).join('|');`, [css]);
}

async function waitForText(css: string, expected: string, ms = 12_000): Promise<void> {
  await until(`"${expected}" in ${css}`, async () => (await textOf(css)).includes(expected), ms);
}

test('a call started in the shell fails at once with its clear toast and rings nobody', async () => {
  test.setTimeout(60_000);
  expect(await shell!.run('return typeof window.RTCPeerConnection;')).toBe('undefined');
  await shell!.click('button[title="Start call"]');
  await waitForText('.status-toast__text', 'Voice calls need the voice engine, which this Linux build does not have yet.');
  expect(await shell!.run('return document.querySelector(".status-toast").dataset.level;')).toBe('error');
  // No "Auto Fix": the microphone settings cannot help here.
  expect(await textOf('.status-toast__action')).toBe('');
  expect(await textOf('[aria-label="Voice call"]')).toBe('');
  expect(await shell!.run('return document.querySelector(\'button[title="Start call"]\').disabled;')).toBe(false);
  const mailbox = await world.server.api('/signal/dm-sam-tia/tia?after=0', undefined, { user: 'tia' });
  expect(mailbox.messages).toEqual([]);
});
