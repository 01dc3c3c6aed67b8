#!/usr/bin/env node
// Mouth-to-ear latency of a voice call on loopback and the engine's CPU, in one run:
//  - engine → Chromium: a 1 kHz tone starts in the engine's microphone (a PulseAudio null sink
//    whose monitor is the default source; `pactl load-module module-sine`), detected by an
//    AudioWorklet on Chromium's received track;
//  - Chromium → engine: a tone switched on in Chromium's sent track (WebAudio), detected in the
//    engine's speaker (PulseAudio null sink, read through its monitor with parec);
//  - the anchor, Chromium → Chromium: the same switched tone between two RTCPeerConnections of one
//    page, detected by the same AudioWorklet.
// engine → Chromium is timed from the tone's arrival at the microphone source (the sink's
// monitor), not from the pactl command that starts it; Chromium → engine includes the speaker's
// buffer and the null sink up to its monitor, as the user's ear would.
// Each round clicks once in the anchor and once each way through the engine, so load from other
// programs on the machine falls on all three alike; every click waits for 100 ms of quiet first.
// A call keeps the buffering it settled on at its start for its whole length, so one call's delay
// can sit 15 ms off the next one's, the anchor's as much as the engine's: the run holds
// BENCH_CALLS (default 4) fresh calls of each, BENCH_CLICKS (default 6) rounds each, and compares
// the medians of all rounds; each call's median is shown too.
// Then the engine process's CPU over BENCH_CPU_WINDOWS (default 5) windows of BENCH_CPU_SECONDS
// (default 10) of the last call, their median, and the share of each thread. BENCH_RAW=1 prints
// every click.
//   node tools/bench/native_voice/voice-latency.mjs     (re-runs itself under tools/netless)
// Environment: BRISEL_BUILD_DIR (brisel-cli), BRISEL_CHROMIUM, BENCH_CALLS, BENCH_CLICKS, BENCH_CPU_SECONDS, BENCH_CPU_WINDOWS,
// BENCH_PROCESSING=off (no noise suppression or echo cancellation in the engine), BENCH_PERF=<file>
// (a perf profile of the engine over the CPU window).
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';
import { ensureNetless, repo, sleep } from '../shell/lib.mjs';

if (ensureNetless(import.meta.url)) process.exit(0);

const calls = Number(process.env.BENCH_CALLS ?? 4);
const clicks = Number(process.env.BENCH_CLICKS ?? 6);
const cpuSeconds = Number(process.env.BENCH_CPU_SECONDS ?? 10);
const cpuWindows = Number(process.env.BENCH_CPU_WINDOWS ?? 5);
const cli = path.join(path.resolve(process.env.BRISEL_BUILD_DIR ?? path.join(repo, 'build')), 'bin', 'brisel-cli');
const THRESHOLD = 0.05;
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const loadAtStart = loadAverage();

// ---- PulseAudio: "mouth" (the engine's microphone, silent until a tone) and "speaker" ----------
const dir = mkdtempSync(path.join(tmpdir(), 'brisel-voice-bench-'));
writeFileSync(path.join(dir, 'default.pa'), [
  `load-module module-native-protocol-unix auth-anonymous=1 socket=${dir}/native`,
  'load-module module-null-sink sink_name=speaker',
  'load-module module-null-sink sink_name=mouth',
  'set-default-sink speaker',
  'set-default-source mouth.monitor',
  '',
].join('\n'));
const pulseEnv = { ...process.env, XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_SERVER: `unix:${dir}/native` };
const pulse = spawn('pulseaudio', ['-n', '-F', path.join(dir, 'default.pa'), '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--use-pid-file=no'], { env: pulseEnv, stdio: 'ignore' });
const pactl = (...args) => execFileSync('pactl', args, { env: pulseEnv, encoding: 'utf8' }).trim();
for (let i = 0; ; i++) {
  if (spawnSync('pactl', ['info'], { env: pulseEnv }).status === 0) break;
  if (i > 100) throw new Error('pulseaudio did not start');
  await sleep(50);
}

// ---- the engine in one brisel-cli session ------------------------------------------------------
const engine = spawn(cli, ['session'], { env: { ...pulseEnv, BRISEL_STUN_SERVERS: '' }, stdio: ['pipe', 'pipe', 'inherit'] });
const events = [];
const answers = [];
let wake = () => {};
createInterface({ input: engine.stdout }).on('line', (text) => {
  const line = JSON.parse(text);
  (line.event ? events : answers).push(line);
  wake();
});
async function waitFor(pick, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const found = pick();
    if (found !== undefined) return found;
    if (Date.now() > end) throw new Error(`no ${what}`);
    await new Promise((done) => { wake = done; setTimeout(done, 50); });
  }
}
async function invoke(command, args) {
  engine.stdin.write(`${command} ${JSON.stringify(args ?? {})}\n`);
  const line = await waitFor(() => { const i = answers.findIndex((a) => a.command === command); return i < 0 ? undefined : answers.splice(i, 1)[0]; }, 20_000, command);
  if (line.error) throw new Error(`${command}: ${line.error}`);
  return line.answer;
}

// ---- Chromium ------------------------------------------------------------------------------------
const server = http.createServer((_q, r) => r.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>bench</title>'));
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const browser = await chromium.launch({
  executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium',
  args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--allow-loopback-in-peer-connection', '--autoplay-policy=no-user-gesture-required'],
});
const page = await (await browser.newContext({ permissions: ['microphone'] })).newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/`);
// Page helpers: a switched tone to send, a detector for what arrives (time of the first loud sample).
await page.evaluate(async (threshold) => {
  const ctx = new AudioContext();
  await ctx.resume();
  // "heard": the first loud sample after arming; "quiet": 100 ms without one (the previous
  // click's tail, late under load, must not pass for the next click).
  const worklet = `class Detect extends AudioWorkletProcessor {
    constructor() {
      super();
      this.armed = false; this.wantQuiet = false; this.quiet = 0;
      this.port.onmessage = (e) => { if (e.data === 'arm') this.armed = true; else this.wantQuiet = true; };
    }
    process(inputs) {
      const ch = inputs[0] && inputs[0][0];
      if (!ch) return true;
      for (let i = 0; i < ch.length; i++) {
        if (Math.abs(ch[i]) > ${threshold}) {
          this.quiet = 0;
          if (this.armed) { this.armed = false; this.port.postMessage('heard'); }
        } else this.quiet++;
      }
      if (this.wantQuiet && this.quiet >= sampleRate / 10) { this.wantQuiet = false; this.port.postMessage('quiet'); }
      return true;
    }
  }
  registerProcessor('detect', Detect);`;
  await ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([worklet], { type: 'application/javascript' })));
  const w = window;
  w.ctx = ctx;
  w.tone = () => {
    const osc = ctx.createOscillator();
    osc.frequency.value = 1000;
    const gain = ctx.createGain();
    gain.gain.value = 0;
    const out = ctx.createMediaStreamDestination();
    osc.connect(gain).connect(out);
    osc.start();
    return { track: out.stream.getAudioTracks()[0], stream: out.stream, gain, stop: () => osc.stop() };
  };
  w.detector = (stream) => {
    const sink = new Audio();
    sink.srcObject = stream; // Chromium feeds remote tracks to WebAudio only while played
    sink.muted = true;
    void sink.play();
    const node = new AudioWorkletNode(ctx, 'detect');
    ctx.createMediaStreamSource(stream).connect(node).connect(ctx.destination);
    let onHeard = null, onQuiet = null;
    node.port.onmessage = (e) => (e.data === 'heard' ? onHeard && onHeard(Date.now()) : onQuiet && onQuiet());
    return {
      arm: () => new Promise((done) => { onHeard = done; node.port.postMessage('arm'); }),
      quiet: () => new Promise((done) => { onQuiet = done; node.port.postMessage('quiet'); }),
      stop: () => { node.disconnect(); sink.srcObject = null; },
    };
  };
  w.peer = () => {
    const pc = new RTCPeerConnection({ iceServers: [] });
    pc.candidates = [];
    pc.onicecandidate = (e) => e.candidate && pc.candidates.push(e.candidate.toJSON());
    return pc;
  };
}, THRESHOLD);

const stats = (xs) => { if (!xs.length) return { median: NaN, p95: NaN }; const s = [...xs].sort((a, b) => a - b); const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))]; return { median: q(0.5), p95: q(0.95) }; };
const fmt = ({ median, p95 }) => `median ${median.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms`;

// ---- the anchor: Chromium → Chromium, two RTCPeerConnections of the page ------------------------
const startAnchorCall = () => page.evaluate(async () => {
  const w = window;
  const a = w.peer(), b = w.peer();
  let detector = null;
  w.anchorEnd = () => { detector.stop(); tone.stop(); a.close(); b.close(); };
  a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
  b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
  const tone = w.tone();
  a.addTrack(tone.track, tone.stream);
  const received = new Promise((done) => (b.ontrack = (e) => done(e.streams[0])));
  await a.setLocalDescription(await a.createOffer());
  await b.setRemoteDescription(a.localDescription);
  await b.setLocalDescription(await b.createAnswer());
  await a.setRemoteDescription(b.localDescription);
  detector = w.detector(await received);
  w.anchorClick = async () => {
    await detector.quiet();
    const heard = detector.arm();
    const t0 = Date.now();
    tone.gain.gain.setValueAtTime(1, w.ctx.currentTime);
    const ms = (await heard) - t0;
    tone.gain.gain.setValueAtTime(0, w.ctx.currentTime);
    return ms;
  };
});

// ---- the engine's call with a page peer -------------------------------------------------------
// BENCH_PROCESSING=off: the call without noise suppression and echo cancellation, to see their share.
const processing = process.env.BENCH_PROCESSING !== 'off';
await invoke('voice_set_prefs', { noiseSuppression: processing, echoCancellation: processing, autoGain: false, voiceIsolation: processing, micDeviceId: null, micDeviceLabel: null, speakerDeviceId: null, speakerDeviceLabel: null });
async function startEngineCall() {
  const from = events.length;
  const ofCall = () => events.slice(from);
  await invoke('voice_start_offer', { stun: true });
  const offer = (await waitFor(() => ofCall().find((e) => e.event === 'voice://sdp'), 20_000, 'offer')).payload.sdp;
  const answer = await page.evaluate(async (sdp) => {
    const w = window;
    const pc = (w.pc = w.peer());
    w.sent = w.tone();
    pc.addTrack(w.sent.track, w.sent.stream);
    w.received = new Promise((done) => (pc.ontrack = (e) => done(e.streams[0] ?? new MediaStream([e.track]))));
    await pc.setRemoteDescription({ type: 'offer', sdp });
    await pc.setLocalDescription(await pc.createAnswer());
    return pc.localDescription.sdp;
  }, offer);
  await invoke('voice_set_remote_sdp', { sdp: answer, sdpType: 'answer' });
  let toPage = 0, toEngine = 0;
  while (!ofCall().some((e) => e.event === 'voice://state' && e.payload.state === 'connected')) {
    const ice = ofCall().filter((e) => e.event === 'voice://ice').slice(toPage);
    toPage += ice.length;
    for (const e of ice) await page.evaluate((c) => window.pc.addIceCandidate(c), e.payload.candidate);
    const mine = await page.evaluate((seen) => window.pc.candidates.slice(seen), toEngine);
    toEngine += mine.length;
    for (const c of mine) await invoke('voice_add_remote_ice', { candidateJson: JSON.stringify(c) });
    if (ofCall().some((e) => e.event === 'voice://state' && e.payload.state === 'failed')) throw new Error('the call failed');
    await sleep(50);
  }
  await page.evaluate(async () => { window.detect = window.detector(await window.received); });
}
async function endEngineCall() {
  await invoke('voice_hangup');
  await page.evaluate(() => { window.detect.stop(); window.sent.stop(); window.pc.close(); });
}

// A null sink's monitor read in 5 ms pieces; `arm()` resolves with the time of the next loud
// sample, `quiet()` after 100 ms without one, as the page's detector.
function monitor(device) {
  const parec = spawn('parec', [`--device=${device}`, '--raw', '--format=s16le', '--rate=48000', '--channels=1', '--latency-msec=5'], { env: pulseEnv, stdio: ['ignore', 'pipe', 'ignore'] });
  let onHeard = null, onQuiet = null, quiet = 0;
  parec.stdout.on('data', (chunk) => {
    const now = Date.now();
    for (let i = 0; i + 1 < chunk.length; i += 2) {
      if (Math.abs(chunk.readInt16LE(i)) / 32768 <= THRESHOLD) { quiet++; continue; }
      quiet = 0;
      if (onHeard) {
        const after = (chunk.length - i) / 2 / 48; // ms of audio after the onset in this piece
        const done = onHeard;
        onHeard = null;
        done(now - after);
      }
    }
    if (onQuiet && quiet >= 4800) { const done = onQuiet; onQuiet = null; done(); }
  });
  return { arm: () => new Promise((done) => (onHeard = done)), quiet: () => new Promise((done) => (onQuiet = done)), stop: () => parec.kill() };
}
const missed = (promise) => Promise.race([promise, sleep(3000).then(() => NaN)]);
const mouth = monitor('mouth.monitor');
const speaker = monitor('speaker.monitor');

// engine → Chromium. The click starts with `pactl load-module`: spawning pactl and loading the
// module take the audio server tens of milliseconds before the tone reaches the microphone, a
// cost the anchor's tone (a WebAudio gain switch) has not. So the click is timed from where the
// engine reads it, the microphone source (the sink's monitor, read in the same 5 ms pieces as
// the speaker's), and the command's own share is shown apart.
async function engineClick() {
  await page.evaluate(() => window.detect.quiet());
  await mouth.quiet();
  const heard = page.evaluate(() => window.detect.arm());
  const spoken = mouth.arm();
  await sleep(20); // the detector is armed
  const t0 = Date.now();
  const module = pactl('load-module', 'module-sine', 'sink=mouth', 'frequency=1000');
  const atMouth = await missed(spoken);
  const ms = (await missed(heard)) - atMouth;
  pactl('unload-module', module);
  return [ms, atMouth - t0];
}

// Chromium → engine: heard on the speaker's monitor.
async function chromiumClick() {
  await speaker.quiet();
  const heard = speaker.arm();
  const t0 = await page.evaluate(() => { const t = Date.now(); window.sent.gain.gain.setValueAtTime(1, window.ctx.currentTime); return t; });
  const ms = (await missed(heard)) - t0;
  await page.evaluate(() => window.sent.gain.gain.setValueAtTime(0, window.ctx.currentTime));
  return ms;
}

// Rounds of one click each way and one of the anchor, so a burst of load elsewhere on the machine
// falls on all three alike; a fresh call of each every BENCH_CLICKS rounds. The last engine call
// stays up for the CPU windows.
const byCall = [], pulseFloor = [];
const median = (xs) => stats(xs.filter(Number.isFinite)).median;
for (let call = 0; call < calls; call++) {
  if (call > 0) {
    await endEngineCall();
    await page.evaluate(() => window.anchorEnd());
  }
  await startAnchorCall();
  await startEngineCall();
  await sleep(1500); // jitter buffers settle
  const mine = { anchor: [], engineToChromium: [], chromiumToEngine: [] };
  for (let i = 0; i < clicks; i++) {
    mine.anchor.push(await page.evaluate(() => window.anchorClick()));
    const [e2c, floor] = await engineClick();
    mine.engineToChromium.push(e2c);
    pulseFloor.push(floor);
    mine.chromiumToEngine.push(await chromiumClick());
  }
  byCall.push(mine);
}
const [anchor, engineToChromium, chromiumToEngine] = ['anchor', 'engineToChromium', 'chromiumToEngine'].map((key) => byCall.flatMap((c) => c[key]));
mouth.stop();
speaker.stop();

// CPU of the engine's process while both directions carry audio.
await page.evaluate(() => window.sent.gain.gain.setValueAtTime(0.5, window.ctx.currentTime));
const sineModule = pactl('load-module', 'module-sine', 'sink=mouth', 'frequency=440');
const ticks = () => { const f = readFileSync(`/proc/${engine.pid}/stat`, 'utf8').split(') ')[1].split(' '); return Number(f[11]) + Number(f[12]); };
const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
// Per thread too (GStreamer names its streaming threads after the pads they drive): where it goes.
const threadTicks = () => {
  const out = new Map();
  for (const tid of readdirSync(`/proc/${engine.pid}/task`)) {
    try {
      const stat = readFileSync(`/proc/${engine.pid}/task/${tid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const f = stat.slice(stat.lastIndexOf(') ') + 2).split(' ');
      out.set(`${name}#${tid}`, Number(f[11]) + Number(f[12]));
    } catch { /* the thread ended */ }
  }
  return out;
};
// Context switches of the whole process: on this virtual machine each costs more than most of
// the audio work, so the count shows how much of the CPU is the threads waking at all.
const switches = () =>
  readdirSync(`/proc/${engine.pid}/task`).reduce((sum, tid) => {
    try {
      const status = readFileSync(`/proc/${engine.pid}/task/${tid}/status`, 'utf8');
      return sum + [...status.matchAll(/ctxt_switches:\s+(\d+)/g)].reduce((n, m) => n + Number(m[1]), 0);
    } catch {
      return sum; // the thread ended
    }
  }, 0);
// BENCH_PERF=<file>: a perf profile of the engine over the windows (perf report -i <file>).
const profiler = process.env.BENCH_PERF
  ? spawn('perf', ['record', '-q', '-F', '1999', '-g', '-p', String(engine.pid), '-o', process.env.BENCH_PERF, '--', 'sleep', String(cpuSeconds * cpuWindows)], { stdio: 'ignore' })
  : null;
// perf may be missing or refused: the windows are measured all the same.
const profiled = profiler
  ? new Promise((done) => {
      profiler.once('error', (error) => console.error(`BENCH_PERF: perf did not run: ${error.message}`));
      profiler.once('close', done);
    })
  : null;
// Several windows, so one disturbed by the rest of the machine shows as such: the median counts.
const windows = [];
const t0s = threadTicks();
const wallStart = Date.now();
for (let i = 0; i < cpuWindows; i++) {
  const c0 = ticks(), w0 = Date.now(), s0 = switches();
  await sleep(cpuSeconds * 1000);
  const wall = (Date.now() - w0) / 1000;
  windows.push({ cpu: ((ticks() - c0) / hz) / wall * 100, switches: (switches() - s0) / wall });
}
const wall = (Date.now() - wallStart) / 1000;
await profiled;
const cpu = stats(windows.map((w) => w.cpu));
const switchRate = stats(windows.map((w) => w.switches));
const perThread = [...threadTicks()].map(([name, t]) => [name.replace(/#\d+$/, ''), ((t - (t0s.get(name) ?? 0)) / hz) / wall * 100])
  .filter(([, share]) => share >= 0.5).sort((x, y) => y[1] - x[1]);
pactl('unload-module', sineModule);

await endEngineCall();
engine.stdin.end();
await browser.close();
server.close();
pulse.kill('SIGTERM');
await new Promise((done) => pulse.once('exit', done));
rmSync(dir, { recursive: true, force: true });

const a = stats(anchor), e2c = stats(engineToChromium.filter(Number.isFinite)), c2e = stats(chromiumToEngine.filter(Number.isFinite));
console.log(`anchor  Chromium → Chromium: ${fmt(a)}`);
if (process.env.BENCH_RAW) console.log(JSON.stringify({ byCall, pulseFloor }));
const floor = stats(pulseFloor.filter(Number.isFinite));
console.log(`engine → Chromium:           ${fmt(e2c)}  (${(e2c.median / a.median).toFixed(2)}× the anchor; goal ≤ 1.2×)`);
console.log(`  (timed from the tone at the microphone source; pactl's tone start before it took ${fmt(floor)})`);
console.log(`Chromium → engine:           ${fmt(c2e)}  (${(c2e.median / a.median).toFixed(2)}× the anchor; goal ≤ 1.2×; ${chromiumToEngine.filter((x) => !Number.isFinite(x)).length} missed)`);
const perCall = (key) => byCall.map((c) => median(c[key]).toFixed(1)).join(', ');
console.log(`  each call's median (ms): anchor ${perCall('anchor')}; engine → Chromium ${perCall('engineToChromium')}; Chromium → engine ${perCall('chromiumToEngine')}`);
console.log(`engine CPU during a call:    median ${cpu.median.toFixed(1)} % of one core over ${cpuWindows} windows of ${cpuSeconds} s (goal < 10 %; processing ${processing ? 'on' : 'off'})`);
console.log(`  each window: ${windows.map((w) => `${w.cpu.toFixed(1)} %`).join(', ')}; context switches median ${switchRate.median.toFixed(0)}/s`);
console.log(`  by thread: ${perThread.map(([name, share]) => `${name} ${share.toFixed(1)} %`).join(', ')}`);
console.log(`load average: ${loadAtStart} at the start, ${loadAverage()} at the end`);
