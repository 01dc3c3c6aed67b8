import type { CallSounds } from '../realtime/types';
import type { SettingsStore } from '../settings/settingsStore';
import { windowSettings } from '../settings/windowSettings';
import { callToneNotes, playNote, speakerTestNote } from './notes';
import { ALERT_SOUND_URL } from './ringtones';
import { RingtoneLoop } from './ringtoneLoop';
import { pageSoundPlatform, SoundPlayer, type SoundPlatform } from './soundPlayer';

export const ERROR_ALERT_GAIN = 0.1;
export const UPDATE_PING_GAIN = 0.12;

/** Every sound of the window, each asking the settings whether it may play. */
export class WindowSounds implements CallSounds {
  readonly player: SoundPlayer;
  readonly ringtoneLoop: RingtoneLoop;

  constructor(
    private readonly settings: () => SettingsStore,
    readonly platform: SoundPlatform = pageSoundPlatform(),
  ) {
    this.player = new SoundPlayer(platform);
    this.ringtoneLoop = new RingtoneLoop({ player: this.player, settings: settings(), createContext: () => platform.createContext() });
  }

  errorAlert(): void {
    const { sounds, errorSound } = this.settings().get();
    if (sounds && errorSound) void this.player.play(ALERT_SOUND_URL, ERROR_ALERT_GAIN);
  }

  updatePing(): void {
    const { sounds, updatePing } = this.settings().get();
    if (sounds && updatePing) void this.player.play(ALERT_SOUND_URL, UPDATE_PING_GAIN);
  }

  ringtone(on: boolean): void {
    this.ringtoneLoop.setRinging(on);
  }

  answerTone(): void {
    this.callTone('answer');
  }

  endTone(): void {
    this.callTone('end');
  }

  /** The speaker test's beep on the shared context (the default output). */
  speakerTest(): void {
    const context = this.player.context();
    if (context) playNote(context, context.destination, speakerTestNote(context.currentTime));
  }

  private callTone(kind: 'answer' | 'end'): void {
    if (!this.settings().get().sounds) return;
    const context = this.player.context();
    if (!context) return;
    try {
      for (const note of callToneNotes(kind, context.currentTime)) playNote(context, context.destination, note);
    } catch {
      // a tone that cannot play is silence, never an error
    }
  }
}

let current: WindowSounds | null = null;

/** The window's sounds, bound to the window's settings object (re-bound when it is reloaded). */
export function windowSounds(): WindowSounds {
  current ??= new WindowSounds(windowSettings);
  return current;
}
