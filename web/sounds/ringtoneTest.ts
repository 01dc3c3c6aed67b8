import type { SettingsStore } from '../settings/settingsStore';
import { RINGTONE_GAIN, type RingtonePlayer } from './ringtoneLoop';
import { selectedRingtone } from './ringtones';
import { startSynthRinger } from './synthRinger';

export const RINGER_TEST_MS = 3200;

export interface RingtoneTestOptions {
  readonly player: RingtonePlayer;
  readonly settings: SettingsStore;
  readonly createContext: () => AudioContext | null;
  readonly showError: (text: string) => void;
}

/** "Test" beside "Call ringtone": plays the chosen ringtone once (or the ringer for 3.2 s). */
export class RingtoneTest {
  private busy = false;

  constructor(private readonly options: RingtoneTestOptions) {}

  async press(): Promise<void> {
    const { settings, player, showError } = this.options;
    if (!settings.get().sounds) {
      showError('Sounds are off.');
      return;
    }
    if (this.busy) return;
    this.busy = true;
    const tone = selectedRingtone(settings.get());
    try {
      const sound = await player.play(tone.url, RINGTONE_GAIN);
      if (sound.duration > 0) {
        setTimeout(() => {
          sound.stop();
          this.busy = false;
        }, Math.ceil(sound.duration * 1000) + 150);
        return;
      }
      const stopRinger = startSynthRinger(tone.pattern, this.options.createContext);
      setTimeout(() => {
        stopRinger();
        this.busy = false;
      }, RINGER_TEST_MS);
    } catch {
      this.busy = false;
      showError("Couldn't play ringtone preview.");
    }
  }
}
