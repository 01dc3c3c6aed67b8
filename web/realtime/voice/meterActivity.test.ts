import { describe, expect, it } from 'vitest';
import { IDLE_VOICE, type VoicePhase, type VoiceState } from '../types';
import { meterActivity } from './meterActivity';

function stream(...states: Array<'live' | 'ended'>): MediaStream {
  const tracks = states.map((readyState) => ({ kind: 'audio', readyState }));
  return { getAudioTracks: () => tracks } as unknown as MediaStream;
}

function state(phase: VoicePhase, nativeVoice = false): VoiceState {
  return phase === 'idle' ? IDLE_VOICE : { ...IDLE_VOICE, phase, kind: 'voice', peer: 'bob', nativeVoice };
}

describe('meterActivity', () => {
  it.each([
    ['idle', state('idle'), false, stream('live'), stream('live'), { mic: false, incoming: false }],
    ['ringing out: mic only', state('ringing-out'), false, stream('live'), null, { mic: true, incoming: false }],
    ['ringing out with a remote stream already', state('ringing-out'), false, stream('live'), stream('live'), { mic: true, incoming: false }],
    ['active', state('active'), false, stream('live'), stream('live'), { mic: true, incoming: true }],
    ['active and muted', state('active'), true, stream('live'), stream('live'), { mic: false, incoming: true }],
    ['active, remote track ended', state('active'), false, stream('live'), stream('ended'), { mic: true, incoming: false }],
    ['connecting without a remote stream', state('connecting'), false, stream('live'), null, { mic: true, incoming: false }],
    ['engine: ringing out', state('ringing-out', true), false, null, null, { mic: true, incoming: false }],
    ['engine: ringing in', state('ringing-in', true), false, null, null, { mic: false, incoming: false }],
    ['engine: connecting', state('connecting', true), false, null, null, { mic: true, incoming: false }],
    ['engine: active', state('active', true), false, null, null, { mic: true, incoming: true }],
    ['engine: active and muted', state('active', true), true, null, null, { mic: false, incoming: true }],
  ])('%s', (_case, voiceState, muted, local, remote, expected) => {
    expect(meterActivity(voiceState, muted, local, remote)).toEqual(expected);
  });
});
