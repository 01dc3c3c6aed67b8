import type { SettingsStore } from '../settings/settingsStore';
import { patternLength } from './ringPatterns';
import { selectedRingtone } from './ringtones';
import type { PlayingSound } from './soundPlayer';
import { startSynthRinger } from './synthRinger';

export const RINGTONE_GAIN = 0.36;

export interface RingtonePlayer {
  play(url: string, gain: number): Promise<PlayingSound>;
}

export interface RingtoneLoopOptions {
  readonly player: RingtonePlayer;
  readonly settings: SettingsStore;
  /** The synthesized ringer's own context. */
  readonly createContext: () => AudioContext | null;
}

/**
 * The ringtone while a call rings: the chosen sound again and again with a pause after each,
 * or the synthesized ringer when the sound cannot play. A new choice restarts it; switching the
 * sounds off stops it.
 */
export class RingtoneLoop {
  private ringing = false;
  private generation = 0;
  private playing: PlayingSound | null = null;
  private next: ReturnType<typeof setTimeout> | undefined;
  private stopRinger: (() => void) | null = null;
  private choice = '';
  private known = 0;
  private readonly listeners = new Set<() => void>();
  private readonly unsubscribe: () => void;

  constructor(private readonly options: RingtoneLoopOptions) {
    this.unsubscribe = options.settings.subscribe((settings) => {
      if (!this.ringing) return;
      if (!settings.sounds) {
        this.halt();
        this.choice = '';
      } else if (selectedRingtone(settings).key !== this.choice) this.restart();
    });
  }

  /** The ringing sound's duration in seconds once known (0 before, and for the synthesized ringer). */
  duration(): number {
    return this.known;
  }

  /** Told when the known duration changes (the pulse re-times its cycles). */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  setRinging(on: boolean): void {
    if (on === this.ringing) return;
    this.ringing = on;
    if (on) this.restart();
    else this.halt();
  }

  dispose(): void {
    this.setRinging(false);
    this.unsubscribe();
  }

  private restart(): void {
    this.halt();
    const settings = this.options.settings.get();
    if (!settings.sounds) {
      this.choice = '';
      return;
    }
    const tone = selectedRingtone(settings);
    this.choice = tone.key;
    const generation = this.generation;
    const round = () => {
      this.next = undefined;
      this.options.player.play(tone.url, RINGTONE_GAIN).then(
        (sound) => {
          if (generation !== this.generation) {
            sound.stop();
            return;
          }
          if (sound.duration <= 0) {
            this.startRinger(tone.pattern);
            return;
          }
          this.playing = sound;
          this.setKnown(sound.duration);
          const wait = Math.ceil(Math.max(sound.duration, patternLength(tone.pattern)) * 1000) + 900;
          this.next = setTimeout(round, wait);
        },
        () => {
          if (generation === this.generation) this.startRinger(tone.pattern);
        },
      );
    };
    round();
  }

  private startRinger(pattern: Parameters<typeof startSynthRinger>[0]): void {
    this.playing = null;
    this.stopRinger = startSynthRinger(pattern, this.options.createContext);
  }

  private halt(): void {
    this.generation++;
    clearTimeout(this.next);
    this.next = undefined;
    this.playing?.stop();
    this.playing = null;
    this.stopRinger?.();
    this.stopRinger = null;
    this.setKnown(0);
  }

  private setKnown(duration: number): void {
    if (duration === this.known) return;
    this.known = duration;
    for (const listener of [...this.listeners]) listener();
  }
}
