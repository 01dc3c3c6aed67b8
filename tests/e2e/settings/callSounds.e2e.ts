// The sounds of a real call between two pages (signaling through a real brisel-server on loopback,
// WebRTC on loopback): the ringtone rings on both sides and stops, the "Call" button pulses, the
// answer and end tones play.
import type { Page } from '@playwright/test';
import { SETTINGS_BROWSER, SOUND_SPY, expect, friendsOnServer, recordedSounds, recordedTones, signInTo, test } from './settingsPage';

test.use(SETTINGS_BROWSER);

const SLOW = { timeout: 15_000 };
const ringtones = async (page: Page) => (await recordedSounds(page)).filter((s) => s.gain === 0.36);
const scale = (page: Page) =>
  page.getByRole('button', { name: 'Call', exact: true }).evaluate((el) => Number(/scale\(([\d.]+)\)/.exec((el as HTMLElement).style.transform)?.[1] ?? 1));
/** The largest scale of the button seen frame by frame, until it passes `above` or a ring cycle (7.3 s) went by. */
const peakScale = (page: Page, above: number) =>
  page.getByRole('button', { name: 'Call', exact: true }).evaluate(
    (el, limit) =>
      new Promise<number>((resolve) => {
        const until = performance.now() + 7_500;
        let peak = 1;
        const look = () => {
          peak = Math.max(peak, Number(/scale\(([\d.]+)\)/.exec((el as HTMLElement).style.transform)?.[1] ?? 1));
          if (peak > limit || performance.now() > until) resolve(peak);
          else requestAnimationFrame(look);
        };
        look();
      }),
    above,
  );

test('a call rings with the ringtone and a pulsing button, then plays the answer and end tones', async ({ browser, server }) => {
  test.setTimeout(60_000);
  await friendsOnServer(server, 'rae', 'sol');
  const [rae, sol] = await Promise.all(
    [0, 1].map(async () => {
      const context = await browser.newContext({ permissions: ['microphone'] });
      await context.addInitScript(SOUND_SPY);
      const page = await context.newPage();
      await page.goto(`${server.origin}/`);
      return page;
    }),
  );
  await signInTo(rae!, 'rae', 'sol');
  await signInTo(sol!, 'sol', 'rae');

  await rae!.getByRole('button', { name: 'Call', exact: true }).click();
  await expect(sol!.getByRole('button', { name: 'Accept call' })).toBeVisible(SLOW);
  // Both sides ring with the default ringtone (pattern A, 6.3855 s) at 0.36, not looping.
  for (const side of [rae!, sol!]) {
    await expect.poll(async () => (await ringtones(side)).length, SLOW).toBeGreaterThan(0);
    const [ring] = await ringtones(side);
    expect(ring?.duration).toBeCloseTo(6.3855, 3);
    expect(ring?.loop).toBe(false);
  }
  // The caller's button swells with the hits of the pattern.
  expect(await peakScale(rae!, 1.05)).toBeGreaterThan(1.05);

  await sol!.getByRole('button', { name: 'Accept call' }).click();
  for (const side of [rae!, sol!]) {
    await expect.poll(() => recordedTones(side), SLOW).toEqual([523.25, 783.99]);
    // Ringing is over: every ringtone that played was stopped, none starts again.
    expect((await ringtones(side)).every((s) => s.stopped)).toBe(true);
  }
  await expect.poll(() => scale(rae!)).toBe(1);

  await sol!.getByRole('button', { name: 'End call' }).click();
  for (const side of [rae!, sol!]) {
    await expect.poll(() => recordedTones(side), SLOW).toEqual([523.25, 783.99, 659.25, 392]);
  }
  await Promise.all([rae!.context().close(), sol!.context().close()]);
});
