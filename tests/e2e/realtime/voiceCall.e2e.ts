// Voice calls between two friends in Chromium with fake microphones, signaling through a real
// brisel-server on loopback: the call connects and audio flows, the leader offers, decline, the
// ring-out and connect timeouts (on Playwright's clock), and a third friend's ring during a call.
import { expect, test } from '@playwright/test';
import { audioPacketsReceived, callBanner, callBar, liveCapturedTracks, offersMade, peerStates, SLOW, toast, worldForFile, type FriendPage } from './twoFriends';

const world = worldForFile();

/** The caller rings from the open conversation; the callee sees the banner. */
async function ring(caller: FriendPage, callee: FriendPage): Promise<void> {
  const call = caller.page.getByRole('button', { name: 'Call', exact: true });
  await expect(call).toHaveAttribute('title', 'Start call');
  await call.click();
  await expect(toast(caller.page)).toHaveText(`Calling ${callee.name}…`);
  await expect(callBar(caller.page)).toContainText(`Calling ${callee.name}`);
  await expect(call).toBeDisabled();
  await expect(call).toHaveAttribute('title', 'Voice call already active');
  await expect(callBanner(callee.page)).toContainText(`@${caller.name} is calling...`, SLOW);
}

async function expectAudioFlowing(friend: FriendPage): Promise<void> {
  await expect.poll(() => audioPacketsReceived(friend.page), SLOW).toBeGreaterThan(0);
  const first = await audioPacketsReceived(friend.page);
  await expect.poll(() => audioPacketsReceived(friend.page), SLOW).toBeGreaterThan(first + 20);
}

test('a call rings, connects, carries audio both ways, mutes and ends on both sides', async () => {
  test.setTimeout(90_000);
  const [amy, ben] = await world().pair('amy', 'ben');
  await ring(amy, ben);
  await expect(callBar(amy.page).getByRole('button', { name: 'End', exact: true })).toBeVisible();
  await callBanner(ben.page).getByRole('button', { name: 'Accept call' }).click();
  await expect(callBanner(ben.page)).toBeHidden();
  for (const side of [amy, ben]) {
    await expect(callBar(side.page)).toHaveAttribute('data-phase', 'active', SLOW);
    await expect(callBar(side.page).getByRole('button', { name: 'End call' })).toBeVisible();
    await expectAudioFlowing(side);
  }
  // With no leader, only the caller offered.
  expect([await offersMade(amy.page), await offersMade(ben.page)]).toEqual([1, 0]);
  await expect(callBar(ben.page)).toContainText('amy');
  // The fake microphone beeps: both meters move while the call runs.
  for (const meter of ['Mic', 'Incoming']) {
    const bar = callBar(ben.page).getByRole('meter', { name: meter });
    await expect(bar.locator('..')).toHaveAttribute('data-active', 'true');
    await expect.poll(async () => Number(await bar.getAttribute('aria-valuenow')), SLOW).toBeGreaterThan(0);
  }

  await callBar(amy.page).getByRole('button', { name: 'Mute' }).click();
  await expect(callBar(amy.page).getByRole('button', { name: 'Unmute' })).toBeVisible();
  await expect(callBar(amy.page).getByRole('meter', { name: 'Mic' })).toHaveAttribute('aria-valuenow', '0');

  await callBar(ben.page).getByRole('button', { name: 'End call' }).click();
  await expect(callBar(ben.page)).toBeHidden();
  await expect(callBar(amy.page)).toBeHidden(SLOW);
  await expect(amy.page.getByRole('button', { name: 'Call', exact: true })).toBeEnabled();
  // Nothing is left capturing or connected on either side.
  for (const side of [amy, ben]) {
    await expect.poll(() => liveCapturedTracks(side.page)).toEqual([]);
    expect(await peerStates(side.page)).toEqual(['closed']);
  }
  expect([...amy.problems, ...ben.problems]).toEqual([]);
  await world().close(amy, ben);
});

test('the callee who leads the connection makes the offer', async () => {
  test.setTimeout(90_000);
  const [cat, dan] = await world().pair('cat', 'dan');
  await dan.page.getByRole('button', { name: 'Friend options' }).click();
  const switchOf = (friend: FriendPage) => friend.page.getByRole('switch', { name: 'I lead the connection' });
  await expect(dan.page.getByText('Off. Turn on if calls only work one way — then you always start the connection, so this friend can call you and still get through.')).toBeVisible();
  await switchOf(dan).click();
  await expect(switchOf(dan)).toBeChecked();
  await expect(dan.page.getByText("On — you always start the connection, whoever taps Call. Good when calls only connect when you're the caller.")).toBeVisible();
  await dan.page.keyboard.press('Escape');
  await expect.poll(() => world().server.api('/files/dm-cat-dan', undefined, { user: 'cat' }).then((a) => a.call_leader)).toBe('dan');

  // The caller learns it from the room's state (read every 4 s, every 2 s with the options open).
  await cat.page.getByRole('button', { name: 'Friend options' }).click();
  await expect(cat.page.getByText('@dan is set to lead the connection.')).toBeVisible(SLOW);
  await expect(switchOf(cat)).not.toBeChecked();
  await cat.page.keyboard.press('Escape');

  await ring(cat, dan);
  await callBanner(dan.page).getByRole('button', { name: 'Accept call' }).click();
  for (const side of [cat, dan]) await expect(callBar(side.page)).toHaveAttribute('data-phase', 'active', SLOW);
  await expectAudioFlowing(cat);
  expect([await offersMade(cat.page), await offersMade(dan.page)]).toEqual([0, 1]);
  await callBar(cat.page).getByRole('button', { name: 'End call' }).click();
  await expect(callBar(dan.page)).toBeHidden(SLOW);
  expect([...cat.problems, ...dan.problems]).toEqual([]);
  await world().close(cat, dan);
});

test('declining ends the call on both sides without a message to the caller', async () => {
  test.setTimeout(60_000);
  const [eve, fay] = await world().pair('eve', 'fay');
  await ring(eve, fay);
  await callBanner(fay.page).getByRole('button', { name: 'Decline' }).click();
  await expect(callBanner(fay.page)).toBeHidden();
  await expect(callBar(eve.page)).toBeHidden(SLOW);
  await expect(eve.page.getByRole('button', { name: 'Call', exact: true })).toBeEnabled();
  // The toast still shows the caller's own "Calling fay…" or nothing: no error was told.
  await expect(eve.page.locator('.status-toast[data-level="error"]')).toHaveCount(0);
  expect(await offersMade(eve.page)).toBe(0);
  expect([...eve.problems, ...fay.problems]).toEqual([]);
  await world().close(eve, fay);
});

test('an unanswered ring ends after 30 seconds with its message, and the callee stops ringing', async () => {
  test.setTimeout(60_000);
  const [gus, hal] = await world().pair('gus', 'hal', { gus: { clock: true } });
  await ring(gus, hal);
  // The page's clock also runs on by itself: the ring above may have taken seconds of it.
  await gus.page.clock.fastForward(20_000);
  await expect(callBar(gus.page)).toBeVisible();
  await gus.page.clock.fastForward(10_000);
  await expect(toast(gus.page)).toHaveText('No answer after 30 seconds. Call ended.');
  await expect(callBar(gus.page)).toBeHidden();
  await expect(callBanner(hal.page)).toBeHidden(SLOW);
  expect([...gus.problems, ...hal.problems]).toEqual([]);
  await world().close(gus, hal);
});

// The callee's WebRTC never takes the offer, so nobody answers and the connection never starts.
const OFFER_NEVER_TAKEN = `
  if (window.RTCPeerConnection) {
    window.RTCPeerConnection.prototype.setRemoteDescription = () => new Promise(() => {});
  }
`;

test('a call that never connects ends after 25 seconds with "Couldn\'t connect the call."', async () => {
  test.setTimeout(60_000);
  const [ida, jon] = await world().pair('ida', 'jon', { ida: { clock: true }, jon: { initScript: OFFER_NEVER_TAKEN } });
  await ring(ida, jon);
  await callBanner(jon.page).getByRole('button', { name: 'Accept call' }).click();
  await expect(callBar(ida.page)).toHaveAttribute('data-phase', 'connecting', SLOW);
  await expect.poll(() => offersMade(ida.page), SLOW).toBe(1);
  // As above, the clock ran on by itself while the offer was awaited.
  await ida.page.clock.fastForward(18_000);
  await expect(callBar(ida.page)).toHaveAttribute('data-phase', 'connecting');
  await ida.page.clock.fastForward(7_000);
  await expect(toast(ida.page)).toHaveText("Couldn't connect the call.");
  await expect(callBar(ida.page)).toBeHidden();
  // The caller's "end" reaches the callee, whose own call ends with it.
  await expect(callBar(jon.page)).toBeHidden(SLOW);
  expect([...ida.problems, ...jon.problems]).toEqual([]);
  await world().close(ida, jon);
});

test('a ring from a third friend during a call is refused and the call goes on', async () => {
  test.setTimeout(90_000);
  await world().accounts(['kim', 'lou', 'max']);
  const kim = await world().signIn('kim');
  const lou = await world().signIn('lou');
  const max = await world().signIn('max');
  await world().openConversation(kim, 'lou');
  await world().openConversation(lou, 'kim');
  await world().openConversation(max, 'kim');
  await ring(kim, lou);
  await callBanner(lou.page).getByRole('button', { name: 'Accept call' }).click();
  for (const side of [kim, lou]) await expect(callBar(side.page)).toHaveAttribute('data-phase', 'active', SLOW);

  // "Calling kim" lasts only until kim's refusal arrives, which a busy machine can bring before the
  // bar is next looked at: the page itself notes that the bar showed it.
  await max.page.evaluate(() => {
    const seen = window as unknown as { __sawCalling?: boolean };
    seen.__sawCalling = false;
    const look = () => {
      if (document.querySelector('[role="region"][aria-label="Voice call"]')?.textContent?.includes('Calling kim')) seen.__sawCalling = true;
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await max.page.getByRole('button', { name: 'Call', exact: true }).click();
  await expect.poll(() => max.page.evaluate(() => (window as unknown as { __sawCalling?: boolean }).__sawCalling), SLOW).toBe(true);
  // kim is busy: max's ring is refused, and kim never sees it.
  await expect(callBar(max.page)).toBeHidden(SLOW);
  await expect(callBanner(kim.page)).toHaveCount(0);
  await expect(kim.page.locator('.conversation__title')).toHaveText('lou');
  await expect(callBar(kim.page)).toHaveAttribute('data-phase', 'active');
  await expectAudioFlowing(kim);
  expect([...kim.problems, ...lou.problems, ...max.problems]).toEqual([]);
  await world().close(kim, lou, max);
});

test("a ring brings the caller's conversation into view on the callee's side", async () => {
  test.setTimeout(60_000);
  await world().accounts(['nia', 'oli', 'pam']);
  const nia = await world().signIn('nia');
  const oli = await world().signIn('oli');
  await world().openConversation(nia, 'oli');
  await world().openConversation(oli, 'pam');
  await nia.page.getByRole('button', { name: 'Call', exact: true }).click();
  await expect(callBanner(oli.page)).toContainText('@nia is calling...', SLOW);
  await expect(oli.page.locator('.conversation__title')).toHaveText('nia');
  // The chat, not the Artifacts view, is what comes into view.
  await expect(oli.page.getByRole('button', { name: /^Artifacts/ })).toHaveAttribute('aria-pressed', 'false');
  await expect(oli.page.getByRole('region', { name: 'Artifacts' })).toBeHidden();
  await callBanner(oli.page).getByRole('button', { name: 'Decline' }).click();
  await expect(callBar(nia.page)).toBeHidden(SLOW);
  expect([...nia.problems, ...oli.problems]).toEqual([]);
  await world().close(nia, oli);
});

test('signing out during a call ends it locally: the microphone stops and the connection closes', async () => {
  test.setTimeout(90_000);
  const [quin, rex] = await world().pair('quin', 'rex');
  await ring(quin, rex);
  await callBanner(rex.page).getByRole('button', { name: 'Accept call' }).click();
  for (const side of [quin, rex]) await expect(callBar(side.page)).toHaveAttribute('data-phase', 'active', SLOW);
  expect(await liveCapturedTracks(rex.page)).toEqual(['audio']);

  await rex.page.getByRole('button', { name: 'Settings' }).click();
  await rex.page.getByRole('button', { name: 'Sign out' }).click();
  await expect(rex.page.getByRole('heading', { name: 'Enter Brisel' })).toBeVisible();
  await expect.poll(() => liveCapturedTracks(rex.page)).toEqual([]);
  await expect.poll(() => peerStates(rex.page)).toEqual(['closed']);
  // The friend's side notices through its own connection and ends too.
  await expect(callBar(quin.page)).toBeHidden({ timeout: 45_000 });
  expect([...quin.problems, ...rex.problems]).toEqual([]);
  await world().close(quin, rex);
});

test('a blocked microphone makes "Call" fail with its text and Auto Fix, and rings nobody', async () => {
  test.setTimeout(60_000);
  const [sue, ted] = await world().pair('sue', 'ted', { sue: { captureDenied: true } });
  await sue.page.getByRole('button', { name: 'Call', exact: true }).click();
  await expect(toast(sue.page).locator('.status-toast__text')).toHaveText('Microphone permission is blocked. Allow it and try again.');
  await expect(toast(sue.page)).toHaveAttribute('data-level', 'error');
  await expect(callBar(sue.page)).toBeHidden();
  await expect(sue.page.getByRole('button', { name: 'Call', exact: true })).toBeEnabled();
  // In a plain browser the settings shortcut can only say where to go.
  await toast(sue.page).getByRole('button', { name: 'Auto Fix' }).click();
  await expect(toast(sue.page)).toHaveText('Open your system privacy/settings panel for this device.');
  const mailbox = await world().server.api('/signal/dm-sue-ted/ted?after=0', undefined, { user: 'ted' });
  expect(mailbox.messages).toEqual([]);
  expect(await liveCapturedTracks(sue.page)).toEqual([]);
  expect([...sue.problems, ...ted.problems]).toEqual([]);
  await world().close(sue, ted);
});
