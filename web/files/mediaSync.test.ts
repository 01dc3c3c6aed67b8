import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MediaTogether, receiveStep, type MediaSyncMessage, type SyncedPlayer } from './mediaSync';

const AT = 1_767_225_600_000;

describe('what a received message does', () => {
  it.each([
    // sent 2 s ago at 10 s: the player moves about 2 s further in
    { case: 'play 2 s late, far off', action: 'play', position: 10, now: AT + 2000, player: 3, step: { seekTo: 12, play: true, pause: false } },
    { case: 'play within 0.35 s', action: 'play', position: 10, now: AT + 2000, player: 11.7, step: { seekTo: null, play: true, pause: false } },
    { case: 'play just beyond 0.35 s', action: 'play', position: 10, now: AT + 2000, player: 11.6, step: { seekTo: 12, play: true, pause: false } },
    { case: 'sync within 0.6 s', action: 'sync', position: 10, now: AT + 500, player: 10.0, step: { seekTo: null, play: false, pause: false } },
    { case: 'sync beyond 0.6 s', action: 'sync', position: 10, now: AT + 500, player: 9.8, step: { seekTo: 10.5, play: false, pause: false } },
    { case: 'pause ignores the delay', action: 'pause', position: 10, now: AT + 5000, player: 14, step: { seekTo: 10, play: false, pause: true } },
    { case: 'seek ignores the delay', action: 'seek', position: 42, now: AT + 5000, player: 1, step: { seekTo: 42, play: false, pause: false } },
    // the sender's clock runs 3 s ahead: "at" lies in the future and the target never goes below 0
    { case: 'a clock ahead cannot give a negative time', action: 'play', position: 1, now: AT - 3000, player: 0.5, step: { seekTo: 0, play: true, pause: false } },
    { case: 'a clock ahead pulls the target back', action: 'sync', position: 10, now: AT - 1000, player: 10, step: { seekTo: 9, play: false, pause: false } },
  ] as const)('$case', ({ action, position, now, player, step }) => {
    const message: MediaSyncMessage = { url: '/files/r/a.mp3', action, position, at: AT };
    expect(receiveStep(message, player, now)).toEqual(step);
  });
});

/** A player with the events a media element fires, fired at once. */
class FakePlayer implements SyncedPlayer {
  currentTimeValue = 0;
  paused = true;
  ended = false;
  seeking = false;
  private readonly handlers = new Map<string, Set<() => void>>();

  get currentTime(): number {
    return this.currentTimeValue;
  }
  set currentTime(value: number) {
    this.currentTimeValue = value;
    this.fire('seeked');
  }
  play(): Promise<void> {
    this.paused = false;
    this.fire('play');
    return Promise.resolve();
  }
  pause(): void {
    this.paused = true;
    this.fire('pause');
  }
  addEventListener(type: string, listener: () => void): void {
    if (!this.handlers.has(type)) this.handlers.set(type, new Set());
    this.handlers.get(type)!.add(listener);
  }
  removeEventListener(type: string, listener: () => void): void {
    this.handlers.get(type)?.delete(listener);
  }
  fire(type: string): void {
    for (const h of [...(this.handlers.get(type) ?? [])]) h();
  }
}

describe('playing together', () => {
  let sent: string[];
  let frames: (() => void)[];
  let now: number;
  const URL_A = '/files/dm-alice-bob/a.mp3';

  beforeEach(() => {
    vi.useFakeTimers();
    sent = [];
    frames = [];
    now = AT;
  });
  afterEach(() => vi.useRealTimers());

  function together(me: string) {
    return new MediaTogether({
      me,
      send: (room, friend, m) => sent.push(`${room} ${friend} ${m.action} ${m.url} ${m.position} ${m.at}`),
      now: () => now,
      nextFrame: (run) => frames.push(run),
    });
  }

  /** Bob's side of a conversation with alice, listening together, with one player for URL_A. */
  function bobListeningWithAlice() {
    const sync = together('bob');
    const player = new FakePlayer();
    sync.register(URL_A, player);
    sync.setContext({ together: true, room: 'dm-alice-bob', friend: 'alice' });
    return { sync, player };
  }

  it('local play, pause and seek are sent only when together, with a room and a friend', () => {
    const sync = together('alice');
    const player = new FakePlayer();
    sync.register(URL_A, player);
    player.currentTimeValue = 3;
    player.fire('play');
    sync.setContext({ together: true, room: '', friend: 'bob' });
    player.fire('pause');
    sync.setContext({ together: true, room: 'dm-alice-bob', friend: 'bob' });
    player.fire('play');
    player.fire('pause');
    player.fire('seeked');
    player.fire('ended');
    expect(sent).toEqual([`dm-alice-bob bob play ${URL_A} 3 ${AT}`, `dm-alice-bob bob pause ${URL_A} 3 ${AT}`, `dm-alice-bob bob seek ${URL_A} 3 ${AT}`]);
    sync.dispose();
  });

  it('with together off, received messages change nothing', () => {
    const sync = together('bob');
    const player = new FakePlayer();
    sync.register(URL_A, player);
    sync.setContext({ together: false, room: 'dm-alice-bob', friend: 'alice' });
    sync.receive({ url: URL_A, action: 'play', position: 30, at: AT });
    expect(player.paused).toBe(true);
    expect(player.currentTime).toBe(0);
  });

  it('a received play is applied without being sent back, until the next frame', () => {
    const { sync, player } = bobListeningWithAlice();
    now = AT + 2000;
    sync.receive({ url: URL_A, action: 'play', position: 10, at: AT });
    expect(player.currentTime).toBe(12);
    expect(player.paused).toBe(false);
    expect(sync.isApplying).toBe(true);
    expect(sent).toEqual([]);
    frames.shift()!();
    expect(sync.isApplying).toBe(false);
    player.fire('pause');
    expect(sent).toEqual([`dm-alice-bob alice pause ${URL_A} 12 ${AT + 2000}`]);
    sync.dispose();
  });

  it('a "sync" that crossed a pause made here leaves the paused player where the user stopped it', () => {
    const { sync, player } = bobListeningWithAlice();
    // Alice's sync of 19.5 s leaves before she hears of bob's pause at 20 s and arrives 1.5 s later.
    player.paused = false;
    player.currentTimeValue = 20;
    player.pause();
    now = AT + 1500;
    sync.receive({ url: URL_A, action: 'sync', position: 19.5, at: AT });
    expect(player.currentTime).toBe(20);
    expect(sent).toEqual([`dm-alice-bob alice pause ${URL_A} 20 ${AT}`]);
    // Once a play from alice starts it again, her syncs are followed as before.
    sync.receive({ url: URL_A, action: 'play', position: 20, at: AT + 1500 });
    frames.shift()!();
    now = AT + 5000;
    sync.receive({ url: URL_A, action: 'sync', position: 30, at: AT + 5000 });
    expect(player.currentTime).toBe(30);
    sync.dispose();
  });

  it.each([
    { case: 'a play from alice', startAgain: (sync: MediaTogether, _player: FakePlayer) => sync.receive({ url: URL_A, action: 'play', position: 20, at: AT }) },
    { case: 'a play here', startAgain: (_sync: MediaTogether, player: FakePlayer) => void player.play() },
  ])('after $case, a pause from alice no longer keeps her syncs away', ({ startAgain }) => {
    const { sync, player } = bobListeningWithAlice();
    player.paused = false;
    player.currentTimeValue = 20;
    player.pause();
    startAgain(sync, player);
    frames.splice(0).forEach((run) => run());
    sync.receive({ url: URL_A, action: 'pause', position: 21, at: AT });
    frames.splice(0).forEach((run) => run());
    now = AT + 500;
    sync.receive({ url: URL_A, action: 'sync', position: 25, at: AT });
    expect(player.paused).toBe(true);
    expect(player.currentTime).toBe(25.5);
    sync.dispose();
  });

  it('a paused player the user did not pause here still follows a "sync"', () => {
    const { sync, player } = bobListeningWithAlice();
    now = AT + 500;
    sync.receive({ url: URL_A, action: 'sync', position: 10, at: AT });
    expect(player.currentTime).toBe(10.5);
    expect(player.paused).toBe(true);
    sync.dispose();
  });

  it('a message for a url with no player is ignored; the last player registered wins and its removal leaves none', () => {
    const sync = together('bob');
    sync.setContext({ together: true, room: 'dm-alice-bob', friend: 'alice' });
    const chat = new FakePlayer();
    const dialog = new FakePlayer();
    const dropChat = sync.register(URL_A, chat);
    const dropDialog = sync.register(URL_A, dialog);
    sync.receive({ url: URL_A, action: 'seek', position: 7, at: AT });
    expect([chat.currentTime, dialog.currentTime]).toEqual([0, 7]);
    dropChat();
    expect(sync.playerFor(URL_A)).toBe(dialog);
    dropDialog();
    sync.receive({ url: URL_A, action: 'seek', position: 9, at: AT });
    expect(sync.playerFor(URL_A)).toBeUndefined();
    expect([chat.currentTime, dialog.currentTime]).toEqual([0, 7]);
  });

  it.each([
    { me: 'alice', friend: 'bob', syncs: 2 },
    { me: 'bob', friend: 'alice', syncs: 0 },
  ])('$me with $friend sends "sync" every 2000 ms only for players that play: $syncs in 4 s', async ({ me, friend, syncs }) => {
    const sync = together(me);
    const playing = new FakePlayer();
    playing.paused = false;
    playing.currentTimeValue = 5;
    const paused = new FakePlayer();
    paused.currentTimeValue = 5;
    const atStart = new FakePlayer();
    atStart.paused = false;
    const ended = new FakePlayer();
    ended.paused = false;
    ended.ended = true;
    ended.currentTimeValue = 9;
    sync.register('/p', playing);
    sync.register('/q', paused);
    sync.register('/r', atStart);
    sync.register('/s', ended);
    sync.setContext({ together: true, room: 'dm-alice-bob', friend });
    await vi.advanceTimersByTimeAsync(3999);
    expect(sent.filter((line) => line.includes(' sync '))).toHaveLength(syncs);
    expect(sent.every((line) => line.includes(' sync /p 5 '))).toBe(true);
    sync.setContext({ together: false, room: 'dm-alice-bob', friend });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sent.filter((line) => line.includes(' sync '))).toHaveLength(syncs);
    sync.dispose();
  });
});
