import { afterEach, describe, expect, it } from 'vitest';
import { deadBase, json, LoopbackServer } from '../testing/loopbackServer';
import { ServerConnection } from '../server/connection';
import { checkUpdateInBrowser, installUpdateInBrowser } from './update';
import { compareVersions, fetchUpdateManifest, updateBases } from './updateManifest';

describe('version comparison of the browser fallback', () => {
  it.each([
    ['2.8.10', '2.8.9', 1],
    ['2.9', '2.8.9', 1],
    ['v2.8.9', '2.8.9', 0],
    ['V2.8.9', '2.8.9', 0],
    ['2.8.9.0', '2.8.9', 0],
    ['2.8.9-beta', '2.8.9', 0],
    ['2.8.9-1', '2.8.9', 1],
    ['2.8.9+2', 'v2.8.9', 1],
    ['2.8.8', 'v2.8.9', -1],
    ['3rc1', '2.99.99', 1],
    ['', '0.0.0', 0],
  ])('%s against %s is %i', (a, b, sign) => {
    expect(compareVersions(a, b)).toBe(sign);
  });
});

describe('update channel read by a plain browser', () => {
  const servers: LoopbackServer[] = [];
  async function channel(route: ConstructorParameters<typeof LoopbackServer>[0]): Promise<LoopbackServer> {
    const server = await new LoopbackServer(route).start();
    servers.push(server);
    return server;
  }
  afterEach(async () => {
    await Promise.all(servers.splice(0).map((s) => s.stop()));
  });

  const manifest = {
    version: '2.9.0',
    packages: { 'windows-x86_64': { url: '/builds/Brisel-2.9.0.exe', sha256: 'ab', kind: 'installer' } },
  };

  it('drops empty bases and trailing slashes', () => {
    expect(updateBases(['', null, 'https://a.invalid///', undefined, 'https://b.invalid'])).toEqual([
      'https://a.invalid',
      'https://b.invalid',
    ]);
  });

  it('takes the first base that answers with JSON, asking without the invite header', async () => {
    const missing = await channel((_q, res) => json(res, 404, { error: 'no' }));
    const notJson = await channel((_q, res) => void res.end('<html>'));
    const good = await channel((_q, res) => json(res, 200, manifest));
    const found = await fetchUpdateManifest([await deadBase(), missing.base + '/', notJson.base, good.base]);
    expect(found).toEqual({ manifest, base: good.base });
    expect(missing.paths()).toEqual(['/brisel-manifest.json']);
    expect(good.seen[0]?.headers['x-brisel-invite']).toBeUndefined();
  });

  it('checks: newer, equal, no manifest', async () => {
    const good = await channel((_q, res) => json(res, 200, manifest));
    await expect(checkUpdateInBrowser('v2.8.9', { bases: [good.base] })).resolves.toEqual({
      available: true,
      current: 'v2.8.9',
      latest: '2.9.0',
    });
    await expect(checkUpdateInBrowser('v2.9.0', { bases: [good.base] })).resolves.toEqual({
      available: false,
      current: 'v2.9.0',
      latest: '2.9.0',
    });
    await expect(checkUpdateInBrowser('', { bases: [good.base] })).resolves.toMatchObject({ available: false });
    await expect(checkUpdateInBrowser('v2.8.9', { bases: [await deadBase()] })).resolves.toEqual({
      available: false,
      current: 'v2.8.9',
      latest: 'v2.8.9',
    });
  });

  it('installs by sending the page to the package address', async () => {
    const good = await channel((_q, res) => json(res, 200, manifest));
    const went: string[] = [];
    const answer = await installUpdateInBrowser('v2.8.9', { bases: [good.base + '/'], navigate: (a) => went.push(a) });
    expect(answer).toBe('Downloading Brisel 2.9.0 installer');
    expect(went).toEqual([`${good.base}/builds/Brisel-2.9.0.exe`]);
  });

  it('adds the invite when the update channel is the current Brisel server', async () => {
    const good = await channel((_q, res) => json(res, 200, manifest));
    const other = await channel((_q, res) => json(res, 200, manifest));
    const server = new ServerConnection({ candidates: [good.base], inviteToken: 'tok en' });
    const went: string[] = [];
    await installUpdateInBrowser('v2.8.9', { bases: [good.base], navigate: (a) => went.push(a), server });
    await installUpdateInBrowser('v2.8.9', { bases: [other.base], navigate: (a) => went.push(a), server });
    expect(went).toEqual([`${good.base}/builds/Brisel-2.9.0.exe?invite=tok%20en`, `${other.base}/builds/Brisel-2.9.0.exe`]);
  });

  it('keeps an absolute package address as it is', async () => {
    const absolute = { version: '3.0.0', packages: { 'windows-x86_64': { url: ' https://dl.invalid/b.exe ' } } };
    const good = await channel((_q, res) => json(res, 200, absolute));
    const went: string[] = [];
    await installUpdateInBrowser('v2.8.9', { bases: [good.base], navigate: (a) => went.push(a) });
    expect(went).toEqual(['https://dl.invalid/b.exe']);
  });

  it.each([
    ['no manifest', null, 'Update manifest unreachable.'],
    ['no Windows package', { version: '3.0.0', packages: { 'linux-x86_64': { url: '/x' } } }, 'Update manifest has no Windows package.'],
    ['a package without url', { version: '3.0.0', packages: { 'windows-x86_64': { sha256: 'ab' } } }, 'Update manifest has no Windows package.'],
  ])('refuses to install with %s', async (_label, body, message) => {
    const base = body === null ? await deadBase() : (await channel((_q, res) => json(res, 200, body))).base;
    const went: string[] = [];
    await expect(installUpdateInBrowser('v2.8.9', { bases: [base], navigate: (a) => went.push(a) })).rejects.toThrow(message);
    expect(went).toEqual([]);
  });

  it('answers "Up to date" when the manifest is not newer', async () => {
    const good = await channel((_q, res) => json(res, 200, { ...manifest, version: '2.8.9' }));
    const went: string[] = [];
    await expect(installUpdateInBrowser('v2.8.9', { bases: [good.base], navigate: (a) => went.push(a) })).resolves.toBe('Up to date');
    expect(went).toEqual([]);
  });
});
