import type { Settings } from '../settings/settingsObject';
import { PATTERN_A, PATTERN_B, type RingPattern } from './ringPatterns';

export interface BuiltInRingtone {
  readonly id: 'mgs-phone' | 'ffvii-phs';
  readonly label: string;
  readonly url: string;
  readonly pattern: RingPattern;
}

export const BUILT_IN_RINGTONES: readonly BuiltInRingtone[] = [
  { id: 'mgs-phone', label: 'Solid Snake', url: '/sounds/mgs-phone.wav', pattern: PATTERN_A },
  { id: 'ffvii-phs', label: 'FFVII PHS', url: '/sounds/ffvii-phs.wav', pattern: PATTERN_B },
];

export const ALERT_SOUND_URL = '/sounds/mgs-alert.wav';

export interface SelectedRingtone {
  /** The choice it stands for; changes restart the ringing. */
  readonly key: string;
  readonly label: string;
  readonly url: string;
  readonly pattern: RingPattern;
}

type RingtoneSettings = Pick<Settings, 'ringtone' | 'customRingtoneName' | 'customRingtoneDataUrl'>;

/** The ringtone the settings choose: the user's file, else the stored built-in, else the first one. */
export function selectedRingtone(settings: RingtoneSettings): SelectedRingtone {
  if (settings.ringtone === 'custom' && settings.customRingtoneDataUrl !== '') {
    return {
      key: `custom:${settings.customRingtoneDataUrl}`,
      label: settings.customRingtoneName !== '' ? settings.customRingtoneName : 'Custom sound',
      url: settings.customRingtoneDataUrl,
      pattern: PATTERN_A,
    };
  }
  const builtIn = BUILT_IN_RINGTONES.find((entry) => entry.id === settings.ringtone) ?? BUILT_IN_RINGTONES[0]!;
  return { key: builtIn.id, label: builtIn.label, url: builtIn.url, pattern: builtIn.pattern };
}
