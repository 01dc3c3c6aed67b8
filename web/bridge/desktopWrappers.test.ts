import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubWindow } from '../testing/browserGlobals';
import { FakeBridge, removeBridge } from '../testing/fakeBridge';
import { openAutoFix } from './autoFix';
import { openArtifact, pickArtifactPaths, uploadArtifactPaths } from './artifacts';
import { detectGamePaths, detectGames, launchGame, publishGame, stopGame } from './games';
import { invokeCommand } from './nativeBridge';
import { forgetSystemIdentityForTests, networkProbe, systemIdentity } from './network';
import { isAutostartEnabled, setAutostartEnabled } from './platform/autostart';
import { readClipboardImage } from './platform/clipboard';
import { isFullscreen, setFullscreen } from './platform/fullscreen';
import { onDragDrop, onNativeEvent, resetNativeEventsForTests, type DragDropEvent } from './platform/nativeEvents';
import { showNotification } from './platform/notifications';
import { openUrl } from './platform/opener';
import { remoteControlInputBatch } from './remoteInput';
import { checkBriselUpdate, installBriselUpdate } from './update';

// A build with an invite token that needs encoding: addresses opened outside fetch must carry it.
vi.mock('../server/candidates', () => ({
  candidateBases: () => ['http://127.0.0.1:8766'],
  inviteToken: () => 'Ti9 x/y+z',
}));

const game = { name: 'Space Frogs', engine: 'Godot', path: '/home/ada/frogs' };

describe('command wrappers in the desktop shell', () => {
  let bridge: FakeBridge;
  let open: ReturnType<typeof stubWindow>['open'];
  beforeEach(() => {
    open = stubWindow().open;
    bridge = new FakeBridge().install();
  });
  afterEach(() => {
    removeBridge();
    forgetSystemIdentityForTests();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it.each([
    ['detect_games', () => detectGames(), '{}', [game]],
    ['detect_game_paths', () => detectGamePaths(['/a', '/b']), '{"paths":["/a","/b"]}', [game]],
    ['publish_game', () => publishGame('/home/ada/frogs', 'Frogs'), '{"projectPath":"/home/ada/frogs","name":"Frogs"}', { ok: true, message: 'Published', published: ['windows-x86_64'] }],
    ['launch_game', () => launchGame('frogs', 'join', '100.64.0.7'), '{"gameId":"frogs","role":"join","hostIp":"100.64.0.7"}', 'Launching Frogs (join)'],
    ['stop_game', () => stopGame('frogs'), '{"gameId":"frogs"}', 'Stopped Frogs'],
    ['network_probe', () => networkProbe(), '{}', { online: false, rating: 0 }],
    ['open_auto_fix', () => openAutoFix('sound'), '{"kind":"sound"}', 'Opened Windows Settings.'],
    ['pick_artifact_paths', () => pickArtifactPaths(), '{}', ['/tmp/a.zip']],
    ['upload_artifact_paths', () => uploadArtifactPaths('dm-ada-bob', ['/tmp/a.zip'], 'ada'), '{"room":"dm-ada-bob","paths":["/tmp/a.zip"],"from":"ada"}', { ok: true, count: 1, failed: [], files: [] }],
    ['remote_control_input_batch', () => remoteControlInputBatch([{ kind: 'key', code: 'KeyA', state: 'down', id: 7 }]), '{"events":[{"kind":"key","code":"KeyA","state":"down","id":7}]}', 'remote input batch applied: 1'],
    ['check_brisel_update', () => checkBriselUpdate('v2.8.9'), '{}', { available: true, current: '2.8.9', latest: '2.9.0' }],
    ['install_brisel_update', () => installBriselUpdate('v2.8.9'), '{}', 'Up to date'],
  ])('%s sends its arguments as JSON text and answers the command unchanged', async (name, call, args, answer) => {
    bridge.answer(name, () => answer);
    await expect(call()).resolves.toEqual(answer);
    expect(bridge.calls).toEqual([{ channel: 'invoke', name, args }]);
  });

  it.each([
    ['role and host address given', () => launchGame('frogs', 'host', '10.0.0.2'), '{"gameId":"frogs","role":"host","hostIp":"10.0.0.2"}'],
    ['role missing: "solo"', () => launchGame('frogs'), '{"gameId":"frogs","role":"solo","hostIp":null}'],
    ['empty host address: null', () => launchGame('frogs', 'join', ''), '{"gameId":"frogs","role":"join","hostIp":null}'],
    ['null host address: null', () => launchGame('frogs', 'join', null), '{"gameId":"frogs","role":"join","hostIp":null}'],
    ['upload without a sender: empty "from"', () => uploadArtifactPaths('dm-ada-bob', ['/x']), '{"room":"dm-ada-bob","paths":["/x"],"from":""}'],
  ])('defaults: %s', async (_label, call, args) => {
    bridge.answer('launch_game', () => 'ok').answer('upload_artifact_paths', () => ({ ok: true, count: 1, failed: [], files: [] }));
    await call();
    expect(bridge.calls.map((c) => c.args)).toEqual([args]);
  });

  it('passes a command failure on as an Error with the command text, and stays usable', async () => {
    bridge.answer('stop_game', () => {
      throw new Error('Game frogs is not running.');
    });
    await expect(stopGame('frogs')).rejects.toThrow(new Error('Game frogs is not running.'));
    bridge.answer('stop_game', () => 'Stopped Frogs');
    await expect(stopGame('frogs')).resolves.toBe('Stopped Frogs');
  });

  it('turns a rejection with a plain string into an Error with that text', async () => {
    window.__BRISEL__ = { ...bridge, invoke: () => Promise.reject('Unknown command: nope'), platform: bridge.platform, listen: bridge.listen, ready: bridge.ready };
    await expect(invokeCommand('detect_games')).rejects.toThrow('Unknown command: nope');
  });

  it('never sends an empty batch or an empty path list', async () => {
    await expect(remoteControlInputBatch([])).resolves.toBe('no remote input');
    await expect(detectGamePaths([])).resolves.toEqual([]);
    expect(bridge.calls).toEqual([]);
  });

  it('asks for the system identity once per run, and again when forced', async () => {
    let n = 0;
    bridge.answer('system_identity', () => ({ os_user: `ada${++n}`, tailscale_ip: '100.64.0.7' }));
    const [a, b] = await Promise.all([systemIdentity(), systemIdentity()]);
    expect(a).toEqual({ os_user: 'ada1', tailscale_ip: '100.64.0.7' });
    expect(b).toEqual(a);
    await expect(systemIdentity()).resolves.toEqual(a);
    await expect(systemIdentity(true)).resolves.toEqual({ os_user: 'ada2', tailscale_ip: '100.64.0.7' });
    await expect(systemIdentity()).resolves.toEqual({ os_user: 'ada2', tailscale_ip: '100.64.0.7' });
    expect(bridge.namesCalled()).toEqual(['system_identity', 'system_identity']);
  });

  it('remembers a failed identity call as no identity until forced', async () => {
    bridge.answer('system_identity', () => {
      throw new Error('boom');
    });
    await expect(systemIdentity()).resolves.toBeNull();
    bridge.answer('system_identity', () => ({ os_user: 'ada', tailscale_ip: '' }));
    await expect(systemIdentity()).resolves.toBeNull();
    await expect(systemIdentity(true)).resolves.toEqual({ os_user: 'ada', tailscale_ip: '' });
    expect(bridge.namesCalled()).toEqual(['system_identity', 'system_identity']);
  });

  it('opens a shared file natively with the invite-carrying address', async () => {
    bridge.answer('open_artifact', () => '/tmp/brisel-artifacts/1-a.txt');
    const address = 'http://127.0.0.1:9/files/dm-ada-bob/a.txt';
    await expect(openArtifact(address, 'a.txt')).resolves.toBe('/tmp/brisel-artifacts/1-a.txt');
    expect(JSON.parse(bridge.calls[0]!.args)).toEqual({ url: 'http://127.0.0.1:9/files/dm-ada-bob/a.txt?invite=Ti9%20x%2Fy%2Bz', name: 'a.txt' });
    expect(open).not.toHaveBeenCalled();
  });

  it('falls back to a browser tab when opening a shared file fails', async () => {
    bridge.answer('open_artifact', () => {
      throw new Error('Permission denied');
    });
    const address = 'http://127.0.0.1:9/files/dm-ada-bob/a.txt';
    await expect(openArtifact(address, 'a.txt')).resolves.toBeNull();
    expect(open).toHaveBeenCalledWith('http://127.0.0.1:9/files/dm-ada-bob/a.txt?invite=Ti9%20x%2Fy%2Bz', '_blank');
  });
});

describe('platform facilities in the desktop shell', () => {
  let bridge: FakeBridge;
  let open: ReturnType<typeof stubWindow>['open'];
  beforeEach(() => {
    open = stubWindow().open;
    bridge = new FakeBridge().install();
    resetNativeEventsForTests();
  });
  afterEach(() => {
    removeBridge();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('reach their own namespace with the contract arguments', async () => {
    let autostart = false;
    let fullscreen = false;
    bridge
      .answer('opener.open', () => null)
      .answer('autostart.isEnabled', () => autostart)
      .answer('autostart.enable', () => void (autostart = true))
      .answer('autostart.disable', () => void (autostart = false))
      .answer('window.setFullscreen', (a) => void (fullscreen = (a as { on: boolean }).on))
      .answer('window.isFullscreen', () => fullscreen)
      .answer('notification.show', () => null);

    await openUrl('https://example.org/');
    await setAutostartEnabled(true);
    await expect(isAutostartEnabled()).resolves.toBe(true);
    await setAutostartEnabled(false);
    await setFullscreen(true);
    await expect(isFullscreen()).resolves.toBe(true);
    await expect(showNotification('Ada', 'Incoming call')).resolves.toBe(true);

    expect(bridge.calls.every((c) => c.channel === 'platform')).toBe(true);
    expect(bridge.calls.map((c) => [c.name, c.args])).toEqual([
      ['opener.open', '{"url":"https://example.org/"}'],
      ['autostart.enable', '{}'],
      ['autostart.isEnabled', '{}'],
      ['autostart.disable', '{}'],
      ['window.setFullscreen', '{"on":true}'],
      ['window.isFullscreen', '{}'],
      ['notification.show', '{"title":"Ada","body":"Incoming call"}'],
    ]);
  });

  it('falls back to a detached tab when the system opener fails', async () => {
    bridge.answer('opener.open', () => {
      throw new Error('xdg-open missing');
    });
    await openUrl('https://example.org/');
    expect(open).toHaveBeenCalledWith('https://example.org/', '_blank', 'noopener,noreferrer');
  });

  it('turns the clipboard image into a Blob, and no image into null', async () => {
    bridge.answer('clipboard.readImage', () => ({ mime: 'image/png', base64: btoa('\x89PNG') }));
    const blob = await readClipboardImage();
    expect(blob?.type).toBe('image/png');
    expect([...new Uint8Array(await blob!.arrayBuffer())]).toEqual([0x89, 0x50, 0x4e, 0x47]);
    bridge.answer('clipboard.readImage', () => null);
    await expect(readClipboardImage()).resolves.toBeNull();
  });

  it('delivers drag-and-drop events after saying it is ready, once', () => {
    const seen: DragDropEvent[] = [];
    expect(bridge.readyCount).toBe(0);
    const stop = onDragDrop((e) => seen.push(e));
    onNativeEvent('update-available', () => undefined);
    expect(bridge.readyCount).toBe(1);

    bridge.emit('drag-drop', '{"type":"enter","paths":["/home/ada/build"],"position":{"x":10,"y":20}}');
    bridge.emit('drag-drop', '{"type":"over","position":{"x":11,"y":21}}');
    bridge.emit('drag-drop', 'not json');
    bridge.emit('drag-drop', '{"type":"explode"}');
    bridge.emit('other', '{"type":"drop"}');
    bridge.emit('drag-drop', '{"type":"drop","paths":["/home/ada/build","/tmp/x.zip"],"position":{"x":12,"y":22}}');
    stop();
    bridge.emit('drag-drop', '{"type":"leave","position":{"x":0,"y":0}}');

    expect(seen).toEqual([
      { type: 'enter', paths: ['/home/ada/build'], position: { x: 10, y: 20 } },
      { type: 'over', paths: [], position: { x: 11, y: 21 } },
      { type: 'drop', paths: ['/home/ada/build', '/tmp/x.zip'], position: { x: 12, y: 22 } },
    ]);
  });
});
