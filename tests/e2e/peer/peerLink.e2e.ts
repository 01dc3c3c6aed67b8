// The peer link wrapper in real Chromium: two links in one page, signaling passed between them by
// hand, fake capture devices, no ICE servers (loopback only; run under tools/netless).
import { expect, test, type Page } from '@playwright/test';
import { fakeMediaChromium, openModulePage } from './modulePage';

test.use(fakeMediaChromium(['--allow-loopback-in-peer-connection'], ['microphone', 'camera']));

/** The wrapper alone in a page (it imports types only). */
function openPage(page: Page): Promise<void> {
  return openModulePage(page, { url: 'http://127.0.0.1/peer-link-test', title: 'peer link', module: 'web/realtime/peer/peerLink.ts', exported: 'WebRtcPeerLink' });
}

test('two links connect over loopback, candidates sent before the offer are queued, audio arrives, the cap is set, close ends it all', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await openPage(page);

  const result = await page.evaluate(async () => {
    type Message = { t: string; kind: string; sdp?: RTCSessionDescriptionInit; candidate?: RTCIceCandidateInit };
    type Link = {
      addStream(stream: MediaStream, cap?: number): Promise<void>;
      makeOffer(video: boolean): Promise<void>;
      acceptOffer(sdp: RTCSessionDescriptionInit): Promise<void>;
      takeAnswer(sdp: RTCSessionDescriptionInit): Promise<void>;
      addRemoteCandidate(candidate: RTCIceCandidateInit): Promise<void>;
      close(): void;
      readonly closed: boolean;
      connection: RTCPeerConnection;
    };
    const Ctor = (window as unknown as { WebRtcPeerLink: new (options: unknown) => Link }).WebRtcPeerLink;
    const states = { a: [] as string[], b: [] as string[] };
    const log: string[] = [];
    let heldOffer: Message | null = null;
    let remoteStream: MediaStream | null = null;
    let a: Link;
    let b: Link;
    const toB = (message: Message) => {
      log.push(`a->b ${message.t}`);
      // The offer is held back until a's candidates have reached b: they must wait in b's queue.
      if (message.t === 'offer') heldOffer = message;
      else if (message.t === 'ice') void b.addRemoteCandidate(message.candidate as RTCIceCandidateInit);
    };
    const toA = (message: Message) => {
      log.push(`b->a ${message.t}`);
      if (message.t === 'answer') void a.takeAnswer(message.sdp as RTCSessionDescriptionInit);
      else if (message.t === 'ice') void a.addRemoteCandidate(message.candidate as RTCIceCandidateInit);
    };
    a = new Ctor({
      pair: { room: 'dm-alice-bob', peer: 'bob' },
      kind: 'screen',
      iceServers: [],
      send: (_room: string, recipient: string, message: Message) => recipient === 'bob' && toB(message),
      events: { onStream: () => undefined, onState: (s: string) => states.a.push(s) },
    });
    b = new Ctor({
      pair: { room: 'dm-alice-bob', peer: 'alice' },
      kind: 'screen',
      iceServers: [],
      send: (_room: string, recipient: string, message: Message) => recipient === 'alice' && toA(message),
      events: { onStream: (s: MediaStream) => (remoteStream = s), onState: (s: string) => states.b.push(s) },
    });

    const media = await navigator.mediaDevices.getUserMedia({ audio: true, video: { width: 640, height: 360 } });
    await a.addStream(media, 1_500_000);
    const videoSender = a.connection.getSenders().find((s) => s.track?.kind === 'video');
    const cap = videoSender?.getParameters().encodings[0]?.maxBitrate;

    await a.makeOffer(false);
    const gathered = await new Promise<boolean>((resolve) => {
      const check = () => a.connection.iceGatheringState === 'complete';
      if (check()) return resolve(true);
      a.connection.addEventListener('icegatheringstatechange', () => check() && resolve(true));
      setTimeout(() => resolve(false), 5000);
    });
    const candidatesBeforeOffer = log.filter((l) => l === 'a->b ice').length;
    const offer = heldOffer as Message | null;
    if (!offer?.sdp) throw new Error('no offer was sent');
    await b.acceptOffer(offer.sdp);

    const connected = await new Promise<boolean>((resolve) => {
      const check = () => states.a.includes('connected') && states.b.includes('connected');
      const timer = setInterval(() => check() && (clearInterval(timer), resolve(true)), 20);
      setTimeout(() => (clearInterval(timer), resolve(false)), 10_000);
    });

    // Audio packets arrive at b.
    let packets = 0;
    for (let i = 0; i < 100 && packets === 0; i++) {
      const stats = await b.connection.getStats();
      stats.forEach((report) => {
        if (report.type === 'inbound-rtp' && report.kind === 'audio') packets = report.packetsReceived ?? 0;
      });
      if (packets === 0) await new Promise((r) => setTimeout(r, 50));
    }
    const remoteKinds = (remoteStream as MediaStream | null)?.getTracks().map((t) => t.kind).sort() ?? [];

    a.close();
    a.close();
    return {
      cap,
      gathered,
      candidatesBeforeOffer,
      sentOrder: log,
      connected,
      packets,
      remoteKinds,
      closed: a.closed,
      signalingState: a.connection.signalingState,
      localTracks: media.getTracks().map((t) => t.readyState),
    };
  });

  expect(errors).toEqual([]);
  expect(result.cap).toBe(1_500_000);
  expect(result.gathered).toBe(true);
  expect(result.candidatesBeforeOffer).toBeGreaterThan(0);
  expect(result.sentOrder[0]).toBe('a->b offer');
  expect(result.sentOrder).toContain('b->a answer');
  expect(result.connected).toBe(true);
  expect(result.packets).toBeGreaterThan(0);
  expect(result.remoteKinds).toEqual(['audio', 'video']);
  expect(result.closed).toBe(true);
  expect(result.signalingState).toBe('closed');
  expect(result.localTracks).toEqual(['ended', 'ended']);
});
