import { describe, expect, it } from 'vitest';
import type { Friend } from '../../messaging/api/types';
import { IDLE_SCREEN, IDLE_VOICE, NO_PAIR, type Pair, type RealtimeSnapshot, type VoiceState } from '../types';
import { ConversationFollower, openCallerConversation, type FollowedSession, type FollowingController } from './conversationFollower';

class Store<T> {
  private readonly listeners = new Set<() => void>();
  constructor(public value: T) {}
  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  set(value: T): void {
    this.value = value;
    for (const listener of [...this.listeners]) listener();
  }
}

function world() {
  const sessionState = new Store<{ friends: readonly Friend[]; selected: Friend | null }>({ friends: [], selected: null });
  const selects: string[] = [];
  const session: FollowedSession = {
    me: 'bob',
    subscribe: sessionState.subscribe,
    snapshot: () => sessionState.value,
    select: (friend) => {
      selects.push(friend.name);
      sessionState.set({ ...sessionState.value, selected: friend });
    },
  };
  const snap = new Store<RealtimeSnapshot>({ pair: NO_PAIR, voice: IDLE_VOICE, muted: false, screen: IDLE_SCREEN, gameInvitation: null, callLeader: '' });
  const calls: string[] = [];
  const controller: FollowingController = {
    subscribe: snap.subscribe,
    snapshot: () => snap.value,
    watch: (pairs: readonly Pair[]) => calls.push(`watch ${pairs.map((p) => `${p.room}/${p.peer}`).join(' ')}`),
    open: (room, peer) => calls.push(`open ${room}/${peer}`),
  };
  const voice = (phase: VoiceState['phase'], peer = '') => snap.set({ ...snap.value, voice: { ...IDLE_VOICE, phase, peer } });
  return { session, sessionState, selects, snap, calls, voice, follower: new ConversationFollower(session, controller) };
}

const alice: Friend = { name: 'alice' };
const carol: Friend = { name: 'carol', display: 'Carol C.' };
const dave: Friend = { name: 'dave' };

describe('the realtime controller follows the messaging session', () => {
  it('watches one pair per friend plus an open conversation outside the list, only when that set changes', () => {
    const { sessionState, calls, follower } = world();
    follower.start();
    sessionState.set({ friends: [alice, carol], selected: null });
    sessionState.set({ friends: [alice, carol], selected: null }); // same list again: nothing
    sessionState.set({ friends: [alice], selected: dave });
    follower.stop();
    sessionState.set({ friends: [], selected: null });
    expect(calls).toEqual([
      'watch ',
      'watch dm-alice-bob/alice dm-bob-carol/carol',
      'watch dm-alice-bob/alice dm-bob-dave/dave',
      'open dm-bob-dave/dave',
    ]);
  });

  it('opens the conversation whenever it or the voice phase changes', () => {
    const { sessionState, calls, voice, follower } = world();
    sessionState.set({ friends: [alice, carol], selected: alice });
    follower.start();
    voice('ringing-out', 'alice');
    voice('ringing-out', 'alice'); // a level redraw: same phase
    sessionState.set({ friends: [alice, carol], selected: carol });
    voice('idle');
    expect(calls.filter((c) => c.startsWith('open'))).toEqual([
      'open dm-alice-bob/alice',
      'open dm-alice-bob/alice',
      'open dm-bob-carol/carol',
      'open dm-bob-carol/carol',
    ]);
  });

  it('a ring from a friend whose conversation is not open opens it; the open friend and strangers do not', () => {
    const { session, sessionState, selects } = world();
    sessionState.set({ friends: [alice, carol], selected: alice });
    openCallerConversation(session, 'carol');
    expect(selects).toEqual(['carol']);
    expect(sessionState.value.selected).toBe(carol);
    openCallerConversation(session, 'carol'); // already open
    openCallerConversation(session, 'mallory'); // not a friend
    expect(selects).toEqual(['carol']);
    sessionState.set({ friends: [alice, carol], selected: null });
    openCallerConversation(session, 'alice'); // nothing open yet
    expect(selects).toEqual(['carol', 'alice']);
  });
});
