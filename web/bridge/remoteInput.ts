import type { RemoteControlInput } from './commandTypes';
import { invokeCommand, isDesktopShell } from './nativeBridge';

export const REMOTE_INPUT_DESKTOP_ONLY = 'Remote control input only works in the desktop app.';

/** Hands a batch of control events, exactly as received, to the native input injection. */
export async function remoteControlInputBatch(events: readonly RemoteControlInput[]): Promise<string> {
  if (!isDesktopShell()) throw new Error(REMOTE_INPUT_DESKTOP_ONLY);
  if (events.length === 0) return 'no remote input';
  return invokeCommand<string>('remote_control_input_batch', { events });
}
