// The Tailscale setup dialog's logic: the tailnet test, the setup message, the stored backend
// URL, and the check (identity, one heartbeat, friend list refresh).
import type { SystemIdentity } from '../bridge/commandTypes';
import type { Friend } from '../messaging/api/types';

export const BACKEND_URL_KEY = 'brisel.tailnetSetup.backendUrl';

export const TAILSCALE_LINKS = {
  download: 'https://tailscale.com/download',
  users: 'https://login.tailscale.com/admin/users',
  inviteGuide: 'https://tailscale.com/kb/1371/invite-users',
  sharing: 'https://tailscale.com/kb/1084/sharing',
} as const;

export interface SetupStep {
  readonly title: string;
  readonly body: string;
  readonly link: string;
  readonly button: string;
}

export const SETUP_STEPS: readonly SetupStep[] = [
  {
    title: 'Install and sign in',
    body: 'Both people install Tailscale and sign in. Leave it running in the tray.',
    link: TAILSCALE_LINKS.download,
    button: 'Open download',
  },
  {
    title: 'Create the invite',
    body: 'On the host account, open Users, choose Invite external users, then use Copy invite link.',
    link: TAILSCALE_LINKS.users,
    button: 'Open Users',
  },
  {
    title: 'Use Member access',
    body: 'Give the invite Member access. Send the generated link to your friend and have them accept it.',
    link: TAILSCALE_LINKS.inviteGuide,
    button: 'Open guide',
  },
  {
    title: 'Check Brisel',
    body: 'After they accept, both apps should heartbeat a 100.x address. Press Check again here.',
    link: TAILSCALE_LINKS.sharing,
    button: 'Sharing info',
  },
];

export const READY_TEXT = 'Ready. Both sides have Tailnet addresses. Games and direct controls can use Tailscale automatically.';
export const NOT_READY_TEXT =
  'Not ready yet. Finish the invite/accept step, then press Check again. The Games button will open normally once the friend has a 100.x address.';

/** "100." then a second piece whose leading digits read 64 to 127; the rest is not examined. */
export function isTailnetAddress(text: string | null | undefined): boolean {
  if (!text) return false;
  const pieces = text.split('.');
  if (pieces[0] !== '100' || pieces.length < 2) return false;
  const digits = /^\d+/.exec(pieces[1] ?? '');
  if (!digits) return false;
  const second = Number(digits[0]);
  return second >= 64 && second <= 127;
}

export interface MessageInput {
  readonly friend: Friend | null;
  readonly login: string;
  readonly backendUrl: string;
  readonly serverBase: string;
}

/** The twelve (or eleven, without a login) lines for the friend, joined by line feeds. */
export function setupMessage({ friend, login, backendUrl, serverBase }: MessageInput): string {
  const typedLogin = login.trim();
  const lines = [
    'Brisel Tailscale setup',
    'Friend: ' + (friend?.display || friend?.name || typedLogin || 'friend'),
    'Backend URL: ' + (backendUrl.trim() || serverBase),
  ];
  if (typedLogin) lines.push('Invite email/user: ' + typedLogin);
  lines.push(
    '1. Install and sign in to Tailscale:',
    TAILSCALE_LINKS.download,
    '2. The Brisel host opens Tailscale Users and chooses Invite external users:',
    TAILSCALE_LINKS.users,
    '3. Generate/copy an invite link, send it to the friend, and have them accept it.',
    '4. Reopen Brisel and press Check again. When both machines show a 100.x IP, Games and control use it automatically.',
    'Tailscale invite guide:',
    TAILSCALE_LINKS.inviteGuide,
  );
  return lines.join('\n');
}

export interface UrlStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function storedBackendUrl(store: UrlStore | null, serverBase: string): string {
  try {
    return store?.getItem(BACKEND_URL_KEY) ?? serverBase;
  } catch {
    return serverBase;
  }
}

export function storeBackendUrl(store: UrlStore | null, url: string): void {
  try {
    store?.setItem(BACKEND_URL_KEY, url);
  } catch {
    // A full or refused storage only loses the remembered text.
  }
}

export interface SetupCheckDeps {
  identity(force: boolean): Promise<SystemIdentity | null>;
  heartbeat(): Promise<unknown>;
  refreshFriends(): Promise<unknown>;
}

export interface SetupState {
  readonly identity: SystemIdentity | null;
  readonly running: boolean;
}

/** The check of both sides: this computer's identity, one heartbeat, and a fresh friend list. */
export class TailscaleCheck {
  private state: SetupState = { identity: null, running: false };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: SetupCheckDeps) {}

  snapshot = (): SetupState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  async run(force: boolean): Promise<void> {
    this.patch({ running: true });
    let identity: SystemIdentity | null = null;
    try {
      identity = await this.deps.identity(force);
    } catch {
      identity = null;
    }
    this.patch({ identity });
    await this.deps.heartbeat().catch(() => undefined);
    await this.deps.refreshFriends().catch(() => undefined);
    this.patch({ running: false });
  }

  private patch(change: Partial<SetupState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
