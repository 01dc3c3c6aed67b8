// The ground the realtime tests stand on: in two contexts of the media browser, the fake
// microphone opens and a bare WebRTC audio connection between them carries packets over loopback
// with no ICE servers. When this fails, every call test fails for the machine's reason, not ours.
import { expect, test } from '@playwright/test';
import { worldForFile } from './twoFriends';

const world = worldForFile();

test('two contexts exchange WebRTC audio over loopback without ICE servers', async () => {
  const [a, b] = await Promise.all([0, 1].map(() => world().browser.newContext({ permissions: ['microphone', 'camera'] })));
  const [pa, pb] = await Promise.all([a!.newPage(), b!.newPage()]);
  await Promise.all([pa.goto(`${world().server.origin}/`), pb.goto(`${world().server.origin}/`)]);
  // Offer in one context, answer in the other; candidates travel inside the descriptions.
  const offer = await pa.evaluate(async () => {
    const pc = new RTCPeerConnection({ iceServers: [] });
    (window as unknown as { pc: RTCPeerConnection }).pc = pc;
    const mic = await navigator.mediaDevices.getUserMedia({ audio: true });
    for (const track of mic.getTracks()) pc.addTrack(track, mic);
    await pc.setLocalDescription(await pc.createOffer());
    await new Promise<void>((done) => (pc.iceGatheringState === 'complete' ? done() : pc.addEventListener('icegatheringstatechange', () => pc.iceGatheringState === 'complete' && done())));
    return pc.localDescription!.toJSON();
  });
  const answer = await pb.evaluate(async (offer) => {
    const pc = new RTCPeerConnection({ iceServers: [] });
    (window as unknown as { pc: RTCPeerConnection }).pc = pc;
    await pc.setRemoteDescription(offer);
    await pc.setLocalDescription(await pc.createAnswer());
    await new Promise<void>((done) => (pc.iceGatheringState === 'complete' ? done() : pc.addEventListener('icegatheringstatechange', () => pc.iceGatheringState === 'complete' && done())));
    return pc.localDescription!.toJSON();
  }, offer);
  expect(offer.sdp).toContain('a=candidate:');
  await pa.evaluate((answer) => (window as unknown as { pc: RTCPeerConnection }).pc.setRemoteDescription(answer), answer);
  const received = () =>
    pb.evaluate(async () => {
      const stats = await (window as unknown as { pc: RTCPeerConnection }).pc.getStats();
      let packets = 0;
      stats.forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'audio') packets += s.packetsReceived as number;
      });
      return packets;
    });
  await expect.poll(received, { timeout: 10_000 }).toBeGreaterThan(10);
  await Promise.all([a!.close(), b!.close()]);
});
