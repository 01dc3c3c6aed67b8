// Remote control's elements in the screen panel: the "Remote Control" menu, the waiting label,
// "End control", the incoming overlay, and the control surface with its "Control active" label.
import { type ReactNode, useEffect, useRef, useState } from 'react';
import type { ScreenState } from '../types';
import { phaseOf, shareLive, VIEWER_CONTROLS_PRESENTER } from './controlAgreement';
import { CONTROL_TEXTS, incomingControlText } from './controlTexts';
import type { RemoteControl } from './remoteControl';
import './control.css';

interface ControlProps {
  readonly control: RemoteControl;
  readonly state: ScreenState;
}

/** The header's tools: the menu while idle, the waiting label, or "End control". */
export function RemoteControlTools({ control, state }: ControlProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const phase = phaseOf(state);
  const presenting = state.presentingPhase !== 'idle';
  const watching = state.viewingPhase === 'active';
  const offered = (presenting || watching) && phase === 'idle';
  // The menu closes by itself once the phase leaves idle or the share is gone.
  useEffect(() => {
    if (!offered) setMenuOpen(false);
  }, [offered]);

  if (phase === 'requesting') return <span className="control-waiting">{CONTROL_TEXTS.waiting}</span>;
  if (phase === 'active') {
    return (
      <button type="button" className="button button--small button--danger" onClick={() => control.agreement.end()}>
        {CONTROL_TEXTS.end}
      </button>
    );
  }
  if (!offered) return null;
  const choose = () => {
    setMenuOpen(false);
    control.agreement.request(VIEWER_CONTROLS_PRESENTER);
  };
  return (
    <div className="control-menu">
      <button type="button" className="button button--small" aria-haspopup="menu" aria-expanded={menuOpen} onClick={() => setMenuOpen((open) => !open)}>
        {CONTROL_TEXTS.menu}
      </button>
      {menuOpen && (
        <div className="control-menu__list" role="menu">
          {presenting && (
            <button type="button" role="menuitem" className="control-menu__item" onClick={choose}>
              {CONTROL_TEXTS.give}
            </button>
          )}
          {watching && (
            <button type="button" role="menuitem" className="control-menu__item" onClick={choose}>
              {CONTROL_TEXTS.request}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

/** Over the whole panel while a request waits here for an answer. */
export function IncomingControlOverlay({ control, state, name }: ControlProps & { readonly name: string }) {
  if (phaseOf(state) !== 'incoming') return null;
  const text = incomingControlText(name, state.presentingPhase !== 'idle');
  return (
    <div className="control-overlay" role="alertdialog" aria-label={text}>
      <p className="control-overlay__text">{text}</p>
      <div className="control-overlay__buttons">
        <button type="button" className="button" onClick={() => control.agreement.accept()}>
          {CONTROL_TEXTS.accept}
        </button>
        <button type="button" className="button button--danger" onClick={() => control.agreement.reject()}>
          {CONTROL_TEXTS.reject}
        </button>
      </div>
    </div>
  );
}

/** The friend's picture as the control surface while the local side captures input. */
export function ControlSurfaceView({ control, state, children }: ControlProps & { readonly children: ReactNode }) {
  const element = useRef<HTMLDivElement>(null);
  const captures = control.captures && state.viewingPhase === 'active';
  useEffect(() => {
    const target = element.current;
    if (!target) return;
    return control.surface.attach(target);
  }, [control]);
  return (
    <div
      ref={element}
      className={captures ? 'control-surface control-surface--active' : 'control-surface'}
      tabIndex={captures ? 0 : -1}
      data-testid="control-surface"
    >
      {children}
      {captures && <span className="control-surface__label">{CONTROL_TEXTS.active}</span>}
    </div>
  );
}

/** Alt+C on the whole window, ahead of every other key handler, while a screen share is live. */
export function useControlShortcut(control: RemoteControl | null, state: ScreenState): void {
  const live = shareLive(state);
  useEffect(() => {
    if (!control || !live) return;
    const onKey = (event: KeyboardEvent) => {
      if (!control.shortcut(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [control, live]);
}
