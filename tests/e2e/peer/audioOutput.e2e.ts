// The friend's voice output in real Chromium: a hidden, auto-playing audio element that follows
// the speaker choice and disappears when the call ends.
import { expect, test } from '@playwright/test';
import { fakeMediaChromium, openModulePage } from './modulePage';

test.use(fakeMediaChromium(['--autoplay-policy=no-user-gesture-required'], ['microphone']));

test('plays a stream in a hidden element, switches the speaker, and removes the element on stop', async ({ page }) => {
  await openModulePage(page, { url: 'http://127.0.0.1/audio-output-test', title: 'audio', module: 'web/realtime/voice/audioOutput.ts', exported: 'pageAudioOutput' });

  const result = await page.evaluate(async () => {
    type Output = { play(stream: MediaStream): void; setSpeaker(id: string): void; stop(): void };
    const output = (window as unknown as { pageAudioOutput: () => Output }).pageAudioOutput();
    const context = new AudioContext();
    const oscillator = context.createOscillator();
    const destination = context.createMediaStreamDestination();
    oscillator.connect(destination);
    oscillator.start();
    output.setSpeaker('default');
    output.play(destination.stream);
    const element = document.querySelector('audio') as (HTMLAudioElement & { sinkId?: string }) | null;
    if (!element) return null;
    await new Promise<void>((resolve) => (element.paused ? element.addEventListener('playing', () => resolve(), { once: true }) : resolve()));
    const playing = { hidden: element.hidden, autoplay: element.autoplay, sameStream: element.srcObject === destination.stream, paused: element.paused };
    // A speaker switch on the live element (where setSinkId exists, as in Chromium).
    output.setSpeaker('');
    await new Promise<void>((resolve) => {
      const check = () => (element.sinkId === '' ? resolve() : setTimeout(check, 10));
      check();
    });
    output.stop();
    oscillator.stop();
    return { ...playing, sinkId: element.sinkId, elementsLeft: document.querySelectorAll('audio').length, detached: element.srcObject === null };
  });

  expect(result).toEqual({ hidden: true, autoplay: true, sameStream: true, paused: false, sinkId: '', elementsLeft: 0, detached: true });
});
