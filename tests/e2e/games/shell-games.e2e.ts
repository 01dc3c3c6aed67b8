// The game library end to end: two friends in the real desktop shell (brisel --automation under
// WebKitWebDriver and Xvfb, one shell each) and friends in Chromium, a real brisel-server on
// loopback, and games published with `brisel-cli invoke publish_game` from release zips made
// here. The "game" is a script that notes its process id and arguments beside its install and
// then waits, so the test sees which role started where, with which address, and when it stops.
// Tailscale cannot exist here: each shell finds a stand-in `tailscale` first on PATH that prints
// its 100.x address; a Chromium friend's address reaches the server through its heartbeat.
// Each shell's native requests pass through a loopback relay (serverRelay.ts) that counts the
// manifests asked for and can hold a package download halfway, as a slow network would.
import { expect, test, type Page } from '@playwright/test';
import { execFile } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readdirSync, truncateSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { briselBinary, Display, readText, Scratch, ShellSession, until as untilWithin } from '../shell/shellHarness.ts';
import { RealtimeWorld, SLOW, type FriendPage } from '../realtime/twoFriends';
import { ServerRelay } from './serverRelay';

const run = promisify(execFile);
// Waits on a condition; the default leaves room for a busy machine (four engineers, two cores).
const until = <T>(what: string, probe: () => Promise<T | undefined | null | false>, ms = 20_000) => untilWithin(what, probe, ms);
const cliBinary = process.env.BRISEL_CLI_BIN ?? join(dirname(briselBinary), 'brisel-cli');
const PASSWORD = 'realtime-pass';

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary) || !existsSync(cliBinary), `no desktop shell or brisel-cli beside ${briselBinary}`);

/** One friend in a desktop shell of its own: own user folders, own tailnet address, own relay. */
class ShellFriend {
  readonly scratch = new Scratch();
  shell!: ShellSession;
  relay!: ServerRelay;

  constructor(
    readonly name: string,
    readonly tailnetIp: string,
  ) {}

  async start(display: Display, world: RealtimeWorld): Promise<void> {
    this.relay = await ServerRelay.start(world.server.origin);
    mkdirSync(this.scratch.path('bin'));
    mkdirSync(this.scratch.path('tmp'));
    writeFileSync(this.scratch.path('bin', 'tailscale'), `#!/bin/sh\nprintf '${this.tailnetIp}\\n'\n`);
    chmodSync(this.scratch.path('bin', 'tailscale'), 0o755);
    this.shell = new ShellSession(display, {
      ...this.scratch.userEnv(),
      BRISEL_AUTOMATION_WEB_DIR: world.server.desktopWebDir!,
      BRISEL_SERVER_URL: this.relay.origin,
      TMPDIR: this.scratch.path('tmp'),
      PATH: `${this.scratch.path('bin')}:${process.env.PATH}`,
    });
    await this.shell.start();
    // A first page load on a busy machine (two shells and Chromium start side by side) is slow.
    await this.shell.type('#signin-username', this.name, { ms: 45_000 });
    await this.shell.type('#signin-password', `${PASSWORD}\uE007`);
    await this.shell.find('.friend-row__main', 30_000);
  }

  async stop(): Promise<void> {
    await this.shell?.stop();
    await this.relay?.stop();
    // Games outlive the shell that started them: end the ones this test started.
    for (const game of ['duel', 'big-map', 'kart', 'rally', 'tag']) for (const { pid } of this.starts(game)) if (alive(pid)) process.kill(pid, 'SIGKILL');
    this.scratch.dispose();
  }

  /** Every start of `gameId` in this shell's installs: process id and arguments, in order. */
  starts(gameId: string): Array<{ pid: number; args: string }> {
    const folder = this.scratch.path('data', 'brisel', 'games', gameId);
    if (!existsSync(folder)) return [];
    const lines = readdirSync(folder, { recursive: true, encoding: 'utf8' })
      .filter((entry) => entry.endsWith('run.sh.starts'))
      .flatMap((entry) => readText(join(folder, entry)).split('\n').filter(Boolean));
    return lines.map((line) => {
      const space = line.indexOf(' ');
      return { pid: Number(line.slice(0, space)), args: line.slice(space + 1) };
    });
  }

  /** A first start downloads and unpacks the package: on a busy machine that takes seconds. */
  async waitForStarts(gameId: string, count: number): Promise<Array<{ pid: number; args: string }>> {
    try {
      return await until(`${count} start(s) of ${gameId} in ${this.name}'s shell`, async () => {
        const starts = this.starts(gameId);
        return starts.length >= count ? starts : undefined;
      }, 30_000);
    } catch (error) {
      const toast = await this.toastText().catch(() => '?');
      throw new Error(`${(error as Error).message}; its status toast reads ${JSON.stringify(toast)}`);
    }
  }

  async openConversation(friend: string): Promise<void> {
    await this.shell.find(`.friend-row__main[aria-label="${friend}"]`, 20_000);
    await this.shell.click(`.friend-row__main[aria-label="${friend}"]`);
    await this.shell.waitForText('.conversation__title', friend);
  }

  /** The text of the open dialog titled `title`, or null when there is none. */
  dialogText(title: string): Promise<string | null> {
    return this.shell.run(`${DIALOG}; const d = dialog(arguments[0]); return d ? d.textContent : null;`, [title]);
  }

  async waitForDialog(title: string, ms = 20_000): Promise<string> {
    return until(`the "${title}" dialog in ${this.name}'s shell`, () => this.dialogText(title), ms);
  }

  async waitForNoDialog(title: string, ms = 20_000): Promise<void> {
    await until(`the "${title}" dialog closed in ${this.name}'s shell`, async () => (await this.dialogText(title)) === null, ms);
  }

  /** Clicks the button reading `label` in the dialog titled `title` (once both are there). */
  async clickInDialog(title: string, label: string, row?: string): Promise<void> {
    await until(`"${label}" in the "${title}" dialog of ${this.name}'s shell`, () =>
      this.shell.run<boolean>(
        `${DIALOG};
         const d = dialog(arguments[0]);
         const scope = d && arguments[2] ? Array.from(d.querySelectorAll('.game-row')).find((r) => r.querySelector('strong')?.textContent === arguments[2]) : d;
         const button = scope && Array.from(scope.querySelectorAll('button')).find((b) => b.textContent.trim() === arguments[1]);
         if (!button) return false;
         button.click();
         return true;`,
        [title, label, row ?? null],
      ),
    );
  }

  /**
   * "Games" on the open conversation, until the Games dialog opens: the friend's tailnet address
   * arrives with the friend list a few seconds after the friend's first heartbeat, and until then
   * the button opens the Tailscale setup instead (closed again here).
   */
  async openGames(friend: string): Promise<void> {
    await until(`the Games dialog with ${friend} in ${this.name}'s shell`, async () => {
      if ((await this.dialogText('Tailscale setup')) !== null) await this.clickInDialog('Tailscale setup', 'Close');
      await this.shell.run(`Array.from(document.querySelectorAll('.conversation__actions button')).find((b) => b.textContent.trim() === 'Games').click();`);
      return (await until('a dialog', async () => (await this.dialogText(`Games with ${friend}`)) ?? (await this.dialogText('Tailscale setup')), 10_000)).startsWith('Games');
    }, 40_000);
  }

  /** Closes the dialog titled `title` with its "Close" (✕) button. */
  async closeDialog(title: string): Promise<void> {
    await this.shell.run(`${DIALOG}; dialog(arguments[0])?.querySelector('button[aria-label="Close"]')?.click();`, [title]);
    await this.waitForNoDialog(title);
  }

  toastText(): Promise<string> {
    return this.shell.textOf('.status-toast__text');
  }
}

// Finds an open dialog by its title (the Radix dialogs of the page, or the Tailscale setup's label).
const DIALOG = `const dialog = (title) => Array.from(document.querySelectorAll('[role="dialog"]')).find((d) =>
  d.getAttribute('aria-label') === title || d.querySelector('.dialog__title')?.textContent.trim() === title)`;

function alive(pid: number): boolean {
  return existsSync(`/proc/${pid}`);
}

/** The game's release zip: a launch script that notes "PID ARGS" and waits, and `padMiB` of zeros. */
async function releaseZip(project: string, slug: string, padMiB = 0): Promise<void> {
  const content = join(project, 'content');
  mkdirSync(content, { recursive: true });
  mkdirSync(join(project, 'build'), { recursive: true });
  writeFileSync(join(content, 'run.sh'), '#!/bin/sh\necho "$$ $*" >> "$0.starts"\nexec sleep 120\n');
  chmodSync(join(content, 'run.sh'), 0o755);
  const files = ['run.sh'];
  if (padMiB > 0) {
    writeFileSync(join(content, 'data.pck'), '');
    truncateSync(join(content, 'data.pck'), padMiB * 1024 * 1024);
    files.push('data.pck');
  }
  // Stored, not deflated: the package is as large as its content.
  await run('zip', ['-q', '-0', join(project, 'build', `${slug}-linux.zip`), ...files], { cwd: content });
}

const display = new Display();
const hana = new ShellFriend('hana', '100.64.0.11');
const joel = new ShellFriend('joel', '100.127.0.22');
const scratch = new Scratch();
let world: RealtimeWorld;
// Chromium friends, signed in early so their heartbeats have reached the server when needed.
let uma: FriendPage;
let ivy: FriendPage;
let listed: Array<{ game_id: string; version: string }> = [];

/** Publishes the games with brisel-cli, as a studio's build script would. */
async function publishGames(): Promise<void> {
  const studio = await world.server.api('/friends/register', { name: 'studio', display: 'studio', password: PASSWORD, role: 'developer', mode: 'create' });
  const env = { ...process.env, HOME: scratch.path('home'), BRISEL_SERVER_URL: world.server.origin, BRISEL_SESSION: String(studio.session) };
  for (const [name, slug, padMiB] of [['Duel', 'duel', 0], ['Kart', 'kart', 0], ['Big Map', 'big-map', 2], ['Rally', 'rally', 0], ['Tag', 'tag', 0]] as const) {
    await releaseZip(scratch.path('home', slug), slug, padMiB);
    const { stdout } = await run(cliBinary, ['invoke', 'publish_game', JSON.stringify({ projectPath: `~/${slug}`, name })], { env });
    expect(JSON.parse(stdout)).toEqual({ ok: true, message: `Published ${name} for 1 platform(s).`, published: ['linux-x86_64'] });
  }
  // How Duel starts for each role: the server's settings file of the game.
  const duelFolder = join(dirname(world.server.webDir), 'data', 'games', 'duel');
  writeFileSync(join(duelFolder, 'network.json'), JSON.stringify({ launch_args: ['--solo'], host_args: ['--host', '{game_id}'], join_args: ['--join', '{host}:7777'] }));
  listed = ((await world.server.api('/games/list', undefined, { user: 'hana' })) as unknown as { games: typeof listed }).games;
  expect(listed.map((g) => g.game_id).sort()).toEqual(['big-map', 'duel', 'kart', 'rally', 'tag']);
  expect(listed.map((g) => g.version.length)).toEqual([10, 10, 10, 10, 10]);
}

test.beforeAll(async () => {
  test.setTimeout(240_000);
  world = await RealtimeWorld.start({ desktopBundle: true });
  await world.accounts(['hana', 'joel', 'uma', 'ivy']);
  await display.start();
  // Side by side: publishing, the two shells, the two Chromium friends.
  const shells = async () => {
    await Promise.all([hana.start(display, world), joel.start(display, world)]);
    await Promise.all([hana.openConversation('joel'), joel.openConversation('hana')]);
  };
  const browsers = async () => {
    [uma, ivy] = await Promise.all([browserFriendOnTailnet('uma', '100.100.0.33'), world.signIn('ivy')]);
  };
  await Promise.all([publishGames(), shells(), browsers()]);
});

test.afterAll(async () => {
  await Promise.all([hana.stop(), joel.stop()]);
  await display.stop();
  await world?.stop();
  scratch.dispose();
});

/** Hana's mailbox for joel's room: its highest id now. */
async function hanaMailboxEnd(): Promise<number> {
  return Number((await world.server.api('/signal/dm-hana-joel/hana?after=0', undefined, { user: 'hana' })).last_id);
}

/**
 * Waits until joel's "game-accept" for `gameId` is in hana's mailbox after `cursor`, then puts a
 * marker behind it: a "game-accept" for a game that does not exist, whose failed launch shows a
 * toast. Once that toast shows, hana's page has handled the accept before it.
 */
async function markAfterAccept(cursor: number, gameId: string, ghost: string): Promise<void> {
  await until(`joel\u2019s game-accept for ${gameId} stored for hana`, async () =>
    JSON.stringify(await world.server.api(`/signal/dm-hana-joel/hana?after=${cursor}`, undefined, { user: 'hana' })).includes(`"t":"game-accept","gameId":"${gameId}"`));
  await world.server.api('/signal/dm-hana-joel/hana', { from: 'joel', payload: { t: 'game-accept', gameId: ghost.toLowerCase(), game: ghost } }, { user: 'joel' });
  await until(`the launch failure of ${ghost}`, async () => (await hana.toastText()).startsWith(`Couldn't launch ${ghost}`));
  expect(await hana.toastText()).toBe(`Couldn't launch ${ghost}: The server answered with HTTP status 404.`);
}

test('invite and accept: the joiner starts the game at the host\u2019s tailnet address, then the host starts it', async () => {
  test.setTimeout(90_000);
  // Each shell learns the other's tailnet address with its friend list, a few seconds after the
  // other's first heartbeat; until then "Games" and "Play" open the Tailscale setup instead.
  await Promise.all([hana.openGames('joel'), joel.openGames('hana')]);
  await joel.closeDialog('Games with hana');
  const games = await hana.dialogText('Games with joel');
  expect(games).toContain('Published games available to play together.');
  // Rows in the server's order, each "v" + the first 8 characters of the version stamp.
  expect(await hana.shell.textOf('[role="dialog"] .game-row__meta')).toBe(listed.map((g) => `v${g.version.slice(0, 8)} · ${g.game_id}`).join('|'));
  await hana.clickInDialog('Games with joel', 'Invite', 'Duel');
  expect(await hana.waitForDialog('Invite sent')).toContain('Waiting for joel to accept Duel.Invite is pending');
  await hana.waitForNoDialog('Games with joel');

  expect(await joel.waitForDialog('Game invite')).toContain('@hana wants to play Duel with you.');
  await joel.clickInDialog('Game invite', 'Play');
  const [joined] = await joel.waitForStarts('duel', 1);
  expect(joined!.args).toBe('--join 100.64.0.11:7777');
  await joel.waitForNoDialog('Game invite');

  // Joel's "game-accept" reaches hana: her dialog closes and she hosts.
  await hana.waitForNoDialog('Invite sent');
  const [hosted] = await hana.waitForStarts('duel', 1);
  expect(hosted!.args).toBe('--host duel');
  expect([alive(joined!.pid), alive(hosted!.pid)]).toEqual([true, true]);
});

test('game-reject stops the game the host started', async () => {
  test.setTimeout(60_000);
  const [hosted] = hana.starts('duel');
  expect(hosted && alive(hosted.pid)).toBe(true);
  await hana.openGames('joel');
  await hana.clickInDialog('Games with joel', 'Invite', 'Duel');
  await hana.waitForDialog('Invite sent');
  await joel.waitForDialog('Game invite');
  await joel.clickInDialog('Game invite', 'Decline');
  await joel.waitForNoDialog('Game invite');

  await hana.waitForNoDialog('Invite sent');
  await until('the host\u2019s game process gone', async () => !alive(hosted!.pid));
  // Only the declined side stops: the joiner's game of the first round goes on.
  expect(alive(joel.starts('duel')[0]!.pid)).toBe(true);
  expect(hana.starts('duel')).toHaveLength(1);
});

test('game-reject while the host\u2019s "Launch game" is still downloading calls the launch off: the game never starts', async () => {
  test.setTimeout(60_000);
  const held = hana.relay.holdNextPackage(100);
  await hana.openGames('joel');
  await hana.clickInDialog('Games with joel', 'Invite', 'Tag');
  await hana.clickInDialog('Invite sent', 'Launch game');
  await held.reached();
  await joel.clickInDialog('Game invite', 'Decline');
  await joel.waitForNoDialog('Game invite');

  await until('the stopped launch\u2019s toast', async () =>
    (await hana.toastText()) === "Couldn't launch Tag: The launch of Tag was stopped before the game started.");
  held.release();
  // No half download is left, nothing was unpacked, and nothing started.
  expect(readdirSync(hana.scratch.path('tmp')).filter((name) => name.startsWith('brisel-tag-'))).toEqual([]);
  expect(existsSync(hana.scratch.path('data', 'brisel', 'games', 'tag', versionOf('tag'), 'run.sh'))).toBe(false);
  expect(hana.starts('tag')).toEqual([]);
});

test('"Launch game" and then "game-accept": the host\u2019s game starts once', async () => {
  test.setTimeout(60_000);
  const manifestsBefore = hana.relay.count('/games/manifest/duel.json');
  const cursor = await hanaMailboxEnd();
  await hana.openGames('joel');
  await hana.clickInDialog('Games with joel', 'Invite', 'Duel');
  await hana.clickInDialog('Invite sent', 'Launch game');
  await hana.waitForNoDialog('Invite sent');
  const hosted = (await hana.waitForStarts('duel', 2))[1]!;
  expect(hosted.args).toBe('--host duel');

  await joel.clickInDialog('Game invite', 'Play');
  await joel.waitForStarts('duel', 2);
  await joel.waitForNoDialog('Game invite');
  await markAfterAccept(cursor, 'duel', 'Ghost');

  expect(hana.relay.count('/games/manifest/duel.json') - manifestsBefore).toBe(1);
  expect(hana.starts('duel')).toHaveLength(2);
  expect(alive(hosted.pid)).toBe(true);
});

test('"game-accept" while the host\u2019s "Launch game" is still downloading: the game starts once', async () => {
  test.setTimeout(60_000);
  // Rally is not installed yet: hana's launch waits in its download while joel accepts.
  const held = hana.relay.holdNextPackage(100);
  const cursor = await hanaMailboxEnd();
  await hana.openGames('joel');
  await hana.clickInDialog('Games with joel', 'Invite', 'Rally');
  await hana.clickInDialog('Invite sent', 'Launch game');
  await hana.waitForNoDialog('Invite sent');
  await held.reached();

  await joel.clickInDialog('Game invite', 'Play');
  expect((await joel.waitForStarts('rally', 1))[0]!.args).toBe('');
  await joel.waitForNoDialog('Game invite');
  await markAfterAccept(cursor, 'rally', 'Phantom');
  expect(hana.relay.count('/games/manifest/rally.json')).toBe(1);

  held.release();
  const [hosted] = await hana.waitForStarts('rally', 1);
  expect(hana.relay.count('/games/manifest/rally.json')).toBe(1);
  expect(alive(hosted!.pid)).toBe(true);
});

/** Records every progress text the page shows, in order, however briefly. */
function recordProgress(friend: ShellFriend): Promise<unknown> {
  return friend.shell.run(`
    window.__progressSeen = [];
    new MutationObserver(() => {
      for (const line of document.querySelectorAll('.game-progress__text')) {
        if (window.__progressSeen[window.__progressSeen.length - 1] !== line.textContent) window.__progressSeen.push(line.textContent);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
}

/** Waits for a download line of the 2 MiB package in `css` while its download is held halfway. */
async function heldDownloadLine(friend: ShellFriend, css: string): Promise<string> {
  // Held after 1 MiB of about 2 MiB; reports come about every 1%. The relay reaches the hold
  // before a busy page has shown the reports of the bytes already through, so the line may
  // still be catching up when first read.
  const percentOf = (text: string) => Number(/\((\d+)%\)/.exec(text)![1]);
  const line = await until(`a download line of at least 40% in ${css} of ${friend.name}'s shell`, async () => {
    const text = await friend.shell.textOf(css);
    return /^Downloading \d\.\d of 2\.0 MB \(\d+%\)$/.test(text) && percentOf(text) >= 40 ? text : undefined;
  });
  expect(percentOf(line)).toBeLessThanOrEqual(50);
  return line;
}

test('a first launch shows the download, bytes of total, then unpacking, in the "Game invite" dialog and the game\u2019s row', async () => {
  test.setTimeout(60_000);
  await hana.openGames('joel');
  await hana.clickInDialog('Games with joel', 'Invite', 'Big Map');
  await joel.waitForDialog('Game invite');
  await recordProgress(joel);
  const joining = joel.relay.holdNextPackage(1024 * 1024);
  const hosting = hana.relay.holdNextPackage(1024 * 1024);
  await joel.clickInDialog('Game invite', 'Play');
  await joining.reached();
  const halfway = await heldDownloadLine(joel, '[role="dialog"] .game-progress__text');
  joining.release();

  await joel.waitForStarts('big-map', 1);
  await joel.waitForNoDialog('Game invite');
  const seen = await joel.shell.run<string[]>('return window.__progressSeen;');
  expect(seen[0]).toBe('Downloading 0.0 of 2.0 MB (0%)');
  expect(seen).toContain(halfway);
  expect(seen[seen.length - 1]).toBe('Unpacking…');
  // A finished launch leaves no progress behind.
  expect(await joel.shell.textOf('.game-progress__text')).toBe('');

  // Joel's accept starts hana's first launch; her Games dialog shows it in the game's row.
  await hosting.reached();
  await hana.openGames('joel');
  await heldDownloadLine(hana, '[role="dialog"] .game-row .game-progress__text');
  const rowsWithProgress = `return Array.from(document.querySelectorAll('[role="dialog"] .game-row'))
    .filter((row) => row.querySelector('.game-progress__text')).map((row) => row.querySelector('strong').textContent);`;
  expect(await hana.shell.run(rowsWithProgress)).toEqual(['Big Map']);
  await recordProgress(hana);
  hosting.release();
  await hana.waitForStarts('big-map', 1);
  await until('the row\u2019s progress gone', async () => (await hana.shell.textOf('.game-progress__text')) === '');
  expect((await hana.shell.run<string[]>('return window.__progressSeen;')).at(-1)).toBe('Unpacking…');
  await hana.clickInDialog('Games with joel', '\u2715');
  await hana.waitForNoDialog('Games with joel');
});

/** A Chromium friend whose computer is on the tailnet: its heartbeats carry the address. */
async function browserFriendOnTailnet(name: string, ip: string): Promise<FriendPage> {
  const friend = await world.signIn(name);
  await friend.context.route('**/friends/heartbeat', (route) =>
    route.continue({ postData: JSON.stringify({ ...JSON.parse(route.request().postData() ?? '{}'), tailscale_ip: ip }) }));
  await world.server.api('/friends/heartbeat', { name, tailscale_ip: ip }, { user: name });
  return friend;
}

const dialog = (page: Page, name: string) => page.getByRole('dialog', { name });

function versionOf(gameId: string): string {
  return listed.find((g) => g.game_id === gameId)!.version;
}

test('in the browser, accepting and "Launch game" open the game\u2019s manifest in a tab; the shell hosts', async () => {
  test.setTimeout(60_000);
  await world.openConversation(uma, 'hana');
  await hana.openConversation('uma');
  await hana.openGames('uma');
  await hana.clickInDialog('Games with uma', 'Invite', 'Kart');
  await expect(dialog(uma.page, 'Game invite')).toContainText('@hana wants to play Kart with you.', SLOW);
  const tab = uma.context.waitForEvent('page');
  await dialog(uma.page, 'Game invite').getByRole('button', { name: 'Play' }).click();
  const manifest = await tab;
  await manifest.waitForLoadState();
  expect(new URL(manifest.url()).origin + new URL(manifest.url()).pathname).toBe(`${world.server.origin}/games/manifest/kart.json`);
  expect(JSON.parse(await manifest.locator('body').innerText())).toMatchObject({ game_id: 'kart', game: 'Kart' });
  await expect(dialog(uma.page, 'Game invite')).toBeHidden();

  await hana.waitForNoDialog('Invite sent');
  expect((await hana.waitForStarts('kart', 1))[0]!.args).toBe('');
  await manifest.close();

  // The browser as host: "Launch game" opens the manifest too; the invitation reaches hana, who
  // declines it without starting anything.
  await uma.page.getByRole('button', { name: 'Games', exact: true }).click();
  await dialog(uma.page, 'Games with hana').locator('.game-row', { hasText: 'Duel' }).getByRole('button', { name: 'Invite' }).click();
  const hostTab = uma.context.waitForEvent('page');
  await dialog(uma.page, 'Invite sent').getByRole('button', { name: 'Launch game' }).click();
  expect(new URL((await hostTab).url()).pathname).toBe('/games/manifest/duel.json');
  await expect(dialog(uma.page, 'Invite sent')).toBeHidden();
  expect(await hana.waitForDialog('Game invite')).toContain('@uma wants to play Duel with you.');
  await hana.clickInDialog('Game invite', 'Decline');
  await hana.waitForNoDialog('Game invite');
  expect(hana.starts('duel')).toHaveLength(2);
  expect(uma.problems).toEqual([]);
  await world.close(uma);
});

test('a friend without a tailnet address: "Games" and "Play" open the Tailscale setup with their toasts', async () => {
  test.setTimeout(60_000);
  await hana.openConversation('ivy');
  await hana.shell.run(`Array.from(document.querySelectorAll('.conversation__actions button')).find((b) => b.textContent.trim() === 'Games').click();`);
  expect(await hana.waitForDialog('Tailscale setup')).toContain('@ivy');
  await until('the Games toast', async () => (await hana.toastText()) === 'Set up Tailscale with @ivy first. Brisel will use the 100.x IP automatically after that.');
  expect(await hana.dialogText('Games with ivy')).toBeNull();
  await hana.clickInDialog('Tailscale setup', 'Close');
  await hana.waitForNoDialog('Tailscale setup');

  // Ivy invites from Chromium; hana's "Play" needs ivy's address and sends her to the setup.
  await world.openConversation(ivy, 'hana');
  await ivy.page.getByRole('button', { name: 'Games', exact: true }).click();
  await dialog(ivy.page, 'Games with hana').locator('.game-row', { hasText: 'Duel' }).getByRole('button', { name: 'Invite' }).click();
  await expect(dialog(ivy.page, 'Invite sent')).toContainText('Waiting for hana to accept Duel.');
  await hana.waitForDialog('Game invite');
  await hana.clickInDialog('Game invite', 'Play');
  await hana.waitForDialog('Tailscale setup');
  await until('the Play toast', async () => (await hana.toastText()) === '@ivy does not have a Tailnet IP in Brisel yet. Finish Tailscale setup, then try again.');
  expect(await hana.dialogText('Game invite')).toContain('@ivy wants to play Duel with you.');
  expect(hana.starts('duel')).toHaveLength(2);

  await hana.clickInDialog('Tailscale setup', 'Close');
  await hana.clickInDialog('Game invite', 'Decline');
  await expect(dialog(ivy.page, 'Invite sent')).toBeHidden(SLOW);
  expect(ivy.problems).toEqual([]);
  await world.close(ivy);
});
