// Two friends for the realtime tests: one Chromium with fake capture devices and loopback WebRTC,
// a real brisel-server, two accounts made friends on the server, each signed in in a context of
// its own with the other's conversation open.
import { chromium, expect, test, type Browser, type BrowserContext, type Page } from '@playwright/test';
import { startMessagingServer, type MessagingServer, type MessagingServerOptions } from '../messaging/messagingServer';

const chromiumPath = process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium';

/** Fake microphone, camera and a 1280×720 screen without prompts; host candidates on loopback. */
export const MEDIA_FLAGS = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--allow-loopback-in-peer-connection'];

export const SLOW = { timeout: 15_000 };

/** The media browser; `denyCapture` makes it refuse every capture prompt, as a user who blocks it. */
export function launchMediaBrowser(denyCapture = false): Promise<Browser> {
  const args = denyCapture ? MEDIA_FLAGS.map((flag) => (flag === '--use-fake-ui-for-media-stream' ? `${flag}=deny` : flag)) : MEDIA_FLAGS;
  return chromium.launch({ executablePath: chromiumPath, headless: true, args });
}

export interface FriendPage {
  readonly name: string;
  readonly page: Page;
  readonly context: BrowserContext;
  /** Uncaught errors of the page: a realtime failure must never be one. */
  readonly problems: string[];
}

export interface FriendOptions {
  /** Runs in the page before its own scripts (e.g. to take WebRTC away). */
  readonly initScript?: string;
  /** Installs Playwright's clock before the page loads. */
  readonly clock?: boolean;
  /** The page runs in a browser that refuses every capture prompt. */
  readonly captureDenied?: boolean;
}

const PASSWORD = 'realtime-pass';

export class RealtimeWorld {
  private denying: Browser | null = null;

  private constructor(
    readonly server: MessagingServer,
    readonly browser: Browser,
  ) {}

  static async start(options: MessagingServerOptions = {}): Promise<RealtimeWorld> {
    const server = await startMessagingServer(options);
    try {
      return new RealtimeWorld(server, await launchMediaBrowser());
    } catch (error) {
      await server.stop();
      throw error;
    }
  }

  async stop(): Promise<void> {
    await this.denying?.close().catch(() => undefined);
    await this.browser.close().catch(() => undefined);
    await this.server.stop();
  }

  /** Registers the accounts and makes every pair of them friends, on the server. */
  async accounts(names: readonly string[]): Promise<void> {
    for (const name of names) {
      const answer = await this.server.api('/friends/register', { name, display: name, password: PASSWORD, role: 'user', mode: 'create' });
      expect(answer.ok, `register ${name}: ${JSON.stringify(answer)}`).toBe(true);
    }
    for (let i = 0; i < names.length; i++) {
      for (let j = i + 1; j < names.length; j++) {
        const [from, to] = [names[i]!, names[j]!];
        const sent = await this.server.api('/friends/request', { from, to }, { user: from });
        expect(sent.ok, `request ${from} → ${to}: ${JSON.stringify(sent)}`).toBe(true);
        await this.server.api('/friends/respond', { from, to, accept: true }, { user: to });
      }
    }
  }

  /** Signs `name` in through the sign-in screen of a new context. */
  async signIn(name: string, options: FriendOptions = {}): Promise<FriendPage> {
    const browser = options.captureDenied ? (this.denying ??= await launchMediaBrowser(true)) : this.browser;
    const context = await browser.newContext(options.captureDenied ? {} : { permissions: ['microphone', 'camera'] });
    await context.addInitScript(PEER_SPY);
    if (options.initScript) await context.addInitScript(options.initScript);
    const page = await context.newPage();
    if (options.clock) await page.clock.install();
    const problems: string[] = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`${this.server.origin}/`);
    await page.getByLabel('Username').fill(name);
    await page.getByLabel('Password').fill(PASSWORD);
    await page.getByRole('button', { name: 'Sign in' }).click();
    await expect(friendsColumn(page)).toBeVisible(SLOW);
    return { name, page, context, problems };
  }

  /** Opens `friend`'s conversation (once the friend list has it). */
  async openConversation(who: FriendPage, friend: string): Promise<void> {
    await friendsColumn(who.page).getByRole('button', { name: friend, exact: true }).click(SLOW);
    await expect(who.page.locator('.conversation__title')).toHaveText(friend);
  }

  /** Two signed-in friends, each with the other's conversation open. */
  async pair(first: string, second: string, options: { [name: string]: FriendOptions } = {}): Promise<[FriendPage, FriendPage]> {
    await this.accounts([first, second]);
    const a = await this.signIn(first, options[first]);
    const b = await this.signIn(second, options[second]);
    await this.openConversation(a, second);
    await this.openConversation(b, first);
    return [a, b];
  }

  async close(...friends: FriendPage[]): Promise<void> {
    await Promise.all(friends.map((friend) => friend.context.close()));
  }
}

/**
 * One world for all the tests of the calling file: started before the first (a bundle build and
 * a browser launch take a while), stopped after the last. Call the answer to reach it.
 */
export function worldForFile(options: MessagingServerOptions = {}): () => RealtimeWorld {
  let world: RealtimeWorld | undefined;
  test.beforeAll(async () => {
    test.setTimeout(180_000);
    world = await RealtimeWorld.start(options);
  });
  test.afterAll(async () => {
    await world?.stop();
  });
  return () => {
    if (!world) throw new Error('The realtime world did not start.');
    return world;
  };
}

export const friendsColumn = (page: Page) => page.getByRole('complementary', { name: 'Friends' });

/**
 * Keeps every RTCPeerConnection the page makes in `window.__peers`, counts the offers it creates
 * in `window.__offers` and keeps every captured stream in `window.__captures`, so a test can read
 * stats, see which side offered and check that nothing is left capturing.
 */
export const PEER_SPY = `
  (() => {
    window.__captures = [];
    window.__refusedCaptures = [];
    const devices = navigator.mediaDevices;
    if (devices) {
      for (const name of ['getUserMedia', 'getDisplayMedia']) {
        const original = devices[name] && devices[name].bind(devices);
        if (!original) continue;
        devices[name] = async (...args) => {
          try {
            const stream = await original(...args);
            window.__captures.push(stream);
            return stream;
          } catch (error) {
            window.__refusedCaptures.push(name + ': ' + (error && error.name));
            throw error;
          }
        };
      }
    }
    const Original = window.RTCPeerConnection;
    if (!Original) return;
    window.__peers = [];
    window.__offers = 0;
    window.RTCPeerConnection = class extends Original {
      constructor(...args) { super(...args); window.__peers.push(this); }
      createOffer(...args) { window.__offers++; return super.createOffer(...args); }
    };
  })();
`;

/** Audio packets received so far by the page's newest peer connection. */
export function audioPacketsReceived(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const peers = (window as unknown as { __peers?: RTCPeerConnection[] }).__peers ?? [];
    const newest = peers[peers.length - 1];
    if (!newest) return 0;
    let packets = 0;
    (await newest.getStats()).forEach((s: { type: string; kind?: string; packetsReceived?: number }) => {
      if (s.type === 'inbound-rtp' && s.kind === 'audio') packets += s.packetsReceived ?? 0;
    });
    return packets;
  });
}

/** Tracks of captured streams that are still live (a finished call or share leaves none). */
export function liveCapturedTracks(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    ((window as unknown as { __captures?: MediaStream[] }).__captures ?? []).flatMap((s) => s.getTracks().filter((t) => t.readyState === 'live').map((t) => t.kind)),
  );
}

/** The capture requests the browser refused, as "getDisplayMedia: NotAllowedError". */
export const refusedCaptures = (page: Page) => page.evaluate(() => (window as unknown as { __refusedCaptures?: string[] }).__refusedCaptures ?? []);

/** The connection states of every peer connection the page made. */
export const peerStates = (page: Page) => page.evaluate(() => ((window as unknown as { __peers?: RTCPeerConnection[] }).__peers ?? []).map((p) => p.connectionState));

export const offersMade = (page: Page) => page.evaluate(() => (window as unknown as { __offers?: number }).__offers ?? 0);

export const callBar = (page: Page) => page.getByRole('region', { name: 'Voice call' });
export const callBanner = (page: Page) => page.getByRole('alertdialog', { name: 'Incoming call' });
export const toast = (page: Page) => page.locator('.status-toast');

/** Takes WebRTC away before the page's scripts run, as in a webview built without it. */
export const NO_WEBRTC = `
  delete window.RTCPeerConnection;
  delete window.webkitRTCPeerConnection;
`;

export const screenPanel = (page: Page) => page.getByRole('region', { name: 'Remote screen' });
export const screenBanner = (page: Page) => page.getByRole('group', { name: 'Remote screen invitation' });

/** The presenter invites the open conversation's friend; the friend accepts. */
export async function shareScreen(presenter: FriendPage, viewer: FriendPage, quality: '1080p' | '720p' | '480p' = '1080p'): Promise<void> {
  const invite = presenter.page.getByRole('button', { name: 'Remote Screen' });
  await expect(invite).toHaveAttribute('title', 'Invite remote screen');
  await invite.click();
  const dialog = presenter.page.getByRole('dialog', { name: 'Share your screen' });
  await dialog.getByRole('radio', { name: new RegExp(`^${quality}`) }).click();
  await dialog.getByRole('button', { name: 'Invite remote screen' }).click();
  await expect(toast(presenter.page)).toHaveText(`Inviting ${viewer.name} to remote screen…`);
  await expect(invite).toBeDisabled();
  await expect(invite).toHaveAttribute('title', 'Already sharing your remote screen');
  await expect(screenBanner(viewer.page)).toContainText(`@${presenter.name} invited you to remote screen`, SLOW);
  await screenBanner(viewer.page).getByRole('button', { name: 'Accept remote screen' }).click();
  await expect(screenBanner(viewer.page)).toBeHidden();
}
