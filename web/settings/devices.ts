// The microphones and speakers the Sound tab offers, listed on start and on every device change.

export interface AudioDevice {
  readonly id: string;
  readonly label: string;
}

export interface AudioDevices {
  readonly inputs: readonly AudioDevice[];
  readonly outputs: readonly AudioDevice[];
  /** Every input came without a name: the microphone has not been allowed yet. */
  readonly inputsUnlabeled: boolean;
}

export const NO_DEVICES: AudioDevices = { inputs: [], outputs: [], inputsUnlabeled: false };

/** A device without a name is shown by the start of its id. */
export function deviceLabel(kind: 'audioinput' | 'audiooutput', device: Pick<MediaDeviceInfo, 'deviceId' | 'label'>): string {
  if (device.label !== '') return device.label;
  return `${kind === 'audioinput' ? 'Microphone' : 'Speaker'} (${device.deviceId.slice(0, 8)})`;
}

export function sortDevices(devices: readonly Pick<MediaDeviceInfo, 'deviceId' | 'label' | 'kind'>[]): AudioDevices {
  const pick = (kind: 'audioinput' | 'audiooutput') => devices.filter((device) => device.kind === kind);
  const inputs = pick('audioinput');
  return {
    inputs: inputs.map((device) => ({ id: device.deviceId, label: deviceLabel('audioinput', device) })),
    outputs: pick('audiooutput').map((device) => ({ id: device.deviceId, label: deviceLabel('audiooutput', device) })),
    inputsUnlabeled: inputs.length > 0 && inputs.every((device) => device.label === ''),
  };
}

export interface DevicePlatform {
  enumerate(): Promise<MediaDeviceInfo[]>;
  onChange(listener: () => void): () => void;
  openMicrophone(): Promise<MediaStream>;
}

export function pageDevicePlatform(): DevicePlatform | null {
  const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
  if (!media || typeof media.enumerateDevices !== 'function') return null;
  return {
    enumerate: () => media.enumerateDevices(),
    onChange: (listener) => {
      media.addEventListener('devicechange', listener);
      return () => media.removeEventListener('devicechange', listener);
    },
    openMicrophone: () => media.getUserMedia({ audio: true, video: false }),
  };
}

/** The device lists kept current; `revealLabels` opens the microphone once so that names show. */
export class DeviceList {
  private devices: AudioDevices = NO_DEVICES;
  private revealed = false;
  private readonly listeners = new Set<() => void>();
  private stopWatching: () => void = () => undefined;

  constructor(private readonly platform: DevicePlatform | null) {}

  get = (): AudioDevices => this.devices;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  start(): void {
    if (!this.platform) return;
    this.stopWatching = this.platform.onChange(() => void this.refresh());
    void this.refresh();
  }

  stop(): void {
    this.stopWatching();
  }

  async refresh(): Promise<void> {
    if (!this.platform) return;
    try {
      this.devices = sortDevices(await this.platform.enumerate());
    } catch {
      this.devices = NO_DEVICES;
    }
    for (const listener of [...this.listeners]) listener();
  }

  /** Once per window, while every input is nameless: open any microphone, close it, list again. */
  async revealLabels(): Promise<void> {
    if (!this.platform || this.revealed || !this.devices.inputsUnlabeled) return;
    this.revealed = true;
    try {
      const stream = await this.platform.openMicrophone();
      for (const track of stream.getTracks()) track.stop();
    } catch {
      return;
    }
    await this.refresh();
  }
}

let pageDevices: DeviceList | null = null;

/** The window's device lists (started when the main window opens). */
export function windowDevices(): DeviceList {
  pageDevices ??= new DeviceList(pageDevicePlatform());
  return pageDevices;
}
