// The game dialogs of the signed-in window: Games, "Invite sent", "Game invite" and Import.
import * as Dialog from '@radix-ui/react-dialog';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useSyncExternalStore } from 'react';
import { isDesktopShell } from '../bridge/nativeBridge';
import { shownName, type Friend } from '../messaging/api/types';
import type { RealtimeController } from '../realtime/controller/realtimeController';
import { showToast } from '../ui/toast/toastStore';
import { progressText, type GameProgress } from './gameProgress';
import { GameTile } from './GameTile';
import { fetchGames, GAMES_KEEP_MS, GAMES_KEY, GAMES_POLL_MS } from './gamesApi';
import type { GamesWindow } from './gamesWindow';
import { versionText } from './versionText';
import './games.css';

function useStore<T>(store: { subscribe(l: () => void): () => void; snapshot(): T }): T {
  return useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot);
}

function ProgressLine({ progress }: { progress: GameProgress | undefined }) {
  if (!progress) return null;
  const percent = progress.phase === 'download' && progress.total > 0 ? Math.min(100, (progress.done * 100) / progress.total) : 100;
  return (
    <div className="game-progress" role="status">
      <div className="game-progress__bar">
        <div className="game-progress__fill" style={{ width: `${percent}%` }} />
      </div>
      <span className="game-progress__text">{progressText(progress)}</span>
    </div>
  );
}

export function GamesLayer({ window: games, controller }: { window: GamesWindow; controller: RealtimeController }) {
  return (
    <>
      <GamesDialog games={games} />
      <InviteSentDialog games={games} />
      <GameInviteDialog games={games} controller={controller} />
      <ImportDialog games={games} />
    </>
  );
}

function GamesDialog({ games }: { games: GamesWindow }) {
  const { gamesFor } = useStore(games.games);
  const progress = useStore(games.progress);
  const open = gamesFor !== null;
  const list = useQuery({ queryKey: GAMES_KEY, queryFn: fetchGames, enabled: open, refetchInterval: open ? GAMES_POLL_MS : false, gcTime: GAMES_KEEP_MS });
  const friend: Friend | null = gamesFor;
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && games.games.closeGames()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog games-dialog">
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Games {friend ? `with ${shownName(friend)}` : ''}</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <Dialog.Description className="games-dialog__text">Published games available to play together.</Dialog.Description>
          {list.isPending && <p className="games-dialog__note">Loading…</p>}
          {list.data && list.data.length === 0 && <p className="games-dialog__note">No games published yet.</p>}
          <ul className="game-rows">
            {(list.data ?? []).map((g) => (
              <li key={g.game_id} className="game-row">
                <GameTile name={g.game} />
                <div className="game-row__body">
                  <strong>{g.game}</strong>
                  <span className="game-row__meta">
                    {versionText(g.version)} · {g.game_id}
                  </span>
                  <ProgressLine progress={progress.get(g.game_id)} />
                </div>
                <button type="button" className="button button--small" disabled={!friend} onClick={() => friend && games.games.invite(friend, g.game_id, g.game)}>
                  Invite
                </button>
              </li>
            ))}
          </ul>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function InviteSentDialog({ games }: { games: GamesWindow }) {
  const { sent, played } = useStore(games.games);
  const progress = useStore(games.progress);
  const shownFor = sent ?? null;
  const launching = played === null ? undefined : progress.get(played.gameId);
  return (
    <Dialog.Root open={shownFor !== null} onOpenChange={(next) => !next && games.games.forgetSent()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        {shownFor && (
          <Dialog.Content className="dialog dialog--small games-dialog">
            <Dialog.Title className="dialog__title">Invite sent</Dialog.Title>
            <Dialog.Description className="games-dialog__text">
              Waiting for {shownFor.friend} to accept <strong>{shownFor.game}</strong>.
            </Dialog.Description>
            <p className="games-pending">
              <span className="games-pending__marker" aria-hidden="true" />
              Invite is pending
            </p>
            <ProgressLine progress={progress.get(shownFor.gameId) ?? launching} />
            <div className="games-dialog__buttons">
              <Dialog.Close className="button">Close</Dialog.Close>
              <button type="button" className="button button--primary" onClick={() => void games.games.launchSent()}>
                Launch game
              </button>
            </div>
          </Dialog.Content>
        )}
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function GameInviteDialog({ games, controller }: { games: GamesWindow; controller: RealtimeController }) {
  const snapshot = useSyncExternalStore(controller.subscribe, controller.snapshot, controller.snapshot);
  const progress = useStore(games.progress);
  const invitation = snapshot.gameInvitation;
  return (
    <Dialog.Root open={invitation !== null} onOpenChange={(next) => !next && games.games.decline()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        {invitation && (
          <Dialog.Content className="dialog dialog--small games-dialog">
            <Dialog.Title className="dialog__title">Game invite</Dialog.Title>
            <Dialog.Description className="games-dialog__text">
              @{invitation.from} wants to play <strong>{invitation.game}</strong> with you.
            </Dialog.Description>
            <ProgressLine progress={progress.get(invitation.gameId)} />
            <div className="games-dialog__buttons">
              <button type="button" className="button" onClick={() => games.games.decline()}>
                Decline
              </button>
              <button type="button" className="button button--primary" onClick={() => void games.games.play(invitation)}>
                Play
              </button>
            </div>
          </Dialog.Content>
        )}
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function ImportDialog({ games }: { games: GamesWindow }) {
  const state = useStore(games.imports);
  const imports = games.imports;
  useEffect(() => (state.open ? games.importOpened() : undefined), [state.open, games]);
  const rows = imports.rows();
  return (
    <Dialog.Root open={state.open} onOpenChange={(next) => !next && imports.hide()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog games-dialog">
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Import a game</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <Dialog.Description className="games-dialog__text">Brisel auto-detects Godot, Unity &amp; other in-development games on your computer.</Dialog.Description>
          <div
            className="game-drop"
            data-highlighted={state.highlighted}
            onDragEnter={(e) => {
              e.preventDefault();
              imports.setHighlight(true);
            }}
            onDragOver={(e) => {
              e.preventDefault();
              imports.setHighlight(true);
            }}
            onDragLeave={() => imports.setHighlight(false)}
            onDrop={(e) => {
              e.preventDefault();
              imports.setHighlight(false);
              // In the shell the native drop event carries the paths; a page drop has none.
              if (!isDesktopShell()) showToast('Game folder drop works in the desktop app.');
            }}
          >
            {state.reading ? 'Reading dropped project...' : 'Drop a Godot, Unity, or Unreal project folder here'}
          </div>
          {state.scanning && <p className="games-dialog__note">Scanning your computer…</p>}
          {!state.scanning && rows.length === 0 && <p className="games-dialog__note">No game projects found.</p>}
          {!state.scanning && rows.length > 0 && (
            <ul className="game-rows">
              {rows.map((p) => (
                <li key={p.path} className="game-row">
                  <GameTile name={p.name} />
                  <div className="game-row__body">
                    <strong>{p.name}</strong>
                    <span className="game-row__meta">
                      <span className="game-row__badge">{p.engine}</span> {p.path}
                    </span>
                  </div>
                  <button type="button" className="button button--small" onClick={() => void imports.publish(p)}>
                    Import
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div className="games-dialog__footer">
            <span>Live filesystem scan</span>
            <button type="button" className="button button--small" onClick={() => void imports.rescan()}>
              Rescan
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The "Games" button of the conversation header. */
export function GamesButton({ window: games, friend }: { window: GamesWindow; friend: Friend | null }) {
  return (
    <button type="button" className="button button--small" disabled={!friend} onClick={() => friend && games.games.openGames(friend)}>
      Games
    </button>
  );
}
