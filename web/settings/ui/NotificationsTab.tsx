import { useRef, useState } from 'react';
import { showToast } from '../../ui/toast/toastStore';
import { BUILT_IN_RINGTONES, selectedRingtone } from '../../sounds/ringtones';
import { RingtoneTest } from '../../sounds/ringtoneTest';
import { windowSounds } from '../../sounds/windowSounds';
import { chooseCustomRingtone } from '../customRingtone';
import type { SettingsStore } from '../settingsStore';
import { useSettings } from '../useSettings';
import { SettingSwitch } from './SettingSwitch';

const showError = (text: string) => void showToast(text, { level: 'error' });

export function NotificationsTab({ settings }: { settings: SettingsStore }) {
  const values = useSettings(settings);
  const tone = selectedRingtone(values);
  const upload = useRef<HTMLInputElement>(null);
  const [tester] = useState(() => {
    const sounds = windowSounds();
    return new RingtoneTest({ player: sounds.player, settings, createContext: () => sounds.platform.createContext(), showError });
  });
  return (
    <div className="settings-stack">
      <div className="settings-list">
        <SettingSwitch label="Desktop notifications" checked={values.notifications} onChange={(on) => settings.set('notifications', on)} />
        <SettingSwitch label="Sound effects and ringers" checked={values.sounds} onChange={(on) => settings.set('sounds', on)} />
        <SettingSwitch label="Error alert sound" checked={values.errorSound} onChange={(on) => settings.set('errorSound', on)} />
        <SettingSwitch
          label="Update ready sound"
          hint="Plays a soft ping when a new version is available"
          checked={values.updatePing}
          onChange={(on) => settings.set('updatePing', on)}
        />
      </div>
      <section className="settings-card settings-card--column" aria-labelledby="settings-ringtone">
        <div className="settings-card__row">
          <div>
            <h3 id="settings-ringtone" className="settings-card__title">
              Call ringtone
            </h3>
            <p className="settings-card__text">Current: {tone.label}</p>
          </div>
          <button type="button" className="button" aria-label="Test ringtone" onClick={() => void tester.press()}>
            Test
          </button>
        </div>
        <div className="ringtone-choices" role="group" aria-label="Built-in ringtones">
          {BUILT_IN_RINGTONES.map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="button ringtone-choice"
              aria-pressed={values.ringtone === entry.id}
              onClick={() => settings.set('ringtone', entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        <div className="settings-card__row">
          <div>
            <span className="setting-row__label">Custom ringtone</span>
            <p className="setting-row__hint">{values.customRingtoneName !== '' ? values.customRingtoneName : 'Upload MP3, WAV, OGG, or another audio file'}</p>
          </div>
          <button type="button" className="button" aria-pressed={values.ringtone === 'custom' && values.customRingtoneDataUrl !== ''} onClick={() => upload.current?.click()}>
            Upload
          </button>
          <input
            ref={upload}
            type="file"
            accept="audio/*"
            hidden
            aria-label="Ringtone file"
            data-testid="ringtone-file"
            onChange={(event) => {
              const input = event.currentTarget;
              const file = input.files?.[0];
              // Cleared so that choosing the same file again still counts as a change.
              input.value = '';
              if (file) void chooseCustomRingtone(file, settings, showError);
            }}
          />
        </div>
      </section>
    </div>
  );
}
