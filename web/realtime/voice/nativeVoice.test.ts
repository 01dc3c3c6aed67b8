// The Linux desktop path: the native voice engine's commands and events through the bridge.
// Here the engine's side is played by the fake platform's command table (the real engine meets
// Chromium in tests/e2e/voice-native); a missing entry is refused with the shell's own
// "Unknown command" text.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakePlatform, recordingSounds } from '../controller/testDoubles';
import { DEFAULT_VOICE_SETTINGS, type Pair, type RealtimeHost, type SignalMessage, type ToastRequest } from '../types';
import { VoiceCall } from './voiceCall';

const ROOM = 'dm-alice-bob';
const S = { ...DEFAULT_VOICE_SETTINGS, micDeviceId: 'usb-1', micDeviceLabel: 'USB mic' };
const ENGINE = ['voice_set_prefs', 'voice_start_offer', 'voice_start_answer', 'voice_set_remote_sdp', 'voice_add_remote_ice', 'voice_set_muted', 'voice_hangup'];

function harness(options: { engine?: boolean; leader?: string } = {}) {
  const platform = new FakePlatform(false, true);
  if (options.engine ?? true) for (const name of ENGINE) platform.commands.set(name, () => null);
  const sent: Array<{ recipient: string; message: SignalMessage }> = [];
  let pair: Pair = { room: ROOM, peer: 'bob' };
  const toasts: ToastRequest[] = [];
  const host: RealtimeHost = {
    me: 'alice',
    platform,
    sounds: recordingSounds(),
    send: (_room, recipient, message) => sent.push({ recipient, message }),
    currentPair: () => pair,
    setCurrentPair: (next) => (pair = next),
    callLeader: () => options.leader ?? '',
    openPeer: () => {
      throw new Error('WebRTC is not available in this window.');
    },
    forgetGameInvitation: () => undefined,
    toast: (request) => toasts.push(request),
    notify: () => undefined,
  };
  const call = new VoiceCall(host, { audioOutput: { play() {}, setSpeaker() {}, stop() {} } });
  return { call, platform, sent, toasts };
}

const voice = (t: string, extra: Record<string, unknown> = {}): SignalMessage => ({ t, kind: 'voice', ...extra });
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('VoiceCall on a native voice engine host', () => {
  it('caller: prefs before ringing, the engine makes the offer, queued candidates follow, its events drive the call', async () => {
    const h = harness();
    await h.call.startCall(S);
    expect(h.platform.microphones).toEqual([]); // no microphone in the webview
    expect(h.platform.invoked).toEqual([
      {
        command: 'voice_set_prefs',
        args: {
          noiseSuppression: true,
          echoCancellation: true,
          autoGain: false,
          voiceIsolation: true,
          micDeviceId: 'usb-1',
          micDeviceLabel: 'USB mic',
          speakerDeviceId: null,
          speakerDeviceLabel: null,
        },
      },
    ]);
    expect(h.call.state).toMatchObject({ phase: 'ringing-out', nativeVoice: true, nativeState: 'ringing' });

    h.call.handle(voice('accept'));
    h.call.handle(voice('ice', { candidate: { candidate: 'c1', sdpMid: 'audio0', sdpMLineIndex: 0 } }));
    await flush();
    expect(h.platform.invoked.slice(1)).toEqual([
      { command: 'voice_start_offer', args: { stun: true } },
      { command: 'voice_add_remote_ice', args: { candidateJson: '{"candidate":"c1","sdpMid":"audio0","sdpMLineIndex":0,"usernameFragment":null}' } },
    ]);

    h.platform.emit('voice://sdp', { type: 'offer', sdp: 'v=0 engine' });
    h.platform.emit('voice://ice', { candidate: { candidate: 'local1', sdpMid: 'audio0', sdpMLineIndex: 0 } });
    expect(h.sent.slice(1)).toEqual([
      { recipient: 'bob', message: { t: 'offer', kind: 'voice', sdp: { type: 'offer', sdp: 'v=0 engine' } } },
      { recipient: 'bob', message: { t: 'ice', kind: 'voice', candidate: { candidate: 'local1', sdpMid: 'audio0', sdpMLineIndex: 0 } } },
    ]);

    h.call.handle(voice('answer', { sdp: { type: 'answer', sdp: 'v=0 answer' } }));
    h.call.handle(voice('ice', { candidate: { candidate: 'c2' } }));
    h.platform.emit('voice://state', { state: 'checking' });
    expect(h.call.state.nativeState).toBe('checking');
    h.platform.emit('voice://state', { state: 'connected' });
    expect(h.call.state.phase).toBe('active');
    h.platform.emit('voice://level', { mic: 0.5, incoming: 0.25 });
    expect(h.call.state).toMatchObject({ micLevel: 0.5, incomingLevel: 0.25 });
    h.call.toggleMute();
    h.platform.emit('voice://level', { mic: 0.5, incoming: 2 });
    expect(h.call.state).toMatchObject({ micLevel: 0, incomingLevel: 1 });
    h.call.endCall();
    await flush();
    expect(h.platform.commandNames().slice(3)).toEqual(['voice_set_remote_sdp', 'voice_add_remote_ice', 'voice_set_muted', 'voice_hangup']);
    expect(h.platform.invoked[3]?.args).toEqual({ sdp: 'v=0 answer', sdpType: 'answer' });
    expect(h.platform.invoked[5]?.args).toEqual({ muted: true });
    expect(h.call.state.phase).toBe('idle');
  });

  it('callee: the offer goes to voice_start_answer; the engine answers through its event', async () => {
    const h = harness();
    h.call.handleRing(ROOM, 'bob');
    await h.call.accept(S);
    h.call.handle(voice('offer', { sdp: { type: 'offer', sdp: 'v=0 remote' } }));
    await flush();
    expect(h.platform.commandNames()).toEqual(['voice_set_prefs', 'voice_start_answer']);
    expect(h.platform.invoked[1]?.args).toEqual({ offerSdp: 'v=0 remote' });
    expect(h.call.state.nativeState).toBe('answering');
    h.platform.emit('voice://sdp', { type: 'answer', sdp: 'v=0 mine' });
    expect(h.sent.map((s) => s.message.t)).toEqual(['accept', 'answer']);
  });

  // The engine emits its offer while its start command is still running; the friend's answer and
  // candidates can come back before the command returns.
  describe('while the engine is still starting', () => {
    async function startingCaller(h: ReturnType<typeof harness>): Promise<() => void> {
      let finish: () => void = () => undefined;
      h.platform.commands.set('voice_start_offer', () => new Promise<null>((resolve) => (finish = () => resolve(null))));
      await h.call.startCall(S);
      h.call.handle(voice('accept'));
      await flush();
      h.platform.emit('voice://sdp', { type: 'offer', sdp: 'v=0 engine' });
      return finish;
    }

    it('an answer that arrives first is applied once the engine has started, before the candidates', async () => {
      const h = harness();
      const finish = await startingCaller(h);
      h.call.handle(voice('answer', { sdp: { type: 'answer', sdp: 'v=0 early answer' } }));
      h.call.handle(voice('ice', { candidate: { candidate: 'c1' } }));
      await flush();
      expect(h.platform.commandNames()).toEqual(['voice_set_prefs', 'voice_start_offer']);
      finish();
      await flush();
      expect(h.platform.invoked.slice(2)).toEqual([
        { command: 'voice_set_remote_sdp', args: { sdp: 'v=0 early answer', sdpType: 'answer' } },
        { command: 'voice_add_remote_ice', args: { candidateJson: '{"candidate":"c1","sdpMid":null,"sdpMLineIndex":null,"usernameFragment":null}' } },
      ]);
    });

    it('an answer before the engine was asked to start, or for a call that ended meanwhile, reaches no engine', async () => {
      const ringing = harness();
      await ringing.call.startCall(S);
      ringing.call.handle(voice('answer', { sdp: { type: 'answer', sdp: 'v=0 too early' } }));
      const ended = harness();
      const finish = await startingCaller(ended);
      ended.call.handle(voice('answer', { sdp: { type: 'answer', sdp: 'v=0 late' } }));
      ended.call.endCall();
      finish();
      await flush();
      expect(ringing.platform.commandNames()).toEqual(['voice_set_prefs']);
      expect(ended.platform.commandNames()).toEqual(['voice_set_prefs', 'voice_start_offer', 'voice_hangup']);
    });
  });

  it.each([
    ['muted while ringing', 1, [{ command: 'voice_set_muted', args: { muted: true } }]],
    ['muted and unmuted again while ringing', 2, []],
  ])('a call %s starts the engine in that state', async (_case, toggles, after) => {
    const h = harness();
    await h.call.startCall(S);
    for (let i = 0; i < toggles; i++) h.call.toggleMute();
    h.call.handle(voice('accept'));
    await flush();
    expect(h.platform.invoked.slice(1)).toEqual([{ command: 'voice_start_offer', args: { stun: true } }, ...after]);
  });

  it.each([
    ['closed', 1499, 'connecting', undefined],
    ['disconnected', 1499, 'connecting', undefined],
    ['closed', 1500, 'idle', undefined],
    ['disconnected', 1500, 'idle', 'Call disconnected.'],
    ['failed', 0, 'idle', "Couldn't connect the call."],
  ])('engine state "%s" %i ms after its start leaves the call %s', async (state, after, phase, error) => {
    const h = harness();
    await h.call.startCall(S);
    h.call.handle(voice('accept'));
    await flush();
    await vi.advanceTimersByTimeAsync(after);
    h.platform.emit('voice://state', { state });
    expect(h.call.state.phase).toBe(phase);
    expect(h.call.state.error).toBe(error);
  });

  it('events while idle and malformed events change nothing', async () => {
    const h = harness();
    h.platform.emit('voice://sdp', { type: 'offer', sdp: 'x' });
    h.platform.emit('voice://state', { state: 'connected' });
    h.platform.emit('voice://level', { mic: 1, incoming: 1 });
    await h.call.startCall(S);
    h.platform.emit('voice://sdp', { type: 'pranswer', sdp: 'x' });
    h.platform.emit('voice://sdp', 'garbage');
    h.platform.emit('voice://ice', { candidate: 'not an object' });
    h.platform.emit('voice://state', { state: 7 });
    expect(h.sent.map((s) => s.message.t)).toEqual(['ring']);
    expect(h.call.state).toMatchObject({ phase: 'ringing-out', micLevel: 0, incomingLevel: 0 });
  });

  describe('until the engine exists (the shell refuses voice_* commands)', () => {
    it('a call fails at once with a clear text and rings nobody', async () => {
      const h = harness({ engine: false });
      await expect(h.call.startCall(S)).rejects.toThrow('Voice calls need the voice engine, which this Linux build does not have yet.');
      expect(h.call.state.phase).toBe('idle');
      expect(h.sent).toEqual([]);
    });

    it.each([
      ['unknown', (name: string) => `Unknown command "${name}".`],
      ['not available yet', (name: string) => `${name} is not available yet.`],
    ])('a shell that answers %s for every engine command gets the same text', async (_kind, refusal) => {
      const h = harness({ engine: false });
      for (const name of ENGINE)
        h.platform.commands.set(name, () => {
          throw new Error(refusal(name));
        });
      await expect(h.call.startCall(S)).rejects.toThrow('Voice calls need the voice engine, which this Linux build does not have yet.');
      expect(h.call.state.phase).toBe('idle');
      expect(h.sent).toEqual([]);
    });

    it('accepting fails at once and the caller is told with "reject"', async () => {
      const h = harness({ engine: false });
      h.call.handleRing(ROOM, 'bob');
      await expect(h.call.accept(S)).rejects.toThrow('Voice calls need the voice engine, which this Linux build does not have yet.');
      expect(h.sent.map((s) => `${s.recipient}:${s.message.t}`)).toEqual(['bob:reject']);
      expect(h.call.state.phase).toBe('idle');
    });

    it('an engine that disappears after the prefs ends the call with the same text, never hanging', async () => {
      const h = harness();
      h.platform.commands.delete('voice_start_offer');
      await h.call.startCall(S);
      h.call.handle(voice('accept'));
      await flush();
      expect(h.call.state.phase).toBe('idle');
      expect(h.toasts).toEqual([{ text: 'Voice calls need the voice engine, which this Linux build does not have yet.', level: 'error' }]);
    });
  });

  it('an engine that fails to start ends the call with "Couldn\'t connect the call."', async () => {
    const h = harness();
    h.platform.commands.set('voice_start_offer', () => {
      throw new Error('no audio device');
    });
    await h.call.startCall(S);
    h.call.handle(voice('accept'));
    await flush();
    expect(h.call.state).toMatchObject({ phase: 'idle', error: "Couldn't connect the call." });
  });

  it('dispose stops listening to the engine', () => {
    const h = harness();
    expect(h.platform.listenerCount()).toBe(4);
    h.call.dispose();
    expect(h.platform.listenerCount()).toBe(0);
  });
});
