import { describe, expect, it } from 'vitest';
import type { Message } from '../api/types';
import { isOnline } from '../friends/online';
import { splitLinks } from './links';
import { formatMessageTime } from './messageTime';
import { roomId } from './roomId';
import { shownMessages } from './shownMessages';

describe('room id', () => {
  it('is the same from both sides, names in ascending order', () => {
    expect(roomId('zed', 'amy')).toBe('dm-amy-zed');
    expect(roomId('amy', 'zed')).toBe('dm-amy-zed');
    expect(roomId('ann', 'anna')).toBe('dm-ann-anna');
  });
});

describe('online rule', () => {
  const now = 1_700_000_000_000;
  it.each([
    [now / 1000 - 89, true],
    [now / 1000 - 90, false],
    [now / 1000 - 3600, false],
    [now / 1000, true],
    [undefined, false],
    [0, false],
  ])('last_seen %s -> online %s', (lastSeen, online) => {
    expect(isOnline(lastSeen, now)).toBe(online);
  });
});

describe('message time', () => {
  it.each([
    ['13:05', true, '13:05'],
    ['13:05', false, '1:05 PM'],
    ['00:30', true, '00:30'],
    ['00:30', false, '12:30 AM'],
    ['12:00', false, '12:00 PM'],
    ['9:7', true, '09:07'],
    ['7', true, '07:00'],
    ['7', false, '7:00 AM'],
    ['yesterday 13:05', true, 'yeste'],
    ['', false, ''],
  ])('%j with clock24=%s shows %j', (time, clock24, shown) => {
    expect(formatMessageTime(time, clock24)).toBe(shown);
  });
});

describe('links in message text', () => {
  it('cuts ")." off the end of an address and keeps it as text', () => {
    expect(splitLinks('see (https://example.com/a).')).toEqual([
      { kind: 'text', text: 'see (' },
      { kind: 'link', url: 'https://example.com/a' },
      { kind: 'text', text: ').' },
    ]);
  });

  it.each([')', ',', '.', ';', ':', '!', '?'])('cuts a trailing %j', (mark) => {
    expect(splitLinks(`http://x.io/p${mark}`)).toEqual([
      { kind: 'link', url: 'http://x.io/p' },
      { kind: 'text', text: mark },
    ]);
  });

  it('stops at white space, angle brackets and quotes, any case of scheme, several links', () => {
    expect(splitLinks('<HTTPS://a.b/c> and "http://d.e?q=1" then \'https://f.g\'\nx')).toEqual([
      { kind: 'text', text: '<' },
      { kind: 'link', url: 'HTTPS://a.b/c' },
      { kind: 'text', text: '> and "' },
      { kind: 'link', url: 'http://d.e?q=1' },
      { kind: 'text', text: '" then \'' },
      { kind: 'link', url: 'https://f.g' },
      { kind: 'text', text: "'\nx" },
    ]);
  });

  it('keeps punctuation inside an address and leaves text without links alone', () => {
    expect(splitLinks('https://a.b/x.y?z=1!')).toEqual([
      { kind: 'link', url: 'https://a.b/x.y?z=1' },
      { kind: 'text', text: '!' },
    ]);
    expect(splitLinks('ftp://a.b no link')).toEqual([{ kind: 'text', text: 'ftp://a.b no link' }]);
  });
});

describe('shown messages', () => {
  const m = (id: number, text: string, extra: Partial<Message> = {}): Message => ({ id, name: 'amy', text, time: '10:00', ...extra });
  it('hides activity entries, launch marks and empty texts but keeps files', () => {
    const file = { name: 'a.zip', size: 1, url: '/f/a.zip', owner: 'amy' };
    const list = [
      m(1, 'hello'),
      m(2, '🎮 joined the game'),
      m(3, '🎙 call ended'),
      m(4, '🖥 screen share'),
      m(5, 'started', { launch: { game: 'x' } }),
      m(6, ''),
      m(7, '', { file }),
      m(8, 'build.zip', { file }),
      m(9, ' 🎮 not at the start'),
    ];
    expect(shownMessages(list).map((x) => x.id)).toEqual([1, 7, 8, 9]);
  });
});
