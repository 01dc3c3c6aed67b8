// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onlineFlags, useOnlineFlags } from './useOnline';

const START = Date.UTC(2026, 0, 1, 12, 0, 0);
const seconds = START / 1000;

describe('online flags as time passes', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(START);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('gives one flag per friend, missing last_seen as offline', () => {
    expect(onlineFlags([seconds - 10, undefined, seconds - 90, 0], START)).toBe('1000');
    expect(onlineFlags([], START)).toBe('');
  });

  it('re-renders only when a friend goes offline, not on every check', () => {
    let renders = 0;
    let shown = '';
    function Probe({ lastSeens }: { lastSeens: (number | undefined)[] }) {
      renders++;
      shown = useOnlineFlags(lastSeens);
      return null;
    }
    const lastSeens = [seconds - 80, seconds - 10, undefined];
    render(<Probe lastSeens={lastSeens} />);
    expect(shown).toBe('110');
    const first = renders;
    // 80 s + 5 s: still under 90 s, the checks change nothing.
    act(() => void vi.advanceTimersByTime(5000));
    expect(renders).toBe(first);
    // 80 s + 10 s: the first friend reaches 90 s and goes offline.
    act(() => void vi.advanceTimersByTime(5000));
    expect(shown).toBe('010');
    const afterFlip = renders;
    act(() => void vi.advanceTimersByTime(30_000));
    expect(renders).toBe(afterFlip);
    expect(shown).toBe('010');
  });
});
