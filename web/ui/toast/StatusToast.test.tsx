// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FakeBridge, removeBridge } from '../../testing/fakeBridge';
import { MIC_AUTO_FIX } from './autoFixAction';
import { StatusToast } from './StatusToast';
import { ToastStore } from './toastStore';

async function pressAutoFix(): Promise<void> {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Auto Fix' }));
  });
}

describe('status toast view and its Auto Fix action', () => {
  let store: ToastStore;
  beforeEach(() => {
    store = new ToastStore();
    render(<StatusToast store={store} />);
  });
  afterEach(() => {
    cleanup();
    removeBridge();
  });

  it('shows nothing, then one toast at a time with its level', () => {
    expect(screen.queryByRole('status')).toBeNull();
    act(() => void store.show('Message sent.'));
    expect(screen.getByRole('status').textContent).toBe('Message sent.');
    act(() => void store.show('Upload failed.'));
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('Upload failed.');
    expect(screen.getByRole('alert').dataset.level).toBe('error');
  });

  it('in a plain browser answers with the settings hint and calls nothing', async () => {
    act(() => void store.show('Could not start the call.', { action: MIC_AUTO_FIX }));
    await pressAutoFix();
    expect(store.current()).toMatchObject({
      text: 'Open your system privacy/settings panel for this device.',
      level: 'info',
    });
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    ['the answer', () => 'Opened Windows Settings.', 'Opened Windows Settings.', 'info'],
    ['"Opened settings" for an empty answer', () => '', 'Opened settings', 'info'],
    [
      'the failure as an error',
      () => {
        throw new Error('Access is denied.');
      },
      'Access is denied.',
      'error',
    ],
    [
      '"Auto Fix failed" for a failure without text',
      () => {
        throw new Error('');
      },
      'Auto Fix failed',
      'error',
    ],
  ])('in the desktop shell shows %s', async (_label, handler, text, level) => {
    const bridge = new FakeBridge().answer('open_auto_fix', handler).install();
    act(() => void store.show('Could not start the call.', { action: MIC_AUTO_FIX }));
    await pressAutoFix();
    expect(bridge.calls).toEqual([{ channel: 'invoke', name: 'open_auto_fix', args: '{"kind":"mic"}' }]);
    expect(store.current()).toMatchObject({ text, level });
  });
});
