// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { IDLE_SCREEN, IDLE_VOICE, NO_PAIR, type RealtimeSnapshot, type VoicePhase } from '../types';
import { CallBar } from './CallBar';
import { CallButton } from './CallButton';
import { IncomingCallBanner } from './IncomingCallBanner';
import type { VoiceControls } from './realtimeView';

function snapshotIn(phase: VoicePhase, muted = false, native?: { mic: number; incoming: number }): RealtimeSnapshot {
  return {
    pair: NO_PAIR,
    voice: {
      ...IDLE_VOICE,
      phase,
      peer: phase === 'idle' ? '' : 'bob',
      ...(native ? { nativeVoice: true, micLevel: native.mic, incomingLevel: native.incoming } : {}),
    },
    muted,
    screen: IDLE_SCREEN,
    gameInvitation: null,
    callLeader: '',
  };
}

function voiceRecorder() {
  const calls: string[] = [];
  const voice: VoiceControls = {
    startCall: async () => void calls.push('startCall'),
    accept: async () => void calls.push('accept'),
    reject: () => void calls.push('reject'),
    cancel: () => void calls.push('cancel'),
    endCall: () => void calls.push('endCall'),
    toggleMute: () => void calls.push('toggleMute'),
    localStream: null,
    remoteStream: null,
  };
  return { calls, voice };
}

const noLevels = () => () => undefined;

describe('the call bar', () => {
  afterEach(cleanup);

  it.each([
    ['idle', null],
    ['ringing-in', null],
    ['ringing-out', { name: 'Calling Bob B.', end: 'End', sends: 'cancel' }],
    ['connecting', { name: 'Bob B.', end: 'End call', sends: 'endCall' }],
    ['active', { name: 'Bob B.', end: 'End call', sends: 'endCall' }],
  ] as const)('in %s', (phase, expected) => {
    const { calls, voice } = voiceRecorder();
    render(<CallBar snapshot={snapshotIn(phase)} voice={voice} name="Bob B." levels={noLevels} />);
    const bar = screen.queryByRole('region', { name: 'Voice call' });
    if (!expected) {
      expect(bar).toBeNull();
      return;
    }
    expect(bar?.querySelector('.call-bar__name')?.textContent).toBe(expected.name);
    fireEvent.click(screen.getByRole('button', { name: expected.end }));
    expect(calls).toEqual([expected.sends]);
  });

  it('mutes and unmutes with one button', () => {
    const { calls, voice } = voiceRecorder();
    const { rerender } = render(<CallBar snapshot={snapshotIn('active')} voice={voice} name="bob" levels={noLevels} />);
    fireEvent.click(screen.getByRole('button', { name: 'Mute' }));
    rerender(<CallBar snapshot={snapshotIn('active', true)} voice={voice} name="bob" levels={noLevels} />);
    fireEvent.click(screen.getByRole('button', { name: 'Unmute' }));
    expect(calls).toEqual(['toggleMute', 'toggleMute']);
  });

  it('shows the voice engine levels on native hosts: the mic from ringing out, incoming once active, mic 0 while muted', () => {
    const { voice } = voiceRecorder();
    const levels = () => [screen.getByRole('meter', { name: 'Mic' }), screen.getByRole('meter', { name: 'Incoming' })].map((m) => m.getAttribute('aria-valuenow'));
    const { rerender } = render(<CallBar snapshot={snapshotIn('ringing-out', false, { mic: 0.42, incoming: 0.9 })} voice={voice} name="bob" levels={noLevels} />);
    expect(levels()).toEqual(['42', '0']);
    rerender(<CallBar snapshot={snapshotIn('active', false, { mic: 0.337, incoming: 0.5 })} voice={voice} name="bob" levels={noLevels} />);
    expect(levels()).toEqual(['34', '50']);
    rerender(<CallBar snapshot={snapshotIn('active', true, { mic: 0.337, incoming: 0.5 })} voice={voice} name="bob" levels={noLevels} />);
    expect(levels()).toEqual(['0', '50']);
  });
});

describe('the call button and the incoming call banner', () => {
  afterEach(cleanup);

  it.each([
    ['idle', 'Start call', false, 'false'],
    ['ringing-out', 'Voice call already active', true, 'true'],
    ['ringing-in', 'Voice call already active', true, 'true'],
    ['connecting', 'Voice call already active', true, 'false'],
    ['active', 'Voice call already active', true, 'false'],
  ] as const)('Call in %s: title %j, disabled %j, pulsing %j', (phase, title, disabled, ringing) => {
    render(<CallButton phase={phase} onCall={() => undefined} />);
    const button = screen.getByRole('button', { name: 'Call' }) as HTMLButtonElement;
    expect([button.title, button.disabled, button.dataset.ringing]).toEqual([title, disabled, ringing]);
  });

  it('the banner names the caller and answers with its two buttons', () => {
    const answers: string[] = [];
    render(<IncomingCallBanner peer="alice" onAccept={() => answers.push('accept')} onDecline={() => answers.push('decline')} />);
    expect(screen.getByRole('alertdialog', { name: 'Incoming call' }).querySelector('.call-banner__text')?.textContent).toBe('@alice is calling...');
    fireEvent.click(screen.getByRole('button', { name: 'Accept call' }));
    fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
    expect(answers).toEqual(['accept', 'decline']);
  });
});
