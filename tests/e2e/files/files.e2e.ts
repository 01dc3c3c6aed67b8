// File shares between two friends in Chromium against a real brisel-server on loopback: files
// sent by the browser's chooser, a drop and a paste; each kind shown and previewed; deletion with
// and without the friend's grant; listening together.
import AxeBuilder from '@axe-core/playwright';
import { expect, test, type Page } from '@playwright/test';
import { SLOW, toast, worldForFile, type FriendPage } from '../realtime/twoFriends';
import { PNG, wav } from './fileFixtures';

const world = worldForFile();

const messages = (page: Page) => page.getByRole('list', { name: /^Conversation with / });
const artifactsButton = (page: Page) => page.getByRole('button', { name: /^Artifacts/ });
const dialog = (page: Page) => page.getByRole('dialog');

/** Picks files in the browser's chooser that the paperclip opens. */
async function sendByChooser(friend: FriendPage, files: { name: string; mimeType: string; buffer: Buffer }[]): Promise<void> {
  const chooser = friend.page.waitForEvent('filechooser');
  await friend.page.getByRole('button', { name: 'Attach a file (shows in chat, saved to Artifacts)' }).click();
  await (await chooser).setFiles(files);
}

/** Serious and critical accessibility findings inside `within`, as "rule: target" lines. */
async function seriousFaults(page: Page, within: string): Promise<string[]> {
  // The message times belong to the chat's own look, checked with the chat.
  const { violations } = await new AxeBuilder({ page }).include(within).exclude('.message__time').analyze();
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(' ')}`));
}

async function artifactsOf(page: Page): Promise<string[]> {
  const response = await page.evaluate(async () => {
    const rows = Array.from(document.querySelectorAll('.artifact-row__name'));
    return rows.map((row) => row.textContent ?? '');
  });
  return response;
}

test('files sent by the chooser, a drop and a paste reach the friend, shown and previewed by kind', async () => {
  test.setTimeout(60_000);
  const [ada, bea] = await world().pair('ada', 'bea');

  await sendByChooser(ada, [
    { name: 'shot.png', mimeType: 'image/png', buffer: PNG },
    { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('line one\nline two\n') },
    { name: 'build.zip', mimeType: 'application/zip', buffer: Buffer.alloc(1536, 7) },
    { name: 'clip.mp4', mimeType: 'video/mp4', buffer: Buffer.alloc(64, 1) },
  ]);
  await expect(toast(ada.page)).toHaveText('4 files sent to chat', SLOW);

  // A drop of a file object from the page; then one of a plain web address, which holds no file.
  await expect(ada.page.locator('.drop-overlay')).toBeHidden();
  await ada.page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['dropped log\n'], 'run.log', { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await expect(ada.page.locator('.drop-overlay')).toHaveText('Drop items to attach to chat');
  await ada.page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File(['dropped log\n'], 'run.log', { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await expect(ada.page.locator('.drop-overlay')).toBeHidden();
  await expect(toast(ada.page)).toHaveText('1 file sent to chat', SLOW);
  await ada.page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/uri-list', 'https://example.invalid/build.zip');
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await expect(toast(ada.page)).toHaveText('Drop reached Brisel, but no files were provided. Use Add files.');

  // Two pasted pictures: the second replaces the first; Send with no text uploads only it.
  const field = ada.page.getByLabel('Message bea');
  for (const type of ['image/jpeg', 'image/png']) {
    await field.evaluate((box, mime) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([1, 2, 3])], 'clipboard', { type: mime }));
      box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, type);
  }
  await expect(ada.page.getByText('Screenshot ready — press Send to share it.')).toBeVisible();
  await ada.page.getByRole('button', { name: 'Send', exact: true }).click();
  await expect(ada.page.getByText('Screenshot ready — press Send to share it.')).toBeHidden();

  // Bea sees every file by its kind.
  const list = messages(bea.page);
  await expect(list.locator('.file-picture')).toHaveCount(2, SLOW);
  await expect(list.getByRole('button', { name: /^screenshot-\d+\.png$/ })).toHaveCount(1);
  await expect(list.getByRole('button', { name: 'notes.txt 18 B · click to view' })).toBeVisible();
  await expect(list.getByRole('button', { name: 'run.log 12 B · click to view' })).toBeVisible();
  const zipRow = list.locator('.file-card', { hasText: 'build.zip' });
  await expect(zipRow).toContainText('2 KB');
  await expect(zipRow.getByRole('button', { name: 'Open' })).toBeVisible();
  await expect(zipRow.getByRole('button', { name: 'Download' })).toBeVisible();
  await expect(list.locator('video[aria-label="clip.mp4"]')).toBeVisible();
  expect(await seriousFaults(bea.page, '.conversation')).toEqual([]);

  // Previews: the text viewer, the picture, the video player.
  await list.getByRole('button', { name: 'notes.txt 18 B · click to view' }).click();
  await expect(dialog(bea.page).getByRole('heading', { name: 'notes.txt' })).toBeVisible();
  await expect(dialog(bea.page).locator('pre')).toHaveText('line one\nline two\n');
  await dialog(bea.page).getByRole('button', { name: 'Close' }).click();
  await list.getByRole('button', { name: 'shot.png' }).click();
  await expect(dialog(bea.page).getByRole('heading', { name: 'shot.png' })).toBeVisible();
  await expect(dialog(bea.page).locator('img')).toHaveJSProperty('naturalWidth', 2);
  await dialog(bea.page).getByRole('button', { name: 'Close' }).click();
  await list.locator('.file-video').getByRole('button', { name: 'Open player' }).click();
  await expect(dialog(bea.page).getByText('64 B · video')).toBeVisible();
  await expect(dialog(bea.page).locator('video')).toHaveCount(1);
  for (const name of ['Close', 'Open', 'Download', 'Delete']) await expect(dialog(bea.page).getByRole('button', { name, exact: true })).toBeVisible();
  expect(await seriousFaults(bea.page, '[role="dialog"]')).toEqual([]);
  await dialog(bea.page).getByRole('button', { name: 'Close' }).click();

  // The Artifacts view: count, size, rows, delete titles; a document previews in a frame.
  await expect(artifactsButton(bea.page)).toHaveText('Artifacts6', SLOW);
  await artifactsButton(bea.page).click();
  const view = bea.page.getByRole('region', { name: 'Artifacts' });
  await expect(view.getByText('Items: 6')).toBeVisible();
  await expect(view.locator('.artifacts__summary')).toHaveText(/^6 files · \d+ KB$/);
  await expect(view.locator('.artifact-row')).toHaveCount(6);
  expect(await seriousFaults(bea.page, '.artifacts')).toEqual([]);
  await expect(view.getByRole('button', { name: 'Remove this shared file notes.txt' })).toHaveAttribute('title', 'Remove this shared file');
  await view.getByRole('button', { name: /^notes\.txt/ }).click();
  await expect(dialog(bea.page).locator('iframe')).toHaveAttribute('sandbox', 'allow-downloads allow-popups');
  await dialog(bea.page).getByRole('button', { name: 'Close' }).click();
  expect(await artifactsOf(ada.page)).toEqual([]); // ada is still in the chat view
  expect([...ada.problems, ...bea.problems]).toEqual([]);
  await world().close(ada, bea);
});

test("a friend's file is removed only with their grant; a delete takes the deleter's own file messages", async () => {
  test.setTimeout(60_000);
  const [cid, dee] = await world().pair('cid', 'dee');
  await sendByChooser(cid, [{ name: 'cid.zip', mimeType: 'application/zip', buffer: Buffer.alloc(10, 1) }]);
  await expect(toast(cid.page)).toHaveText('1 file sent to chat', SLOW);
  await sendByChooser(dee, [{ name: 'dee.zip', mimeType: 'application/zip', buffer: Buffer.alloc(10, 2) }]);
  await expect(toast(dee.page)).toHaveText('1 file sent to chat', SLOW);
  await expect(artifactsButton(dee.page)).toHaveText('Artifacts2', SLOW);
  await artifactsButton(dee.page).click();
  const view = dee.page.getByRole('region', { name: 'Artifacts' });

  // Without the grant the server refuses, and its text is shown unchanged.
  await view.getByRole('button', { name: 'Remove this shared file cid.zip' }).click();
  await expect(toast(dee.page)).toHaveText('Only @cid can remove this file.');
  await expect(view.locator('.artifact-row')).toHaveCount(2);

  // Cid grants it in the friend options; dee hears it once.
  await cid.page.getByRole('button', { name: 'Friend options' }).click();
  const options = dialog(cid.page);
  const grant = options.getByRole('switch', { name: 'Let my friends remove my shared files' });
  await expect(options.getByText('Off (default): only you can remove files you shared. Turn on to let this friend remove them too.')).toBeVisible();
  await grant.click();
  await expect(options.getByText('On — @dee can remove files you shared with them.')).toBeVisible();
  await expect(grant).toBeChecked();
  await expect(toast(dee.page)).toHaveText('@cid now lets you remove files they shared.', SLOW);
  expect(await seriousFaults(cid.page, '[role="dialog"]')).toEqual([]);
  await cid.page.keyboard.press('Escape');

  await view.getByRole('button', { name: 'Remove this shared file cid.zip' }).click();
  await expect(view.locator('.artifact-row')).toHaveCount(1);
  // Cid's own message that carried it stays: only the deleter's own messages go.
  await expect(messages(cid.page).locator('.file-card', { hasText: 'cid.zip' })).toHaveCount(1);
  await view.getByRole('button', { name: 'Delete dee.zip' }).click();
  await expect(view.getByText('No artifacts yet')).toBeVisible();
  await expect(messages(dee.page).locator('.file-card', { hasText: 'dee.zip' })).toHaveCount(0, SLOW);
  await expect(messages(cid.page).locator('.file-card', { hasText: 'dee.zip' })).toHaveCount(0, SLOW);
  await expect(artifactsButton(cid.page)).toHaveText('Artifacts', SLOW);

  // "Add files" of the empty view adds artifacts; "Delete all" takes them away again.
  const chooser = dee.page.waitForEvent('filechooser');
  await view.getByRole('button', { name: 'Add files' }).click();
  await (await chooser).setFiles([{ name: 'again.zip', mimeType: 'application/zip', buffer: Buffer.alloc(2048, 4) }]);
  await expect(toast(dee.page)).toHaveText('1 artifact added', SLOW);
  await expect(view.locator('.artifacts__summary')).toHaveText('1 file · 2 KB');
  await view.getByRole('button', { name: 'Delete all' }).click();
  await expect(view.getByText('No artifacts yet')).toBeVisible(SLOW);
  expect([...cid.problems, ...dee.problems]).toEqual([]);
  await world().close(cid, dee);
});

/** The player time of the file at `url`, projected to one instant (ms since 1970) in both pages. */
function playerTimeAt(page: Page, at: number): Promise<{ time: number; paused: boolean }> {
  return page.evaluate((instant) => {
    const audio = document.querySelector<HTMLAudioElement>('.audio-player audio');
    if (!audio) return { time: -1, paused: true };
    const now = performance.timeOrigin + performance.now();
    return { time: audio.currentTime + (audio.paused ? 0 : (instant - now) / 1000), paused: audio.paused };
  }, at);
}

test('listening together keeps the two players within 0.6 s', async () => {
  test.setTimeout(60_000);
  const [eve, fay] = await world().pair('eve', 'fay');
  await eve.page.getByRole('button', { name: 'Friend options' }).click();
  await dialog(eve.page).getByRole('switch', { name: 'Listen / watch together' }).click();
  await expect(dialog(eve.page).getByText('Waiting for @fay to accept…')).toBeVisible();
  await eve.page.keyboard.press('Escape');
  const banner = fay.page.getByRole('group', { name: 'Listen together request' });
  await expect(banner).toHaveText(/@eve wants to listen \/ watch together\./, SLOW);
  await banner.getByRole('button', { name: 'Accept' }).click();
  await expect(banner).toBeHidden(SLOW);

  await sendByChooser(eve, [{ name: '20240131-235959-tone.wav', mimeType: 'audio/wav', buffer: wav(25) }]);
  for (const side of [eve, fay]) {
    await expect(side.page.locator('.audio-player__title')).toHaveText('tone.wav', SLOW);
    await expect(side.page.locator('.audio-player__time')).toHaveText('0:00 / 0:25', SLOW);
  }
  // Both agreed: the server says so, and eve's switch reads it.
  await eve.page.getByRole('button', { name: 'Friend options' }).click();
  await expect(dialog(eve.page).getByText('On — you both agreed. Playing a shared audio or video syncs on both screens.')).toBeVisible(SLOW);
  await eve.page.keyboard.press('Escape');

  await eve.page.locator('.audio-player').getByRole('button', { name: 'Play' }).click();
  await expect(fay.page.locator('.audio-player').getByRole('button', { name: 'Pause' })).toBeVisible(SLOW);
  await expect.poll(async () => (await playerTimeAt(eve.page, Date.now())).time, SLOW).toBeGreaterThan(1.5);
  for (let round = 0; round < 2; round++) {
    const at = Date.now();
    const [a, b] = await Promise.all([playerTimeAt(eve.page, at), playerTimeAt(fay.page, at)]);
    expect(a.paused || b.paused).toBe(false);
    expect(Math.abs(a.time - b.time)).toBeLessThan(0.6);
    await expect.poll(async () => (await playerTimeAt(eve.page, Date.now())).time, SLOW).toBeGreaterThan(a.time + 1);
  }
  // Fay seeks; eve follows. A "sync" of eve's crossing the seek may pull fay back once; the next
  // one, 2 s later, brings her along, and from then on they stay in step.
  // (the element is seeked directly: a scripted value on the slider never reaches React's change)
  await fay.page.locator('.audio-player audio').evaluate((audio: HTMLAudioElement) => (audio.currentTime = 15));
  await expect.poll(async () => (await playerTimeAt(eve.page, Date.now())).time, SLOW).toBeGreaterThan(14.5);
  const gap = async () => {
    const at = Date.now();
    const [c, d] = await Promise.all([playerTimeAt(eve.page, at), playerTimeAt(fay.page, at)]);
    return Math.abs(c.time - d.time);
  };
  await expect.poll(gap, SLOW).toBeLessThan(0.6);
  for (let round = 0; round < 2; round++) {
    await expect.poll(async () => (await playerTimeAt(eve.page, Date.now())).time, SLOW).toBeGreaterThan(15 + 1.2 * (round + 1));
    expect(await gap()).toBeLessThan(0.6);
  }
  await fay.page.locator('.audio-player').getByRole('button', { name: 'Pause' }).click();
  await expect(eve.page.locator('.audio-player').getByRole('button', { name: 'Play' })).toBeVisible(SLOW);
  const at = Date.now();
  const [a, b] = await Promise.all([playerTimeAt(eve.page, at), playerTimeAt(fay.page, at)]);
  expect(Math.abs(a.time - b.time)).toBeLessThan(0.6);

  // The audio title opens the preview: the note above a player of its own that starts by itself.
  await fay.page.getByRole('button', { name: 'tone.wav' }).click();
  await expect(dialog(fay.page).getByRole('heading', { name: '20240131-235959-tone.wav' })).toBeVisible();
  await expect(dialog(fay.page).getByText(/^\d+ KB · audio$/)).toBeVisible();
  await expect(dialog(fay.page).locator('.audio-player').getByRole('button', { name: 'Pause' })).toBeVisible(SLOW);
  await dialog(fay.page).getByRole('button', { name: 'Close' }).click();
  expect([...eve.problems, ...fay.problems]).toEqual([]);
  await world().close(eve, fay);
});

test('a slow upload shows its bytes sent of total in the composer until it is done', async () => {
  test.setTimeout(60_000);
  const [gus, hal] = await world().pair('gus', 'hal');
  // A slow uplink (Chromium's own throttling), so the upload takes a few seconds on loopback.
  const cdp = await gus.context.newCDPSession(gus.page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 400 * 1024 });
  await sendByChooser(gus, [{ name: 'big.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(2 * 1048576, 3) }]);
  const entry = gus.page.getByRole('list', { name: 'Uploads' }).getByRole('listitem');
  await expect(entry).toContainText('big.bin');
  await expect(entry).toContainText(' of 2.0 MB');
  const bar = entry.getByRole('progressbar', { name: 'Upload of big.bin' });
  await expect.poll(async () => Number(await bar.getAttribute('value')), SLOW).toBeGreaterThan(0);
  expect(Number(await bar.getAttribute('value'))).toBeLessThan(2 * 1048576);
  await expect(toast(gus.page)).toHaveText('1 file sent to chat', SLOW);
  await expect(entry).toHaveCount(0);
  await expect(messages(hal.page).locator('.file-card', { hasText: 'big.bin' })).toContainText('2.0 MB', SLOW);
  expect([...gus.problems, ...hal.problems]).toEqual([]);
  await world().close(gus, hal);
});
