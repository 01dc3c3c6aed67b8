import { microphoneConstraints, stopStream } from '../realtime/voice/microphone';
import type { VoiceSettings } from '../realtime/types';

export type MicrophoneTestState = { readonly phase: 'idle' } | { readonly phase: 'starting' } | { readonly phase: 'running'; readonly stream: MediaStream };

/** "Test" under "Microphone test": opens the microphone as a call would and hands the stream to a meter. */
export class MicrophoneTest {
  private current: MicrophoneTestState = { phase: 'idle' };
  private readonly listeners = new Set<() => void>();
  private generation = 0;

  constructor(
    private readonly openMicrophone: (constraints: MediaStreamConstraints) => Promise<MediaStream>,
    private readonly showError: (text: string) => void,
  ) {}

  state = (): MicrophoneTestState => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  async press(settings: VoiceSettings): Promise<void> {
    if (this.current.phase === 'running') {
      this.stop();
      return;
    }
    if (this.current.phase === 'starting') return;
    const generation = ++this.generation;
    this.set({ phase: 'starting' });
    let stream: MediaStream;
    try {
      stream = await this.openMicrophone(microphoneConstraints(settings));
    } catch {
      if (generation === this.generation) this.set({ phase: 'idle' });
      this.showError("Couldn't start microphone test.");
      return;
    }
    if (generation !== this.generation) {
      stopStream(stream);
      return;
    }
    for (const track of stream.getAudioTracks()) track.addEventListener('ended', () => this.stopIf(generation));
    this.set({ phase: 'running', stream });
  }

  /** "Stop", the track ending, or the Settings dialog closing. */
  stop(): void {
    this.generation++;
    if (this.current.phase === 'running') stopStream(this.current.stream);
    if (this.current.phase !== 'idle') this.set({ phase: 'idle' });
  }

  private stopIf(generation: number): void {
    if (generation === this.generation) this.stop();
  }

  private set(state: MicrophoneTestState): void {
    this.current = state;
    for (const listener of [...this.listeners]) listener();
  }
}
