import { describe, expect, it } from 'vitest';
import type { ToastRequest } from '../types';
import { fakeHost, useFakeClockAndStreams } from './screenFakes';
import { acceptRemoteScreen, inviteRemoteScreen } from './shareActions';
import { ScreenShare } from './screenShare';

const PICK = 'In the share dialog, pick a real screen (your laptop or a monitor) — not a "Virtual" entry.';

function shareWith(capture?: () => Promise<MediaStream>) {
  const kit = fakeHost('ann', { room: 'r-ann-bob', peer: 'bob' }, capture ? { capture } : {});
  const share = new ScreenShare(kit.host, { request: async () => new Response(null, { status: 204 }), frameSource: { snapshot: async () => null, dispose: () => undefined } });
  return { ...kit, share };
}

function failing(name: string) {
  return () => Promise.reject(Object.assign(new Error('x'), { name }));
}

useFakeClockAndStreams();

describe('"Invite remote screen" and what the window says', () => {
  it.each<[string, (() => Promise<MediaStream>) | undefined, ToastRequest[]]>([
    ['the invitation', undefined, [{ text: 'Inviting Bob B. to remote screen…', level: 'info' }]],
    ['nothing for a dismissed prompt', failing('NotAllowedError'), []],
    [
      'the capture text, the hint and Auto Fix',
      failing('NotReadableError'),
      [{ text: `Screen share is busy or unavailable. Close apps using it, then try again. ${PICK}`, level: 'error', autoFix: 'screen' }],
    ],
  ])('%s', async (_name, capture, toasts) => {
    const kit = shareWith(capture);
    const shown: ToastRequest[] = [];
    await inviteRemoteScreen(kit.share, '1080p', false, 'Bob B.', (t) => void shown.push(t));
    expect(shown).toEqual(toasts);
  });

  it('a share with another friend still live: the busy text and the hint', async () => {
    const kit = shareWith();
    kit.share.handle('r-ann-cy', 'cy', { t: 'ring', kind: 'screen', quality: '720p', audio: false });
    const shown: ToastRequest[] = [];
    await inviteRemoteScreen(kit.share, '1080p', false, 'Bob B.', (t) => void shown.push(t));
    expect(shown).toEqual([{ text: `Finish the current screen share with @cy before sharing with someone else. ${PICK}`, level: 'error' }]);
  });

  it('accepting a ringing invitation sends "accept"', () => {
    const kit = shareWith();
    kit.share.handle('r-ann-bob', 'bob', { t: 'ring', kind: 'screen', quality: '720p', audio: false });
    acceptRemoteScreen(kit.share, () => undefined);
    expect(kit.sentTypes()).toEqual(['accept']);
  });
});
