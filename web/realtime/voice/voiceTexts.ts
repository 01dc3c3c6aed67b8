// The voice call's own texts, shown to the user as they are.
export const CALL_CONNECT_FAILED = "Couldn't connect the call.";
export const CALL_DISCONNECTED = 'Call disconnected.';
export const CALL_NO_ANSWER = 'No answer after 30 seconds. Call ended.';
export const CALL_NEEDS_VOICE_ENGINE = 'Voice calls need the voice engine, which this Linux build does not have yet.';
export const CALL_NEEDS_WEBRTC = 'Voice calls are not available in this window: it has no WebRTC.';

/** A failed start or accept; `autoFix` when opening the microphone settings may help. */
export class VoiceCallError extends Error {
  constructor(
    message: string,
    readonly autoFix?: 'mic',
  ) {
    super(message);
    this.name = 'VoiceCallError';
  }
}
