// A real PulseAudio daemon for one test file: a null sink "speaker" as the engine's output and a
// null sink "mouth" fed by a sine, whose monitor is the default microphone. Started here, ended
// by its PID.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface PulseDaemon {
  /** The environment a program needs to reach this daemon. */
  readonly env: Record<string, string>;
  /** Runs pactl against this daemon; its standard output. */
  pactl(...args: string[]): string;
  stop(): Promise<void>;
}

const CONFIG = [
  'load-module module-native-protocol-unix auth-anonymous=1',
  'load-module module-null-sink sink_name=speaker sink_properties=device.description=Speaker',
  'load-module module-null-sink sink_name=mouth sink_properties=device.description=Mouth',
  'load-module module-sine sink=mouth frequency=440',
  'set-default-sink speaker',
  'set-default-source mouth.monitor',
  '',
].join('\n');

export async function startPulse(): Promise<PulseDaemon> {
  const dir = mkdtempSync(join(tmpdir(), 'brisel-pulse-'));
  writeFileSync(join(dir, 'default.pa'), CONFIG);
  const env = { XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_SERVER: `unix:${dir}/native`, PULSE_RUNTIME_PATH: dir };
  const daemon: ChildProcess = spawn(
    'pulseaudio',
    ['-n', '-F', join(dir, 'default.pa'), '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--use-pid-file=no', '--log-target=stderr'],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let log = '';
  daemon.stderr!.on('data', (chunk: Buffer) => (log += chunk.toString()));
  const pactl = (...args: string[]) => {
    const run = spawnSync('pactl', args, { env: { ...process.env, ...env }, encoding: 'utf8', timeout: 5_000 });
    if (run.status !== 0) throw new Error(`pactl ${args.join(' ')}: ${run.stderr}`);
    return run.stdout;
  };
  const stop = async () => {
    if (daemon.exitCode === null && daemon.pid) {
      const ended = new Promise((done) => daemon.once('exit', done));
      process.kill(daemon.pid, 'SIGTERM');
      await ended;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  // Ready once it answers (about 0.2 s).
  for (let i = 0; ; i++) {
    if (daemon.exitCode !== null) throw new Error(`pulseaudio exited: ${log}`);
    try {
      pactl('info');
      break;
    } catch (error) {
      if (i >= 100) {
        await stop();
        throw new Error(`pulseaudio did not answer: ${String(error)} ${log}`);
      }
      await new Promise((done) => setTimeout(done, 50));
    }
  }
  return { env, pactl, stop };
}
