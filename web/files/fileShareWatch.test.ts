import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AgreementFeature, FileShareApi, OkError } from './fileShareApi';
import { FileShareWatch, type FileMessageRef } from './fileShareWatch';
import { parseFileShare, type FileShareState, type GrantMap } from './fileShareState';
import { memoryStore } from '../messaging/storage/localStore';
import { SettingsStore } from '../settings/settingsStore';

/** A server's file share per room, with every request it heard. */
class FakeShareServer implements FileShareApi {
  states = new Map<string, FileShareState>();
  heard: string[] = [];
  failReads = false;
  deleteAnswer: OkError = { ok: true };
  clearAnswer: OkError = { ok: true };

  state(room: string): Promise<FileShareState> {
    this.heard.push(`GET ${room}`);
    if (this.failReads) return Promise.reject(new Error('down'));
    return Promise.resolve(this.states.get(room) ?? parseFileShare({}));
  }
  grant(room: string, name: string, allow: boolean, feature: AgreementFeature): Promise<GrantMap | null> {
    this.heard.push(`grant ${room} ${name} ${allow} ${feature}`);
    const state = this.states.get(room) ?? parseFileShare({});
    const key = feature === 'together_grants' ? 'together_grants' : 'grants';
    const grants = { ...state[key], [name]: allow };
    this.states.set(room, { ...state, [key]: grants });
    return Promise.resolve(grants);
  }
  deleteFile(room: string, fileName: string, requester: string): Promise<OkError> {
    this.heard.push(`delete ${room} ${fileName} ${requester}`);
    if (this.deleteAnswer.ok) {
      const state = this.states.get(room)!;
      this.states.set(room, { ...state, files: state.files.filter((f) => f.name !== fileName) });
    }
    return Promise.resolve(this.deleteAnswer);
  }
  clear(room: string, requester: string): Promise<OkError> {
    this.heard.push(`clear ${room} ${requester}`);
    return Promise.resolve(this.clearAnswer);
  }
  postFileMessage(): Promise<void> {
    return Promise.resolve();
  }
}

const ROOM = 'dm-alice-bob';

describe('the open room file share', () => {
  let server: FakeShareServer;
  let toasts: string[];
  let messages: FileMessageRef[];
  let deleted: number[];
  let watch: FileShareWatch;

  beforeEach(() => {
    vi.useFakeTimers();
    server = new FakeShareServer();
    toasts = [];
    messages = [];
    deleted = [];
    watch = new FileShareWatch({
      me: 'alice',
      api: server,
      toast: (text, level) => toasts.push(`${level ?? '-'}: ${text}`),
      ownFileMessages: () => messages,
      deleteMessage: (_room, id) => {
        deleted.push(id);
        return Promise.resolve();
      },
    });
  });
  afterEach(() => {
    watch.stop();
    vi.useRealTimers();
  });

  const reads = () => server.heard.filter((line) => line.startsWith('GET')).length;

  it('reads at once and every 4 s, every 2 s while the options are open, and stops without a room', async () => {
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    expect(reads()).toBe(1);
    await vi.advanceTimersByTimeAsync(3999);
    expect(reads()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(reads()).toBe(2);
    watch.optionsOpen(true);
    await vi.advanceTimersByTimeAsync(4000);
    expect(reads()).toBe(5);
    watch.optionsOpen(false);
    await vi.advanceTimersByTimeAsync(8000);
    expect(reads()).toBe(8);
    watch.follow('', '');
    await vi.advanceTimersByTimeAsync(20_000);
    expect(reads()).toBe(8);
  });

  it('a failed read leaves the last state; a new room starts empty and ignores the old one', async () => {
    server.states.set(ROOM, parseFileShare({ files: [{ name: 'a.zip', size: 3, url: '/files/dm-alice-bob/a.zip', owner: 'bob' }] }));
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    server.failReads = true;
    await vi.advanceTimersByTimeAsync(8000);
    expect(watch.snapshot().state.files.map((f) => f.name)).toEqual(['a.zip']);
    watch.follow('dm-alice-carol', 'carol');
    expect(watch.snapshot()).toEqual({ room: 'dm-alice-carol', friend: 'carol', state: parseFileShare({}) });
  });

  it('turning "together" off clears the friend flag at once and takes the answer map', async () => {
    server.states.set(ROOM, parseFileShare({ together: true, together_grants: { alice: true, bob: true } }));
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    const switching = watch.setTogether(false);
    expect(watch.snapshot().state.together_grants).toEqual({ alice: false, bob: false });
    expect(watch.snapshot().state.together).toBe(false);
    await switching;
    expect(server.heard).toContain(`grant ${ROOM} alice false together_grants`);
    // the server kept bob's own agreement: the refreshed state shows it again
    expect(watch.snapshot().state.together_grants).toEqual({ alice: false, bob: true });
  });

  it('the toasts come once per change of the friend agreement and grant', async () => {
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    server.states.set(ROOM, parseFileShare({ together_grants: { bob: true }, grants: { bob: true } }));
    await vi.advanceTimersByTimeAsync(4000);
    await vi.advanceTimersByTimeAsync(4000);
    expect(toasts).toEqual(['info: @bob wants to watch/listen together — open their ⚙ options to accept.', 'info: @bob now lets you remove files they shared.']);
    server.states.set(ROOM, parseFileShare({ together_grants: { bob: false }, grants: { bob: false } }));
    await vi.advanceTimersByTimeAsync(4000);
    server.states.set(ROOM, parseFileShare({ together_grants: { bob: true }, grants: { bob: true } }));
    await vi.advanceTimersByTimeAsync(4000);
    expect(toasts).toHaveLength(4);
  });

  it('a grant older than the first read is no news; a waiting request is', async () => {
    server.states.set(ROOM, parseFileShare({ together_grants: { bob: true }, grants: { bob: true } }));
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    expect(toasts).toEqual(['info: @bob wants to watch/listen together — open their ⚙ options to accept.']);
  });

  it('deleting a file removes my messages that carried it, by its url, and only those', async () => {
    server.states.set(ROOM, parseFileShare({ files: [{ name: 'a b.zip', size: 3, url: '/files/dm-alice-bob/a%20b.zip', owner: 'alice' }] }));
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    messages = [
      { id: 4, url: '/files/dm-alice-bob/a%20b.zip' },
      { id: 5, url: '/files/dm-alice-bob/other.zip' },
      { id: 9, url: '/files/dm-alice-bob/a%20b.zip' },
    ];
    expect(await watch.deleteFile(watch.snapshot().state.files[0]!)).toBe(true);
    expect(deleted).toEqual([4, 9]);
    expect(watch.snapshot().state.files).toEqual([]);
    // no longer listed: the url is made from the room and the name
    messages = [{ id: 11, url: '/files/dm-alice-bob/gone.txt' }];
    await watch.deleteFile({ name: 'gone.txt', size: 0, url: '', owner: 'alice' });
    expect(deleted).toEqual([4, 9, 11]);
  });

  it.each([
    { answer: { ok: false, error: 'Only @bob can remove this file.' }, toast: 'error: Only @bob can remove this file.' },
    { answer: { ok: false }, toast: 'error: Delete failed' },
  ])('a refused delete shows $toast and removes no message', async ({ answer, toast }) => {
    server.states.set(ROOM, parseFileShare({ files: [{ name: 'b.zip', size: 1, url: '/files/dm-alice-bob/b.zip', owner: 'bob' }] }));
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    server.deleteAnswer = answer;
    messages = [{ id: 1, url: '/files/dm-alice-bob/b.zip' }];
    expect(await watch.deleteFile(watch.snapshot().state.files[0]!)).toBe(false);
    expect(toasts).toEqual([toast]);
    expect(deleted).toEqual([]);
  });

  it.each([
    { answer: { ok: false, error: 'Nope.' }, toasts: ['error: Nope.'] },
    { answer: { ok: false }, toasts: ['error: Delete all failed'] },
    { answer: { ok: true }, toasts: [] },
  ])('delete all answering $answer', async ({ answer, toasts: expected }) => {
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    server.clearAnswer = answer;
    await watch.deleteAll();
    expect(toasts).toEqual(expected);
    expect(server.heard).toContain(`clear ${ROOM} alice`);
  });
});

describe('the agreements as this computer last switched them', () => {
  afterEach(() => vi.useRealTimers());

  it('are kept per friend in the saved settings, beside the server grants', async () => {
    vi.useFakeTimers();
    const server = new FakeShareServer();
    const storage = memoryStore();
    const settings = new SettingsStore(storage);
    const watch = new FileShareWatch({
      me: 'alice',
      api: server,
      toast: () => undefined,
      ownFileMessages: () => [],
      deleteMessage: () => Promise.resolve(),
      storePreference: (friend, key, value) => settings.setFriendPref(friend, key, value),
    });
    watch.follow(ROOM, 'bob');
    await vi.advanceTimersByTimeAsync(0);
    await watch.setTogether(true);
    await watch.setAllowDelete(true);
    await watch.setTogether(false);
    watch.stop();
    expect(server.heard).toContain(`grant ${ROOM} alice true file_share_grants`);
    const saved = JSON.parse(storage.data.get('brisel-settings') ?? '{}') as { friendPrefs?: unknown };
    expect(saved.friendPrefs).toEqual({ bob: { togetherMode: false, allowSharedDelete: true } });
  });
});
