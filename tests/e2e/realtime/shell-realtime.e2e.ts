// Screen shares in the real desktop shell (brisel --automation under WebKitWebDriver and Xvfb),
// whose WebKit has no WebRTC, against a real brisel-server, with a friend in Chromium. Its voice
// calls go through the native engine: tests/e2e/voice-native/shell-voice.e2e.ts.
import { expect, test } from '@playwright/test';
import { existsSync } from 'node:fs';
import { briselBinary, Display, Scratch, ShellSession, until } from '../shell/shellHarness.ts';
import { RealtimeWorld, SLOW } from './twoFriends';

const find = (css: string, ms?: number) => shell!.find(css, ms);
const textOf = (css: string) => shell!.textOf(css);
const waitForText = (css: string, expected: string, ms?: number) => shell!.waitForText(css, expected, ms);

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
  await shell.type('#signin-username', 'sam');
  // Enter in the password field signs in.
  await shell.type('#signin-password', 'realtime-pass\uE007');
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

test('a friend in Chromium shares a screen; the shell sees it through the frame relay', async () => {
  test.setTimeout(90_000);
  const tia = await world.signIn('tia');
  await world.openConversation(tia, 'sam');
  const invite = tia.page.getByRole('button', { name: 'Remote Screen' });
  await invite.click();
  await tia.page.getByRole('dialog', { name: 'Share your screen' }).getByRole('button', { name: 'Invite remote screen' }).click();
  await expect(invite).toBeDisabled();

  await waitForText('.screen-banner', '@tia invited you to remote screen', 15_000);
  await shell!.click('.screen-banner .screen-button--primary');
  await waitForText('.screen-panel__title', "Watching tia's remote screen · fallback", 20_000);
  const picture = () =>
    shell!.run<string | null>(`
      const image = document.querySelector('.screen-panel img[alt="tia\\'s screen"]');
      return image && image.complete && image.naturalWidth > 0 ? image.src : null;`);
  const first = await until('a relayed picture in the shell', picture, 20_000);
  // Pictures keep arriving: another one replaces it.
  await until('the next relayed picture', async () => {
    const now = await picture();
    return now !== null && now !== first;
  }, 15_000);
  expect(await shell!.run('return document.querySelectorAll(".screen-panel video").length;')).toBe(0);
  await expect(tia.page.getByRole('region', { name: 'Remote screen' }).locator('.screen-panel__title')).toHaveText('Sharing your remote screen with sam · 1080p', SLOW);

  // The shell leaves; the presenter's share ends with it.
  await shell!.click('.screen-panel .button--danger');
  await expect(tia.page.getByRole('region', { name: 'Remote screen' })).toBeHidden(SLOW);
  await until('the panel gone from the shell', async () => (await shell!.run<number>('return document.querySelectorAll(".screen-panel").length;')) === 0);
  expect(tia.problems).toEqual([]);
  await world.close(tia);
});
