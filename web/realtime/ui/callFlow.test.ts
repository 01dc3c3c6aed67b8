import { describe, expect, it } from 'vitest';
import { DEFAULT_VOICE_SETTINGS, IDLE_VOICE, type ToastRequest, type VoiceState } from '../types';
import { acceptCall, startCall } from './callFlow';
import { VoiceErrorNotice } from './voiceErrorNotice';

function recorder() {
  const toasts: ToastRequest[] = [];
  return { toasts, toast: (request: ToastRequest) => void toasts.push(request) };
}

describe('starting and accepting a call from the window', () => {
  it('says "Calling {name}…" once the ring went out, with the settings handed through', async () => {
    const { toasts, toast } = recorder();
    const seen: unknown[] = [];
    await startCall({ startCall: async (settings) => void seen.push(settings) }, DEFAULT_VOICE_SETTINGS, 'Bob B.', toast);
    expect(seen).toEqual([DEFAULT_VOICE_SETTINGS]);
    expect(toasts).toEqual([{ text: 'Calling Bob B.…', level: 'info' }]);
  });

  it.each([
    ['start', new Error('Microphone permission is blocked. Allow it and try again.'), 'Microphone permission is blocked. Allow it and try again.'],
    ['start', new Error(''), "Couldn't start voice"],
    ['start', 'not an error', "Couldn't start voice"],
    ['accept', new Error('Microphone device was not found. Check that it is connected and available.'), 'Microphone device was not found. Check that it is connected and available.'],
    ['accept', undefined, "Couldn't accept call"],
  ] as const)('a failed %s shows its text (%s) as an error with Auto Fix for the microphone', async (which, reason, text) => {
    const { toasts, toast } = recorder();
    const fail = () => Promise.reject(reason);
    if (which === 'start') await startCall({ startCall: fail }, DEFAULT_VOICE_SETTINGS, 'bob', toast);
    else await acceptCall({ accept: fail }, DEFAULT_VOICE_SETTINGS, toast);
    expect(toasts).toEqual([{ text, level: 'error', autoFix: 'mic' }]);
  });

  it('an accepted call shows nothing: the call bar says the rest', async () => {
    const { toasts, toast } = recorder();
    await acceptCall({ accept: () => Promise.resolve() }, DEFAULT_VOICE_SETTINGS, toast);
    expect(toasts).toEqual([]);
  });
});

describe('voice state errors are told once when set', () => {
  const state = (phase: VoiceState['phase'], error?: string): VoiceState => ({ ...IDLE_VOICE, phase, ...(phase === 'idle' ? {} : { peer: 'bob', kind: 'voice' }), ...(error ? { error } : {}) });

  it('tells an error set on the way to idle, not again on later snapshots, and again after another call fails the same way', () => {
    const told: string[] = [];
    const notice = new VoiceErrorNotice((text) => told.push(text));
    const steps: VoiceState[] = [
      state('idle'),
      state('connecting'),
      state('idle', "Couldn't connect the call."),
      state('idle', "Couldn't connect the call."), // a new object, same error: a redraw
      state('ringing-out'),
      state('connecting'),
      state('idle', "Couldn't connect the call."),
      state('idle'),
      state('idle', 'Call disconnected.'),
    ];
    for (const step of steps) notice.see(step);
    expect(told).toEqual(["Couldn't connect the call.", "Couldn't connect the call.", 'Call disconnected.']);
  });

  it('the same snapshot seen twice is told once', () => {
    const told: string[] = [];
    const notice = new VoiceErrorNotice((text) => told.push(text));
    const failed = state('idle', "Couldn't connect the call.");
    notice.see(failed);
    notice.see(failed);
    expect(told).toEqual(["Couldn't connect the call."]);
  });
});
