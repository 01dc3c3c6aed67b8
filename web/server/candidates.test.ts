import { describe, expect, it } from 'vitest';
import { readBuildSettings } from '../buildSettings';
import { candidateBases, inviteToken } from './candidates';

const env = {
  BRISEL_PRIVATE_SERVER: 'http://10.1.2.3:8766',
  BRISEL_PUBLIC_TUNNEL: 'https://tunnel.example.invalid',
};

describe('server candidates from the build settings', () => {
  it.each([
    ['nothing configured', {}, ['http://10.1.2.3:8766', 'https://tunnel.example.invalid']],
    [
      'both servers, trailing slashes removed and nothing else trimmed',
      { BRISEL_SERVER: ' http://a.invalid:1///', MIVO_SERVER: 'http://b.invalid/api/' },
      [' http://a.invalid:1', 'http://b.invalid/api', 'http://10.1.2.3:8766', 'https://tunnel.example.invalid'],
    ],
    ['only the legacy name', { MIVO_SERVER: 'http://b.invalid' }, ['http://b.invalid', 'http://10.1.2.3:8766', 'https://tunnel.example.invalid']],
    ['a server of only "/"', { BRISEL_SERVER: '/' }, ['http://10.1.2.3:8766', 'https://tunnel.example.invalid']],
  ])('%s', (_label, extra, expected) => {
    expect(candidateBases(readBuildSettings({ ...env, ...extra }))).toEqual(expected);
  });

  it('has working defaults for the deployment addresses that name no outside host', () => {
    const bases = candidateBases(readBuildSettings({}));
    expect(bases).toEqual(['http://127.0.0.1:8766', 'https://brisel-tunnel.invalid']);
  });

  it.each([
    ['no token anywhere', {}, ''],
    ['the deployment default', { BRISEL_DEFAULT_INVITE_TOKEN: ' Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T\n' }, 'Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T'],
    ['the legacy name over the default', { MIVO_INVITE_TOKEN: 'mivo_token ', BRISEL_DEFAULT_INVITE_TOKEN: 'x' }, 'mivo_token'],
    ['the current name over both', { BRISEL_INVITE_TOKEN: '\tbrisel_token', MIVO_INVITE_TOKEN: 'm', BRISEL_DEFAULT_INVITE_TOKEN: 'x' }, 'brisel_token'],
  ])('invite token: %s', (_label, extra, expected) => {
    expect(inviteToken(readBuildSettings(extra))).toBe(expected);
  });

  it('builds no token into the browser bundle, whatever is set', () => {
    const all = { BRISEL_INVITE_TOKEN: 'brisel_token', MIVO_INVITE_TOKEN: 'mivo_token', BRISEL_DEFAULT_INVITE_TOKEN: 'default_token' };
    const browser = readBuildSettings(all, 'browser');
    expect(inviteToken(browser)).toBe('');
    expect(JSON.stringify(browser)).not.toMatch(/_token/);
    expect(inviteToken(readBuildSettings(all, 'desktop'))).toBe('brisel_token');
  });
});
