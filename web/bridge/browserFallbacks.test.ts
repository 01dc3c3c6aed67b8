import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubWindow } from '../testing/browserGlobals';
import { removeBridge } from '../testing/fakeBridge';
import { openAutoFix } from './autoFix';
import { openArtifact, pickArtifactPaths, uploadArtifactPaths } from './artifacts';
import { detectGamePaths, detectGames, launchGame, publishGame, stopGame } from './games';
import { NO_DESKTOP_BRIDGE } from './nativeBridge';
import { networkProbe, systemIdentity } from './network';
import { isAutostartEnabled, setAutostartEnabled } from './platform/autostart';
import { readClipboardImage } from './platform/clipboard';
import { isFullscreen, setFullscreen } from './platform/fullscreen';
import { onDragDrop } from './platform/nativeEvents';
import { showNotification } from './platform/notifications';
import { openUrl } from './platform/opener';
import { remoteControlInputBatch } from './remoteInput';

// A build with an invite token that needs encoding: addresses opened outside fetch must carry it.
vi.mock('../server/candidates', () => ({
  candidateBases: () => ['http://127.0.0.1:8766'],
  inviteToken: () => 'Ti9 x/y+z',
}));

describe('command wrappers in a plain browser', () => {
  let open: ReturnType<typeof stubWindow>['open'];
  beforeEach(() => {
    removeBridge();
    open = stubWindow().open;
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it.each([
    ['detect_games', () => detectGames(), []],
    ['detect_game_paths', () => detectGamePaths(['/home/ada/game']), []],
    ['detect_game_paths (empty)', () => detectGamePaths([]), []],
    [
      'publish_game',
      () => publishGame('/home/ada/game', 'Space Frogs'),
      { ok: false, message: 'Game import only works in the desktop app' },
    ],
    ['stop_game', () => stopGame('space-frogs'), 'Stopped game'],
    ['system_identity', () => systemIdentity(), null],
    ['system_identity (forced)', () => systemIdentity(true), null],
    ['open_auto_fix', () => openAutoFix('mic'), 'Open your system privacy/settings panel for this device.'],
    ['pick_artifact_paths', () => pickArtifactPaths(), []],
    [
      'upload_artifact_paths',
      () => uploadArtifactPaths('dm-ada-bob', ['/tmp/build.zip'], 'ada'),
      { ok: false, count: 0, failed: ['Native file drop only works in the desktop app'], files: [] },
    ],
  ])('%s answers its fallback without a bridge', async (_name, call, expected) => {
    await expect(call()).resolves.toEqual(expected);
    expect(open).not.toHaveBeenCalled();
  });

  it('launch_game opens the game manifest on the server in a new tab', async () => {
    await expect(launchGame('space frogs/2', 'host', '100.64.0.7')).resolves.toBe('Opened game manifest');
    expect(open).toHaveBeenCalledWith(
      'http://127.0.0.1:8766/games/manifest/space%20frogs%2F2.json?invite=Ti9%20x%2Fy%2Bz',
      '_blank',
    );
  });

  it('open_artifact opens the address in a new tab', async () => {
    await expect(openArtifact('http://127.0.0.1:9/files/dm-ada-bob/a.txt', 'a.txt')).resolves.toBeNull();
    expect(open).toHaveBeenCalledWith('http://127.0.0.1:9/files/dm-ada-bob/a.txt?invite=Ti9%20x%2Fy%2Bz', '_blank');
  });

  it('network_probe calls anyway and fails', async () => {
    await expect(networkProbe()).rejects.toThrow(NO_DESKTOP_BRIDGE);
  });

  it.each([[[]], [[{ kind: 'move', x: 0.5, y: 0.5 }]]])(
    'remote_control_input_batch fails for %j',
    async (events) => {
      await expect(remoteControlInputBatch(events)).rejects.toThrow(
        'Remote control input only works in the desktop app.',
      );
    },
  );
});

describe('platform facilities in a plain browser', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('the opener opens a tab without referrer or opener', async () => {
    const open = stubWindow().open;
    await openUrl('https://example.org/guide');
    expect(open).toHaveBeenCalledWith('https://example.org/guide', '_blank', 'noopener,noreferrer');
  });

  it('the clipboard answers the first image item', async () => {
    const png = new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' });
    const items = [
      { types: ['text/plain'], getType: vi.fn() },
      { types: ['text/html', 'image/png'], getType: vi.fn(async () => png) },
    ];
    vi.stubGlobal('navigator', { clipboard: { read: vi.fn(async () => items) } });
    await expect(readClipboardImage()).resolves.toBe(png);
    expect(items[1]?.getType).toHaveBeenCalledWith('image/png');
  });

  it.each([
    ['without the clipboard API', {}],
    ['without an image', { clipboard: { read: async () => [{ types: ['text/plain'], getType: vi.fn() }] } }],
    ['when reading is refused', { clipboard: { read: async () => Promise.reject(new DOMException('no', 'NotAllowedError')) } }],
  ])('the clipboard answers null %s', async (_label, nav) => {
    vi.stubGlobal('navigator', nav);
    await expect(readClipboardImage()).resolves.toBeNull();
  });

  it('start at login is off and cannot be changed', async () => {
    await expect(isAutostartEnabled()).resolves.toBe(false);
    await expect(setAutostartEnabled(true)).resolves.toBeUndefined();
    await expect(isAutostartEnabled()).resolves.toBe(false);
  });

  it('full screen uses the document full-screen API', async () => {
    const page = {
      fullscreenElement: null as object | null,
      documentElement: { requestFullscreen: vi.fn(async () => void (page.fullscreenElement = page.documentElement)) },
      exitFullscreen: vi.fn(async () => void (page.fullscreenElement = null)),
    };
    vi.stubGlobal('document', page);

    await expect(isFullscreen()).resolves.toBe(false);
    await setFullscreen(true);
    await setFullscreen(true);
    expect(page.documentElement.requestFullscreen).toHaveBeenCalledTimes(1);
    await expect(isFullscreen()).resolves.toBe(true);
    await setFullscreen(false);
    await setFullscreen(false);
    expect(page.exitFullscreen).toHaveBeenCalledTimes(1);
    await expect(isFullscreen()).resolves.toBe(false);
  });

  it.each([
    ['granted', 'granted', true, 0],
    ['asks when undecided and shows on yes', 'default', true, 1],
    ['asks when undecided and stays quiet on no', 'default', false, 1],
    ['denied', 'denied', false, 0],
  ] as const)('notifications: %s', async (_label, permission, shown, asks) => {
    const created: [string, NotificationOptions | undefined][] = [];
    const requestPermission = vi.fn(async () => (shown ? 'granted' : 'denied'));
    class FakeNotification {
      static permission = permission;
      static requestPermission = requestPermission;
      constructor(title: string, options?: NotificationOptions) {
        created.push([title, options]);
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    await expect(showNotification('Ada', 'Incoming call')).resolves.toBe(shown);
    expect(requestPermission).toHaveBeenCalledTimes(asks);
    expect(created).toEqual(shown ? [['Ada', { body: 'Incoming call' }]] : []);
  });

  it('drag-and-drop events never arrive and unsubscribing is harmless', () => {
    const unsubscribe = onDragDrop(() => undefined);
    expect(() => unsubscribe()).not.toThrow();
  });
});
