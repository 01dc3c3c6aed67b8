import { describe, expect, it } from 'vitest';
import type { Friend } from '../messaging/api/types';
import { GameSession } from './gameSession';

const TAILNET_BOB: Friend = { name: 'bob', display: 'Bob B', ip: '100.64.1.2' };
const PLAIN_CAROL: Friend = { name: 'carol', ip: '192.168.1.5' };

interface Outcome {
  launch?: 'ok' | string | Error | null;
  stop?: 'ok' | string | Error;
  /** Launches answer only once this settles (a first launch still downloading). */
  gate?: Promise<void>;
}

function session(outcome: Outcome = {}, friends: Friend[] = [TAILNET_BOB, PLAIN_CAROL]) {
  const log: string[] = [];
  const games = new GameSession({
    launch: (gameId, role, hostIp) => {
      log.push(`launch ${gameId} ${role} ${hostIp ?? '-'}`);
      const o = 'launch' in outcome ? outcome.launch : 'ok';
      return (outcome.gate ?? Promise.resolve()).then(() => (o === 'ok' ? 'Launched' : Promise.reject(o)));
    },
    stop: (gameId) => {
      log.push(`stop ${gameId}`);
      const o = outcome.stop ?? 'ok';
      return o === 'ok' ? Promise.resolve('Stopped') : Promise.reject(o);
    },
    toast: (text, level) => log.push(`toast ${level ?? '-'} ${text}`),
    openTailscaleSetup: (friend) => log.push(`tailscale ${friend.name}`),
    signals: {
      inviteGame: (gameId, game) => log.push(`send game-invite ${gameId} ${game}`),
      acceptGame: () => log.push('send game-accept'),
      rejectGame: () => log.push('send game-reject'),
      currentPeer: () => 'bob',
    },
    friends: () => friends,
  });
  return { games, log };
}

describe('Games dialog and sending', () => {
  it('opens for a Tailnet friend and sends the invitation from a row', () => {
    const { games, log } = session();
    games.openGames(TAILNET_BOB);
    expect(games.snapshot().gamesFor).toBe(TAILNET_BOB);
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    expect(games.snapshot()).toEqual({ gamesFor: null, sent: { gameId: 'g1', game: 'Space Race', friend: 'Bob B' }, played: null });
    expect(log).toEqual(['send game-invite g1 Space Race']);
  });

  it('sends a friend without a Tailnet address to the Tailscale setup', () => {
    const { games, log } = session();
    games.openGames(PLAIN_CAROL);
    expect(games.snapshot().gamesFor).toBeNull();
    games.invite(PLAIN_CAROL, 'g1', 'Space Race');
    expect(games.snapshot().sent).toBeNull();
    expect(log).toEqual([
      'tailscale carol',
      'toast - Set up Tailscale with @carol first. Brisel will use the 100.x IP automatically after that.',
      'tailscale carol',
      'toast - @carol is not on your Tailnet yet. Finish the setup, then invite them again.',
    ]);
  });
});

describe('the address at "Invite" time', () => {
  it.each([
    ['lost it since', { name: 'bob', display: 'Bob B' }, ['tailscale bob', 'toast - @bob is not on your Tailnet yet. Finish the setup, then invite them again.']],
    ['gained it since', { name: 'carol', ip: '100.127.0.9' }, ['send game-invite g1 Space Race']],
  ] as const)('follows the friend list when the friend %s', (_, now, expected) => {
    const { games, log } = session({}, [now]);
    const opened = now.name === 'bob' ? TAILNET_BOB : PLAIN_CAROL;
    games.invite(opened, 'g1', 'Space Race');
    expect(log).toEqual(expected);
  });
});

describe('answers to a sent invitation', () => {
  it('"Launch game" then "game-accept" starts the game once', async () => {
    const { games, log } = session();
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await games.launchSent();
    expect(games.snapshot().played).toEqual({ gameId: 'g1', game: 'Space Race', friend: 'Bob B' });
    await games.accepted('g1', 'Space Race');
    expect(log.filter((l) => l.startsWith('launch'))).toEqual(['launch g1 host -']);
  });

  it('"game-accept" while the "Launch game" launch is still under way starts the game once', async () => {
    let finish!: () => void;
    const { games, log } = session({ gate: new Promise<void>((done) => (finish = done)) });
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    const launching = games.launchSent();
    const accepting = games.accepted('g1', 'Space Race');
    finish();
    await Promise.all([launching, accepting]);
    expect(games.snapshot().played).toEqual({ gameId: 'g1', game: 'Space Race', friend: 'Bob B' });
    expect(log.filter((l) => l.startsWith('launch'))).toEqual(['launch g1 host -']);
    // Once that launch is over, a later accept of another game still starts it.
    await games.accepted('g2', 'Kart');
    expect(log.filter((l) => l.startsWith('launch'))).toEqual(['launch g1 host -', 'launch g2 host -']);
  });

  it('a failed "Launch game" leaves a later "game-accept" free to start the game', async () => {
    const { games, log } = session({ launch: 'Launch file was not found: /g/run.sh' });
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await games.launchSent();
    await games.accepted('g1', 'Space Race');
    expect(log.filter((l) => l.startsWith('launch'))).toEqual(['launch g1 host -', 'launch g1 host -']);
    expect(games.snapshot().played).toBeNull();
  });

  it('"game-accept" alone starts the host with the controller\'s peer', async () => {
    const { games, log } = session();
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await games.accepted('g1', 'Space Race');
    expect(games.snapshot()).toEqual({ gamesFor: null, sent: null, played: { gameId: 'g1', game: 'Space Race', friend: 'bob' } });
    expect(log).toEqual(['send game-invite g1 Space Race', 'launch g1 host -']);
  });

  it.each([
    [new Error('No build for linux-x64'), "toast error Couldn't launch Space Race: No build for linux-x64"],
    ['Download failed', "toast error Couldn't launch Space Race: Download failed"],
    [null, "toast error Couldn't launch Space Race"],
  ])('a failed host launch (%s) is shown and leaves no played game', async (failure, toast) => {
    const { games, log } = session({ launch: failure });
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await games.accepted('g1', 'Space Race');
    expect(games.snapshot().played).toBeNull();
    expect(log.at(-1)).toBe(toast);
  });

  it('"game-reject" stops a started game; without one it only closes the dialog', async () => {
    const started = session();
    started.games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await started.games.launchSent();
    await started.games.declined();
    expect(started.games.snapshot().played).toBeNull();
    expect(started.log.at(-1)).toBe('stop g1');

    const waiting = session();
    waiting.games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await waiting.games.declined();
    expect(waiting.games.snapshot().sent).toBeNull();
    expect(waiting.log).toEqual(['send game-invite g1 Space Race']);
  });

  it('"game-reject" while the "Launch game" launch is still under way stops it, and it never becomes the played game', async () => {
    let finish!: () => void;
    const { games, log } = session({ gate: new Promise<void>((done) => (finish = done)) });
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    const launching = games.launchSent();
    await games.declined();
    // The launch ends anyway (it had already started the game when the stop came).
    finish();
    await launching;
    expect(log).toEqual(['send game-invite g1 Space Race', 'launch g1 host -', 'stop g1']);
    expect(games.snapshot().played).toBeNull();
    // Called off once only: the next host launch of the same game is played again.
    await games.accepted('g1', 'Space Race');
    expect(games.snapshot().played).toEqual({ gameId: 'g1', game: 'Space Race', friend: 'bob' });
  });

  it.each([
    [new Error('No such game is running'), 'toast error No such game is running'],
    ['plain text', "toast error Couldn't stop declined game."],
  ])('a failed stop after "game-reject" (%s) is shown', async (failure, toast) => {
    const { games, log } = session({ stop: failure });
    games.invite(TAILNET_BOB, 'g1', 'Space Race');
    await games.launchSent();
    await games.declined();
    expect(log.at(-1)).toBe(toast);
  });
});

describe('received invitation', () => {
  const fromBob = { from: 'bob', gameId: 'g1', game: 'Space Race' };

  it('"Play" joins at the sender\'s address, then accepts', async () => {
    const { games, log } = session();
    await games.play(fromBob);
    expect(log).toEqual(['launch g1 join 100.64.1.2', 'send game-accept']);
    expect(games.snapshot().played).toEqual({ gameId: 'g1', game: 'Space Race', friend: 'bob' });
  });

  it('a failed join launch declines the invitation', async () => {
    const { games, log } = session({ launch: new Error('Host unreachable') });
    await games.play(fromBob);
    expect(log).toEqual(['launch g1 join 100.64.1.2', "toast error Couldn't launch Space Race: Host unreachable", 'send game-reject']);
    expect(games.snapshot().played).toBeNull();
  });

  it.each([
    ['a sender without a Tailnet address', [{ name: 'bob', ip: '100.128.0.1' }]],
    ['a sender missing from the friend list', []],
  ])('"Play" from %s opens the Tailscale setup and keeps the invitation', async (_case, friends) => {
    const { games, log } = session({}, friends);
    await games.play(fromBob);
    expect(log).toEqual(['tailscale bob', 'toast - @bob does not have a Tailnet IP in Brisel yet. Finish Tailscale setup, then try again.']);
  });

  it('declining sends "game-reject"', () => {
    const { games, log } = session();
    games.decline();
    expect(log).toEqual(['send game-reject']);
  });
});
