// The call bar's level meter on a real analyser: Chromium's fake microphone beeps, silence reads 0.
import { expect, test } from '@playwright/test';
import { fakeMediaChromium, openModulePage } from './modulePage';

test.use(fakeMediaChromium([], ['microphone']));

test('the meter rises on the fake microphone and reads 0 for a silent stream and after stop', async ({ page }) => {
  await openModulePage(page, { url: 'http://127.0.0.1/level-meter-test', title: 'meter', module: 'web/realtime/voice/levelMeter.ts', exported: 'LevelMeter' });

  const result = await page.evaluate(async () => {
    type Meter = { start(stream: MediaStream | null): void; stop(): void; readonly level: number };
    const Ctor = (window as unknown as { LevelMeter: new (onLevel: (level: number) => void) => Meter }).LevelMeter;
    const measure = async (stream: MediaStream) => {
      const levels: number[] = [];
      const meter = new Ctor((level) => levels.push(level));
      meter.start(stream);
      const until = performance.now() + 2500;
      while (performance.now() < until && !levels.some((l) => l > 0.1)) await new Promise((r) => setTimeout(r, 50));
      meter.stop();
      return { frames: levels.length, max: Math.max(0, ...levels), afterStop: meter.level };
    };
    const microphone = await navigator.mediaDevices.getUserMedia({ audio: true });
    const loud = await measure(microphone);
    const context = new AudioContext();
    const silent = context.createMediaStreamDestination().stream;
    // Silence: thirty analysed frames, all at 0.
    const quiet = await new Promise<{ frames: number; max: number }>((resolve) => {
      const levels: number[] = [];
      const meter = new Ctor((level) => {
        levels.push(level);
        if (levels.length === 30) {
          meter.stop();
          resolve({ frames: levels.length, max: Math.max(0, ...levels) });
        }
      });
      meter.start(silent);
    });
    microphone.getTracks().forEach((t) => t.stop());
    return { loud, quiet };
  });

  expect(result.loud.frames).toBeGreaterThan(0);
  expect(result.loud.max).toBeGreaterThan(0.1);
  expect(result.loud.afterStop).toBe(0);
  expect(result.quiet.frames).toBe(30);
  expect(result.quiet.max).toBe(0);
});
