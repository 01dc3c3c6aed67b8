import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CallLeaderWatch, leaderText, type LeaderApi } from './callLeader';

/** A server's leader per room, with every request it heard. */
class FakeLeaderServer implements LeaderApi {
  leaders = new Map<string, string>();
  heard: string[] = [];
  failReads = false;
  writeAnswer: ((room: string, name: string, on: boolean) => Promise<string>) | null = null;

  read(room: string): Promise<string> {
    this.heard.push(`GET ${room}`);
    return this.failReads ? Promise.reject(new Error('down')) : Promise.resolve(this.leaders.get(room) ?? '');
  }

  write(room: string, name: string, on: boolean): Promise<string> {
    this.heard.push(`POST ${room} ${name} ${on}`);
    if (this.writeAnswer) return this.writeAnswer(room, name, on);
    if (on) this.leaders.set(room, name);
    else if (this.leaders.get(room) === name) this.leaders.set(room, '');
    return Promise.resolve(this.leaders.get(room) ?? '');
  }
}

describe('the call leader of the open room', () => {
  let server: FakeLeaderServer;
  let given: string[];
  let failures: string[];
  let watch: CallLeaderWatch;

  beforeEach(() => {
    vi.useFakeTimers();
    server = new FakeLeaderServer();
    given = [];
    failures = [];
    watch = new CallLeaderWatch('alice', server, (name) => given.push(name), (text) => failures.push(text));
  });
  afterEach(() => {
    watch.stop();
    vi.useRealTimers();
  });

  const reads = () => server.heard.filter((line) => line.startsWith('GET')).length;

  it('reads at once and every 4 s while a room is open, every 2 s while the options are open, never without a room', async () => {
    server.leaders.set('dm-alice-bob', 'bob');
    watch.follow('dm-alice-bob');
    await vi.advanceTimersByTimeAsync(0);
    expect(watch.snapshot().leader).toBe('bob');
    expect(given).toEqual(['', 'bob']);
    await vi.advanceTimersByTimeAsync(3999);
    expect(reads()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(reads()).toBe(2);
    watch.optionsOpen(true); // reads at once, then every 2 s
    await vi.advanceTimersByTimeAsync(4000);
    expect(reads()).toBe(5);
    watch.optionsOpen(false);
    await vi.advanceTimersByTimeAsync(4000);
    expect(reads()).toBe(7);
    watch.follow('');
    await vi.advanceTimersByTimeAsync(20_000);
    expect(reads()).toBe(7);
    expect(given.at(-1)).toBe('');
  });

  it('a new room starts leaderless and never takes a late answer of the old one', async () => {
    let answerOld: (leader: string) => void = () => undefined;
    server.read = (room) => {
      server.heard.push(`GET ${room}`);
      return room === 'dm-alice-bob' ? new Promise((done) => (answerOld = done)) : Promise.resolve('carol');
    };
    watch.follow('dm-alice-bob');
    watch.follow('dm-alice-carol');
    await vi.advanceTimersByTimeAsync(0);
    answerOld('bob');
    await vi.advanceTimersByTimeAsync(0);
    expect(watch.snapshot()).toEqual({ room: 'dm-alice-carol', leader: 'carol', saving: false });
    expect(given).toEqual(['', '', 'carol']);
  });

  it('the switch shows its value at once, then the answer replaces it; a read in flight cannot undo it', async () => {
    watch.follow('dm-alice-bob');
    await vi.advanceTimersByTimeAsync(0);
    let answer: (leader: string) => void = () => undefined;
    server.writeAnswer = () => new Promise((done) => (answer = done));
    const switching = watch.switchTo(true);
    expect(watch.snapshot()).toEqual({ room: 'dm-alice-bob', leader: 'alice', saving: true });
    await vi.advanceTimersByTimeAsync(4000); // a poll while saving changes nothing
    expect(watch.snapshot().leader).toBe('alice');
    answer('alice');
    await switching;
    expect(watch.snapshot()).toEqual({ room: 'dm-alice-bob', leader: 'alice', saving: false });
    expect(server.heard).toContain('POST dm-alice-bob alice true');
    expect(given).toEqual(['', 'alice']);
  });

  it('switching off leaves a friend who leads in place; a refused switch goes back and says why', async () => {
    server.leaders.set('dm-alice-bob', 'bob');
    watch.follow('dm-alice-bob');
    await vi.advanceTimersByTimeAsync(0);
    await watch.switchTo(false);
    expect(watch.snapshot().leader).toBe('bob');
    server.writeAnswer = () => Promise.reject(new Error('Not your room.'));
    await watch.switchTo(true);
    expect(watch.snapshot()).toEqual({ room: 'dm-alice-bob', leader: 'bob', saving: false });
    expect(failures).toEqual(['Not your room.']);
    expect(given).toEqual(['', 'bob', 'alice', 'bob']);
  });

  it('a failed read leaves the last value shown', async () => {
    server.leaders.set('dm-alice-bob', 'alice');
    watch.follow('dm-alice-bob');
    await vi.advanceTimersByTimeAsync(0);
    server.failReads = true;
    await vi.advanceTimersByTimeAsync(8000);
    expect(watch.snapshot().leader).toBe('alice');
    expect(failures).toEqual([]);
  });

  it.each([
    ['alice', "On — you always start the connection, whoever taps Call. Good when calls only connect when you're the caller."],
    ['bob', '@bob is set to lead the connection.'],
    ['', 'Off. Turn on if calls only work one way — then you always start the connection, so this friend can call you and still get through.'],
    ['carol', 'Off. Turn on if calls only work one way — then you always start the connection, so this friend can call you and still get through.'],
  ])('leader %j reads as the switch text', (leader, text) => {
    expect(leaderText(leader, 'alice', 'bob')).toBe(text);
  });
});
