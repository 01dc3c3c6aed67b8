// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FullscreenDeps } from './panelFullscreen';
import { enterPanelFullscreen, leavePanelFullscreen } from './panelFullscreen';
import { ScreenInvitationBanner } from './ScreenInvitationBanner';
import { ScreenPanel } from './ScreenPanel';
import { ShareDialog } from './ShareDialog';
import { FakeStream, fakeHost } from './screenFakes';
import { ScreenShare } from './screenShare';
import type { ScreenState } from '../types';

const ROOM = 'r-ann-bob';
const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 9]);

function kit(options: Parameters<typeof fakeHost>[2] = {}) {
  const host = fakeHost('ann', { room: ROOM, peer: 'bob' }, options);
  const frames: Response[] = [];
  const request = vi.fn(async (_address: string, init?: RequestInit) =>
    init?.method === 'POST' ? new Response(null, { status: 200 }) : (frames.shift() ?? new Response(null, { status: 204 })),
  );
  let n = 0;
  const share = new ScreenShare(host.host, {
    request,
    frameSource: { snapshot: async () => null, dispose: () => undefined },
    urls: { create: () => `blob:p${++n}`, revoke: () => undefined },
  });
  return { ...host, share, frames };
}

type Kit = ReturnType<typeof kit>;

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function startPresenting(k: Kit, quality: '1080p' | '720p' | '480p', audio: boolean, accepted: boolean) {
  await act(async () => {
    await k.share.startShare(quality, audio);
  });
  if (accepted) {
    act(() => k.share.handle(ROOM, 'bob', { t: 'accept', kind: 'screen' }));
    await settle();
  }
}

async function startViewing(k: Kit) {
  act(() => k.share.handle(ROOM, 'bob', { t: 'ring', kind: 'screen', quality: '720p', audio: false }));
  act(() => k.share.acceptShare());
  await settle();
}

function title(): string {
  return document.querySelector('.screen-panel__title')?.textContent ?? '';
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('MediaStream', FakeStream);
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(async () => undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('screen panel header and end button', () => {
  type Setup = (k: Kit) => Promise<void>;
  const cases: [string, Setup, string | undefined, string, string][] = [
    ['inviting', (k) => startPresenting(k, '1080p', false, false), 'Bob B.', 'Sharing your remote screen with Bob B. · 1080p · ringing...', 'End'],
    ['presenting with audio', (k) => startPresenting(k, '720p', true, true), undefined, 'Sharing your remote screen with bob · 720p · audio', 'End share'],
    ['viewing, no picture yet', startViewing, 'Bob B.', "Watching Bob B.'s remote screen", 'Leave'],
    [
      'viewing a relayed picture',
      async (k) => {
        k.frames.push(new Response(JPEG, { status: 200, headers: { 'X-Brisel-Frame': '1' } }));
        await startViewing(k);
      },
      '  ',
      "Watching bob's remote screen · fallback",
      'Leave',
    ],
    [
      'both, relayed picture',
      async (k) => {
        await startPresenting(k, '480p', false, true);
        k.frames.push(new Response(JPEG, { status: 200, headers: { 'X-Brisel-Frame': '1' } }));
        await startViewing(k);
      },
      'Bob B.',
      "Watching Bob B.'s remote screen · fallback · 480p",
      'End share',
    ],
  ];
  it.each(cases)('%s', async (_name, setup, partnerName, header, endLabel) => {
    const k = kit();
    render(<ScreenPanel share={k.share} partnerName={partnerName} />);
    expect(screen.queryByRole('region', { name: 'Remote screen' })).toBeNull();
    await setup(k);
    expect(title()).toBe(header);
    expect(screen.getByRole('button', { name: endLabel })).toBeTruthy();
  });

  it('the end button ends the presenting side first, then the viewing side', async () => {
    const k = kit();
    render(<ScreenPanel share={k.share} />);
    await startPresenting(k, '1080p', false, true);
    await startViewing(k);
    fireEvent.click(screen.getByRole('button', { name: 'End share' }));
    expect(k.share.state).toMatchObject({ presentingPhase: 'idle', viewingPhase: 'active' });
    fireEvent.click(screen.getByRole('button', { name: 'Leave' }));
    expect(k.sentTypes().slice(-2)).toEqual(['end:presenter', 'end:viewer']);
    expect(screen.queryByRole('region', { name: 'Remote screen' })).toBeNull();
  });

  it('pictures: waiting text, then the relayed picture', async () => {
    const k = kit();
    render(<ScreenPanel share={k.share} />);
    await startViewing(k);
    expect(screen.getByText("Waiting for bob's remote screen...")).toBeTruthy();
    k.frames.push(new Response(JPEG, { status: 200, headers: { 'X-Brisel-Frame': '5' } }));
    await settle(33);
    expect(screen.getByRole('img', { name: "bob's screen" }).getAttribute('src')).toBe('blob:p1');
  });

  it('the live quality switch sets the chosen and the share quality', async () => {
    const k = kit();
    render(<ScreenPanel share={k.share} />);
    await startPresenting(k, '1080p', false, true);
    const group = screen.getByRole('radiogroup', { name: 'Share quality' });
    expect(group.getAttribute('title')).toBe('Change share quality live');
    fireEvent.click(screen.getByRole('radio', { name: '480p' }));
    expect([k.share.state.quality, k.share.chosenQuality]).toEqual(['480p', '480p']);
    expect(title()).toBe('Sharing your remote screen with bob · 480p');
  });
});

describe('own preview and view modes', () => {
  it('hides the preview 8 s after it appeared; a click shows it again and restarts the wait', async () => {
    const k = kit();
    render(<ScreenPanel share={k.share} />);
    await startPresenting(k, '1080p', false, true);
    await settle(7999);
    expect(screen.queryByText('Preview hidden to save resources · click to preview')).toBeNull();
    await settle(1);
    fireEvent.click(screen.getByRole('button', { name: /Preview hidden to save resources · click to preview/ }));
    await settle(7999);
    expect(screen.queryByText('Preview hidden to save resources · click to preview')).toBeNull();
    await settle(1);
    expect(screen.getByText('Sharing your remote screen')).toBeTruthy();
  });

  it('side by side only with both screens; shows both halves and the own preview stays', async () => {
    const k = kit();
    render(<ScreenPanel share={k.share} partnerName="Bob B." />);
    await startPresenting(k, '1080p', false, true);
    const disabled = screen.getByRole('button', { name: 'Side by side' }) as HTMLButtonElement;
    expect([disabled.disabled, disabled.title]).toEqual([true, 'Side by side needs both screens active']);
    expect(screen.getByText('Side by side appears when both screens are active.')).toBeTruthy();
    await startViewing(k);
    const toggle = screen.getByRole('button', { name: 'Side by side' });
    expect(toggle.getAttribute('title')).toBe('Toggle side by side');
    fireEvent.click(toggle);
    expect(screen.getByText('Your screen')).toBeTruthy();
    expect(screen.getByText("Bob B.'s screen")).toBeTruthy();
    await settle(20_000);
    expect(screen.queryByText('Preview hidden to save resources · click to preview')).toBeNull();
    act(() => k.share.handle(ROOM, 'bob', { t: 'end', kind: 'screen', role: 'presenter' }));
    expect(screen.queryByText('Your screen')).toBeNull();
    expect(screen.getByRole('button', { name: 'Side by side' })).toHaveProperty('disabled', true);
  });

  it('a native capture shows its text instead of a preview', async () => {
    const k = kit({ nativeMediaHost: true });
    render(<ScreenPanel share={k.share} />);
    await startPresenting(k, '1080p', false, true);
    expect(screen.getByText('Sharing your remote screen')).toBeTruthy();
    expect(document.querySelector('video')).toBeNull();
  });
});

function deps(desktop: boolean, windowWorks: boolean): FullscreenDeps & { calls: string[] } {
  const calls: string[] = [];
  let element: Element | null = null;
  return {
    calls,
    desktop,
    setWindowFullscreen: async (on) => {
      calls.push(`window ${on}`);
      if (!windowWorks) throw new Error('refused');
    },
    fullscreenElement: () => element,
    exitElementFullscreen: async () => {
      calls.push('exit element');
      element = null;
    },
  };
}

describe('fullscreen', () => {
  it.each([
    ['desktop app, window works', true, true, true, 'window'],
    ['desktop app, window refused', true, false, true, 'element'],
    ['browser', false, false, true, 'element'],
    ['nothing works', true, false, false, 'scrolled'],
  ] as const)('%s: %s', async (_name, desktop, windowWorks, elementWorks, way) => {
    const d = deps(desktop, windowWorks);
    const panel = document.createElement('section');
    panel.requestFullscreen = elementWorks ? vi.fn(async () => undefined) : vi.fn(async () => Promise.reject(new TypeError('denied')));
    panel.scrollIntoView = vi.fn();
    expect(await enterPanelFullscreen(panel, d)).toBe(way);
    expect((panel.scrollIntoView as ReturnType<typeof vi.fn>).mock.calls.length).toBe(way === 'scrolled' ? 1 : 0);
    await leavePanelFullscreen(way, d);
    expect(d.calls.filter((c) => c === 'window false')).toHaveLength(way === 'window' ? 1 : 0);
  });

  it('Fullscreen marks the panel; Escape and the end of the share leave it and undo the window', async () => {
    const k = kit();
    const d = deps(true, true);
    render(<ScreenPanel share={k.share} fullscreen={d} />);
    await startPresenting(k, '1080p', false, true);
    fireEvent.click(screen.getByRole('button', { name: 'Fullscreen' }));
    await settle();
    const exit = screen.getByRole('button', { name: 'Exit' });
    expect(exit.title).toBe('Exit fullscreen');
    expect(document.querySelector('.screen-panel--fullscreen')).not.toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    await settle();
    expect(screen.getByRole('button', { name: 'Fullscreen' })).toBeTruthy();
    expect(d.calls).toEqual(['window true', 'window false']);

    fireEvent.click(screen.getByRole('button', { name: 'Fullscreen' }));
    await settle();
    act(() => k.share.endShare());
    await settle();
    expect(d.calls).toEqual(['window true', 'window false', 'window true', 'window false']);
  });
});

describe('the Alt+F shortcut', () => {
  it('toggles fullscreen while a share is live, but not from a text field or with Ctrl', async () => {
    const k = kit();
    const d = deps(false, false);
    render(
      <>
        <input aria-label="Message" />
        <ScreenPanel share={k.share} fullscreen={d} />
      </>,
    );
    const panelClass = () => document.querySelector('.screen-panel')?.className;
    await startPresenting(k, '1080p', false, true);
    const panel = screen.getByRole('region', { name: 'Remote screen' });
    panel.requestFullscreen = vi.fn(async () => undefined);
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Message' }), { key: 'f', code: 'KeyF', altKey: true });
    fireEvent.keyDown(document.body, { key: 'f', code: 'KeyF', altKey: true, ctrlKey: true });
    fireEvent.keyDown(document.body, { key: 'f', code: 'KeyF' });
    await settle();
    expect(panelClass()).toBe('screen-panel');
    fireEvent.keyDown(document.body, { key: 'f', code: 'KeyF', altKey: true });
    await settle();
    expect(panelClass()).toBe('screen-panel screen-panel--fullscreen');
    fireEvent.keyDown(document.body, { key: 'ƒ', code: 'KeyF', altKey: true });
    await settle();
    expect(panelClass()).toBe('screen-panel');
  });
});

describe('invitation banner and share dialog', () => {
  const ringing: ScreenState = { presentingPhase: 'idle', viewingPhase: 'ringing-in', room: ROOM, peer: 'bob', quality: '720p', audio: false, nativeScreen: false };

  it('the banner shows only while an invitation rings, with its two answers', () => {
    const onAccept = vi.fn();
    const onDecline = vi.fn();
    const { rerender } = render(<ScreenInvitationBanner state={ringing} onAccept={onAccept} onDecline={onDecline} />);
    expect(screen.getByText('@bob invited you to remote screen')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Accept remote screen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
    expect([onAccept.mock.calls.length, onDecline.mock.calls.length]).toEqual([1, 1]);
    rerender(<ScreenInvitationBanner state={{ ...ringing, viewingPhase: 'active' }} onAccept={onAccept} onDecline={onDecline} />);
    expect(screen.queryByText('@bob invited you to remote screen')).toBeNull();
  });

  it.each([
    [false, 'Higher quality looks sharper but uses more bandwidth.'],
    [true, 'After they accept, click the screen you want to share. Higher quality looks sharper but uses more bandwidth.'],
  ])('native host %s: the dialog reads its texts and invites with quality and audio', (nativeHost, text) => {
    vi.useRealTimers();
    const onInvite = vi.fn();
    const onOpenChange = vi.fn();
    const onQualityChange = vi.fn();
    render(<ShareDialog open onOpenChange={onOpenChange} quality="720p" onQualityChange={onQualityChange} nativeHost={nativeHost} onInvite={onInvite} />);
    expect(screen.getByRole('dialog', { name: 'Share your screen' })).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getAllByRole('radio').map((r) => r.textContent)).toEqual(['1080p best', '720p', '480p']);
    expect(screen.getByText('Send system audio with the remote screen when the platform supports it')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: '480p' }));
    expect(onQualityChange).toHaveBeenCalledWith('480p');
    fireEvent.click(screen.getByRole('switch'));
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Invite remote screen' }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onInvite).toHaveBeenCalledWith('720p', true);
  });
});
