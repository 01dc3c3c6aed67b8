// The Linux desktop shell's WebKit is built without WebRTC. Asked once: the answer cannot change
// while the page lives.
let detected: boolean | undefined;

export function detectWebRtc(scope: object = globalThis): boolean {
  const candidate = (scope as { RTCPeerConnection?: unknown }).RTCPeerConnection;
  return typeof candidate === 'function';
}

export function hasWebRtc(): boolean {
  detected ??= detectWebRtc();
  return detected;
}
