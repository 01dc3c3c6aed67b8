import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubWindow } from '../../testing/browserGlobals';
import { FakeBridge, removeBridge } from '../../testing/fakeBridge';
import { serverSession, withInvite } from '../../server/serverClient';
import { openArtifact } from '../artifacts';
import { gameManifestAddress } from '../games';
import { handSessionToNative } from './session';

const S = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';

describe('the session in the desktop shell', () => {
  let bridge: FakeBridge;
  let open: ReturnType<typeof stubWindow>['open'];
  beforeEach(() => {
    open = stubWindow().open;
    bridge = new FakeBridge().install();
  });
  afterEach(() => {
    removeBridge();
    serverSession.clear();
    vi.unstubAllGlobals();
  });

  it('hands the session to the native layer through its platform facility, and clears it', async () => {
    bridge.answer('session.set', () => null);
    await handSessionToNative(S);
    await handSessionToNative('');
    expect(bridge.calls).toEqual([
      { channel: 'platform', name: 'session.set', args: `{"session":"${S}"}` },
      { channel: 'platform', name: 'session.set', args: '{"session":""}' },
    ]);
  });

  it('a shell without the facility is no reason to fail', async () => {
    await expect(handSessionToNative(S)).resolves.toBeUndefined();
    expect(bridge.calls.map((c) => c.name)).toEqual(['session.set']);
  });

  it('addresses opened outside fetch carry the session in their query', async () => {
    serverSession.set(S);
    bridge.answer('open_artifact', () => '/tmp/brisel-artifacts/1-a.txt');
    const address = 'http://127.0.0.1:9/files/dm-ada-bob/a.txt';
    await openArtifact(address, 'a.txt');
    expect(JSON.parse(bridge.calls[0]!.args).url).toBe(`${withInvite(address)}${withInvite(address).includes('?') ? '&' : '?'}session=${S}`);
    expect(gameManifestAddress('frogs')).toMatch(new RegExp(`/games/manifest/frogs\\.json\\?(invite=[^&]+&)?session=${S}$`));
    expect(open).not.toHaveBeenCalled();
  });
});

describe('the session in a plain browser', () => {
  it('has nowhere to go natively', async () => {
    removeBridge();
    await expect(handSessionToNative(S)).resolves.toBeUndefined();
  });
});
