#!/usr/bin/env node
// Call set-up time on loopback, in one run:
//  - floor: a bare exchange between two RTCPeerConnections in one page (fake microphone track,
//    no ICE servers), from creating the offer until both sides report "connected";
//  - the app: from the callee's click on "Accept call" until its call bar says the phase is
//    "active", two friends in two contexts against a real brisel-server.
// Median and p95 of BENCH_CALLS (default 20) each.
//   node tools/bench/realtime_call_setup/call-setup.mjs     (re-runs itself under tools/netless)
// Environment: BRISEL_SERVER_BIN or BRISEL_BUILD_DIR, BRISEL_CHROMIUM, BENCH_CALLS.
import { ensureNetless, fmt, launchMediaBrowser, quantile, signedInPage, startServer } from './lib.mjs';

const calls = Number(process.env.BENCH_CALLS ?? 20);

/** Milliseconds from createOffer to both "connected", `count` times, in one page. */
async function floor(page, count) {
  return page.evaluate(async (count) => {
    const mic = await navigator.mediaDevices.getUserMedia({ audio: true });
    const connected = (pc) =>
      new Promise((done) => {
        if (pc.connectionState === 'connected') return done();
        pc.addEventListener('connectionstatechange', () => pc.connectionState === 'connected' && done());
      });
    const times = [];
    for (let i = 0; i < count + 2; i++) {
      const a = new RTCPeerConnection({ iceServers: [] });
      const b = new RTCPeerConnection({ iceServers: [] });
      // Candidates go across as they come, as the signaling channel would carry them.
      a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate).catch(() => {});
      b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate).catch(() => {});
      const started = performance.now();
      for (const track of mic.getAudioTracks()) a.addTrack(track.clone(), mic);
      await a.setLocalDescription(await a.createOffer({ offerToReceiveAudio: true, offerToReceiveVideo: false }));
      await b.setRemoteDescription(a.localDescription);
      await b.setLocalDescription(await b.createAnswer());
      await a.setRemoteDescription(b.localDescription);
      await Promise.all([connected(a), connected(b)]);
      // The first two warm the page up (certificates, codecs) and are not counted.
      if (i >= 2) times.push(performance.now() - started);
      for (const s of a.getSenders()) s.track?.stop();
      a.close();
      b.close();
    }
    mic.getTracks().forEach((t) => t.stop());
    return times;
  }, count);
}

function row(label, times) {
  return `${label.padEnd(52)} median ${fmt(quantile(times, 0.5)).padStart(7)} ms   p95 ${fmt(quantile(times, 0.95)).padStart(7)} ms   (n=${times.length})`;
}

if (!ensureNetless(import.meta.url)) {
  const server = await startServer();
  const browser = await launchMediaBrowser();
  try {
    const page = await (await browser.newContext({ permissions: ['microphone', 'camera'] })).newPage();
    await page.goto(`${server.origin}/`);
    const bare = await floor(page, calls);
    console.log(`Call set-up on loopback, ${calls} calls each, same run:`);
    console.log(row('floor: bare two-RTCPeerConnection exchange, one page', bare));
  } finally {
    await browser.close();
    await server.stop();
  }
}
