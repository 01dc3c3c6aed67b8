import type { GameRole } from '../bridge/games';
import { failureText } from './failureText';

export interface LaunchPorts {
  launch(gameId: string, role: GameRole, hostIp?: string | null): Promise<string>;
  toast(text: string, level?: 'info' | 'error'): void;
}

/** Starts a game; a failure is shown here and reported as false. The success text is not shown. */
export async function launchStep(ports: LaunchPorts, gameId: string, game: string, role: GameRole, hostIp?: string | null): Promise<boolean> {
  try {
    await ports.launch(gameId, role, hostIp);
    return true;
  } catch (reason) {
    const text = failureText(reason);
    ports.toast(text ? `Couldn't launch ${game}: ${text}` : `Couldn't launch ${game}`, 'error');
    return false;
  }
}
