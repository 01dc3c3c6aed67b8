// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ControlDirection, ControlPhase, ScreenState, SignalMessage } from '../types';
import { IDLE_SCREEN } from '../types';
import { FakeControlNet } from './controlFakes';
import { RemoteControl } from './remoteControl';
import { ControlSurfaceView, IncomingControlOverlay, RemoteControlTools, useControlShortcut } from './RemoteControlViews';

const ROOM = 'dm-ann-bob';
const D: ControlDirection = 'viewer-controls-presenter';

function shareOf(state: Partial<ScreenState>) {
  const listeners = new Set<() => void>();
  const share = {
    state: { ...IDLE_SCREEN, room: ROOM, peer: 'ann', viewingPhase: 'active', ...state } as ScreenState,
    setControl(phase: ControlPhase, direction?: ControlDirection) {
      const { controlDirection: _old, ...rest } = share.state;
      share.state = direction ? { ...rest, controlPhase: phase, controlDirection: direction } : { ...rest, controlPhase: phase };
      for (const listener of listeners) listener();
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return share;
}

function Harness({ control, share }: { control: RemoteControl; share: ReturnType<typeof shareOf> }) {
  const state = share.state;
  useControlShortcut(control, state);
  return (
    <section>
      <RemoteControlTools control={control} state={state} />
      <IncomingControlOverlay control={control} state={state} name="Ann" />
      <ControlSurfaceView control={control} state={state}>
        <img alt="Ann's screen" />
      </ControlSurfaceView>
    </section>
  );
}

function mount(state: Partial<ScreenState>) {
  const share = shareOf(state);
  const net = new FakeControlNet(() => Date.now());
  const sent: SignalMessage[] = [];
  const control = new RemoteControl({ share, send: (_r, _p, message) => sent.push(message), me: 'bob', net, toast: () => undefined, now: () => Date.now() });
  const view = render(<Harness control={control} share={share} />);
  const rerender = () => view.rerender(<Harness control={control} share={share} />);
  share.subscribe(rerender);
  return { share, net, sent, control };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const frames = (net: FakeControlNet) => net.lastSocket!.sent.flatMap((frame) => (frame as { events: unknown[] }).events);

describe('remote control in the screen panel', () => {
  it('the menu offers Request Control to the watcher; then the waiting label; the presenter sees the invitation text', () => {
    const { sent } = mount({});
    fireEvent.click(screen.getByRole('button', { name: 'Remote Control' }));
    expect(screen.queryByRole('menuitem', { name: 'Give Control' })).toBeNull();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Request Control' }));
    expect(sent).toEqual([{ t: 'remote-control-request', direction: D }]);
    expect(screen.getByText('Waiting for control')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Remote Control' })).toBeNull();
  });

  it('overlay texts for both sides, and Accept makes control active', () => {
    cleanup();
    const presenter = mount({ viewingPhase: 'idle', presentingPhase: 'active', controlPhase: 'incoming', controlDirection: D });
    expect(screen.getByText('Ann wants to control your screen')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reject' }));
    expect(presenter.sent).toEqual([{ t: 'remote-control-reject', direction: D }]);
    cleanup();
    const watcher = mount({ controlPhase: 'incoming', controlDirection: D });
    expect(screen.getByText('Ann invites you to control their screen')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    expect(watcher.sent).toEqual([{ t: 'remote-control-accept', direction: D }]);
    expect(screen.getByText('Control active')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'End control' })).toBeTruthy();
  });

  it('keys and wheel only after a click gave focus; after leaving nothing is sent until the pointer enters again', () => {
    const { net } = mount({ controlPhase: 'active', controlDirection: D });
    net.lastSocket!.open();
    const surface = screen.getByTestId('control-surface');
    fireEvent.pointerEnter(surface);
    fireEvent.keyDown(surface, { code: 'KeyA', key: 'a' });
    fireEvent.wheel(surface, { deltaY: 40 });
    expect(frames(net)).toEqual([]);
    fireEvent.pointerDown(surface, { button: 0, pointerId: 1 });
    fireEvent.wheel(surface, { deltaY: 40 });
    fireEvent.keyDown(surface, { code: 'KeyA', key: 'a' });
    fireEvent.pointerLeave(surface);
    fireEvent.keyUp(surface, { code: 'KeyA', key: 'a' });
    expect(frames(net).map((e) => (e as { kind: string }).kind)).toEqual(['down', 'wheel', 'key']);
  });

  it('Alt+C on the surface ends control and is not forwarded; the Alt press before it is', () => {
    const { net, sent } = mount({ controlPhase: 'active', controlDirection: D });
    net.lastSocket!.open();
    const surface = screen.getByTestId('control-surface');
    fireEvent.pointerDown(surface, { button: 0, pointerId: 1 });
    fireEvent.pointerUp(surface, { button: 0, pointerId: 1 });
    fireEvent.keyDown(surface, { code: 'AltLeft', key: 'Alt', altKey: true });
    const keys = () => frames(net).filter((e) => (e as { kind: string }).kind === 'key').map((e) => `${(e as { code: string }).code}:${(e as { state: string }).state}`);
    expect(keys()).toEqual(['AltLeft:down']);
    act(() => {
      fireEvent.keyDown(surface, { code: 'KeyC', key: 'c', altKey: true });
    });
    expect(sent).toEqual([{ t: 'remote-control-end', direction: D }]);
    // Control ended with the press: capturing stopped, so the C release has no lane left.
    fireEvent.keyUp(surface, { code: 'KeyC', key: 'c', altKey: true });
    expect(keys()).toEqual(['AltLeft:down']);
    expect(net.lastSocket!.closedByClient).toBe(true);
  });

  it('Alt+C is ignored in a text field and with Ctrl held', () => {
    const { sent } = mount({});
    const input = document.createElement('input');
    document.body.append(input);
    fireEvent.keyDown(input, { code: 'KeyC', key: 'c', altKey: true });
    fireEvent.keyDown(document.body, { code: 'KeyC', key: 'c', altKey: true, ctrlKey: true });
    expect(sent).toEqual([]);
    act(() => {
      fireEvent.keyDown(document.body, { code: 'KeyC', key: 'c', altKey: true });
    });
    expect(sent).toEqual([{ t: 'remote-control-request', direction: D }]);
    input.remove();
  });

  it('a click on the bar left of a pillarboxed picture sends x 0 and the pointer y; moves are throttled to one per 4 ms', () => {
    const { net } = mount({ controlPhase: 'active', controlDirection: D });
    net.lastSocket!.open();
    const surface = screen.getByTestId('control-surface');
    const image = screen.getByRole('img') as HTMLImageElement;
    // A 4:3 picture drawn into an 800 x 300 view at (100, 50): 400 x 300, bars of 200 each side.
    Object.defineProperty(image, 'naturalWidth', { value: 640 });
    Object.defineProperty(image, 'naturalHeight', { value: 480 });
    image.getBoundingClientRect = () => ({ left: 100, top: 50, width: 800, height: 300, right: 900, bottom: 350, x: 100, y: 50, toJSON: () => ({}) });
    fireEvent.pointerDown(surface, { button: 0, pointerId: 1, clientX: 150, clientY: 125 });
    fireEvent.pointerMove(surface, { clientX: 500, clientY: 200 });
    fireEvent.pointerMove(surface, { clientX: 600, clientY: 200 });
    vi.advanceTimersByTime(4);
    fireEvent.pointerMove(surface, { clientX: 700, clientY: 350 });
    expect(frames(net)).toEqual([
      { kind: 'down', x: 0, y: 0.25, button: 0 },
      { kind: 'move', x: 0.5, y: 0.5 },
      { kind: 'move', x: 1, y: 1 },
    ]);
  });
});
