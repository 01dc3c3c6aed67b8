import { describe, expect, it } from 'vitest';
import { memoryStore, safeStore } from '../messaging/storage/localStore';
import { adoptAddressInvite } from './addressInvite';

const TOKEN = 'Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T';

function open(href: string, kept: Record<string, string> = {}) {
  const shown: string[] = [];
  const logged: string[] = [];
  const store = memoryStore(kept);
  const token = adoptAddressInvite({ href, replace: (address) => shown.push(address) }, store, (line) => logged.push(line));
  return { token, shown, logged, kept: Object.fromEntries(store.data) };
}

describe('the invite of the browser bundle', () => {
  it.each([
    ['from the address, kept for later', 'http://127.0.0.1:8766/?invite=' + TOKEN, {}, TOKEN, ['/'], { 'brisel-invite': TOKEN }],
    ['from the address over the kept one', 'http://h:1/?invite=NewToken_2', { 'brisel-invite': TOKEN }, 'NewToken_2', ['/'], { 'brisel-invite': 'NewToken_2' }],
    ['other parameters and the fragment stay', 'http://h:1/app?x=1&invite=T_1&y=2#chat', {}, 'T_1', ['/app?x=1&y=2#chat'], { 'brisel-invite': 'T_1' }],
    ['percent-encoded and trimmed', 'http://h:1/?invite=%20a%20b%2Fc%0A', {}, 'a b/c', ['/'], { 'brisel-invite': 'a b/c' }],
    ['writing it drops the legacy twin', 'http://h:1/?invite=T_2', { 'mivo-invite': 'old' }, 'T_2', ['/'], { 'brisel-invite': 'T_2' }],
    ['kept from an earlier visit', 'http://h:1/', { 'brisel-invite': TOKEN }, TOKEN, [], { 'brisel-invite': TOKEN }],
    ['kept under the legacy twin', 'http://h:1/settings', { 'mivo-invite': 'legacy_1' }, 'legacy_1', [], { 'mivo-invite': 'legacy_1' }],
    ['none anywhere', 'http://h:1/', {}, '', [], {}],
    ['an empty parameter keeps the kept one', 'http://h:1/?invite=', { 'brisel-invite': TOKEN }, TOKEN, ['/'], { 'brisel-invite': TOKEN }],
    ['a line break inside is refused', 'http://h:1/?invite=a%0Ab', { 'brisel-invite': TOKEN }, TOKEN, ['/'], { 'brisel-invite': TOKEN }],
    ['a letter outside ASCII is refused', 'http://h:1/?invite=caf%C3%A9', {}, '', ['/'], {}],
    ['a kept value that is not a token is not used', 'http://h:1/', { 'brisel-invite': 'a\nb' }, '', [], { 'brisel-invite': 'a\nb' }],
  ])('%s', (_label, href, kept, token, shown, keptAfter) => {
    const result = open(href, kept);
    expect(result.token).toBe(token);
    expect(result.shown).toEqual(shown);
    expect(result.kept).toEqual(keptAfter);
  });

  it('says why it ignores a parameter that holds no usable token, and only then', () => {
    expect(open('http://h:1/?invite=a%0Ab').logged).toEqual(['[server] ignoring the invite in the address: it is not a usable token']);
    expect(open('http://h:1/?invite=').logged).toEqual([]);
    expect(open('http://h:1/?invite=' + TOKEN).logged).toEqual([]);
  });

  it('uses the invite of the address for this page when the storage refuses it', () => {
    const full = safeStore(() => ({
      getItem: () => null,
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
      removeItem: () => undefined,
    }));
    const shown: string[] = [];
    expect(adoptAddressInvite({ href: 'http://h:1/?invite=' + TOKEN, replace: (a) => shown.push(a) }, full)).toBe(TOKEN);
    expect(shown).toEqual(['/']);
  });
});
