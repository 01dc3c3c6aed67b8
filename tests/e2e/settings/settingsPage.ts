// Shared setup of the settings browser tests: a signed-up user on a real brisel-server, with the
// page's sounds recorded (what starts, at which gain) so a test can tell which sound played.
import { test as base, expect, type BrowserContext, type Page } from '@playwright/test';
import { startMessagingServer, type MessagingServer } from '../messaging/messagingServer';
import { fakeMediaChromium } from '../peer/modulePage';

/**
 * The tests of this folder share one server and one bundle build per worker (the build is the
 * slow part); user names keep the tests apart.
 */
export const test = base.extend<object, { server: MessagingServer }>({
  server: [
    async ({}, use) => {
      const server = await startMessagingServer();
      await use(server);
      await server.stop();
    },
    { scope: 'worker', timeout: 120_000 },
  ],
});
export { expect };

/**
 * Chromium for these tests: a fake microphone that beeps, allowed, sound without a gesture, and
 * WebRTC between two pages on loopback.
 */
export const SETTINGS_BROWSER = fakeMediaChromium(['--autoplay-policy=no-user-gesture-required', '--allow-loopback-in-peer-connection'], ['microphone']);

/** Registers `names` on the server and makes each pair of them friends. */
export async function friendsOnServer(server: MessagingServer, ...names: string[]): Promise<void> {
  for (const name of names) {
    const answer = await server.api('/friends/register', { name, display: name, password: 'secret', role: 'user', mode: 'create' });
    expect(answer.ok, JSON.stringify(answer)).toBe(true);
  }
  for (let i = 0; i < names.length; i++) {
    for (let j = i + 1; j < names.length; j++) {
      const [from, to] = [names[i]!, names[j]!];
      expect((await server.api('/friends/request', { from, to }, { user: from })).ok).toBe(true);
      await server.api('/friends/respond', { from, to, accept: true }, { user: to });
    }
  }
}

/** Signs a registered user in (password "secret") and opens the conversation with `friend`. */
export async function signInTo(page: Page, name: string, friend: string): Promise<void> {
  await page.getByLabel('Username').fill(name);
  await page.getByLabel('Password').fill('secret');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await page.getByRole('complementary', { name: 'Friends' }).getByRole('button', { name: friend, exact: true }).click();
  // A picked friend hands the focus to the message field.
  await expect(page.getByRole('textbox', { name: `Message ${friend}` })).toBeFocused();
}

/** Records every buffer sound started (its length, loop and gain) and every oscillator's frequency. */
export const SOUND_SPY = `
  window.__sounds = [];
  window.__tones = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    this.__to = target;
    return connect.call(this, target, ...rest);
  };
  const startSource = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    const gain = this.__to && this.__to.gain ? this.__to.gain.value : null;
    this.__entry = { duration: this.buffer ? this.buffer.duration : 0, loop: this.loop, gain: gain === null ? null : Math.round(gain * 1000) / 1000, stopped: false };
    window.__sounds.push(this.__entry);
    return startSource.apply(this, args);
  };
  const stopSource = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.stop = function (...args) {
    if (this.__entry) this.__entry.stopped = true;
    return stopSource.apply(this, args);
  };
  const startOscillator = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...args) {
    window.__tones.push(Math.round(this.frequency.value * 100) / 100);
    return startOscillator.apply(this, args);
  };
`;

export interface RecordedSound {
  readonly duration: number;
  readonly loop: boolean;
  readonly gain: number | null;
  /** Stopped by the page (not just ended). */
  readonly stopped: boolean;
}

export const recordedSounds = (page: Page) => page.evaluate(() => (window as unknown as { __sounds: RecordedSound[] }).__sounds);
export const recordedTones = (page: Page) => page.evaluate(() => (window as unknown as { __tones: number[] }).__tones);

export async function openSpiedPage(context: BrowserContext, origin: string): Promise<Page> {
  await context.addInitScript(SOUND_SPY);
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  return page;
}

export async function signUp(page: Page, name: string): Promise<void> {
  await page.getByLabel('Username').fill(name);
  await page.getByLabel('Password').fill('secret');
  await page.getByRole('button', { name: 'Create account' }).click();
  await expect(page.getByRole('complementary', { name: 'Friends' })).toBeVisible();
}

export async function openSettings(page: Page, tab?: 'General' | 'Friends' | 'Notifications' | 'Sound') {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  await expect(dialog).toBeVisible();
  if (tab) await dialog.getByRole('tab', { name: tab }).click();
  return dialog;
}
