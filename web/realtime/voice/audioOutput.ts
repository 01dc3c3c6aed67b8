// The friend's voice plays through a hidden audio element: an element (unlike an audio context)
// can be moved to another speaker with setSinkId where the webview offers it.

export interface AudioOutput {
  play(stream: MediaStream): void;
  /** Empty: the system default. Ignored where the platform cannot choose the output. */
  setSpeaker(deviceId: string): void;
  stop(): void;
}

type SinkElement = HTMLAudioElement & { setSinkId?: (deviceId: string) => Promise<void> };

export function pageAudioOutput(): AudioOutput {
  let element: SinkElement | null = null;
  let speaker = '';
  const applySpeaker = () => {
    if (!element || typeof element.setSinkId !== 'function') return;
    element.setSinkId(speaker).catch((error: unknown) => console.warn('[voice] could not switch the speaker', error));
  };
  return {
    play(stream) {
      if (typeof document === 'undefined') return;
      if (!element) {
        element = document.createElement('audio') as SinkElement;
        element.autoplay = true;
        element.hidden = true;
        document.body.appendChild(element);
        applySpeaker();
      }
      element.srcObject = stream;
      element.play().catch((error: unknown) => console.warn('[voice] the remote audio did not start', error));
    },
    setSpeaker(deviceId) {
      speaker = deviceId;
      applySpeaker();
    },
    stop() {
      if (!element) return;
      element.srcObject = null;
      element.remove();
      element = null;
    },
  };
}

export const SILENT_OUTPUT: AudioOutput = { play() {}, setSpeaker() {}, stop() {} };
