// The Linux desktop app carries calls with a native voice engine instead of WebRTC in the
// webview. These are its commands' arguments and the check for a shell that has no engine yet.
import { failureText } from '../../bridge/nativeBridge';
import type { VoiceSettings } from '../types';

export function voicePrefsArgs(settings: VoiceSettings): Record<string, unknown> {
  return {
    noiseSuppression: settings.noiseSuppression,
    echoCancellation: settings.echoCancellation,
    autoGain: settings.autoGainControl,
    voiceIsolation: settings.voiceIsolation,
    micDeviceId: settings.micDeviceId || null,
    micDeviceLabel: settings.micDeviceLabel || null,
    speakerDeviceId: settings.speakerDeviceId || null,
    speakerDeviceLabel: settings.speakerDeviceLabel || null,
  };
}

/**
 * A shell without the engine: it refuses a command it does not have with "Unknown command
 * "name".", and one whose engine was left out of the build with "name is not available yet.".
 */
export function isMissingCommand(error: unknown): boolean {
  const text = failureText(error);
  return text.startsWith('Unknown command') || text.endsWith(' is not available yet.');
}

export interface NativeSdp {
  readonly type: 'offer' | 'answer';
  readonly sdp: string;
}

function record(payload: unknown): Record<string, unknown> | null {
  return typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : null;
}

export function nativeSdp(payload: unknown): NativeSdp | null {
  const value = record(payload);
  if (!value || (value.type !== 'offer' && value.type !== 'answer') || typeof value.sdp !== 'string') return null;
  return { type: value.type, sdp: value.sdp };
}

export function nativeCandidate(payload: unknown): unknown {
  const value = record(payload);
  const candidate = value?.candidate;
  return typeof candidate === 'object' && candidate !== null ? candidate : null;
}

export function nativeState(payload: unknown): string | null {
  const state = record(payload)?.state;
  return typeof state === 'string' ? state : null;
}

function level(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.min(1, Math.max(0, value));
}

export function nativeLevels(payload: unknown): { mic: number; incoming: number } | null {
  const value = record(payload);
  if (!value) return null;
  return { mic: level(value.mic), incoming: level(value.incoming) };
}
