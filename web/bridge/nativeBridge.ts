// The page side of the desktop shell's bridge. The shell injects `window.__BRISEL__` before any
// page script runs; its absence means a plain browser.

export interface BriselBridge {
  /** One command; `args` and the answer are JSON text. Rejects with the command's error text. */
  invoke(name: string, args: string): Promise<string>;
  /** One platform facility, outside the command table. Same shapes as invoke. */
  platform(facility: string, args: string): Promise<string>;
  /** Native events with JSON text payloads. Returns the unsubscribe function. */
  listen(handler: (event: string, payload: string) => void): () => void;
  /** Tells the shell the page listens, so it delivers the events it held back. */
  ready(): void;
}

declare global {
  interface Window {
    __BRISEL__?: BriselBridge;
  }
}

export type CommandName =
  | 'detect_games'
  | 'detect_game_paths'
  | 'publish_game'
  | 'launch_game'
  | 'stop_game'
  | 'network_probe'
  | 'system_identity'
  | 'open_auto_fix'
  | 'open_artifact'
  | 'pick_artifact_paths'
  | 'upload_artifact_paths'
  | 'remote_control_input'
  | 'remote_control_input_batch'
  | 'check_brisel_update'
  | 'install_brisel_update';

/**
 * Commands that only the Linux desktop build offers, beside the fifteen: its webview has no
 * WebRTC, so native engines carry the voice call and capture the shared screen.
 */
export type LinuxMediaCommand =
  | 'voice_set_prefs'
  | 'voice_start_offer'
  | 'voice_start_answer'
  | 'voice_set_remote_sdp'
  | 'voice_add_remote_ice'
  | 'voice_set_muted'
  | 'voice_hangup'
  | 'native_screen_start'
  | 'native_screen_stop';

export type PlatformFacility =
  | 'opener.open'
  | 'clipboard.readImage'
  | 'autostart.isEnabled'
  | 'autostart.enable'
  | 'autostart.disable'
  | 'window.setFullscreen'
  | 'window.isFullscreen'
  | 'notification.show'
  | 'session.set';

export const NO_DESKTOP_BRIDGE = 'The Brisel desktop bridge is not available.';

export function desktopBridge(): BriselBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__BRISEL__;
}

export function isDesktopShell(): boolean {
  return desktopBridge() !== undefined;
}

/** The text of a rejection, whether it came as an Error or as a plain string. */
export function failureText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  return '';
}

function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(failureText(reason));
}

function parseAnswer<T>(text: string): T {
  return (text === '' ? null : JSON.parse(text)) as T;
}

/** Calls one of the fifteen commands; rejects with an Error carrying the command's text. */
export async function invokeCommand<T>(name: CommandName | LinuxMediaCommand, args: object = {}): Promise<T> {
  const bridge = desktopBridge();
  if (!bridge) throw new Error(NO_DESKTOP_BRIDGE);
  let answer: string;
  try {
    answer = await bridge.invoke(name, JSON.stringify(args));
  } catch (reason) {
    throw asError(reason);
  }
  return parseAnswer<T>(answer);
}

/** Calls one platform facility of the shell. */
export async function callPlatform<T>(facility: PlatformFacility, args: object = {}): Promise<T> {
  const bridge = desktopBridge();
  if (!bridge) throw new Error(NO_DESKTOP_BRIDGE);
  let answer: string;
  try {
    answer = await bridge.platform(facility, JSON.stringify(args));
  } catch (reason) {
    throw asError(reason);
  }
  return parseAnswer<T>(answer);
}
