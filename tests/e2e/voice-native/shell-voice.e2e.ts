// A voice call from the real desktop shell (brisel --automation under WebKitWebDriver and Xvfb,
// whose WebKit has no WebRTC) to a friend in Chromium, through a real brisel-server: the shell's
// native voice engine carries the audio on a real PulseAudio daemon (sine-fed microphone).
import { expect, test } from '@playwright/test';
import { existsSync } from 'node:fs';
import { briselBinary, Display, Scratch, ShellSession, until } from '../shell/shellHarness.ts';
import { callBanner, callBar, RealtimeWorld, SLOW } from '../realtime/twoFriends';
import { startPulse, type PulseDaemon } from './pulseFixture';

const find = (css: string, ms?: number) => shell!.find(css, ms);
const textOf = (css: string) => shell!.textOf(css);
const waitForText = (css: string, expected: string, ms?: number) => shell!.waitForText(css, expected, ms);

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary), `no desktop shell at ${briselBinary}`);

const display = new Display();
const scratch = new Scratch();
let world: RealtimeWorld;
let pulse: PulseDaemon;
let shell: ShellSession | undefined;

test.beforeAll(async () => {
  test.setTimeout(180_000);
  pulse = await startPulse();
  world = await RealtimeWorld.start({ desktopBundle: true });
  await display.start();
  await world.accounts(['ada', 'bea']);
  // No STUN server exists in the loopback-only namespace: host candidates only.
  shell = new ShellSession(display, { ...scratch.userEnv(), ...pulse.env, BRISEL_STUN_SERVERS: '', BRISEL_AUTOMATION_WEB_DIR: world.server.desktopWebDir! });
  await shell.start();
  await shell.type('#signin-username', 'ada');
  await shell.type('#signin-password', 'realtime-pass\uE007');
  await find('.friend-row__main[aria-label="bea"]', 20_000);
  await shell.click('.friend-row__main[aria-label="bea"]');
  await until('the conversation with bea', async () => (await textOf('.conversation__title')).includes('bea'), 12_000);
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  await world?.stop();
  await pulse?.stop();
  scratch.dispose();
});

/** The shell's call bar: phase and the two meters' values ("" when there is no bar). */
function shellBar(): Promise<{ phase: string; mic: number; incoming: number } | null> {
  return shell!.run(`
    const bar = document.querySelector('[aria-label="Voice call"]');
    if (!bar) return null;
    const meter = (name) => Number(bar.querySelector('[role="meter"][aria-label="' + name + '"]')?.getAttribute('aria-valuenow') ?? -1);
    return { phase: bar.dataset.phase, mic: meter('Mic'), incoming: meter('Incoming') };`);
}

test('the shell rings a friend in Chromium, the engine carries the call both ways, and "End call" ends it on both sides', async () => {
  test.setTimeout(120_000);
  expect(await shell!.run('return typeof window.RTCPeerConnection;')).toBe('undefined');
  const bea = await world.signIn('bea');
  await world.openConversation(bea, 'ada');

  await shell!.click('button[title="Start call"]');
  await expect(callBanner(bea.page)).toContainText('@ada is calling...', SLOW);
  // The engine opens the microphone when the call starts, after "Accept call".
  expect(await shellBar()).toEqual({ phase: 'ringing-out', mic: 0, incoming: 0 });

  await callBanner(bea.page).getByRole('button', { name: 'Accept call' }).click();
  await expect(callBar(bea.page)).toHaveAttribute('data-phase', 'active', SLOW);
  await until('the shell\'s call active with both meters moving', async () => {
    const bar = await shellBar();
    return bar?.phase === 'active' && bar.mic > 0 && bar.incoming > 0;
  }, 20_000);
  // The engine's sine reaches the friend: Chromium's "Incoming" meter moves too.
  await expect.poll(async () => Number(await callBar(bea.page).getByRole('meter', { name: 'Incoming' }).getAttribute('aria-valuenow')), SLOW).toBeGreaterThan(0);

  await shell!.click('[aria-label="Voice call"] .button--danger');
  await until('the shell\'s call bar gone', async () => (await shellBar()) === null, 10_000);
  await expect(callBar(bea.page)).toBeHidden(SLOW);
  // The engine let go of the microphone with the call.
  expect(pulse.pactl('list', 'short', 'source-outputs').split('\n').filter((l) => l.includes('protocol-native.c'))).toEqual([]);
  expect(bea.problems).toEqual([]);
  await world.close(bea);
});

test('with the audio server gone, a call the friend accepts ends with "Couldn\'t connect the call." and rings on nowhere', async () => {
  test.setTimeout(90_000);
  await pulse.stop();
  const bea = await world.signIn('bea');
  await world.openConversation(bea, 'ada');
  await shell!.click('button[title="Start call"]');
  await callBanner(bea.page).getByRole('button', { name: 'Accept call' }).click(SLOW);
  await until('the shell\'s failure toast', async () => (await textOf('.status-toast__text')).includes("Couldn't connect the call."), 20_000);
  expect(await shell!.run('return document.querySelector(".status-toast").dataset.level;')).toBe('error');
  await until('the shell\'s call bar gone', async () => (await shellBar()) === null, 10_000);
  await expect(callBar(bea.page)).toBeHidden(SLOW);
  await world.close(bea);
});
