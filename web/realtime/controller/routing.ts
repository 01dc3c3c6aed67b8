// Where an incoming signaling message goes, in the order the realtime controller checks it.
import type { SignalMessage } from '../types';

export type Route =
  /** "ring", "accept", "reject", "cancel", "end" of kind "screen". */
  | 'screen'
  /** "offer", "answer", "ice" of kind "screen": only from the current screen partner. */
  | 'screen-negotiation'
  | 'remote-control'
  /** A voice ring from any friend's room. */
  | 'voice-ring'
  /** Every other call message: only from the current pair. */
  | 'voice'
  | 'game-invite'
  | 'game-accept'
  | 'game-reject'
  | 'media-sync'
  | 'ignored';

const CALL_SIGNALS = new Set(['accept', 'reject', 'cancel', 'end']);
const NEGOTIATION = new Set(['offer', 'answer', 'ice']);
const REMOTE_CONTROL = new Set(['remote-control-request', 'remote-control-accept', 'remote-control-reject', 'remote-control-end']);

export function routeOf(message: SignalMessage): Route {
  const { t } = message;
  const screen = message.kind === 'screen';
  if (t === 'ring') return screen ? 'screen' : 'voice-ring';
  if (CALL_SIGNALS.has(t)) return screen ? 'screen' : 'voice';
  if (REMOTE_CONTROL.has(t)) return 'remote-control';
  if (NEGOTIATION.has(t)) return screen ? 'screen-negotiation' : 'voice';
  switch (t) {
    case 'game-invite':
    case 'game-accept':
    case 'game-reject':
    case 'media-sync':
      return t;
    default:
      return 'ignored';
  }
}

/** `gameId` and `game` of a game invitation or acceptance, when both are texts. */
export function gameOf(message: SignalMessage): { gameId: string; game: string } | null {
  const { gameId, game } = message;
  if (typeof gameId !== 'string' || gameId === '' || typeof game !== 'string') return null;
  return { gameId, game };
}

const MEDIA_ACTIONS = new Set(['play', 'pause', 'seek', 'sync']);

/** A playback synchronisation message with every member of the right type. */
export function isMediaSync(message: SignalMessage): boolean {
  const { url, action, position, at } = message;
  return (
    typeof url === 'string' &&
    typeof action === 'string' &&
    MEDIA_ACTIONS.has(action) &&
    typeof position === 'number' &&
    Number.isFinite(position) &&
    typeof at === 'number' &&
    Number.isFinite(at)
  );
}
