import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastStore } from './toastStore';

describe('status toast store', () => {
  let store: ToastStore;
  beforeEach(() => {
    vi.useFakeTimers();
    store = new ToastStore();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // An info toast stays 2.6 s, an error toast 5.2 s.
  it.each([
    ['an info toast', 'Message sent.', 'info', 2600],
    ['an error toast', 'Upload failed.', 'error', 5200],
  ])('shows %s for exactly its time', (_label, text, level, ms) => {
    store.show(text);
    expect(store.current()).toMatchObject({ text, level });
    vi.advanceTimersByTime(ms - 1);
    expect(store.current()?.text).toBe(text);
    vi.advanceTimersByTime(1);
    expect(store.current()).toBeNull();
  });

  it('takes an explicit level over the text rule', () => {
    expect(store.show('Update failed to look fine', { level: 'info' }).level).toBe('info');
    expect(store.show('Update started.', { level: 'error' }).level).toBe('error');
    vi.advanceTimersByTime(2600);
    expect(store.current()?.text).toBe('Update started.');
  });

  it('replaces the shown toast and gives the new one its full time', () => {
    store.show('Upload failed.');
    vi.advanceTimersByTime(5000);
    store.show('Message sent.');
    expect(store.current()?.text).toBe('Message sent.');
    // The first toast's timer must not cut the second one short.
    vi.advanceTimersByTime(2599);
    expect(store.current()?.text).toBe('Message sent.');
    vi.advanceTimersByTime(1);
    expect(store.current()).toBeNull();
  });

  it('notifies subscribers on show, replace and expiry, and stops after unsubscribing', () => {
    const seen: (string | null)[] = [];
    const unsubscribe = store.subscribe(() => seen.push(store.current()?.text ?? null));
    store.show('one');
    store.show('two');
    vi.advanceTimersByTime(2600);
    unsubscribe();
    store.show('three');
    expect(seen).toEqual(['one', 'two', null]);
  });

  it('keeps the action and calls the error hook for error toasts only', () => {
    const hook = vi.fn();
    store.onErrorShown(hook);
    store.show('Message sent.');
    const toast = store.show('Could not start the call.', { action: { label: 'Auto Fix', kind: 'mic' } });
    expect(toast.action).toEqual({ label: 'Auto Fix', kind: 'mic' });
    expect(hook).toHaveBeenCalledTimes(1);
    expect(hook).toHaveBeenCalledWith(toast);
  });

  it('still shows the toast when the error hook throws', () => {
    store.onErrorShown(() => {
      throw new Error('no audio');
    });
    store.show('Upload failed.');
    expect(store.current()?.text).toBe('Upload failed.');
  });

  it('dismisses only the toast it was asked to', () => {
    const first = store.show('one');
    store.show('two');
    store.dismiss(first.id);
    expect(store.current()?.text).toBe('two');
    store.dismiss();
    expect(store.current()).toBeNull();
  });
});
