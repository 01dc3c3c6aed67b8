import { useEffect, useRef, useState } from 'react';
import { RingPulse } from '../../sounds/ringPulse';
import { selectedRingtone } from '../../sounds/ringtones';
import { windowSounds } from '../../sounds/windowSounds';
import { windowSettings } from '../../settings/windowSettings';
import type { VoicePhase } from '../types';
import './callButton.css';

interface Particle {
  readonly id: number;
  readonly angle: number;
}

const PARTICLES_PER_BURST = 6;

/** While ringing: the button grows by 18% of the pulse and glows with it; each hit throws sparks. */
function useRingingPulse(ringing: boolean) {
  const button = useRef<HTMLButtonElement>(null);
  const [particles, setParticles] = useState<Particle[]>([]);
  useEffect(() => {
    const element = button.current;
    if (!ringing || !element) return undefined;
    const pulse = new RingPulse(selectedRingtone(windowSettings().get()).pattern);
    const started = performance.now();
    let nextId = 0;
    let frame = 0;
    const draw = (now: number) => {
      const { pulse: level, bursts } = pulse.frame((now - started) / 1000, windowSounds().ringtoneLoop.duration());
      element.style.transform = `scale(${1 + 0.18 * level})`;
      element.style.boxShadow = level > 0.01 ? `0 0 ${Math.round(18 * level)}px rgba(110, 168, 255, ${(0.75 * level).toFixed(3)})` : '';
      if (bursts > 0) {
        const burst = Array.from({ length: PARTICLES_PER_BURST }, (_, i) => ({ id: nextId++, angle: (360 / PARTICLES_PER_BURST) * i + Math.random() * 30 }));
        setParticles((shown) => [...shown.slice(-3 * PARTICLES_PER_BURST), ...burst]);
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => {
      cancelAnimationFrame(frame);
      element.style.transform = '';
      element.style.boxShadow = '';
      setParticles([]);
    };
  }, [ringing]);
  return { button, particles };
}

/** The conversation header's "Call": disabled while a call is under way, pulsing while it rings. */
export function CallButton({ phase, onCall }: { phase: VoicePhase; onCall(): void }) {
  const busy = phase !== 'idle';
  const ringing = phase === 'ringing-out' || phase === 'ringing-in';
  const { button, particles } = useRingingPulse(ringing);
  return (
    <span className="call-button__frame">
      <button
        ref={button}
        type="button"
        className="button button--small call-button"
        data-ringing={ringing}
        title={busy ? 'Voice call already active' : 'Start call'}
        disabled={busy}
        onClick={onCall}
      >
        Call
      </button>
      {particles.map((particle) => (
        <span key={particle.id} className="call-button__spark" aria-hidden="true" style={{ '--spark-angle': `${particle.angle}deg` } as React.CSSProperties} />
      ))}
    </span>
  );
}
