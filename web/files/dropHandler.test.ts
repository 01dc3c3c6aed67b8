import { describe, expect, it } from 'vitest';
import type { DragDropEvent } from '../bridge/platform/nativeEvents';
import { DropRepeatGate } from './dropData';
import { DropHandler } from './dropHandler';
import type { FileSender } from './fileSender';

function handler(options: { room?: string; desktop?: boolean; now?: () => number } = {}) {
  const log: string[] = [];
  const sender = {
    chatUploadFiles: (files: readonly File[]) => Promise.resolve(void log.push(`files ${files.map((f) => f.name).join(',')}`)),
    chatUploadPaths: (paths: readonly string[]) => Promise.resolve(void log.push(`paths ${paths.join(',')}`)),
  } as unknown as FileSender;
  const drops = new DropHandler(
    sender,
    { room: () => options.room ?? 'dm-ann-bob', toast: (text) => log.push(`toast ${text}`), desktop: () => options.desktop ?? false },
    new DropRepeatGate(options.now ?? (() => 0)),
  );
  return { drops, log };
}

const native = (type: DragDropEvent['type'], paths: string[] = []): DragDropEvent => ({ type, paths, position: { x: 1, y: 2 } });

describe('drops on the window', () => {
  it.each([
    { case: 'file objects go to the chat upload of files', files: [new File(['x'], 'a.png')], uri: '/ignored', plain: '', log: ['files a.png'] },
    { case: 'text paths go to the chat upload of paths', files: [], uri: 'file:///tmp/a%20b', plain: '/tmp/a b\n/tmp/c', log: ['paths /tmp/a b,/tmp/c'] },
    { case: 'a web address holds no file', files: [], uri: 'https://example.invalid/', plain: 'see https://example.invalid/', log: ['toast Drop reached Brisel, but no files were provided. Use Add files.'] },
  ])('$case', ({ files, uri, plain, log: expected }) => {
    const { drops, log } = handler();
    expect(drops.dragOver(['Files'])).toBe(true);
    expect(drops.highlight()).toBe(true);
    drops.drop({ files, uriList: uri, plain });
    expect(drops.highlight()).toBe(false);
    expect(log).toEqual(expected);
  });

  it('without a room a drop only says so; a drag of other data is not taken', () => {
    const { drops, log } = handler({ room: '' });
    expect(drops.dragOver(['text/html'])).toBe(false);
    expect(drops.highlight()).toBe(false);
    drops.drop({ files: [new File(['x'], 'a.png')], uriList: '', plain: '' });
    expect(log).toEqual(['toast Pick a friend before sending files.']);
  });

  it('in the shell one drop reported by the window and by its web content uploads once', () => {
    let now = 5000;
    const { drops, log } = handler({ desktop: true, now: () => now });
    drops.native(native('enter', ['/home/a/build', '/home/a/x.zip']));
    expect(drops.highlight()).toBe(true);
    drops.native(native('over'));
    drops.native(native('drop', ['/home/a/build', '/home/a/x.zip']));
    expect(drops.highlight()).toBe(false);
    now += 400;
    drops.native(native('drop', ['/home/a/x.zip', '/home/a/build']));
    drops.drop({ files: [], uriList: 'file:///home/a/build\nfile:///home/a/x.zip', plain: '' });
    drops.drop({ files: [], uriList: '', plain: '' }); // the web content's own report, without data
    now += 1600;
    drops.native(native('drop', ['/home/a/build', '/home/a/x.zip']));
    expect(log).toEqual(['paths /home/a/build,/home/a/x.zip', 'paths /home/a/build,/home/a/x.zip']);
    drops.native(native('enter'));
    drops.native(native('leave'));
    expect(drops.highlight()).toBe(false);
  });
});
