import { type ReactNode, useCallback, useEffect, useRef, useState } from 'react';
import type { ScreenQuality } from '../types';
import { enterPanelFullscreen, type FullscreenDeps, type FullscreenWay, leavePanelFullscreen, PAGE_FULLSCREEN } from './panelFullscreen';
import { SCREEN_QUALITIES } from './presets';
import type { ScreenShare, ScreenShareSnapshot } from './screenShare';
import { endButtonLabel, screenHeaderText, screenPartnerName, watchingPartner } from './screenTexts';
import { StreamVideo } from './StreamVideo';
import { useScreenShare } from './useScreenShare';
import './screen.css';

/** The own preview is paused after this long outside side by side, to save resources. */
export const PREVIEW_SAVING_MS = 8000;

export type ScreenViewMode = 'focus' | 'side-by-side';

export interface ScreenPanelProps {
  share: ScreenShare;
  /** The partner's display name, when the window knows it. */
  partnerName?: string;
  /** Remote control's elements, placed before the end button. */
  controls?: ReactNode;
  /** Remote control's overlay over the whole panel. */
  overlay?: ReactNode;
  /** Wraps the friend's picture (remote control's surface). */
  partnerFrame?: (picture: ReactNode) => ReactNode;
  fullscreen?: FullscreenDeps;
}

/** Typing goes to text fields, menus and editable text, never to the shortcut. */
function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(target.type);
}

export function isFullscreenShortcut(event: KeyboardEvent): boolean {
  const isF = event.code === 'KeyF' || event.key === 'f' || event.key === 'F';
  return isF && event.altKey && !event.ctrlKey && !event.metaKey && !typingTarget(event.target);
}

function PartnerPicture({ snapshot, name }: { snapshot: ScreenShareSnapshot; name: string }) {
  if (snapshot.liveVideo && snapshot.remoteStream) return <StreamVideo stream={snapshot.remoteStream} className="screen-picture__media" label={`${name}'s screen`} />;
  if (snapshot.relayedPicture) return <img className="screen-picture__media" src={snapshot.relayedPicture.url} alt={`${name}'s screen`} />;
  const waiting = snapshot.state.viewingPhase === 'active' ? `Waiting for ${name}'s remote screen...` : 'Connecting remote screen...';
  return <p className="screen-picture__note">{waiting}</p>;
}

function OwnPreview({ snapshot, hidden, onShow }: { snapshot: ScreenShareSnapshot; hidden: boolean; onShow(): void }) {
  const { localStream, state } = snapshot;
  if (state.nativeScreen) return <p className="screen-picture__note">Sharing your remote screen</p>;
  if (!localStream) return <p className="screen-picture__note">Your remote screen is not sharing</p>;
  return (
    <>
      <StreamVideo stream={localStream} paused={hidden} className="screen-picture__media" label="Your screen" />
      {hidden && (
        <button type="button" className="screen-preview-cover" onClick={onShow}>
          <span className="screen-preview-cover__title">Sharing your remote screen</span>
          <span className="screen-preview-cover__text">Preview hidden to save resources · click to preview</span>
        </button>
      )}
    </>
  );
}

/** The shared screens: a band under the conversation header, or the whole window. */
export function ScreenPanel({ share, partnerName, controls, overlay, partnerFrame = (picture) => picture, fullscreen: deps = PAGE_FULLSCREEN }: ScreenPanelProps) {
  const snapshot = useScreenShare(share);
  const { state } = snapshot;
  const presenting = state.presentingPhase !== 'idle';
  const watching = watchingPartner(state);
  const shown = presenting || watching;
  const name = screenPartnerName(partnerName, state.peer);

  const [mode, setMode] = useState<ScreenViewMode>('focus');
  const [previewHidden, setPreviewHidden] = useState(false);
  const [isFullscreen, setIsFullscreen] = useState(false);
  const fullscreenWay = useRef<FullscreenWay | null>(null);
  const marked = useRef(false);
  const panel = useRef<HTMLElement>(null);

  const bothScreens = presenting && watching;
  const sideBySide = mode === 'side-by-side' && bothScreens;
  // Side by side falls back to focus by itself once one screen is gone.
  useEffect(() => {
    if (mode === 'side-by-side' && !bothScreens) setMode('focus');
  }, [mode, bothScreens]);

  // A new capture starts with its preview visible.
  useEffect(() => setPreviewHidden(false), [snapshot.localStream]);

  const ownPreviewShown = sideBySide || (!watching && presenting);
  const saving = ownPreviewShown && !sideBySide && snapshot.localStream !== null && !state.nativeScreen;
  useEffect(() => {
    if (!saving || previewHidden) return;
    const timer = setTimeout(() => setPreviewHidden(true), PREVIEW_SAVING_MS);
    return () => clearTimeout(timer);
  }, [saving, previewHidden, snapshot.localStream]);

  const leave = useCallback(() => {
    const way = fullscreenWay.current;
    fullscreenWay.current = null;
    marked.current = false;
    setIsFullscreen(false);
    void leavePanelFullscreen(way, deps);
  }, [deps]);

  const enter = useCallback(async () => {
    const element = panel.current;
    if (!element) return;
    marked.current = true;
    setIsFullscreen(true);
    const way = await enterPanelFullscreen(element, deps);
    // Left again (Escape, the share ended) before the window or webview got there.
    if (!marked.current) void leavePanelFullscreen(way, deps);
    else fullscreenWay.current = way;
  }, [deps]);

  useEffect(() => {
    if (!isFullscreen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') leave();
    };
    // The webview left fullscreen by itself (its own Escape, a lost focus).
    const onChange = () => {
      if (fullscreenWay.current === 'element' && !deps.fullscreenElement()) leave();
    };
    // Ahead of the control surface, which keeps the keys it forwards from later handlers.
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('fullscreenchange', onChange);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('fullscreenchange', onChange);
    };
  }, [isFullscreen, leave, deps]);

  useEffect(() => {
    if (!shown && isFullscreen) leave();
  }, [shown, isFullscreen, leave]);

  // Alt+F toggles fullscreen while a share is live, ahead of every other key handler.
  useEffect(() => {
    if (!shown) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isFullscreenShortcut(event)) return;
      event.preventDefault();
      event.stopPropagation();
      if (marked.current) leave();
      else void enter();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [shown, leave, enter]);

  if (!shown) return null;

  const chooseQuality = (quality: ScreenQuality) => {
    share.chooseQuality(quality);
    share.setQuality(quality);
  };
  const toggleMode = () => {
    if (mode === 'focus') {
      setPreviewHidden(false);
      setMode('side-by-side');
    } else setMode('focus');
  };
  const showPreview = () => setPreviewHidden(false);
  const end = () => share.endShare(presenting ? 'presenter' : 'viewer');

  return (
    <section ref={panel} tabIndex={-1} className={isFullscreen ? 'screen-panel screen-panel--fullscreen' : 'screen-panel'} aria-label="Remote screen">
      <header className="screen-panel__header">
        <span className="screen-panel__dot" aria-hidden="true" />
        <span className="screen-panel__title">{screenHeaderText(snapshot, name)}</span>
        <div className="screen-panel__tools">
          {presenting && (
            <div className="screen-segments" role="radiogroup" aria-label="Share quality" title="Change share quality live">
              {SCREEN_QUALITIES.map((q) => (
                <button key={q} type="button" role="radio" aria-checked={q === state.quality} className="screen-segment" onClick={() => chooseQuality(q)}>
                  {q}
                </button>
              ))}
            </div>
          )}
          <button type="button" className="button button--small" title={isFullscreen ? 'Exit fullscreen' : 'Fullscreen'} onClick={isFullscreen ? leave : () => void enter()}>
            {isFullscreen ? 'Exit' : 'Fullscreen'}
          </button>
          {bothScreens ? (
            <button type="button" className="button button--small" title="Toggle side by side" onClick={toggleMode}>
              {sideBySide ? 'Focus' : 'Side by side'}
            </button>
          ) : (
            <>
              <button type="button" className="button button--small" title="Side by side needs both screens active" disabled>
                Side by side
              </button>
              <span className="screen-panel__hint">Side by side appears when both screens are active.</span>
            </>
          )}
          {controls}
          <button type="button" className="button button--small button--danger" onClick={end}>
            {endButtonLabel(state)}
          </button>
        </div>
      </header>
      {sideBySide ? (
        <div className="screen-panel__pictures screen-panel__pictures--two">
          <figure className="screen-picture">
            <figcaption className="screen-picture__caption">Your screen</figcaption>
            <OwnPreview snapshot={snapshot} hidden={false} onShow={showPreview} />
          </figure>
          <figure className="screen-picture">
            <figcaption className="screen-picture__caption">{name}'s screen</figcaption>
            {partnerFrame(<PartnerPicture snapshot={snapshot} name={name} />)}
          </figure>
        </div>
      ) : (
        <div className="screen-panel__pictures">
          <figure className="screen-picture">
            {watching ? (
              partnerFrame(<PartnerPicture snapshot={snapshot} name={name} />)
            ) : presenting ? (
              <OwnPreview snapshot={snapshot} hidden={previewHidden} onShow={showPreview} />
            ) : (
              <p className="screen-picture__note">Connecting remote screen...</p>
            )}
          </figure>
        </div>
      )}
      {overlay}
    </section>
  );
}
