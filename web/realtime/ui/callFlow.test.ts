import { describe, expect, it } from 'vitest';
import { DEFAULT_VOICE_SETTINGS, type ToastRequest } from '../types';
import { VoiceCallError } from '../voice/voiceTexts';
import { acceptCall, startCall } from './callFlow';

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
    ['start', new VoiceCallError('Microphone is busy or unavailable. Close apps using it, then try again.', 'mic'), 'Microphone is busy or unavailable. Close apps using it, then try again.'],
  ] as const)('a failed %s shows its text (%s) as an error with Auto Fix for the microphone', async (which, reason, text) => {
    const { toasts, toast } = recorder();
    const fail = () => Promise.reject(reason);
    if (which === 'start') await startCall({ startCall: fail }, DEFAULT_VOICE_SETTINGS, 'bob', toast);
    else await acceptCall({ accept: fail }, DEFAULT_VOICE_SETTINGS, toast);
    expect(toasts).toEqual([{ text, level: 'error', autoFix: 'mic' }]);
  });

  it('a failure the microphone settings cannot fix comes without Auto Fix', async () => {
    const { toasts, toast } = recorder();
    const fail = () => Promise.reject(new VoiceCallError('Voice calls need the voice engine, which this Linux build does not have yet.'));
    await startCall({ startCall: fail }, DEFAULT_VOICE_SETTINGS, 'bob', toast);
    await acceptCall({ accept: fail }, DEFAULT_VOICE_SETTINGS, toast);
    const text = 'Voice calls need the voice engine, which this Linux build does not have yet.';
    expect(toasts).toEqual([
      { text, level: 'error' },
      { text, level: 'error' },
    ]);
  });

  it('an accepted call shows nothing: the call bar says the rest', async () => {
    const { toasts, toast } = recorder();
    await acceptCall({ accept: () => Promise.resolve() }, DEFAULT_VOICE_SETTINGS, toast);
    expect(toasts).toEqual([]);
  });
});
