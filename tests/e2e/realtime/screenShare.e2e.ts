// Remote screen sharing between two friends in Chromium (fake 1280×720 screen), signaling and
// frame relay through a real brisel-server on loopback: live video over WebRTC; the relayed
// pictures marked "· fallback" when the viewer has no WebRTC; the relay's pause on a quality
// change; both friends sharing at once, side by side.
import { expect, test, type Page } from '@playwright/test';
import { liveCapturedTracks, NO_WEBRTC, refusedCaptures, screenBanner, screenPanel, shareScreen, SLOW, worldForFile } from './twoFriends';

const world = worldForFile();

/** The playback time of the panel's video with this label, or -1 without one. */
function videoTime(page: Page, label: string): Promise<number> {
  return page.evaluate((label) => {
    const video = document.querySelector<HTMLVideoElement>(`[aria-label="Remote screen"] video[aria-label="${label}"]`);
    return video && video.videoWidth > 0 ? video.currentTime : -1;
  }, label);
}

/** The relayed picture on show: its address and natural width, or null. */
function relayedPicture(page: Page, alt: string): Promise<{ src: string; width: number } | null> {
  return page.evaluate((alt) => {
    const image = document.querySelector<HTMLImageElement>(`[aria-label="Remote screen"] img[alt="${alt}"]`);
    return image && image.complete && image.naturalWidth > 0 ? { src: image.src, width: image.naturalWidth } : null;
  }, alt);
}

test('a shared screen arrives as live video and ends on both sides', async () => {
  test.setTimeout(90_000);
  const [amy, ben] = await world().pair('amy', 'ben');
  await shareScreen(amy, ben);
  await expect(screenPanel(ben.page).locator('.screen-panel__title')).toHaveText("Watching amy's remote screen", SLOW);
  await expect.poll(() => videoTime(ben.page, "amy's screen"), SLOW).toBeGreaterThan(0);
  const first = await videoTime(ben.page, "amy's screen");
  await expect.poll(() => videoTime(ben.page, "amy's screen"), SLOW).toBeGreaterThan(first + 0.5);
  await expect(screenPanel(ben.page).locator('img')).toHaveCount(0);
  await expect(screenPanel(amy.page).locator('.screen-panel__title')).toHaveText('Sharing your remote screen with ben · 1080p');
  await expect(screenPanel(ben.page).getByRole('button', { name: 'Leave' })).toBeVisible();

  await screenPanel(amy.page).getByRole('button', { name: 'End share' }).click();
  await expect(screenPanel(amy.page)).toBeHidden();
  await expect(screenPanel(ben.page)).toBeHidden(SLOW);
  await expect(amy.page.getByRole('button', { name: 'Remote Screen' })).toBeEnabled();
  // The presenter's capture is stopped with the share.
  await expect.poll(() => liveCapturedTracks(amy.page)).toEqual([]);
  expect([...amy.problems, ...ben.problems]).toEqual([]);
  await world().close(amy, ben);
});

test('a viewer without WebRTC sees the relayed pictures marked "· fallback"; a quality change pauses the relay for 2.5 s', async () => {
  test.setTimeout(90_000);
  const [cat, dan] = await world().pair('cat', 'dan', { dan: { initScript: NO_WEBRTC } });
  expect(await dan.page.evaluate(() => typeof window.RTCPeerConnection)).toBe('undefined');
  // When each relay POST leaves the page (recorded in the page, by its clock).
  await cat.page.evaluate(() => {
    const posts: number[] = [];
    (window as unknown as { __posts: number[] }).__posts = posts;
    const original = window.fetch;
    window.fetch = (input, init) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      if ((init?.method ?? 'GET') === 'POST' && new URL(url, location.href).pathname === '/screen/dm-cat-dan/cat') posts.push(Date.now());
      return original(input, init);
    };
  });
  const postTimes = () => cat.page.evaluate(() => (window as unknown as { __posts: number[] }).__posts);
  await shareScreen(cat, dan);
  await expect(screenPanel(dan.page).locator('.screen-panel__title')).toHaveText("Watching cat's remote screen · fallback", SLOW);
  // New pictures keep coming: the shown one changes.
  // The picture the poll saw: asked again, the next one may be half loaded (null) by then.
  const shown = { src: '' };
  await expect.poll(async () => (shown.src = (await relayedPicture(dan.page, "cat's screen"))?.src ?? ''), SLOW).not.toBe('');
  await expect.poll(async () => (await relayedPicture(dan.page, "cat's screen"))?.src, SLOW).not.toBe(shown.src);
  await expect(screenPanel(dan.page).locator('video')).toHaveCount(0);

  // 480p relays pictures 854 wide; the relay waits 2.5 s after the change before it posts again.
  // The moment the page handles the click, by the same clock as the request times.
  await cat.page.evaluate(() => {
    document.addEventListener('click', () => ((window as unknown as { __switched: number }).__switched = Date.now()), { capture: true, once: true });
  });
  await screenPanel(cat.page).getByRole('radio', { name: '480p' }).click();
  const switched = await cat.page.evaluate(() => (window as unknown as { __switched: number }).__switched);
  await expect(screenPanel(cat.page).locator('.screen-panel__title')).toHaveText('Sharing your remote screen with dan · 480p');
  await expect.poll(async () => (await postTimes()).filter((t) => t >= switched).length, SLOW).toBeGreaterThan(0);
  const resumedAfter = (await postTimes()).find((t) => t >= switched)! - switched;
  expect(resumedAfter).toBeGreaterThanOrEqual(2500);
  expect(resumedAfter).toBeLessThan(5000);
  await expect.poll(async () => (await relayedPicture(dan.page, "cat's screen"))?.width, SLOW).toBe(854);

  await screenPanel(dan.page).getByRole('button', { name: 'Leave' }).click();
  await expect(screenPanel(cat.page)).toBeHidden(SLOW);
  await expect.poll(() => liveCapturedTracks(cat.page)).toEqual([]);
  expect([...cat.problems, ...dan.problems]).toEqual([]);
  await world().close(cat, dan);
});

test('both friends sharing at once see both screens side by side', async () => {
  test.setTimeout(120_000);
  const [eve, fay] = await world().pair('eve', 'fay');
  await shareScreen(eve, fay);
  await expect(screenPanel(fay.page).locator('.screen-panel__title')).toHaveText("Watching eve's remote screen", SLOW);
  await shareScreen(fay, eve);
  for (const [side, partner] of [
    [eve, 'fay'],
    [fay, 'eve'],
  ] as const) {
    const panel = screenPanel(side.page);
    const toggle = panel.getByRole('button', { name: 'Side by side' });
    await expect(toggle).toHaveAttribute('title', 'Toggle side by side', SLOW);
    await toggle.click();
    await expect(panel.getByRole('button', { name: 'Focus' })).toBeVisible();
    await expect(panel.locator('figcaption')).toHaveText(['Your screen', `${partner}'s screen`]);
    // Each half shows a picture: the own preview, and the partner's video or relayed picture.
    await expect(panel.locator('video[aria-label="Your screen"]')).toBeVisible();
    await expect(panel.locator(`video[aria-label="${partner}'s screen"], img[alt="${partner}'s screen"]`)).toBeVisible(SLOW);
  }
  // Ending one direction falls back to focus by itself.
  await screenPanel(eve.page).getByRole('button', { name: 'End share' }).click();
  await expect(screenPanel(fay.page).getByRole('button', { name: 'Side by side' })).toBeDisabled(SLOW);
  await expect(screenPanel(fay.page).getByRole('button', { name: 'Side by side' })).toHaveAttribute('title', 'Side by side needs both screens active');
  expect([...eve.problems, ...fay.problems]).toEqual([]);
  await world().close(eve, fay);
});

test('a refused capture prompt shows no message and invites nobody', async () => {
  test.setTimeout(60_000);
  const [gil, hub] = await world().pair('gil', 'hub', { gil: { captureDenied: true } });
  await gil.page.getByRole('button', { name: 'Remote Screen' }).click();
  await gil.page.getByRole('dialog', { name: 'Share your screen' }).getByRole('button', { name: 'Invite remote screen' }).click();
  await expect.poll(() => refusedCaptures(gil.page)).toEqual(['getDisplayMedia: NotAllowedError']);
  // Two painted frames later the window has drawn whatever the refusal led to.
  await gil.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await expect(gil.page.locator('.status-toast')).toHaveCount(0);
  await expect(screenPanel(gil.page)).toBeHidden();
  await expect(gil.page.getByRole('button', { name: 'Remote Screen' })).toBeEnabled();
  const mailbox = await world().server.api('/signal/dm-gil-hub/hub?after=0', undefined, { user: 'hub' });
  expect(mailbox.messages).toEqual([]);
  await expect(screenBanner(hub.page)).toHaveCount(0);
  expect([...gil.problems, ...hub.problems]).toEqual([]);
  await world().close(gil, hub);
});
