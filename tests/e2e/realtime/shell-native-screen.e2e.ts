// A Linux desktop user presents: the real shell (brisel --automation under WebKitWebDriver and
// Xvfb) captures its X screen natively and posts the pictures to a real brisel-server; a friend in
// Chromium watches them through the frame relay, marked "· fallback", and sees the screen change.
import { expect, test, type Page } from '@playwright/test';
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

/** Covers the shell's whole page with one colour (or removes the cover), so the screen changes. */
async function paintShell(colour: string | null): Promise<void> {
  await shell!.run(
    `let cover = document.getElementById('test-cover');
     if (arguments[0] === null) { cover?.remove(); return; }
     if (!cover) {
       cover = document.createElement('div');
       cover.id = 'test-cover';
       cover.style.cssText = 'position:fixed;inset:0;z-index:2147483647;pointer-events:none';
       document.body.appendChild(cover);
     }
     cover.style.background = arguments[0];`,
    [colour],
  );
}

/** Shares of the relayed picture on show that are close to pure red and to pure blue, and its width. */
function pictureColours(page: Page, alt: string): Promise<{ red: number; blue: number; width: number } | null> {
  return page.evaluate((alt) => {
    const image = document.querySelector<HTMLImageElement>(`[aria-label="Remote screen"] img[alt="${alt}"]`);
    if (!image || !image.complete || image.naturalWidth === 0) return null;
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let red = 0;
    let blue = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i]!, pixels[i + 1]!, pixels[i + 2]!];
      if (r > 200 && g < 50 && b < 50) red++;
      if (b > 200 && r < 50 && g < 50) blue++;
    }
    const count = pixels.length / 4;
    return { red: red / count, blue: blue / count, width: image.naturalWidth };
  }, alt);
}

test.beforeAll(async () => {
  test.setTimeout(180_000);
  world = await RealtimeWorld.start({ desktopBundle: true });
  await display.start();
  await world.accounts(['uma', 'vic']);
  // The native layer reaches the same server as the page.
  shell = new ShellSession(display, {
    ...scratch.userEnv(),
    BRISEL_AUTOMATION_WEB_DIR: world.server.desktopWebDir!,
    BRISEL_SERVER_URL: world.server.origin,
  });
  await shell.start();
  await shell.type('#signin-username', 'uma');
  await shell.type('#signin-password', 'realtime-pass\uE007');
  await find('.friend-row__main[aria-label="vic"]', 20_000);
  await shell.click('.friend-row__main[aria-label="vic"]');
  await waitForText('.conversation__title', 'vic');
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  await world?.stop();
  scratch.dispose();
});

test('the shell presents its screen natively; a friend in Chromium watches it change through the frame relay', async () => {
  test.setTimeout(120_000);
  const vic = await world.signIn('vic');
  await world.openConversation(vic, 'uma');

  await shell!.click('button[title="Invite remote screen"]');
  await waitForText('.share-dialog__text', 'After they accept, click the screen you want to share. Higher quality looks sharper but uses more bandwidth.');
  await shell!.click('.share-dialog .screen-button--primary');
  await waitForText('.screen-panel__title', 'Sharing your remote screen with vic · 1080p · ringing...', 15_000);

  await vic.page.getByRole('button', { name: 'Accept remote screen' }).click(SLOW);
  await expect(vic.page.getByRole('region', { name: 'Remote screen' }).locator('.screen-panel__title')).toHaveText("Watching uma's remote screen · fallback", { timeout: 20_000 });
  await waitForText('.screen-panel__title', 'Sharing your remote screen with vic · 1080p', 15_000);
  expect(await textOf('.screen-panel__title')).not.toContain('ringing');

  // The 1920×1080 screen arrives at the 1080p preset's relay width; red, then blue, covers the
  // shell's page and the viewer sees each in turn.
  await paintShell('rgb(255, 0, 0)');
  // The width is read from the picture that showed red: asking again may meet the next picture
  // still loading.
  let redPicture: Awaited<ReturnType<typeof pictureColours>> = null;
  await expect.poll(async () => {
    const colours = await pictureColours(vic.page, "uma's screen");
    if ((colours?.red ?? 0) > 0.1) redPicture = colours;
    return redPicture !== null;
  }, { timeout: 20_000 }).toBe(true);
  expect(redPicture!.width).toBe(1440);
  await paintShell('rgb(0, 0, 255)');
  await expect.poll(async () => {
    const colours = await pictureColours(vic.page, "uma's screen");
    return colours !== null && colours.blue > 0.1 && colours.red < 0.01;
  }, { timeout: 20_000 }).toBe(true);
  await paintShell(null);
  expect(await vic.page.locator('[aria-label="Remote screen"] video').count()).toBe(0);

  // The presenter ends the share: the viewer's panel closes.
  await shell!.click('.screen-panel .button--danger');
  await expect(vic.page.getByRole('region', { name: 'Remote screen' })).toBeHidden(SLOW);
  expect(vic.problems).toEqual([]);
  await world.close(vic);
});
