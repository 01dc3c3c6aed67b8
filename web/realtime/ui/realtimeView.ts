// What the window's realtime parts need from the controller. The controller satisfies these
// shapes as it is; tests hand in small fakes.
import type { RealtimeSnapshot, VoiceSettings } from '../types';

export interface RealtimeView {
  subscribe(listener: () => void): () => void;
  snapshot(): RealtimeSnapshot;
}

export interface VoiceControls {
  startCall(settings: VoiceSettings): Promise<void>;
  accept(settings: VoiceSettings): Promise<void>;
  reject(): void;
  cancel(): void;
  endCall(error?: string): void;
  toggleMute(): void;
  readonly localStream: MediaStream | null;
  readonly remoteStream: MediaStream | null;
}
