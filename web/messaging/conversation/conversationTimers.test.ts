import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Conversation, Friend, Message } from '../api/types';
import { ChainedLoop } from '../loops/chainedLoop';
import { clearMine, clearMineToast } from './clearMine';
import { TypingReporter } from './typingReporter';
import { UnreadScanner } from './unreadScanner';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const msg = (id: number, name: string, text = `m${id}`): Message => ({ id, name, text, time: '10:00' });

describe('typing reporter', () => {
  it('sends true on a key, false 2500 ms after the last one, false at once when emptied', () => {
    const sent: boolean[] = [];
    const typing = new TypingReporter((t) => sent.push(t));
    typing.textChanged('h');
    expect(sent).toEqual([true]);
    vi.advanceTimersByTime(2000);
    typing.textChanged('hi');
    vi.advanceTimersByTime(2499);
    expect(sent).toEqual([true, true]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([true, true, false]);
    typing.textChanged('x');
    typing.textChanged('   ');
    expect(sent).toEqual([true, true, false, true, false]);
    vi.advanceTimersByTime(5000);
    expect(sent).toHaveLength(5);
  });

  it('leaving stops the timer and sends false once', () => {
    const sent: boolean[] = [];
    const typing = new TypingReporter((t) => sent.push(t));
    typing.textChanged('a');
    typing.leave();
    vi.advanceTimersByTime(5000);
    expect(sent).toEqual([true, false]);
  });
});

describe('chained loop', () => {
  it('never runs two rounds at once and waits the interval after each round', async () => {
    let inFlight = 0;
    let most = 0;
    let rounds = 0;
    const loop = new ChainedLoop(async () => {
      inFlight++;
      most = Math.max(most, inFlight);
      rounds++;
      await new Promise((r) => setTimeout(r, 1000));
      inFlight--;
      if (rounds === 2) throw new Error('a failing round does not end the loop');
    }, 500);
    loop.start();
    loop.start();
    await vi.advanceTimersByTimeAsync(1000 + 500 + 1000 + 500 + 10);
    expect(rounds).toBe(3);
    expect(most).toBe(1);
    loop.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(rounds).toBe(3);
  });
});

describe('unread scan', () => {
  const friends: Friend[] = [{ name: 'amy' }, { name: 'bob', display: 'Bobby' }];
  function setup(open: string | null = null) {
    const rooms = new Map<string, Conversation>();
    const setRoom = (room: string, messages: Message[]) =>
      rooms.set(room, { messages, last_id: messages.reduce((a, m) => Math.max(a, m.id), 0) });
    const reads: string[] = [];
    const notices: Array<[string, string]> = [];
    const scanner = new UnreadScanner({
      me: 'me',
      read: async (room) => {
        reads.push(room);
        const answer = rooms.get(room);
        if (!answer) throw new Error('down');
        return answer;
      },
      isChatOpen: (name) => name === open,
      notify: (friend, message) => notices.push([friend.name, message.text]),
    });
    return { scanner, setRoom, reads, notices };
  }

  it('first scan only records; later ones count others\u2019 non-empty messages and notify the last', async () => {
    const { scanner, setRoom, notices } = setup();
    setRoom('dm-amy-me', [msg(1, 'amy'), msg(2, 'me')]);
    setRoom('dm-bob-me', [msg(1, 'bob')]);
    scanner.setFriends(friends);
    await vi.advanceTimersByTimeAsync(0);
    expect(scanner.unread().size).toBe(0);
    setRoom('dm-amy-me', [msg(1, 'amy'), msg(2, 'me'), msg(3, 'amy', 'a'), msg(4, 'me'), msg(5, 'amy', ''), msg(6, 'amy', 'last')]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(Object.fromEntries(scanner.unread())).toEqual({ amy: 2 });
    expect(notices).toEqual([['amy', 'last']]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(Object.fromEntries(scanner.unread())).toEqual({ amy: 2 });
    scanner.clearCount('amy');
    expect(scanner.unread().size).toBe(0);
    scanner.stop();
  });

  it('caps at 99 for 150 new messages while another conversation is open, and skips the open chat', async () => {
    const { scanner, setRoom, notices } = setup('bob');
    setRoom('dm-amy-me', []);
    setRoom('dm-bob-me', []);
    scanner.setFriends(friends);
    await vi.advanceTimersByTimeAsync(0);
    const many = Array.from({ length: 150 }, (_, i) => msg(i + 1, 'amy'));
    setRoom('dm-amy-me', many);
    setRoom('dm-bob-me', [msg(1, 'bob')]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(Object.fromEntries(scanner.unread())).toEqual({ amy: 99 });
    expect(notices).toEqual([['amy', 'm150']]);
    setRoom('dm-amy-me', [...many, msg(151, 'amy')]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(scanner.unread().get('amy')).toBe(99);
    scanner.stop();
  });

  it('never starts a scan while the previous one runs', async () => {
    // One scan reads every room in parallel; two scans at once would read a room twice at once.
    const inFlight = new Map<string, number>();
    let most = 0;
    const scanner = new UnreadScanner({
      me: 'me',
      read: async (room) => {
        inFlight.set(room, (inFlight.get(room) ?? 0) + 1);
        most = Math.max(most, inFlight.get(room)!);
        await new Promise((r) => setTimeout(r, 4000));
        inFlight.set(room, inFlight.get(room)! - 1);
        return { messages: [], last_id: 0 };
      },
      isChatOpen: () => false,
      notify: () => undefined,
    });
    scanner.setFriends([{ name: 'amy' }]);
    await vi.advanceTimersByTimeAsync(100);
    // a restart (new friend set) and a manual scan while the first is still running
    scanner.setFriends([{ name: 'amy' }, { name: 'bob' }]);
    void scanner.scan();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(most).toBe(1);
    scanner.stop();
  });

  it('forgets everything when the friend list empties, so the next first scan only records again', async () => {
    const { scanner, setRoom } = setup();
    setRoom('dm-amy-me', []);
    scanner.setFriends([{ name: 'amy' }]);
    await vi.advanceTimersByTimeAsync(0);
    setRoom('dm-amy-me', [msg(1, 'amy')]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(scanner.unread().get('amy')).toBe(1);
    scanner.setFriends([]);
    expect(scanner.unread().size).toBe(0);
    setRoom('dm-amy-me', [msg(1, 'amy'), msg(2, 'amy')]);
    scanner.setFriends([{ name: 'amy' }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(scanner.unread().size).toBe(0);
    scanner.stop();
  });

  it('a first scan that reached nobody does not count old messages later', async () => {
    const { scanner, setRoom, notices } = setup();
    scanner.setFriends([{ name: 'amy' }]);
    await vi.advanceTimersByTimeAsync(0);
    setRoom('dm-amy-me', [msg(1, 'amy'), msg(2, 'amy')]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(scanner.unread().size).toBe(0);
    expect(notices).toEqual([]);
    scanner.stop();
  });
});

describe('clear mine', () => {
  const mine = [msg(3, 'me'), msg(5, 'me'), msg(8, 'me')];
  const refresh = vi.fn(async () => undefined);

  it('uses the server clear when it works', async () => {
    const deleteOne = vi.fn();
    const result = await clearMine('dm-a-me', mine, { clear: async () => ({ ok: true, deleted: 3 }), deleteOne, refresh });
    expect(result).toEqual({ ok: true, deleted: 3 });
    expect(deleteOne).not.toHaveBeenCalled();
    expect(clearMineToast(result)).toEqual({ text: '3 sent messages deleted', level: 'info' });
  });

  it('falls back to deleting one by one and counts what went', async () => {
    const deleted: number[] = [];
    const result = await clearMine('dm-a-me', mine, {
      clear: async () => ({ ok: false, deleted: 0, error: 'Unknown endpoint' }),
      deleteOne: async (id) => {
        if (id === 5) return { ok: false, error: 'nope' };
        deleted.push(id);
        return { ok: true };
      },
      refresh,
    });
    expect(deleted).toEqual([3, 8]);
    expect(result).toEqual({ ok: true, deleted: 2 });
    expect(clearMineToast({ ok: true, deleted: 1 }).text).toBe('1 sent message deleted');
    expect(clearMineToast({ ok: true, deleted: 0 }).text).toBe('0 sent messages deleted');
  });

  it.each([
    ['the clear error first', 'clear off', 'del off', 'clear off'],
    ['else the first delete error', undefined, 'del off', 'del off'],
    ['else the fallback text', undefined, undefined, 'Could not clear messages'],
  ])('reports %s when nothing could be deleted', async (_case, clearError, deleteError, shown) => {
    const result = await clearMine('dm-a-me', mine, {
      clear: async () => ({ ok: false, deleted: 0, ...(clearError ? { error: clearError } : {}) }),
      deleteOne: async () => ({ ok: false, ...(deleteError ? { error: deleteError } : {}) }),
      refresh,
    });
    expect(result).toEqual({ ok: false, deleted: 0, error: shown });
    expect(clearMineToast(result)).toEqual({ text: shown, level: 'error' });
  });

  it('a network failure of clear still falls back; nothing of mine is a success; no room is a failure', async () => {
    const result = await clearMine('dm-a-me', [], {
      clear: () => Promise.reject(new TypeError('Failed to fetch')),
      deleteOne: async () => ({ ok: true }),
      refresh,
    });
    expect(result).toEqual({ ok: true, deleted: 0 });
    expect(await clearMine(null, mine, { clear: vi.fn(), deleteOne: vi.fn(), refresh })).toEqual({ ok: false, deleted: 0 });
  });
});
