import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubWindow } from '../testing/browserGlobals';
import { FakeBridge, removeBridge } from '../testing/fakeBridge';
import { openExternalAddress, openServerAddress } from './openAddress';

// A build with an invite token that needs encoding: addresses opened outside fetch must carry it.
vi.mock('./candidates', () => ({
  candidateBases: () => ['http://127.0.0.1:8766'],
  inviteToken: () => 'Ti9 x/y+z',
}));

const fileAddress = 'http://127.0.0.1:9/files/dm-ada-bob/report.txt?dl=1';
const guide = 'https://tailscale.example.invalid/download';

describe('opening addresses outside the page', () => {
  let open: ReturnType<typeof stubWindow>['open'];
  beforeEach(() => {
    open = stubWindow().open;
  });
  afterEach(() => {
    removeBridge();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('uses the system opener in the desktop shell: server addresses with the invite, others without', async () => {
    const bridge = new FakeBridge().answer('opener.open', () => null).install();
    await openServerAddress(fileAddress);
    await openExternalAddress(guide);
    expect(bridge.calls.map((c) => JSON.parse(c.args).url)).toEqual(['http://127.0.0.1:9/files/dm-ada-bob/report.txt?dl=1&invite=Ti9%20x%2Fy%2Bz', guide]);
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ['in a plain browser', () => undefined],
    [
      'when the opener fails',
      () =>
        new FakeBridge()
          .answer('opener.open', () => {
            throw new Error('no handler');
          })
          .install(),
    ],
  ])('falls back to a new tab %s; outside addresses get no referrer or opener', async (_label, setUp) => {
    setUp();
    await openServerAddress(fileAddress);
    await openExternalAddress(guide);
    expect(open.mock.calls).toEqual([
      ['http://127.0.0.1:9/files/dm-ada-bob/report.txt?dl=1&invite=Ti9%20x%2Fy%2Bz', '_blank'],
      [guide, '_blank', 'noopener,noreferrer'],
    ]);
  });
});
