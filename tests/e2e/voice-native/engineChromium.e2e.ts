// The Linux voice engine, driven through `brisel-cli session` as the shell drives it, holds a call
// with a friend in Chromium (fake microphone) over loopback, against a real PulseAudio daemon
// whose sine-fed null sink is the engine's microphone.
import { chromium, expect, test, type Browser, type Page } from '@playwright/test';
import { readdirSync, readFileSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { MEDIA_FLAGS } from '../realtime/twoFriends';
import { EngineSession } from './engineSession';
import { startPulse, type PulseDaemon } from './pulseFixture';

const PREFS = {
  noiseSuppression: true,
  echoCancellation: true,
  autoGain: false,
  voiceIsolation: true,
  micDeviceId: null,
  micDeviceLabel: null,
  speakerDeviceId: null,
  speakerDeviceLabel: null,
};

let pulse: PulseDaemon;
let browser: Browser;
let page: http.Server;
let origin: string;
const sessions: EngineSession[] = [];

// A call's start-up (GStreamer's first load, ICE, the first audio) takes seconds on a busy machine.
test.describe.configure({ mode: 'serial', timeout: 60_000 });

test.beforeAll(async () => {
  pulse = await startPulse();
  // The friend plays what it receives (Chromium measures the inbound level at playout).
  browser = await chromium.launch({
    executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium',
    headless: true,
    args: [...MEDIA_FLAGS, '--autoplay-policy=no-user-gesture-required'],
  });
  // getUserMedia needs a secure origin: a blank page on loopback.
  page = http.createServer((_req, res) => res.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>friend</title>'));
  await new Promise<void>((done) => page.listen(0, '127.0.0.1', done));
  origin = `http://127.0.0.1:${(page.address() as AddressInfo).port}/`;
});

test.afterEach(async () => {
  for (const session of sessions.splice(0)) await session.close();
});

test.afterAll(async () => {
  await browser?.close();
  await new Promise((done) => page?.close(done));
  await pulse?.stop();
});

/** The streams programs hold open on the audio server ("source-outputs": microphones in use). */
function clientStreams(kind: 'source-outputs' | 'sink-inputs'): string[] {
  // The daemon's own sine plays into a sink too; only streams of connected programs count.
  return pulse.pactl('list', 'short', kind).split('\n').filter((line) => line.includes('protocol-native.c'));
}

function engine(env: Record<string, string> = pulse.env): EngineSession {
  const session = new EngineSession(env);
  sessions.push(session);
  return session;
}

/** A page with an RTCPeerConnection holding the fake microphone; its candidates are collected. */
async function friend(): Promise<Page> {
  const context = await browser.newContext({ permissions: ['microphone'] });
  const tab = await context.newPage();
  await tab.goto(origin);
  await tab.evaluate(async () => {
    const pc = new RTCPeerConnection({ iceServers: [] });
    const w = window as unknown as { pc: RTCPeerConnection; candidates: RTCIceCandidateInit[] };
    w.pc = pc;
    w.candidates = [];
    pc.addEventListener('icecandidate', (e) => e.candidate && w.candidates.push(e.candidate.toJSON()));
    pc.addEventListener('track', (e) => {
      const output = new Audio();
      output.srcObject = e.streams[0] ?? new MediaStream([e.track]);
      void output.play();
    });
    const mic = await navigator.mediaDevices.getUserMedia({ audio: true });
    for (const track of mic.getTracks()) pc.addTrack(track, mic);
  });
  return tab;
}

/** Carries candidates both ways until the engine reports a state other than the start-up ones. */
async function exchangeCandidates(session: EngineSession, tab: Page): Promise<string> {
  let sentToPage = 0;
  let sentToEngine = 0;
  const deadline = Date.now() + 15_000;
  for (;;) {
    if (Date.now() > deadline) {
      const page = await tab.evaluate(() => {
        const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
        return `${pc.connectionState}/${pc.iceConnectionState}/${pc.iceGatheringState}`;
      });
      throw new Error(`no connection within 15 s: engine states ${JSON.stringify(session.named('voice://state'))}, page ${page}, ${sentToPage} candidates to the page, ${sentToEngine} to the engine`);
    }
    const engineCandidates = session.named('voice://ice').slice(sentToPage);
    sentToPage += engineCandidates.length;
    for (const { candidate } of engineCandidates)
      await tab.evaluate((c) => (window as unknown as { pc: RTCPeerConnection }).pc.addIceCandidate(c as RTCIceCandidateInit), candidate);
    const pageCandidates = await tab.evaluate((from) => (window as unknown as { candidates: unknown[] }).candidates.slice(from), sentToEngine);
    sentToEngine += pageCandidates.length;
    for (const candidate of pageCandidates) await session.invoke('voice_add_remote_ice', { candidateJson: JSON.stringify(candidate) });
    const state = session.named('voice://state').map((s) => s.state as string).find((s) => s === 'connected' || s === 'failed');
    if (state) return state;
    // Next round when the engine has news, or after a short while for the page's own candidates.
    const seen = session.named('voice://ice').length + session.named('voice://state').length;
    await session
      .until(() => (session.named('voice://ice').length + session.named('voice://state').length > seen ? true : undefined), 200, 'engine news')
      .catch(() => undefined);
  }
}

function inboundAudio(tab: Page): Promise<{ bytes: number; packets: number; level: number }> {
  return tab.evaluate(async () => {
    const stats = await (window as unknown as { pc: RTCPeerConnection }).pc.getStats();
    let bytes = 0;
    let packets = 0;
    let level = 0;
    stats.forEach((s) => {
      if (s.type === 'inbound-rtp' && s.kind === 'audio') {
        bytes += s.bytesReceived as number;
        packets += s.packetsReceived as number;
        level = Math.max(level, (s.audioLevel as number | undefined) ?? 0);
      }
    });
    return { bytes, packets, level };
  });
}

function connectionState(tab: Page): Promise<string> {
  return tab.evaluate(() => (window as unknown as { pc: RTCPeerConnection }).pc.connectionState);
}

/** Audio flows both ways: Chromium receives bytes with sound in them, the engine hears Chromium. */
async function expectAudioBothWays(session: EngineSession, tab: Page): Promise<void> {
  await expect.poll(() => connectionState(tab), { timeout: 10_000 }).toBe('connected');
  const first = (await expect.poll(async () => (await inboundAudio(tab)).bytes, { timeout: 10_000 }).toBeGreaterThan(0), await inboundAudio(tab)).bytes;
  await expect.poll(async () => (await inboundAudio(tab)).bytes, { timeout: 10_000 }).toBeGreaterThan(first + 1000);
  // Silence arrives below 0.001; the noise suppression takes the test's steady sine for noise and
  // lets 0.03-0.06 of it through, so the bar sits well above silence and below that.
  await expect.poll(async () => (await inboundAudio(tab)).level, { timeout: 10_000 }).toBeGreaterThan(0.01);
  // Chromium's fake microphone beeps once a second; the engine's "Incoming" meter must see it.
  await session.until(() => session.named('voice://level').find((l) => (l.incoming as number) > 0.1), 10_000, '"Incoming" level above 0.1');
}

test('the engine offers, Chromium answers: audio both ways, mute silences the friend, hangup frees the microphone and ends the friend\'s connection', async () => {
  const session = engine();
  await session.invoke('voice_set_prefs', PREFS);
  expect(await session.invoke('voice_start_offer', { stun: true })).toBe('voice call offered');
  const [offer] = session.named('voice://sdp');
  expect(offer).toMatchObject({ type: 'offer' });
  expect(offer!.sdp).toContain('OPUS/48000');
  // The "Mic" meter moves while the friend has not answered yet (nothing takes the audio out).
  await session.until(() => session.named('voice://level').find((l) => (l.mic as number) > 0.1), 5_000, '"Mic" above 0.1 before the friend answers');
  expect(session.named('voice://state').map((s) => s.state)).not.toContain('connected');

  const tab = await friend();
  const answer = await tab.evaluate(async (sdp) => {
    const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
    await pc.setRemoteDescription({ type: 'offer', sdp });
    await pc.setLocalDescription(await pc.createAnswer());
    return pc.localDescription!.sdp;
  }, offer!.sdp as string);
  expect(await session.invoke('voice_set_remote_sdp', { sdp: answer, sdpType: 'answer' })).toBe('answer applied');
  expect(await exchangeCandidates(session, tab)).toBe('connected');
  // The engine names its media section as its own SDP does.
  expect(session.named('voice://ice')[0]).toMatchObject({ candidate: { sdpMid: 'audio0', sdpMLineIndex: 0 } });
  await expectAudioBothWays(session, tab);
  expect(session.named('voice://level').some((l) => (l.mic as number) > 0.1)).toBe(true);

  await session.invoke('voice_set_muted', { muted: true });
  await expect.poll(async () => (await inboundAudio(tab)).level, { timeout: 10_000 }).toBeLessThan(0.001);
  const afterMute = session.events.length;
  await session.until(() => session.events.slice(afterMute).find((e) => e.event === 'voice://level'), 5_000, 'a level while muted');
  expect(session.events.slice(afterMute).filter((e) => e.event === 'voice://level').every((e) => e.payload.mic === 0)).toBe(true);

  expect(clientStreams('source-outputs')).toHaveLength(1);
  expect(clientStreams('sink-inputs')).toHaveLength(1);
  await session.invoke('voice_hangup');
  // Released before the answer came back, not some time later.
  expect(clientStreams('source-outputs')).toEqual([]);
  expect(clientStreams('sink-inputs')).toEqual([]);
  await expect.poll(() => connectionState(tab), { timeout: 20_000 }).toMatch(/^(disconnected|failed|closed)$/);
  await tab.context().close();
});

test('Chromium offers, the engine answers: audio both ways, "Incoming" falls to 0 when the friend goes quiet, closing the session frees the devices', async () => {
  const session = engine();
  await session.invoke('voice_set_prefs', PREFS);
  const tab = await friend();
  const offer = await tab.evaluate(async () => {
    const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
    await pc.setLocalDescription(await pc.createOffer());
    return pc.localDescription!.sdp;
  });
  expect(await session.invoke('voice_start_answer', { offerSdp: offer })).toBe('voice call answered');
  const [answer] = session.named('voice://sdp');
  expect(answer).toMatchObject({ type: 'answer' });
  await tab.evaluate((sdp) => (window as unknown as { pc: RTCPeerConnection }).pc.setRemoteDescription({ type: 'answer', sdp }), answer!.sdp as string);
  expect(await exchangeCandidates(session, tab)).toBe('connected');
  // Answering, the engine takes Chromium's media id.
  expect(session.named('voice://ice')[0]).toMatchObject({ candidate: { sdpMid: '0', sdpMLineIndex: 0 } });
  await expectAudioBothWays(session, tab);

  // A steady tone from the friend holds "Incoming" up; once the friend's connection closes no
  // audio arrives at all, and the meter must not stay where it was.
  await tab.evaluate(async () => {
    const ctx = new AudioContext();
    const tone = ctx.createOscillator();
    const out = ctx.createMediaStreamDestination();
    tone.connect(out);
    tone.start();
    const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
    await pc.getSenders()[0]!.replaceTrack(out.stream.getAudioTracks()[0]!);
  });
  const toneFrom = session.events.length;
  const incomingSince = (from: number) => session.events.slice(from).filter((e) => e.event === 'voice://level').map((e) => e.payload.incoming as number);
  await session.until(() => (incomingSince(toneFrom).slice(-3).length === 3 && incomingSince(toneFrom).slice(-3).every((l) => l > 0.3) ? true : undefined), 10_000, '"Incoming" held above 0.3 by the tone');
  await tab.evaluate(() => (window as unknown as { pc: RTCPeerConnection }).pc.close());
  const closedFrom = session.events.length;
  await session.until(() => incomingSince(closedFrom).find((l) => l === 0), 3_000, '"Incoming" at 0 after the friend closed');

  // The shell's exit: the process ends by itself and the audio server forgets the call.
  expect(await session.close()).toBe(0);
  expect(clientStreams('source-outputs')).toEqual([]);
  await tab.context().close();
});

test('settings changed during a call reach the running call: a new microphone is heard at once, the processing switches swap in place, the connection stays', async () => {
  // A second microphone that hears nothing: the monitor of a null sink no sine plays into.
  const hushModule = pulse.pactl('load-module', 'module-null-sink', 'sink_name=hush', 'sink_properties=device.description=Hush').trim();
  try {
    const session = engine();
    await session.invoke('voice_set_prefs', PREFS);
    await session.invoke('voice_start_offer', { stun: true });
    const tab = await friend();
    const answer = await tab.evaluate(async (sdp) => {
      const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
      await pc.setRemoteDescription({ type: 'offer', sdp });
      await pc.setLocalDescription(await pc.createAnswer());
      return pc.localDescription!.sdp;
    }, session.named('voice://sdp')[0]!.sdp as string);
    await session.invoke('voice_set_remote_sdp', { sdp: answer, sdpType: 'answer' });
    expect(await exchangeCandidates(session, tab)).toBe('connected');
    await expect.poll(async () => (await inboundAudio(tab)).level, { timeout: 10_000 }).toBeGreaterThan(0.01);

    // Each step: the settings, then what the friend must hear from then on. The noise
    // suppression takes a steady sine for noise: processed, the friend hears it near 0.05,
    // unprocessed above 0.5 (measured here), so a switch that did not reach the running
    // processing shows.
    const RAW = { ...PREFS, noiseSuppression: false, voiceIsolation: false, echoCancellation: false };
    const steps: Array<{ what: string; prefs: Record<string, unknown>; heard: 'silence' | 'raw sine' | 'processed sine' }> = [
      { what: 'the silent microphone by id', prefs: { ...PREFS, micDeviceId: 'hush.monitor' }, heard: 'silence' },
      { what: 'the sine microphone by label, processing off', prefs: { ...RAW, micDeviceLabel: 'Monitor of Mouth' }, heard: 'raw sine' },
      { what: 'processing back on', prefs: { ...PREFS, micDeviceLabel: 'Monitor of Mouth' }, heard: 'processed sine' },
      { what: 'the silent microphone, processing off', prefs: { ...RAW, micDeviceId: 'hush.monitor' }, heard: 'silence' },
    ];
    for (const step of steps) {
      expect(await session.invoke('voice_set_prefs', step.prefs), step.what).toBe('voice settings applied');
      const from = session.events.length;
      const micLevels = () => session.events.slice(from).filter((e) => e.event === 'voice://level').map((e) => e.payload.mic as number);
      const friendLevel = async () => (await inboundAudio(tab)).level;
      if (step.heard === 'silence') {
        await expect.poll(friendLevel, { timeout: 10_000, message: step.what }).toBeLessThan(0.001);
        await session.until(() => (micLevels().length >= 3 && micLevels().slice(-3).every((l) => l === 0) ? true : undefined), 10_000, `"Mic" at 0 after ${step.what}`);
      } else if (step.heard === 'raw sine') {
        await expect.poll(friendLevel, { timeout: 10_000, message: step.what }).toBeGreaterThan(0.3);
        await session.until(() => micLevels().find((l) => l > 0.9), 10_000, `"Mic" above 0.9 after ${step.what}`);
      } else {
        await expect.poll(friendLevel, { timeout: 10_000, message: step.what }).toBeLessThan(0.1);
        await expect.poll(friendLevel, { timeout: 10_000, message: step.what }).toBeGreaterThan(0.01);
      }
      // One microphone stream at a time: the old branch let go of its device.
      expect(clientStreams('source-outputs'), step.what).toHaveLength(1);
    }
    expect(await connectionState(tab)).toBe('connected');
    expect(session.named('voice://state').map((s) => s.state)).not.toContain('failed');
    // Still carrying audio, counted in packets: a silent microphone's 20 ms Opus frames are a few
    // bytes each, so 1000 bytes can take ten seconds to come, while 50 packets a second always do.
    const packets = (await inboundAudio(tab)).packets;
    await expect.poll(async () => (await inboundAudio(tab)).packets, { timeout: 10_000 }).toBeGreaterThan(packets + 100);
    await session.invoke('voice_hangup');
    await tab.context().close();
  } finally {
    pulse.pactl('unload-module', hushModule);
  }
});

test('the call\'s audio threads run at the raised priority browsers give theirs', async () => {
  test.skip(process.getuid?.() !== 0, 'raising a thread\'s priority needs root (or CAP_SYS_NICE) on this machine');
  const session = engine();
  await session.invoke('voice_set_prefs', PREFS);
  await session.invoke('voice_start_offer', { stun: true });
  // The microphone's thread runs from the start; GStreamer names it after the pad it drives.
  const niceOf = (name: string) => {
    const dir = `/proc/${session.pid}/task`;
    const found = readdirSync(dir)
      .map((tid) => readFileSync(`${dir}/${tid}/stat`, 'utf8'))
      .find((stat) => stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) === name);
    return found === undefined ? undefined : Number(found.slice(found.lastIndexOf(') ') + 2).split(' ')[16]);
  };
  await session.until(() => niceOf('mic:src'), 5_000, 'the microphone\'s thread');
  expect(niceOf('mic:src')).toBe(-8);
  await session.invoke('voice_hangup');
});

test('an offer the engine cannot take fails the call with a clear text', async () => {
  const videoOnly = 'v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\na=sendrecv\r\na=rtpmap:96 VP8/90000\r\n';
  const cases: Array<[string, string, RegExp]> = [
    ['text that is no SDP', 'hello', /^The offer is not a session description with audio\.$/],
    ['an offer without audio', videoOnly, /^(The offer has no audio this engine can receive \(Opus\)\.|Setting the friend's description failed: .+|Making the answer failed: .+)$/],
  ];
  const session = engine();
  await session.invoke('voice_set_prefs', PREFS);
  for (const [name, offerSdp, text] of cases) {
    const before = session.named('voice://state').length;
    await expect(session.invoke('voice_start_answer', { offerSdp }), name).rejects.toThrow(text);
    expect(session.named('voice://state').slice(before), name).toEqual([{ state: 'failed' }]);
    expect(clientStreams('source-outputs'), name).toEqual([]);
  }
  await expect(session.invoke('voice_add_remote_ice', { candidateJson: '{"candidate":"candidate:1 1 UDP 1 127.0.0.1 9 typ host","sdpMLineIndex":0}' })).rejects.toThrow(
    'There is no voice call under way.',
  );
});

test('without an audio server the call fails at once with a clear text', async () => {
  const session = engine({ ...pulse.env, PULSE_SERVER: `unix:${pulse.env.XDG_RUNTIME_DIR}/no-such-socket` });
  await session.invoke('voice_set_prefs', PREFS);
  const started = Date.now();
  await expect(session.invoke('voice_start_offer', { stun: true })).rejects.toThrow(
    /^The (microphone|speaker) could not be used \(.+\)\. Check that PulseAudio or PipeWire is running/,
  );
  expect(Date.now() - started).toBeLessThan(6_000);
  expect(session.named('voice://sdp')).toEqual([]);
});
