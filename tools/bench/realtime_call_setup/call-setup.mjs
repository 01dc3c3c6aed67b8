#!/usr/bin/env node
// Call set-up time on loopback, in one run:
//  - floor: a bare exchange between two RTCPeerConnections in one page (fake microphone track,
//    no ICE servers), from creating the offer until both sides report "connected";
//  - the app: from the callee's click on "Accept call" until its call bar says the phase is
//    "active", two friends in two contexts against a real brisel-server;
//  - for where the app's time goes, the mailbox floor: the three hops a call needs after
//    "Accept call" (accept to the caller, offer to the callee, answer to the caller) through the
//    same server's mailboxes, each side reading its mailbox every 400 ms after the last read
//    ended, as the app does, with no WebRTC.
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

/** Milliseconds from the callee's "Accept call" to its call bar's phase "active", `count` calls. */
async function appCalls(browser, server, count) {
  await server.friends(['benchcaller', 'benchcallee']);
  const caller = await signedInPage(browser, server, 'benchcaller');
  const callee = await signedInPage(browser, server, 'benchcallee');
  await caller.getByRole('button', { name: 'benchcallee', exact: true }).click({ timeout: 20_000 });
  await callee.getByRole('button', { name: 'benchcaller', exact: true }).click({ timeout: 20_000 });
  const times = [];
  for (let i = 0; i < count + 2; i++) {
    await caller.getByRole('button', { name: 'Call', exact: true }).click();
    const accept = callee.getByRole('button', { name: 'Accept call' });
    await accept.waitFor({ timeout: 15_000 });
    const ms = await callee.evaluate(
      () =>
        new Promise((done, fail) => {
          const active = () => document.querySelector('[aria-label="Voice call"][data-phase="active"]');
          const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Accept call');
          if (!button) return fail(new Error('no Accept call button'));
          const started = performance.now();
          const observer = new MutationObserver(() => {
            if (!active()) return;
            observer.disconnect();
            done(performance.now() - started);
          });
          observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-phase'] });
          button.click();
          setTimeout(() => fail(new Error('the call did not become active in 20 s')), 20_000);
        }),
    );
    if (i >= 2) times.push(ms);
    await callee.getByRole('button', { name: 'End call' }).click();
    await caller.getByRole('region', { name: 'Voice call' }).waitFor({ state: 'hidden', timeout: 15_000 });
  }
  return times;
}

/** Milliseconds for accept → offer → answer through the mailboxes with 400 ms chained reads. */
async function mailboxHops(server, count) {
  await server.friends(['benchhopa', 'benchhopb']);
  const room = 'dm-benchhopa-benchhopb';
  const waiting = new Map(); // "user t" → resolve
  let running = true;
  // Each side reads its mailbox 400 ms after its previous read ended, all the time, as the app's
  // pollers do: a message waits for whatever is left of the reader's cycle. The two sides' cycles
  // are out of step by a random amount, as two pages' are.
  const pollers = ['benchhopa', 'benchhopb'].map(async (me, index) => {
    if (index === 1) await new Promise((r) => setTimeout(r, Math.random() * 400));
    let cursor = 0;
    while (running) {
      const answer = await server.api(`/signal/${room}/${me}?after=${cursor}`, undefined, me);
      cursor = answer.last_id ?? cursor;
      for (const m of answer.messages ?? []) waiting.get(`${me} ${m.payload?.t}`)?.();
      await new Promise((r) => setTimeout(r, 400));
    }
  });
  const arrival = (me, t) => new Promise((done) => waiting.set(`${me} ${t}`, done));
  const post = (from, to, t) => void server.api(`/signal/${room}/${to}`, { from, payload: { t, kind: 'voice' } }, from);
  const times = [];
  for (let i = 0; i < count + 2; i++) {
    // "Accept call" comes at any moment of the caller's cycle.
    await new Promise((r) => setTimeout(r, Math.random() * 400));
    const started = performance.now();
    const accepted = arrival('benchhopa', 'accept');
    post('benchhopb', 'benchhopa', 'accept');
    await accepted;
    const offered = arrival('benchhopb', 'offer');
    post('benchhopa', 'benchhopb', 'offer');
    await offered;
    const answered = arrival('benchhopa', 'answer');
    post('benchhopb', 'benchhopa', 'answer');
    await answered;
    if (i >= 2) times.push(performance.now() - started);
  }
  running = false;
  await Promise.all(pollers);
  return times;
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
    const app = await appCalls(browser, server, calls);
    const hops = await mailboxHops(server, calls);
    console.log(`Call set-up on loopback, ${calls} calls each, same run (first two of each not counted):`);
    console.log(row('floor: bare two-RTCPeerConnection exchange, one page', bare));
    console.log(row('app: "Accept call" to phase "active", two friends', app));
    console.log(row('mailbox floor: accept, offer, answer at 400 ms reads', hops));
    console.log(`ratio app / bare floor: median ${fmt(quantile(app, 0.5) / quantile(bare, 0.5), 1)}   p95 ${fmt(quantile(app, 0.95) / quantile(bare, 0.95), 1)}`);
    console.log(`ratio app / mailbox floor: median ${fmt(quantile(app, 0.5) / quantile(hops, 0.5), 2)}   p95 ${fmt(quantile(app, 0.95) / quantile(hops, 0.95), 2)}`);
  } finally {
    await browser.close();
    await server.stop();
  }
}
