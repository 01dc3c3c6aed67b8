// The members of voice negotiation messages, checked: they come from another client.
import type { SignalMessage } from '../types';

export function sessionDescription(message: SignalMessage, type: 'offer' | 'answer'): { type: 'offer' | 'answer'; sdp: string } | null {
  const sdp = message.sdp;
  if (typeof sdp !== 'object' || sdp === null) return null;
  const record = sdp as Record<string, unknown>;
  if (record.type !== type || typeof record.sdp !== 'string') return null;
  return { type, sdp: record.sdp };
}

function optional(value: unknown, type: 'string' | 'number'): boolean {
  return value === undefined || value === null || typeof value === type;
}

export function iceCandidate(message: SignalMessage): RTCIceCandidateInit | null {
  const candidate = message.candidate;
  if (typeof candidate !== 'object' || candidate === null) return null;
  const record = candidate as Record<string, unknown>;
  if (typeof record.candidate !== 'string') return null;
  if (!optional(record.sdpMid, 'string') || !optional(record.sdpMLineIndex, 'number') || !optional(record.usernameFragment, 'string')) {
    return null;
  }
  return {
    candidate: record.candidate,
    sdpMid: (record.sdpMid as string | null | undefined) ?? null,
    sdpMLineIndex: (record.sdpMLineIndex as number | null | undefined) ?? null,
    usernameFragment: (record.usernameFragment as string | null | undefined) ?? null,
  };
}
