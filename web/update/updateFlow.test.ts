import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateCheck } from '../bridge/commandTypes';
import { failureText } from '../bridge/nativeBridge';
import { UpdateFlow, type UpdateFlowDeps } from './updateFlow';

interface Pending<T> {
  resolve(value: T): void;
  reject(reason: unknown): void;
}

/** A flow whose bridge calls stay open until the test settles them. */
function harness(options: { autoUpdate?: boolean } = {}) {
  const installs: Pending<string>[] = [];
  const checks: Pending<UpdateCheck>[] = [];
  const toasts: [string, string | undefined][] = [];
  const noted: boolean[] = [];
  const calls: string[] = [];
  const deps: UpdateFlowDeps = {
    current: 'v2.8.9',
    check: (current) => {
      calls.push(`check ${current}`);
      return new Promise((resolve, reject) => checks.push({ resolve, reject }));
    },
    install: (current) => {
      calls.push(`install ${current}`);
      return new Promise((resolve, reject) => installs.push({ resolve, reject }));
    },
    autoUpdate: () => options.autoUpdate ?? false,
    noteAvailability: (available) => noted.push(available),
    toast: (text, level) => toasts.push([text, level]),
    failureText,
  };
  return { flow: new UpdateFlow(deps), installs, checks, toasts, noted, calls };
}

const answer = (available: boolean): UpdateCheck => ({ available, current: '2.8.9', latest: available ? '2.9.0' : '2.8.9' });

describe('the install flow', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('opens the dialog after 700 ms and raises the progress every 450 ms up to 86', async () => {
    const { flow, calls } = harness();
    void flow.install();
    expect(calls).toEqual(['install v2.8.9']);
    expect(flow.getState()).toMatchObject({ running: true, status: '', progress: 8, dialogText: 'Checking for an update...', dialogOpen: false });
    await vi.advanceTimersByTimeAsync(449);
    expect(flow.getState().progress).toBe(8);
    await vi.advanceTimersByTimeAsync(1);
    expect(flow.getState().progress).toBe(13);
    await vi.advanceTimersByTimeAsync(249);
    expect(flow.getState().dialogOpen).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(flow.getState().dialogOpen).toBe(true);
    // 8 → 13 … 43 → 48 (+5 below 45), then +2 per tick, never beyond 86.
    const seen: number[] = [flow.getState().progress];
    for (let i = 0; i < 30; i++) {
      await vi.advanceTimersByTimeAsync(450);
      seen.push(flow.getState().progress);
    }
    expect(seen.slice(0, 12)).toEqual([13, 18, 23, 28, 33, 38, 43, 48, 50, 52, 54, 56]);
    expect(seen.at(-1)).toBe(86);
    expect(Math.max(...seen)).toBe(86);
  });

  it('a started update stops the timers, shows the answer and keeps the button disabled', async () => {
    const { flow, installs, toasts } = harness();
    void flow.install();
    await vi.advanceTimersByTimeAsync(1000);
    installs[0]!.resolve('Updating Brisel to 2.9.0. The app will restart.');
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState()).toMatchObject({
      running: true,
      progress: 100,
      dialogOpen: true,
      dialogText: 'Updating Brisel to 2.9.0. The app will restart.',
    });
    expect(toasts).toEqual([['Updating Brisel to 2.9.0. The app will restart.', undefined]]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(flow.getState().progress).toBe(100);
    flow.closeDialog();
    expect(flow.getState().dialogOpen).toBe(true); // cannot be dismissed while it runs
    void flow.install();
    expect(installs).toHaveLength(1);
  });

  it.each([
    ['an empty answer', (p: Pending<string>) => p.resolve(''), 'Installing update. Brisel will close and reopen.', 'Update started.'],
  ])('%s gets the default texts', async (_name, settle, dialogText, toast) => {
    const { flow, installs, toasts } = harness();
    void flow.install();
    settle(installs[0]!);
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().dialogText).toBe(dialogText);
    expect(toasts).toEqual([[toast, undefined]]);
  });

  it.each([
    ['an answer', (p: Pending<string>) => p.resolve('Up to date')],
    ['a failure', (p: Pending<string>) => p.reject(new Error('No newer Brisel update is published.'))],
  ])('%s that reads as up to date clears the flag and shows the chip', async (_name, settle) => {
    const { flow, installs, checks, toasts } = harness();
    void flow.checkNow();
    checks[0]!.resolve(answer(true));
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().available).toBe(true);
    void flow.install();
    await vi.advanceTimersByTimeAsync(800);
    expect(flow.getState().dialogOpen).toBe(true);
    settle(installs[0]!);
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState()).toEqual({
      available: false,
      running: false,
      status: 'Up to date',
      progress: 100,
      dialogText: 'Up to date',
      dialogOpen: false,
    });
    expect(toasts).toEqual([]);
  });

  it.each([
    [new Error('Update download checksum mismatch.'), 'Update download checksum mismatch.'],
    ['Update manifest unreachable.', 'Update manifest unreachable.'],
    [new Error(''), 'Update could not start.'],
    [undefined, 'Update could not start.'],
  ])('a failure %j shows %j as the status, the dialog text and an error toast', async (reason, text) => {
    const { flow, installs, toasts } = harness();
    void flow.install();
    await vi.advanceTimersByTimeAsync(800);
    installs[0]!.reject(reason);
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState()).toMatchObject({ running: false, status: text, dialogText: text, progress: 100, dialogOpen: true });
    expect(toasts).toEqual([[text, 'error']]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(flow.getState().progress).toBe(100);
    flow.closeDialog();
    expect(flow.getState().dialogOpen).toBe(false);
  });

  it('a quick failure never opens the dialog', async () => {
    const { flow, installs } = harness();
    void flow.install();
    installs[0]!.reject(new Error('Update manifest unreachable.'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(flow.getState().dialogOpen).toBe(false);
  });
});

describe('the periodic check', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('checks at once and every 300 s, ignores failures and stops when told', async () => {
    const { flow, checks, calls, noted } = harness();
    const stop = flow.start();
    expect(calls).toEqual(['check v2.8.9']);
    checks[0]!.resolve(answer(false));
    await vi.advanceTimersByTimeAsync(299_999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    checks[1]!.resolve(answer(true));
    await vi.advanceTimersByTimeAsync(300_000);
    checks[2]!.reject(new Error('https://u/brisel-manifest.json: refused'));
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().available).toBe(true); // a failure keeps the last value
    expect(noted).toEqual([false, true]);
    stop();
    await vi.advanceTimersByTimeAsync(900_000);
    expect(calls).toHaveLength(3);
  });

  it('an available update clears an "Up to date" chip but not an error', async () => {
    const { flow, checks, installs } = harness();
    void flow.install();
    installs[0]!.resolve('Up to date');
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().status).toBe('Up to date');
    void flow.checkNow();
    checks[0]!.resolve(answer(true));
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().status).toBe('');

    void flow.install();
    installs[1]!.reject(new Error('Update download checksum mismatch.'));
    await vi.advanceTimersByTimeAsync(0);
    void flow.checkNow();
    checks[1]!.resolve(answer(true));
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().status).toBe('Update download checksum mismatch.');
  });

  it('auto-update installs without a click only when the setting is on', async () => {
    for (const autoUpdate of [false, true]) {
      const { flow, checks, calls } = harness({ autoUpdate });
      void flow.checkNow();
      checks[0]!.resolve(answer(true));
      await vi.advanceTimersByTimeAsync(0);
      expect(calls).toEqual(autoUpdate ? ['check v2.8.9', 'install v2.8.9'] : ['check v2.8.9']);
      // A second answer while installing starts nothing more.
      void flow.checkNow();
      checks[1]!.resolve(answer(true));
      await vi.advanceTimersByTimeAsync(0);
      expect(calls.filter((c) => c.startsWith('install'))).toHaveLength(autoUpdate ? 1 : 0);
    }
  });
});
