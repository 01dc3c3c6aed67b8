// Two controllers talking through a real brisel-server on loopback (run under tools/netless):
// the server's mailbox answers as the poller reads them, and a server restart that starts ids at
// 1 again. Skipped, with the reason, when no server binary has been built.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { BriselServer, haveServer, serverBin } from '../../testing/briselServer';
import { serverSignalTransport, type SignalTransport } from '../signaling/signalTransport';
import { DEFAULT_VOICE_SETTINGS } from '../types';
import { RealtimeController } from './realtimeController';
import { FakePeerLink, FakePlatform } from './testDoubles';

const ROOM = 'dm-alice-bob';

class Gate {
  private opened: (() => void) | null = null;
  private closed: Promise<void> | null = null;
  close(): void {
    this.closed = new Promise((resolve) => (this.opened = resolve));
  }
  open(): void {
    this.opened?.();
    this.closed = null;
  }
  async passed(): Promise<void> {
    await this.closed;
  }
}

class Server extends BriselServer {
  readonly sessions = new Map<string, string>();

  async post(pathname: string, body: unknown, as?: string): Promise<Record<string, unknown>> {
    const session = as ? this.sessions.get(as) : undefined;
    const response = await fetch(this.origin + pathname, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...(session ? { 'X-Brisel-Session': session } : {}) },
      body: JSON.stringify(body),
    });
    return (await response.json()) as Record<string, unknown>;
  }

  async signIn(name: string, mode: 'create' | 'signin'): Promise<void> {
    const answer = await this.post('/friends/register', { name, display: name, password: 'hunter22', mode });
    if (typeof answer.session !== 'string') throw new Error(`no session for ${name}: ${JSON.stringify(answer)}`);
    this.sessions.set(name, answer.session);
  }

  async mailboxLastId(room: string, user: string, session: string): Promise<unknown> {
    const response = await fetch(`${this.origin}/signal/${room}/${user}?after=0`, { headers: { 'X-Brisel-Session': session } });
    return ((await response.json()) as Record<string, unknown>).last_id;
  }

  /**
   * The signal transport of one user: the page's requests carry the session header. Reads wait
   * while `gate.closed` is set, and `answers` collects each read's last_id.
   */
  transportOf(user: string, answers: number[] = [], gate: Gate = new Gate()): SignalTransport {
    const inner = serverSignalTransport(
      (address, init) => fetch(address, { ...init, headers: { ...(init?.headers as Record<string, string>), 'X-Brisel-Session': this.sessions.get(user) ?? '' } }),
      () => this.origin,
    );
    return {
      send: inner.send,
      read: async (room, me, after) => {
        await gate.passed();
        const answer = await inner.read(room, me, after);
        answers.push(answer.lastId);
        return answer;
      },
    };
  }
}

describe.skipIf(!haveServer)(`two controllers through a real brisel-server (${serverBin})`, () => {
  let server: Server;
  const controllers: RealtimeController[] = [];

  beforeAll(async () => {
    server = new Server('brisel-rt-');
    await server.start();
    await server.signIn('alice', 'create');
    await server.signIn('bob', 'create');
    await server.post('/friends/request', { from: 'alice', to: 'bob' }, 'alice');
    expect(await server.post('/friends/respond', { from: 'alice', to: 'bob', accept: true }, 'bob')).toMatchObject({ ok: true, accepted: true });
  }, 30_000);

  afterAll(async () => {
    for (const controller of controllers) controller.dispose();
    await server?.dispose();
  });

  // WebRTC cannot exist in Node: the voice connection is a fake link that sends its offer and
  // answer through the controller, as the real wrapper does.
  function controllerOf(me: string, answers?: number[], gate?: Gate) {
    const platform = new FakePlatform(true, false);
    const links: FakePeerLink[] = [];
    const transport = server.transportOf(me, answers, gate);
    const controller = new RealtimeController({
      me,
      platform,
      toast: () => undefined,
      transport,
      openPeer: (pair, kind, events) => {
        const link = new FakePeerLink(pair, kind, events, (room, recipient, message) => transport.send(room, recipient, me, message));
        links.push(link);
        return link;
      },
      audioOutput: { play() {}, setSpeaker() {}, stop() {} },
    });
    controllers.push(controller);
    return { controller, platform, links };
  }

  it('carries a ring and its refusal, game invitations, and survives a server restart that resets the ids', async () => {
    const bobAnswers: number[] = [];
    const alice = controllerOf('alice');
    const bobGate = new Gate();
    const bob = controllerOf('bob', bobAnswers, bobGate);
    alice.controller.open(ROOM, 'bob');
    bob.controller.open(ROOM, 'alice');
    const waitFor = (check: () => void) => vi.waitFor(check, { timeout: 5000, interval: 25 });

    await alice.controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    await waitFor(() => expect(bob.controller.snapshot().voice).toMatchObject({ phase: 'ringing-in', peer: 'alice' }));
    bob.controller.voice.reject();
    await waitFor(() => expect(alice.controller.snapshot().voice.phase).toBe('idle'));
    expect(alice.platform.allMicrophonesStopped()).toBe(true);

    alice.controller.inviteGame('g1', 'Lava Run');
    await waitFor(() => expect(bob.controller.snapshot().gameInvitation).toEqual({ from: 'alice', gameId: 'g1', game: 'Lava Run' }));

    // The restart empties the mailboxes and starts ids at 1 again. Bob's next read is held
    // until alice's next invitation waits in his mailbox with id 1, below his cursor 2: only
    // reading the mailbox again from the start finds it.
    expect(bobAnswers.at(-1)).toBe(2);
    bobGate.close();
    await server.stop();
    await server.start();
    await server.signIn('alice', 'signin');
    await server.signIn('bob', 'signin');
    alice.controller.inviteGame('g2', 'Snow Fort');
    await waitFor(async () => expect(await server.mailboxLastId(ROOM, 'bob', server.sessions.get('bob') ?? '')).toBe(1));
    bobGate.open();
    await waitFor(() => expect(bob.controller.snapshot().gameInvitation).toEqual({ from: 'alice', gameId: 'g2', game: 'Snow Fort' }));
  }, 30_000);

  it('a call under way when the server restarts still ends on both sides, with both microphones closed', async () => {
    const aliceAnswers: number[] = [];
    const aliceGate = new Gate();
    const alice = controllerOf('alice', aliceAnswers, aliceGate);
    const bob = controllerOf('bob');
    alice.controller.open(ROOM, 'bob');
    bob.controller.open(ROOM, 'alice');
    const waitFor = (check: () => void) => vi.waitFor(check, { timeout: 5000, interval: 25 });

    await alice.controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    await waitFor(() => expect(bob.controller.snapshot().voice.phase).toBe('ringing-in'));
    await bob.controller.voice.accept(DEFAULT_VOICE_SETTINGS);
    // Alice offers on the accept; bob answers it.
    await waitFor(() => expect(bob.links[0]?.steps).toEqual(['addStream', 'acceptOffer:offer']));
    await waitFor(() => expect(alice.links[0]?.steps).toEqual(['addStream', 'makeOffer:false', 'takeAnswer:answer']));
    alice.links[0]?.events.onState('connected');
    bob.links[0]?.events.onState('connected');
    expect(alice.controller.snapshot().voice.phase).toBe('active');
    expect(bob.controller.snapshot().voice.phase).toBe('active');

    // Alice's cursor stands above the ids the restarted server hands out first.
    expect(aliceAnswers.at(-1)).toBeGreaterThanOrEqual(2);
    aliceGate.close();
    await server.stop();
    await server.start();
    await server.signIn('alice', 'signin');
    await server.signIn('bob', 'signin');
    bob.controller.voice.endCall();
    expect(bob.controller.snapshot().voice.phase).toBe('idle');
    await waitFor(async () => expect(await server.mailboxLastId(ROOM, 'alice', server.sessions.get('alice') ?? '')).toBe(1));
    aliceGate.open();
    await waitFor(() => expect(alice.controller.snapshot().voice.phase).toBe('idle'));
    expect(alice.platform.allMicrophonesStopped()).toBe(true);
    expect(bob.platform.allMicrophonesStopped()).toBe(true);
    expect([alice.links[0]?.closed, bob.links[0]?.closed]).toEqual([true, true]);
  }, 30_000);
});

if (!haveServer) {
  describe('two controllers through a real brisel-server', () => {
    it.skip(`skipped: no brisel-server at ${serverBin} (build it or set BRISEL_SERVER_BIN)`, () => undefined);
  });
}
