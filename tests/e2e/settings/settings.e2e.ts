// The Settings dialog in real Chromium against a real brisel-server on loopback: switches that
// survive a reload, the ringtone test and upload, the error alert, the microphone test on
// Chromium's fake microphone.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { SETTINGS_BROWSER, expect, openSettings, openSpiedPage, recordedSounds, recordedTones, signUp, test } from './settingsPage';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const alertWav = readFileSync(path.join(repo, 'web/public/sounds/mgs-alert.wav'));

test.use(SETTINGS_BROWSER);


test('switches keep their state across a reload', async ({ context, server }) => {
  const page = await openSpiedPage(context, server.origin);
  await signUp(page, 'keeper');
  let dialog = await openSettings(page);
  const flip = async (name: string) => {
    const control = dialog.getByRole('switch', { name, exact: true });
    const before = await control.getAttribute('aria-checked');
    await control.click();
    await expect(control).toHaveAttribute('aria-checked', before === 'true' ? 'false' : 'true');
  };
  await flip('24-hour clock');
  await flip('Auto-update');
  await dialog.getByRole('tab', { name: 'Notifications' }).click();
  await flip('Sound effects and ringers');
  await flip('Error alert sound');
  await dialog.getByRole('button', { name: 'FFVII PHS' }).click();
  await expect(dialog.getByText('Current: FFVII PHS')).toBeVisible();
  await dialog.getByRole('tab', { name: 'Sound' }).click();
  await flip('Echo cancellation');
  await flip('Auto gain');

  await page.reload();
  dialog = await openSettings(page);
  const state = (name: string) => dialog.getByRole('switch', { name, exact: true });
  await expect(state('24-hour clock')).toHaveAttribute('aria-checked', 'false');
  await expect(state('Auto-update')).toHaveAttribute('aria-checked', 'true');
  await expect(state('Start Brisel on login')).toHaveAttribute('aria-checked', 'false');
  await dialog.getByRole('tab', { name: 'Notifications' }).click();
  await expect(state('Sound effects and ringers')).toHaveAttribute('aria-checked', 'false');
  await expect(state('Error alert sound')).toHaveAttribute('aria-checked', 'true');
  await expect(state('Update ready sound')).toHaveAttribute('aria-checked', 'true');
  await expect(dialog.getByText('Current: FFVII PHS')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'FFVII PHS' })).toHaveAttribute('aria-pressed', 'true');
  await dialog.getByRole('tab', { name: 'Sound' }).click();
  await expect(state('Echo cancellation')).toHaveAttribute('aria-checked', 'false');
  await expect(state('Auto gain')).toHaveAttribute('aria-checked', 'true');
  await expect(state('Voice isolation')).toHaveAttribute('aria-checked', 'true');

  const stored = await page.evaluate(() => ({ current: localStorage.getItem('brisel-settings'), legacy: localStorage.getItem('mivo-settings') }));
  expect(stored.legacy).toBeNull();
  expect(JSON.parse(stored.current ?? '{}')).toMatchObject({ clock24: false, autoUpdate: true, sounds: false, errorSound: true, ringtone: 'ffvii-phs', echoCancellation: false, autoGainControl: true });
});

test('the ringtone test plays the chosen ringtone, and says so when sounds are off', async ({ context, server }) => {
  const page = await openSpiedPage(context, server.origin);
  await signUp(page, 'ringer');
  const dialog = await openSettings(page, 'Notifications');
  await dialog.getByRole('button', { name: 'Test ringtone' }).click();
  await expect.poll(() => recordedSounds(page)).toHaveLength(1);
  const [ring] = await recordedSounds(page);
  expect(ring?.gain).toBe(0.36);
  expect(ring?.loop).toBe(false);
  // our pattern A ringtone: 102168 frames at 16 kHz
  expect(ring?.duration).toBeCloseTo(6.3855, 3);

  await dialog.getByRole('switch', { name: 'Sound effects and ringers' }).click();
  await dialog.getByRole('button', { name: 'Test ringtone' }).click();
  // The toast, and its echo inside the dialog that screen readers are confined to.
  await expect(page.locator('.status-toast')).toHaveText('Sounds are off.');
  await expect(dialog.getByRole('alert')).toHaveText('Sounds are off.');
  expect(await recordedSounds(page)).toHaveLength(1);
});

test('the ringtone upload takes audio files only', async ({ context, server }) => {
  const page = await openSpiedPage(context, server.origin);
  await signUp(page, 'uploader');
  const dialog = await openSettings(page, 'Notifications');
  const file = page.getByTestId('ringtone-file');
  await file.setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a sound') });
  await expect(page.locator('.status-toast')).toHaveText('Choose an audio file for the ringtone.');
  await expect(dialog.getByRole('alert')).toHaveText('Choose an audio file for the ringtone.');
  await expect(dialog.getByText('Current: Solid Snake')).toBeVisible();
  await expect(dialog.getByText('Upload MP3, WAV, OGG, or another audio file')).toBeVisible();

  await file.setInputFiles({ name: 'ping.wav', mimeType: 'audio/wav', buffer: alertWav });
  await expect(dialog.getByText('Current: ping.wav')).toBeVisible();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('brisel-settings') ?? '{}'));
  expect(stored.ringtone).toBe('custom');
  expect(String(stored.customRingtoneDataUrl).startsWith('data:audio/wav;base64,UklGR')).toBe(true);
  await dialog.getByRole('button', { name: 'Test ringtone' }).click();
  await expect.poll(async () => (await recordedSounds(page)).map((s) => [Math.round(s.duration * 100) / 100, s.gain])).toEqual([[0.45, 0.36]]);
});

test('an error toast plays the alert only with both sound switches on', async ({ context, server }) => {
  const page = await openSpiedPage(context, server.origin);
  await signUp(page, 'alerted');
  const dialog = await openSettings(page, 'Notifications');
  const file = page.getByTestId('ringtone-file');
  // Each toast is a new element. Once the sound is decoded, its alert starts in the same turn as
  // the toast, so by the time the new toast is in the page the count is final.
  const errorToast = async () => {
    const before = await page.$('.status-toast');
    await file.setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    await page.waitForFunction((old) => {
      const now = document.querySelector('.status-toast');
      return now !== null && now !== old && now.textContent === 'Choose an audio file for the ringtone.';
    }, before);
  };
  const alerts = async () => (await recordedSounds(page)).filter((s) => s.gain === 0.1);
  const sounds = dialog.getByRole('switch', { name: 'Sound effects and ringers' });
  const alert = dialog.getByRole('switch', { name: 'Error alert sound' });

  await alert.click();
  await errorToast(); // both on: the first alert also decodes the sound
  await expect.poll(async () => (await alerts()).length).toBe(1);
  expect((await alerts())[0]?.duration).toBeCloseTo(0.45, 3);
  await alert.click();
  await errorToast(); // sounds on, alert off
  expect(await alerts()).toHaveLength(1);
  await alert.click();
  await sounds.click();
  await errorToast(); // alert on, sounds off
  expect(await alerts()).toHaveLength(1);
  await sounds.click();
  await errorToast(); // both on again
  expect(await alerts()).toHaveLength(2);
});

test('the microphone test shows a moving meter on the fake microphone and stops; the speaker test beeps', async ({ context, server }) => {
  const page = await openSpiedPage(context, server.origin);
  await signUp(page, 'listener');
  const dialog = await openSettings(page, 'Sound');
  // Chromium's fake devices come with names once the microphone was opened.
  await expect(dialog.getByRole('combobox', { name: 'Microphone device' }).locator('option')).not.toHaveCount(1);
  await expect(dialog.getByRole('combobox', { name: 'Microphone device' }).locator('option').first()).toHaveText('System default');
  await dialog.getByRole('button', { name: 'Test microphone' }).click();
  const meter = dialog.getByRole('meter', { name: 'Test' });
  await expect(meter).toBeVisible();
  // The fake microphone beeps briefly once a second: watch every frame rather than poll now and then.
  const peak = await meter.evaluate(
    (el) =>
      new Promise<number>((resolve) => {
        const until = performance.now() + 6_000;
        let highest = 0;
        const look = () => {
          highest = Math.max(highest, Number(el.getAttribute('aria-valuenow')));
          if (highest > 5 || performance.now() > until) resolve(highest);
          else requestAnimationFrame(look);
        };
        look();
      }),
  );
  expect(peak).toBeGreaterThan(5);
  await dialog.getByRole('button', { name: 'Stop microphone test' }).click();
  await expect(meter).toBeHidden();
  await expect(dialog.getByRole('button', { name: 'Test microphone' })).toBeEnabled();

  // The speaker test: one 880 Hz beep.
  await dialog.getByRole('button', { name: 'Test speaker' }).click();
  await expect.poll(() => recordedTones(page)).toEqual([880]);
});
