import { describe, expect, it } from 'vitest';
import type { ControlDirection, ControlPhase, ScreenState, SignalMessage } from '../types';
import { IDLE_SCREEN } from '../types';
import { capturesInput, ControlAgreement, injectsInput } from './controlAgreement';

const ROOM = 'dm-ann-bob';
const D = 'viewer-controls-presenter';

function kit(state: Partial<ScreenState>) {
  const share = {
    state: { ...IDLE_SCREEN, room: ROOM, peer: 'bob', viewingPhase: 'active', ...state } as ScreenState,
    setControl(phase: ControlPhase, direction?: ControlDirection) {
      const { controlDirection: _old, ...rest } = this.state;
      this.state = direction ? { ...rest, controlPhase: phase, controlDirection: direction } : { ...rest, controlPhase: phase };
    },
  };
  const sent: Array<[string, string, SignalMessage]> = [];
  const agreement = new ControlAgreement(share, (room, recipient, message) => sent.push([room, recipient, message]));
  const phase = () => share.state.controlPhase ?? 'idle';
  return { share, sent, agreement, phase };
}

describe('control agreement: messages received', () => {
  const rows: Array<{ from: ControlPhase; t: string; to: ControlPhase; room?: string; sender?: string; direction?: unknown }> = [
    { from: 'idle', t: 'remote-control-request', to: 'incoming' },
    { from: 'requesting', t: 'remote-control-request', to: 'incoming' },
    { from: 'active', t: 'remote-control-request', to: 'incoming' },
    { from: 'requesting', t: 'remote-control-accept', to: 'active' },
    { from: 'requesting', t: 'remote-control-reject', to: 'idle' },
    { from: 'requesting', t: 'remote-control-end', to: 'idle' },
    { from: 'incoming', t: 'remote-control-end', to: 'idle' },
    { from: 'active', t: 'remote-control-reject', to: 'idle' },
    { from: 'active', t: 'remote-control-end', to: 'idle' },
    // Wrong phase: ignored.
    { from: 'idle', t: 'remote-control-accept', to: 'idle' },
    { from: 'incoming', t: 'remote-control-accept', to: 'incoming' },
    { from: 'active', t: 'remote-control-accept', to: 'active' },
    { from: 'incoming', t: 'remote-control-reject', to: 'incoming' },
    { from: 'incoming', t: 'remote-control-request', to: 'incoming' },
    // Strangers, other rooms, bad directions: ignored.
    { from: 'idle', t: 'remote-control-request', to: 'idle', sender: 'carol' },
    { from: 'idle', t: 'remote-control-request', to: 'idle', room: 'dm-ann-carol' },
    { from: 'active', t: 'remote-control-end', to: 'active', sender: 'carol' },
    { from: 'requesting', t: 'remote-control-accept', to: 'requesting', room: 'dm-ann-carol' },
    { from: 'idle', t: 'remote-control-request', to: 'idle', direction: 'presenter-controls-viewer' },
    { from: 'requesting', t: 'remote-control-accept', to: 'requesting', direction: 7 },
    { from: 'idle', t: 'remote-control-request', to: 'idle', direction: undefined },
  ];
  it.each(rows)('$from + $t from $sender in $room (direction $direction) -> $to', (row) => {
    const k = kit({ controlPhase: row.from, ...(row.from === 'idle' ? {} : { controlDirection: D }) });
    const direction = 'direction' in row ? row.direction : D;
    k.agreement.handle(row.room ?? ROOM, row.sender ?? 'bob', direction === undefined ? { t: row.t } : { t: row.t, direction });
    expect(k.phase()).toBe(row.to);
    expect(k.share.state.controlDirection).toBe(row.to === 'idle' ? undefined : D);
    expect(k.sent).toEqual([]);
  });

  it('no screen share: every agreement message is ignored', () => {
    const k = kit({ room: '', peer: '', viewingPhase: 'idle' });
    k.agreement.handle('', '', { t: 'remote-control-request', direction: D });
    k.agreement.handle(ROOM, 'bob', { t: 'remote-control-request', direction: D });
    expect(k.phase()).toBe('idle');
  });
});

describe('control agreement: local operations', () => {
  const rows: Array<{ case: string; state: Partial<ScreenState>; act: (a: ControlAgreement) => void; to: ControlPhase; sent: SignalMessage[] }> = [
    { case: 'request while watching', state: {}, act: (a) => a.request(), to: 'requesting', sent: [{ t: 'remote-control-request', direction: D }] },
    { case: 'give while presenting', state: { viewingPhase: 'idle', presentingPhase: 'active' }, act: (a) => a.request(), to: 'requesting', sent: [{ t: 'remote-control-request', direction: D }] },
    { case: 'request with no live share does nothing', state: { viewingPhase: 'idle' }, act: (a) => a.request(), to: 'idle', sent: [] },
    { case: 'accept an incoming request', state: { controlPhase: 'incoming', controlDirection: D }, act: (a) => a.accept(), to: 'active', sent: [{ t: 'remote-control-accept', direction: D }] },
    { case: 'accept with nothing incoming does nothing', state: { controlPhase: 'requesting', controlDirection: D }, act: (a) => a.accept(), to: 'requesting', sent: [] },
    { case: 'reject an incoming request', state: { controlPhase: 'incoming', controlDirection: D }, act: (a) => a.reject(), to: 'idle', sent: [{ t: 'remote-control-reject', direction: D }] },
    { case: 'withdraw a request', state: { controlPhase: 'requesting', controlDirection: D }, act: (a) => a.end(), to: 'idle', sent: [{ t: 'remote-control-end', direction: D }] },
    { case: 'end active control', state: { controlPhase: 'active', controlDirection: D }, act: (a) => a.end(), to: 'idle', sent: [{ t: 'remote-control-end', direction: D }] },
    { case: 'end while idle sends nothing', state: {}, act: (a) => a.end(), to: 'idle', sent: [] },
    { case: 'Alt+C accepts an incoming request', state: { controlPhase: 'incoming', controlDirection: D }, act: (a) => a.shortcut(), to: 'active', sent: [{ t: 'remote-control-accept', direction: D }] },
    { case: 'Alt+C ends active control', state: { controlPhase: 'active', controlDirection: D }, act: (a) => a.shortcut(), to: 'idle', sent: [{ t: 'remote-control-end', direction: D }] },
    { case: 'Alt+C withdraws a request', state: { controlPhase: 'requesting', controlDirection: D }, act: (a) => a.shortcut(), to: 'idle', sent: [{ t: 'remote-control-end', direction: D }] },
    { case: 'Alt+C asks while watching', state: {}, act: (a) => a.shortcut(), to: 'requesting', sent: [{ t: 'remote-control-request', direction: D }] },
    { case: 'Alt+C while only presenting does nothing', state: { viewingPhase: 'idle', presentingPhase: 'active' }, act: (a) => a.shortcut(), to: 'idle', sent: [] },
  ];
  it.each(rows)('$case', (row) => {
    const k = kit(row.state);
    row.act(k.agreement);
    expect(k.phase()).toBe(row.to);
    expect(k.sent).toEqual(row.sent.map((message) => [ROOM, 'bob', message]));
  });
});

describe('derived roles', () => {
  const rows: Array<{ case: string; state: Partial<ScreenState>; captures: boolean; injects: boolean }> = [
    { case: 'active while watching', state: { controlPhase: 'active', controlDirection: D }, captures: true, injects: false },
    { case: 'active while presenting', state: { controlPhase: 'active', controlDirection: D, viewingPhase: 'idle', presentingPhase: 'ringing-out' }, captures: false, injects: true },
    { case: 'active while both share', state: { controlPhase: 'active', controlDirection: D, presentingPhase: 'active' }, captures: true, injects: true },
    { case: 'requesting', state: { controlPhase: 'requesting', controlDirection: D, presentingPhase: 'active' }, captures: false, injects: false },
    { case: 'active without a direction', state: { controlPhase: 'active' }, captures: false, injects: false },
    { case: 'active while the invitation still rings', state: { controlPhase: 'active', controlDirection: D, viewingPhase: 'ringing-in' }, captures: false, injects: false },
  ];
  it.each(rows)('$case', (row) => {
    const state = { ...IDLE_SCREEN, room: ROOM, peer: 'bob', viewingPhase: 'active', ...row.state } as ScreenState;
    expect([capturesInput(state), injectsInput(state)]).toEqual([row.captures, row.injects]);
  });
});
