import { describe, expect, it } from 'vitest';
import type { UploadSummary } from '../bridge/commandTypes';
import { FileSender, screenshotName, type SenderDeps } from './fileSender';
import type { UploadResponse } from './webUpload';

const ROOM = 'dm-alice-bob';
const file = (name: string) => ({ name, size: 4, url: `/files/${ROOM}/${name}`, owner: 'alice' });

interface World {
  sender: FileSender;
  log: string[];
}

function world(options: {
  room?: string;
  desktop?: boolean;
  summary?: UploadSummary | Error;
  answers?: (UploadResponse | Error)[];
  picked?: string[] | Error;
  chosen?: File[];
  now?: () => number;
}): World {
  const log: string[] = [];
  const answers = [...(options.answers ?? [])];
  const deps: SenderDeps = {
    me: 'alice',
    room: () => options.room ?? ROOM,
    desktop: () => options.desktop ?? false,
    pick: () => {
      log.push('pick');
      return options.picked instanceof Error ? Promise.reject(options.picked) : Promise.resolve(options.picked ?? []);
    },
    uploadPaths: (room, paths, from) => {
      log.push(`paths ${room} ${paths.join(',')} ${from}`);
      return options.summary instanceof Error ? Promise.reject(options.summary) : Promise.resolve(options.summary!);
    },
    uploadOne: (room, f, from, progress) => {
      log.push(`upload ${room} ${f.name} ${from}`);
      progress(f.size, f.size);
      const answer = answers.shift() ?? { ok: false };
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
    chooseFiles: () => Promise.resolve(options.chosen ?? []),
    postFileMessage: (room, f) => {
      log.push(`message ${room} ${f.name}`);
      return Promise.reject(new Error('a failed post is ignored'));
    },
    refreshChat: () => Promise.resolve(log.push('refresh chat')),
    refreshFiles: () => Promise.resolve(log.push('refresh files')),
    showView: (view) => log.push(`view ${view}`),
    toast: (text, level) => log.push(`toast ${level ?? '-'}: ${text}`),
    dim: (on) => log.push(`dim ${on}`),
    sendText: (text) => Promise.resolve(log.push(`text ${text}`) > 0),
    ...(options.now ? { now: options.now } : {}),
  };
  return { sender: new FileSender(deps), log };
}

const blob = (name: string) => new File(['data'], name);
const toasts = (log: string[]) => log.filter((line) => line.startsWith('toast'));

describe('the upload flows and their toasts', () => {
  it.each([
    { case: 'chat files, two sent', run: (s: FileSender) => s.chatUploadFiles([blob('a.png'), blob('b.txt')]), answers: [{ ok: true, file: file('a.png') }, { ok: true, file: file('b.txt') }], toasts: ['toast -: Sending 2 files to chat...', 'toast -: 2 files sent to chat'] },
    { case: 'chat files, one of one', run: (s: FileSender) => s.chatUploadFiles([blob('a.png')]), answers: [{ ok: true, file: file('a.png') }], toasts: ['toast -: Sending 1 file to chat...', 'toast -: 1 file sent to chat'] },
    { case: 'chat files, ok without a file', run: (s: FileSender) => s.chatUploadFiles([blob('a.png')]), answers: [{ ok: true }], toasts: ['toast -: Sending 1 file to chat...', 'toast error: File upload failed'] },
    { case: 'chat files, request throws', run: (s: FileSender) => s.chatUploadFiles([blob('a.png')]), answers: [new Error('Network down')], toasts: ['toast -: Sending 1 file to chat...', 'toast error: Network down'] },
    { case: 'artifacts files, one added', run: (s: FileSender) => s.artifactsUploadFiles([blob('a.png')]), answers: [{ ok: true, file: file('a.png') }], toasts: ['toast -: Uploading 1 artifact...', 'toast -: 1 artifact added'] },
    { case: 'artifacts files, refused', run: (s: FileSender) => s.artifactsUploadFiles([blob('a.png'), blob('b.png')]), answers: [{ ok: false }, { ok: false }], toasts: ['toast -: Uploading 2 artifacts...', 'toast error: Upload failed'] },
  ])('$case', async ({ run, answers, toasts: expected }) => {
    const { sender, log } = world({ answers });
    await run(sender);
    expect(toasts(log)).toEqual(expected);
    expect(sender.snapshot()).toMatchObject({ sending: false, uploading: false });
  });

  it.each([
    { case: 'chat paths with one skipped', run: (s: FileSender) => s.chatUploadPaths(['/a', '/b', '/gone']), summary: { ok: true, count: 2, failed: ['Skipped /gone'], files: [file('a'), file('b.zip')] }, toasts: ['toast -: Sending 3 dropped items to chat...', 'toast -: 2 files sent to chat · 1 skipped'] },
    { case: 'chat paths all failed', run: (s: FileSender) => s.chatUploadPaths(['/gone']), summary: { ok: false, count: 0, failed: ['Skipped /gone'], files: [] }, toasts: ['toast -: Sending 1 dropped item to chat...', 'toast error: Skipped /gone'] },
    { case: 'chat paths, no failure text', run: (s: FileSender) => s.chatUploadPaths(['/a']), summary: { ok: false, count: 0, failed: [], files: [] }, toasts: ['toast -: Sending 1 dropped item to chat...', 'toast error: File upload failed'] },
    { case: 'artifacts paths, 1 added 2 skipped', run: (s: FileSender) => s.artifactsUploadPaths(['/a', '/x', '/y']), summary: { ok: true, count: 1, failed: ['Skipped /x', 'Skipped /y'], files: [file('a')] }, toasts: ['toast -: Uploading 3 dropped items...', 'toast -: 1 artifact added · 2 skipped'] },
    { case: 'artifacts paths, command fails', run: (s: FileSender) => s.artifactsUploadPaths(['/a']), summary: new Error(''), toasts: ['toast -: Uploading 1 dropped item...', 'toast error: Upload failed'] },
  ])('$case', async ({ run, summary, toasts: expected }) => {
    const { sender, log } = world({ summary, desktop: true });
    await run(sender);
    expect(toasts(log)).toEqual(expected);
  });

  it.each([
    { case: 'paperclip', run: (s: FileSender) => s.paperclip(), toast: 'toast -: Pick a friend before sending a file.' },
    { case: 'chat files', run: (s: FileSender) => s.chatUploadFiles([blob('a')]), toast: 'toast -: Pick a friend before sending files.' },
    { case: 'chat paths', run: (s: FileSender) => s.chatUploadPaths(['/a']), toast: 'toast -: Pick a friend before sending files.' },
    { case: 'artifacts files', run: (s: FileSender) => s.artifactsUploadFiles([blob('a')]), toast: 'toast -: Pick a friend before dropping artifacts.' },
  ])('without a room, $case only says so', async ({ run, toast }) => {
    const { sender, log } = world({ room: '' });
    await run(sender);
    expect(log).toEqual([toast]);
  });

  it('chat uploads switch to chat, post one message per file (failures ignored) and refresh both', async () => {
    const { sender, log } = world({ summary: { ok: true, count: 2, failed: [], files: [file('a'), file('b')] }, desktop: true });
    await sender.chatUploadPaths(['/a', '/b']);
    expect(log.filter((l) => !l.startsWith('toast'))).toEqual([
      'view chat',
      `paths ${ROOM} /a,/b alice`,
      `message ${ROOM} a`,
      `message ${ROOM} b`,
      'refresh chat',
      'refresh files',
    ]);
  });
});

describe('the paperclip in the desktop shell', () => {
  it('opens one picker at a time, dims the window, and ignores a press within 300 ms of its end', async () => {
    let now = 1000;
    const { sender, log } = world({ desktop: true, picked: [], now: () => now });
    const first = sender.paperclip();
    await sender.paperclip(); // the picker is still open
    await first;
    now += 299;
    await sender.paperclip();
    now += 1;
    await sender.paperclip();
    expect(log).toEqual(['dim true', 'pick', 'dim false', 'dim true', 'pick', 'dim false']);
  });

  it('a picker that fails shows its text, or the fallback', async () => {
    const { sender, log } = world({ desktop: true, picked: new Error('') });
    await sender.paperclip();
    expect(toasts(log)).toEqual(["toast error: Couldn't attach file"]);
    const other = world({ desktop: true, picked: new Error('No display') });
    await other.sender.addFiles();
    expect(toasts(other.log)).toEqual(['toast error: No display']);
  });
});

describe('pasted screenshots', () => {
  it('the second replaces the first; Send uploads only the screenshot when no text is typed', async () => {
    const { sender, log } = world({ answers: [{ ok: true, file: file('screenshot-2.png') }] });
    sender.setScreenshot(blob('screenshot-1.png'));
    sender.setScreenshot(blob('screenshot-2.png'));
    expect(await sender.send('  ')).toBe(true);
    expect(log).toEqual(['view chat', 'view chat', `upload ${ROOM} screenshot-2.png alice`, `message ${ROOM} screenshot-2.png`, 'refresh files', 'refresh chat']);
    expect(sender.snapshot().screenshot).toBeNull();
  });

  it.each([
    { answer: { ok: true } as UploadResponse | Error, log: ['toast error: File upload failed', 'text hello'] },
    { answer: new Error('down'), log: ['toast error: File upload failed', 'text hello'] },
  ])('a failed screenshot upload says so, and the text still goes', async ({ answer, log: expected }) => {
    const { sender, log } = world({ answers: [answer] });
    sender.setScreenshot(blob('s.png'));
    await sender.send('hello');
    expect(log.filter((l) => l.startsWith('toast') || l.startsWith('text'))).toEqual(expected);
  });

  it.each([
    ['image/png', 'screenshot-1700000000000.png'],
    ['image/jpeg', 'screenshot-1700000000000.jpg'],
    ['image/webp', 'screenshot-1700000000000.webp'],
    ['image/svg+xml', 'screenshot-1700000000000.svg'],
    ['', 'screenshot-1700000000000.png'],
  ])('a pasted %j is named %j', (mime, name) => {
    expect(screenshotName(1_700_000_000_000, mime)).toBe(name);
  });
});
