// What the Connection check dialog shows of a NetworkReport, and the dialog's state: the last
// record, whether a check runs, and the chosen router.
import type { NetworkReport } from '../bridge/commandTypes';
import type { FixableBlocker } from './routerSteps';

export type StatusLevel = 'ready' | 'almost' | 'blocked';

export interface Status {
  readonly level: StatusLevel;
  readonly icon: string;
  readonly text: string;
}

export function statusOf(report: NetworkReport): Status {
  if (report.host_ready) return { level: 'ready', icon: '✔', text: 'Ready for direct calls' };
  if (report.can_host) return { level: 'almost', icon: '⚠', text: 'Almost there — one fix needed' };
  return { level: 'blocked', icon: '⛔', text: 'Direct calls blocked by your network' };
}

export type BarColour = 'green' | 'cyan' | 'amber' | 'red';

export function ratingColour(rating: number): BarColour {
  if (rating >= 4) return 'green';
  if (rating === 3) return 'cyan';
  if (rating === 2) return 'amber';
  return 'red';
}

/** Bar n (1..5) is 6 + 4n pixels high. */
export function barHeight(n: number): number {
  return 6 + 4 * n;
}

export interface Tile {
  readonly label: string;
  readonly value: string;
  readonly marked: boolean;
}

const NAT_NAMES: Record<string, string> = {
  open: 'Open (no NAT)',
  cone: 'Cone (P2P-friendly)',
  symmetric: 'Symmetric (strict)',
};

export function tilesOf(report: NetworkReport): Tile[] {
  return [
    { label: 'Public IP', value: report.public_ip ?? '—', marked: false },
    { label: 'NAT type', value: NAT_NAMES[report.nat_type] ?? 'Unknown', marked: report.nat_type === 'symmetric' },
    { label: 'CGNAT', value: report.cgnat ? 'Yes' : 'No', marked: report.cgnat },
    { label: 'Double NAT', value: report.double_nat ? 'Yes' : 'No', marked: report.double_nat },
    { label: 'UPnP auto-port', value: report.upnp ? 'On' : 'Off', marked: false },
    { label: 'Port forward', value: report.needs_port_forward ? 'Needed' : 'No', marked: report.needs_port_forward },
  ];
}

export const ALL_SET_TEXT = "You're all set — nothing to change. Your friend can connect to you directly.";
export const CLOSING_TEXT =
  'The bars rate how ready you are for direct calls. Aim for 4–5. Both people can check their own; whoever rates higher should be the host.';

/** The ISP box's wording when an ISP problem blocks, else null. */
export function ispProblem(report: NetworkReport): { readonly cgnat: boolean } | null {
  if (!report.blockers.includes('symmetric') && !report.blockers.includes('cgnat')) return null;
  return { cgnat: report.cgnat };
}

export function ispTail(cgnat: boolean): string {
  return (
    ', not your router' +
    (cgnat ? ' (they share your public address — CGNAT)' : ' (symmetric NAT)') +
    ". You can't fix it in a router app. Options: ask your ISP for a public/bridged IP, or have your friend be the host."
  );
}

/** The blocker the fix-it box addresses: the first of double NAT and port forward, without an ISP problem. */
export function fixItBlocker(report: NetworkReport): FixableBlocker | null {
  if (ispProblem(report)) return null;
  for (const blocker of report.blockers) if (blocker === 'double_nat' || blocker === 'port_forward') return blocker;
  return null;
}

export const FIX_IT_HEADINGS: Record<FixableBlocker, string> = {
  double_nat: 'Fix it — Two routers are stacked (Double NAT) — one needs to step aside.',
  port_forward: 'Fix it — Your router needs to open a door (UPnP is off).',
};

export interface CheckState {
  readonly report: NetworkReport | null;
  readonly running: boolean;
  readonly router: string | null;
}

/** The dialog's state; it outlives the dialog, so the last record shows again on the next opening. */
export class ConnectionCheck {
  private state: CheckState = { report: null, running: false, router: null };
  private readonly listeners = new Set<() => void>();
  private runs = 0;

  constructor(private readonly probe: () => Promise<NetworkReport>) {}

  snapshot = (): CheckState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Clears the record and the router, measures, and keeps the record (none when the call fails). */
  async start(): Promise<void> {
    const run = ++this.runs;
    this.patch({ report: null, running: true, router: null });
    let report: NetworkReport | null = null;
    try {
      report = await this.probe();
    } catch {
      report = null;
    }
    if (run !== this.runs) return;  // a newer check has started meanwhile
    this.patch({ report, running: false });
  }

  chooseRouter(id: string | null): void {
    this.patch({ router: id });
  }

  private patch(change: Partial<CheckState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
