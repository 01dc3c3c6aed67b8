import { describe, expect, it } from 'vitest';
import { isTailnetAddress, setupMessage, storeBackendUrl, storedBackendUrl, TailscaleCheck } from './tailscaleSetup';

describe('the tailnet test of the web content', () => {
  it.each([
    ['100.63.1.1', false],
    ['100.64.0.1', true],
    ['100.127.1.1', true],
    ['100.128.1.1', false],
    ['100.64', true],
    ['100.64abc', true],
    ['100.+64.0.1', false],
    ['100.200.1.1', false],
    ['100', false],
    ['101.64.0.1', false],
    ['', false],
  ])('%s → %s', (text, expected) => {
    expect(isTailnetAddress(text)).toBe(expected);
  });
});

describe('the setup message', () => {
  it('has the twelve lines with a typed login', () => {
    expect(setupMessage({ friend: { name: 'bob', display: 'Bobby' }, login: ' bob@example.org ', backendUrl: '  ', serverBase: 'https://s1.example' }).split('\n')).toEqual([
      'Brisel Tailscale setup',
      'Friend: Bobby',
      'Backend URL: https://s1.example',
      'Invite email/user: bob@example.org',
      '1. Install and sign in to Tailscale:',
      'https://tailscale.com/download',
      '2. The Brisel host opens Tailscale Users and chooses Invite external users:',
      'https://login.tailscale.com/admin/users',
      '3. Generate/copy an invite link, send it to the friend, and have them accept it.',
      '4. Reopen Brisel and press Check again. When both machines show a 100.x IP, Games and control use it automatically.',
      'Tailscale invite guide:',
      'https://tailscale.com/kb/1371/invite-users',
    ]);
  });

  it.each([
    [{ name: 'bob' }, '', 'Friend: bob'],
    [null, 'pat@example.org', 'Friend: pat@example.org'],
    [null, '   ', 'Friend: friend'],
  ])('names the friend %j / %j', (friend, login, line) => {
    const lines = setupMessage({ friend, login, backendUrl: ' https://mine.example ', serverBase: 'https://s1.example' }).split('\n');
    expect(lines[1]).toBe(line);
    expect(lines[2]).toBe('Backend URL: https://mine.example');
    expect(lines).toHaveLength(login.trim() ? 12 : 11);
  });
});

describe('the stored backend URL', () => {
  it('falls back to the server base and survives a refusing store', () => {
    const items = new Map<string, string>();
    const store = { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
    expect(storedBackendUrl(store, 'https://s1.example')).toBe('https://s1.example');
    storeBackendUrl(store, 'https://mine.example');
    expect(items.get('brisel.tailnetSetup.backendUrl')).toBe('https://mine.example');
    expect(storedBackendUrl(store, 'https://s1.example')).toBe('https://mine.example');
    const refusing = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(storedBackendUrl(refusing, 'https://s1.example')).toBe('https://s1.example');
    expect(() => storeBackendUrl(refusing, 'x')).not.toThrow();
  });
});

describe('the setup check', () => {
  it('asks the identity, sends one heartbeat and rereads friends, whatever fails', async () => {
    const calls: string[] = [];
    const check = new TailscaleCheck({
      identity: async (force) => {
        calls.push(`identity force=${force}`);
        if (force) throw new Error('bridge gone');
        return { os_user: 'dev', tailscale_ip: '100.64.0.5' };
      },
      heartbeat: async () => {
        calls.push('heartbeat');
        throw new Error('offline');
      },
      refreshFriends: async () => void calls.push('friends'),
    });
    const run = check.run(false);
    expect(check.snapshot().running).toBe(true);
    await run;
    expect(check.snapshot()).toEqual({ running: false, identity: { os_user: 'dev', tailscale_ip: '100.64.0.5' } });
    await check.run(true);
    expect(check.snapshot()).toEqual({ running: false, identity: null });
    expect(calls).toEqual(['identity force=false', 'heartbeat', 'friends', 'identity force=true', 'heartbeat', 'friends']);
  });
});
