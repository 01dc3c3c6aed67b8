import { describe, expect, it } from 'vitest';
import type { DetectedGame, PublishAnswer } from '../bridge/commandTypes';
import { ImportSession } from './importSession';

const A: DetectedGame = { name: 'Alpha', engine: 'Godot', path: '/home/dev/alpha' };
const B: DetectedGame = { name: 'Beta', engine: 'Unity', path: '/home/dev/beta' };

function importer(options: { detect?: Array<DetectedGame[] | Error>; drops?: Array<DetectedGame[] | Error | string>; publish?: PublishAnswer | Error | string } = {}) {
  const log: string[] = [];
  let clock = 10_000;
  const detects = [...(options.detect ?? [])];
  const drops = [...(options.drops ?? [])];
  const session = new ImportSession({
    detect: () => {
      log.push('detect_games');
      const next = detects.shift() ?? [];
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    },
    detectPaths: (paths) => {
      log.push(`detect_game_paths ${paths.join(',')}`);
      const next = drops.shift() ?? [];
      return Array.isArray(next) ? Promise.resolve(next) : Promise.reject(next);
    },
    publish: (path, name) => {
      log.push(`publish_game ${path} ${name}`);
      const p = options.publish ?? { ok: true, message: '' };
      return typeof p === 'object' && !(p instanceof Error) ? Promise.resolve(p) : Promise.reject(p);
    },
    gamesChanged: () => log.push('games outdated'),
    toast: (text, level) => log.push(`toast ${level} ${text}`),
    now: () => clock,
  });
  return { session, log, advance: (ms: number) => (clock += ms) };
}

describe('detection', () => {
  it('reuses an answer younger than 2000 ms; "Rescan" always runs again', async () => {
    const { session, log, advance } = importer({ detect: [[A], [A, B], [B]] });
    await session.opened();
    advance(1999);
    await session.opened();
    expect(log).toEqual(['detect_games']);
    advance(1);
    await session.opened();
    expect(session.rows()).toEqual([A, B]);
    await session.rescan();
    expect(log).toEqual(['detect_games', 'detect_games', 'detect_games']);
    expect(session.rows()).toEqual([B]);
  });

  it('retries a failed scan once', async () => {
    const { session, log } = importer({ detect: [new Error('busy'), [A]] });
    await session.opened();
    expect(log).toEqual(['detect_games', 'detect_games']);
    expect(session.rows()).toEqual([A]);
    expect(session.snapshot().scanning).toBe(false);
  });
});

describe('drops', () => {
  it('highlights while dragging and merges dropped projects before the scanned ones', async () => {
    const renamedA = { ...A, name: 'Alpha 2' };
    const { session, log } = importer({ detect: [[A, B]], drops: [[A], [B], [renamedA]] });
    await session.opened();
    session.native({ type: 'enter', paths: ['/home/dev/alpha'], position: { x: 0, y: 0 } });
    expect(session.snapshot().highlighted).toBe(true);
    session.native({ type: 'leave', paths: [], position: { x: 0, y: 0 } });
    expect(session.snapshot().highlighted).toBe(false);
    await session.dropPaths(['/home/dev/alpha']);
    expect(session.rows()).toEqual([A, B]);
    await session.dropPaths(['/home/dev/beta']);
    await session.dropPaths(['/home/dev/alpha']);
    expect(session.rows()).toEqual([B, renamedA]);
    expect(log.filter((l) => l.startsWith('toast'))).toEqual([
      'toast info Ready to import 1 game project',
      'toast info Ready to import 1 game project',
      'toast info Ready to import 1 game project',
    ]);
  });

  it.each([
    [[], 'toast error No supported game project found in that drop.'],
    [[A, B], 'toast info Ready to import 2 game projects'],
    [new Error('Folder is unreadable'), 'toast error Folder is unreadable'],
    ['bare text', 'toast error Game drop failed'],
  ])('a drop answered %s', async (answer, toast) => {
    const { session, log } = importer({ drops: [answer] });
    await session.dropPaths(['/x']);
    expect(log.at(-1)).toBe(toast);
    expect(session.snapshot().reading).toBe(false);
  });

  it('a drop without paths does nothing', () => {
    const { session, log } = importer();
    session.native({ type: 'drop', paths: [], position: { x: 0, y: 0 } });
    expect(log).toEqual([]);
  });
});

describe('import', () => {
  it.each([
    [{ ok: true, message: 'Published' }, ['games outdated']],
    [{ ok: false, message: 'No release ZIPs found. Export the game first, then import again.' }, ['games outdated', 'toast error No release ZIPs found. Export the game first, then import again.']],
    [{ ok: false, message: '' }, ['games outdated', "toast error Game doesn't exist"]],
    [new Error('Project folder not found: /home/dev/alpha'), ['games outdated', "toast error Game doesn't exist"]],
    ['Upload failed (413)', ['games outdated', 'toast error Upload failed (413)']],
  ])('answer %s', async (publish, tail) => {
    const { session, log } = importer({ publish });
    await session.publish(A);
    expect(log).toEqual(['publish_game /home/dev/alpha Alpha', ...tail]);
  });
});
