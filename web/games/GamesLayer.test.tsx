// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RealtimeController } from '../realtime/controller/realtimeController';
import { IDLE_SCREEN, IDLE_VOICE, NO_PAIR, type RealtimeSnapshot } from '../realtime/types';
import { GameProgressStore } from './gameProgress';
import { GameSession } from './gameSession';
import { GamesLayer } from './GamesLayer';
import type { GamesWindow } from './gamesWindow';
import { ImportSession } from './importSession';

vi.mock('./gamesApi', async (original) => ({
  ...(await original<typeof import('./gamesApi')>()),
  fetchGames: () =>
    Promise.resolve([
      { game_id: 'space-race', game: 'Space Race', version: '0123456789abcdef' },
      { game_id: 'duel', game: 'Duel' },
    ]),
}));

const BOB = { name: 'bob', display: 'Bob B', ip: '100.64.0.2' };

function layer(invitation: RealtimeSnapshot['gameInvitation'] = null) {
  const log: string[] = [];
  const games = new GameSession({
    launch: () => Promise.resolve('Launched'),
    stop: () => Promise.resolve('Stopped'),
    toast: (text) => log.push(`toast ${text}`),
    openTailscaleSetup: () => undefined,
    friends: () => [BOB],
    signals: {
      inviteGame: (id) => log.push(`invite ${id}`),
      acceptGame: () => log.push('accept'),
      rejectGame: () => log.push('reject'),
      currentPeer: () => 'bob',
    },
  });
  const imports = new ImportSession({
    detect: () => Promise.resolve([]),
    detectPaths: () => Promise.resolve([]),
    publish: () => Promise.resolve({ ok: true, message: '' }),
    gamesChanged: () => undefined,
    toast: () => undefined,
    now: () => 0,
  });
  const progress = new GameProgressStore();
  const window: GamesWindow = { games, imports, progress, start() {}, dispose() {}, importOpened: () => () => undefined };
  const snapshot: RealtimeSnapshot = { pair: NO_PAIR, voice: IDLE_VOICE, muted: false, screen: IDLE_SCREEN, gameInvitation: invitation, callLeader: '' };
  const controller = { subscribe: () => () => undefined, snapshot: () => snapshot } as unknown as RealtimeController;
  render(
    <QueryClientProvider client={new QueryClient()}>
      <GamesLayer window={window} controller={controller} />
    </QueryClientProvider>,
  );
  return { games, imports, progress, log };
}

afterEach(cleanup);

describe('game dialogs', () => {
  it('lists the games with their versions and progress, then shows the sent invitation', async () => {
    const { games, progress, log } = layer();
    games.openGames(BOB);
    expect(await screen.findByText('Games with Bob B')).toBeTruthy();
    expect(screen.getByText('Published games available to play together.')).toBeTruthy();
    expect(await screen.findByText('v01234567 · space-race')).toBeTruthy();
    expect(screen.getByText('v? · duel')).toBeTruthy();
    progress.take({ gameId: 'duel', phase: 'download', done: 1048576, total: 4194304 });
    expect(await screen.findByText('Downloading 1.0 of 4.0 MB (25%)')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Invite' })[0]!);
    expect(log).toEqual(['invite space-race']);
    const waiting = await screen.findByText(/Waiting for Bob B to accept/);
    expect(waiting.textContent).toBe('Waiting for Bob B to accept Space Race.');
    expect(screen.getByText('Invite is pending')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(games.snapshot().sent).toBeNull();
  });

  it('closing the "Game invite" dialog declines it', async () => {
    const { log } = layer({ from: 'bob', gameId: 'duel', game: 'Duel' });
    const text = await screen.findByText(/wants to play/);
    expect(text.textContent).toBe('@bob wants to play Duel with you.');
    fireEvent.keyDown(text, { key: 'Escape' });
    expect(log).toEqual(['reject']);
  });

  it('the Import dialog scans and shows its empty state', async () => {
    const { imports } = layer();
    imports.show();
    expect(await screen.findByText('Import a game')).toBeTruthy();
    expect(screen.getByText('Drop a Godot, Unity, or Unreal project folder here')).toBeTruthy();
    expect(await screen.findByText('No game projects found.')).toBeTruthy();
    expect(screen.getByText('Live filesystem scan')).toBeTruthy();
  });
});
