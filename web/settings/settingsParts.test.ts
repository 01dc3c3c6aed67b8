import { describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../messaging/storage/localStore';
import { chooseCustomRingtone } from './customRingtone';
import { DeviceList, deviceLabel, sortDevices, type DevicePlatform } from './devices';
import { MicrophoneTest } from './microphoneTest';
import { SettingsStore } from './settingsStore';
import { readStartOnLogin, switchStartOnLogin } from './startOnLogin';
import { voiceSettingsOf } from './voiceSettings';

const fresh = () => new SettingsStore(memoryStore());

describe('device names', () => {
  it.each([
    { kind: 'audioinput' as const, deviceId: 'abcdef1234567890', label: '', shown: 'Microphone (abcdef12)' },
    { kind: 'audiooutput' as const, deviceId: '0123456789', label: '', shown: 'Speaker (01234567)' },
    { kind: 'audioinput' as const, deviceId: 'short', label: '', shown: 'Microphone (short)' },
    { kind: 'audiooutput' as const, deviceId: 'abcdef1234567890', label: 'USB Headset', shown: 'USB Headset' },
  ])('$kind $deviceId "$label" → $shown', ({ kind, deviceId, label, shown }) => {
    expect(deviceLabel(kind, { deviceId, label })).toBe(shown);
  });

  it('splits inputs from outputs, leaves cameras out, and notes nameless inputs', () => {
    const lists = sortDevices([
      { kind: 'audioinput', deviceId: 'mic-one-id', label: '' },
      { kind: 'videoinput', deviceId: 'cam', label: '' },
      { kind: 'audiooutput', deviceId: 'out-id-123', label: 'Desk speakers' },
    ]);
    expect(lists).toEqual({
      inputs: [{ id: 'mic-one-id', label: 'Microphone (mic-one-)' }],
      outputs: [{ id: 'out-id-123', label: 'Desk speakers' }],
      inputsUnlabeled: true,
    });
  });

  it('opens the microphone once to reveal names, then lists again', async () => {
    let allowed = false;
    const stopped = vi.fn();
    const platform: DevicePlatform = {
      enumerate: async () => [{ kind: 'audioinput', deviceId: 'mic-1-abcdef', label: allowed ? 'Studio mic' : '' } as MediaDeviceInfo],
      onChange: () => () => undefined,
      openMicrophone: vi.fn(async () => {
        allowed = true;
        return { getTracks: () => [{ stop: stopped }] } as unknown as MediaStream;
      }),
    };
    const list = new DeviceList(platform);
    await list.refresh();
    expect(list.get().inputs[0]?.label).toBe('Microphone (mic-1-ab)');
    await list.revealLabels();
    await list.revealLabels();
    expect(platform.openMicrophone).toHaveBeenCalledTimes(1);
    expect(stopped).toHaveBeenCalledTimes(1);
    expect(list.get().inputs[0]?.label).toBe('Studio mic');
  });
});

describe('custom ringtone', () => {
  const file = (name: string, type: string) => Object.assign(new Blob(['x'], { type }), { name }) as File;

  it('refuses a file that is not audio and changes nothing', async () => {
    const settings = fresh();
    const errors: string[] = [];
    await chooseCustomRingtone(file('notes.txt', 'text/plain'), settings, (t) => errors.push(t), async () => 'data:text/plain;base64,eA==');
    expect(errors).toEqual(['Choose an audio file for the ringtone.']);
    expect([settings.get().ringtone, settings.get().customRingtoneName]).toEqual(['mgs-phone', '']);
  });

  it.each([
    { name: 'reading fails', read: async () => Promise.reject(new Error('gone')) },
    { name: 'reading gives no text', read: async () => new ArrayBuffer(2) },
  ])('says "Couldn\'t read ringtone file." when $name', async ({ read }) => {
    const settings = fresh();
    const errors: string[] = [];
    await chooseCustomRingtone(file('bell.wav', 'audio/wav'), settings, (t) => errors.push(t), read);
    expect(errors).toEqual(["Couldn't read ringtone file."]);
    expect(settings.get().ringtone).toBe('mgs-phone');
  });

  it('keeps an audio file as a data URL and chooses it', async () => {
    const settings = fresh();
    await chooseCustomRingtone(file('bell.ogg', 'audio/ogg'), settings, () => undefined, async () => 'data:audio/ogg;base64,T2dnUw==');
    expect([settings.get().ringtone, settings.get().customRingtoneName, settings.get().customRingtoneDataUrl]).toEqual(['custom', 'bell.ogg', 'data:audio/ogg;base64,T2dnUw==']);
  });
});

describe('start at login', () => {
  it('takes the platform registration when the window opens and follows the switch', async () => {
    const settings = fresh();
    const calls: boolean[] = [];
    const autostart = { isEnabled: async () => true, setEnabled: async (on: boolean) => void calls.push(on) };
    await readStartOnLogin(settings, autostart);
    expect(settings.get().startOnLogin).toBe(true);
    switchStartOnLogin(settings, false, autostart);
    expect(settings.get().startOnLogin).toBe(false);
    expect(calls).toEqual([false]);
  });

  it('ignores a platform that fails', async () => {
    const settings = fresh();
    const autostart = { isEnabled: () => Promise.reject(new Error('no')), setEnabled: () => Promise.reject(new Error('no')) };
    await readStartOnLogin(settings, autostart);
    switchStartOnLogin(settings, true, autostart);
    await Promise.resolve();
    expect(settings.get().startOnLogin).toBe(true);
  });
});

describe('microphone test', () => {
  function track() {
    const listeners: Array<() => void> = [];
    return { stop: vi.fn(), addEventListener: (_: string, l: () => void) => listeners.push(l), end: () => listeners.forEach((l) => l()) };
  }

  it('opens the microphone with the voice settings, runs until stopped, and tells a failure', async () => {
    const t = track();
    const stream = { getTracks: () => [t], getAudioTracks: () => [t] } as unknown as MediaStream;
    const asked: MediaStreamConstraints[] = [];
    const errors: string[] = [];
    const test = new MicrophoneTest(async (c) => (asked.push(c), stream), (e) => errors.push(e));
    const settings = voiceSettingsOf({ ...fresh().get(), voiceIsolation: false, noiseSuppression: false, micDeviceId: 'mic-2' });
    const pressing = test.press(settings);
    expect(test.state().phase).toBe('starting');
    await pressing;
    expect(test.state().phase).toBe('running');
    expect(asked).toEqual([{ audio: { echoCancellation: true, noiseSuppression: false, autoGainControl: false, deviceId: { exact: 'mic-2' } }, video: false }]);
    t.end();
    expect(test.state().phase).toBe('idle');
    expect(t.stop).toHaveBeenCalled();

    const failing = new MicrophoneTest(() => Promise.reject(new Error('denied')), (e) => errors.push(e));
    await failing.press(settings);
    expect(failing.state().phase).toBe('idle');
    expect(errors).toEqual(["Couldn't start microphone test."]);
  });
});
