import { describe, expect, it } from 'vitest';
import { dragCarriesItems, DropRepeatGate, pathsFromDropText } from './dropData';

describe('paths from a drop', () => {
  it.each([
    { case: 'a file address and the same path as a plain line give one path', uri: 'file:///home/a/build.zip', plain: '/home/a/build.zip', paths: ['/home/a/build.zip'] },
    { case: 'escapes are decoded', uri: 'file:///home/a/my%20game%23.zip', plain: '', paths: ['/home/a/my game#.zip'] },
    { case: 'comments and blank lines are skipped, lines are trimmed', uri: '# from the file manager\r\n\r\n  file:///tmp/x.txt  \r\n', plain: '', paths: ['/tmp/x.txt'] },
    { case: 'uri list first, then plain text, in order', uri: 'file:///b', plain: '/a\n/b\n/c', paths: ['/b', '/a', '/c'] },
    { case: 'a plain web address is not a path', uri: 'https://example.invalid/x.zip', plain: 'https://example.invalid/x.zip', paths: [] },
    { case: 'relative text is not a path', uri: '', plain: 'build.zip\nhello world', paths: [] },
    { case: 'a Windows file address keeps its drive', uri: 'file:///C:/Users/a/x.zip', plain: '', paths: ['C:/Users/a/x.zip'] },
    { case: 'a malformed escape is dropped, the others kept', uri: 'file:///tmp/%E0%A4%A\nfile:///tmp/ok', plain: '', paths: ['/tmp/ok'] },
    { case: 'nothing at all', uri: '', plain: '', paths: [] },
  ])('$case', ({ uri, plain, paths }) => {
    expect(pathsFromDropText(uri, plain)).toEqual(paths);
  });

  it.each([
    [['Files'], true],
    [['text/uri-list'], true],
    [['text/plain'], true],
    [['text/html'], false],
    [[], false],
  ])('a drag of %j highlights: %j', (types, highlight) => {
    expect(dragCarriesItems(types)).toBe(highlight);
  });
});

describe('one native drop reported twice', () => {
  it('passes once within 2000 ms, again from 2000 ms on, and whatever the order of the paths', () => {
    let now = 10_000;
    const gate = new DropRepeatGate(() => now);
    expect(gate.admit(['/a', '/b'])).toBe(true);
    now += 1999;
    expect(gate.admit(['/b', '/a'])).toBe(false);
    expect(gate.admit(['/c'])).toBe(true);
    now += 10;
    expect(gate.admit(['/a', '/b'])).toBe(true);
    now += 2000;
    expect(gate.admit(['/a', '/b'])).toBe(true);
  });
});
