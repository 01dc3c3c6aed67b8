import { useEffect, useId, useState, useSyncExternalStore } from 'react';
import { LevelMeter } from '../../realtime/ui/LevelMeter';
import { pageLevels } from '../../realtime/ui/pageLevels';
import { useStreamLevel } from '../../realtime/ui/useStreamLevel';
import { windowSounds } from '../../sounds/windowSounds';
import { showToast } from '../../ui/toast/toastStore';
import { windowDevices, type AudioDevice } from '../devices';
import { MicrophoneTest } from '../microphoneTest';
import type { SettingsStore } from '../settingsStore';
import { useSettings } from '../useSettings';
import { voiceSettingsOf } from '../voiceSettings';
import { SettingRow, SettingSwitch } from './SettingSwitch';

function DeviceSelect({ label, devices, value, onChange }: { label: string; devices: readonly AudioDevice[]; value: string; onChange(id: string): void }) {
  return (
    <select className="setting-select" aria-label={label} value={value} onChange={(event) => onChange(event.currentTarget.value)}>
      <option value="">System default</option>
      {devices.map((device) => (
        <option key={device.id} value={device.id}>
          {device.label}
        </option>
      ))}
      {/* A chosen device that is gone keeps its entry, so the choice is not silently lost. */}
      {value !== '' && !devices.some((device) => device.id === value) && <option value={value}>{value.slice(0, 8)}</option>}
    </select>
  );
}

const openMicrophone = (constraints: MediaStreamConstraints) => navigator.mediaDevices.getUserMedia(constraints);

export function SoundTab({ settings }: { settings: SettingsStore }) {
  const values = useSettings(settings);
  const list = windowDevices();
  const devices = useSyncExternalStore(list.subscribe, list.get);
  const [test] = useState(() => new MicrophoneTest(openMicrophone, (text) => void showToast(text, { level: 'error' })));
  const testState = useSyncExternalStore(test.subscribe, test.state);
  const stream = testState.phase === 'running' ? testState.stream : null;
  const level = useStreamLevel(pageLevels, stream, stream !== null);
  const meterId = useId();

  useEffect(() => {
    if (devices.inputsUnlabeled) void list.revealLabels();
  }, [devices.inputsUnlabeled, list]);
  // The test ends with the dialog (the tab's content unmounts with it).
  useEffect(() => () => test.stop(), [test]);

  return (
    <div className="settings-stack">
      <div className="settings-list">
        <SettingSwitch label="Voice isolation" hint="Your friends hear you, not your room." checked={values.voiceIsolation} onChange={(on) => settings.set('voiceIsolation', on)} />
        <SettingSwitch
          label="Noise suppression"
          hint="Keeps fans, AC, and background hum out of your audio."
          checked={values.noiseSuppression}
          onChange={(on) => settings.set('noiseSuppression', on)}
        />
        <SettingSwitch
          label="Echo cancellation"
          hint="Stops friends from hearing their own voice echo back."
          checked={values.echoCancellation}
          onChange={(on) => settings.set('echoCancellation', on)}
        />
        <SettingSwitch
          label="Auto gain"
          hint="Keeps your volume steady — never too quiet or too loud."
          checked={values.autoGainControl}
          onChange={(on) => settings.set('autoGainControl', on)}
        />
        <SettingRow label="Microphone device" hint="Mic for calls and tests. Grant mic permission to see device labels.">
          <DeviceSelect label="Microphone device" devices={devices.inputs} value={values.micDeviceId} onChange={(id) => settings.set('micDeviceId', id)} />
        </SettingRow>
        <SettingRow label="Speaker / headphone output" hint="Where call audio plays back.">
          <button type="button" className="button" aria-label="Test speaker" onClick={() => windowSounds().speakerTest()}>
            Test
          </button>
          <DeviceSelect label="Speaker / headphone output" devices={devices.outputs} value={values.speakerDeviceId} onChange={(id) => settings.set('speakerDeviceId', id)} />
        </SettingRow>
        <SettingRow label="Microphone test" hint="Check that Brisel can hear your mic before or during a call.">
          <button
            type="button"
            className="button"
            aria-label={testState.phase === 'running' ? 'Stop microphone test' : 'Test microphone'}
            aria-describedby={stream ? meterId : undefined}
            disabled={testState.phase === 'starting'}
            onClick={() => void test.press(voiceSettingsOf(settings.get()))}
          >
            {testState.phase === 'starting' ? 'Starting...' : testState.phase === 'running' ? 'Stop' : 'Test'}
          </button>
        </SettingRow>
        {stream && (
          <div id={meterId} className="settings-meter">
            <LevelMeter label="Test" level={level} active />
          </div>
        )}
      </div>
    </div>
  );
}
