// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { NetworkReport, SystemIdentity } from '../bridge/commandTypes';
import type { Friend } from '../messaging/api/types';
import { ConnectionCheck } from './connectionCheck';
import { ConnectionCheckDialog } from './ConnectionCheckDialog';
import { TailscaleCheck } from './tailscaleSetup';
import { TailscaleSetupDialog } from './TailscaleSetupDialog';

afterEach(cleanup);

const OPEN_READY: NetworkReport = {
  online: true,
  local_ips: ['11.22.33.130'],
  public_ip: '11.22.33.130',
  nat_type: 'open',
  cgnat: false,
  double_nat: false,
  upnp: true,
  can_host: true,
  host_ready: true,
  needs_port_forward: false,
  rating: 5,
  blockers: [],
  summary: 'Wide open — you can host with zero setup.',
  advice: ['Good to host — no action needed.'],
};

describe('Connection check dialog', () => {
  it('draws the bars, the all-set line and no box for a ready network', async () => {
    const check = new ConnectionCheck(async () => ({ ...OPEN_READY, rating: 4 }));
    await check.start();
    render(<ConnectionCheckDialog check={check} open onOpenChange={() => undefined} />);
    const dialog = screen.getByRole('dialog', { name: 'Connection check' });
    const rating = within(dialog).getByTitle('4 / 5');
    const bars = Array.from(rating.querySelectorAll('.netcheck__bar')) as HTMLElement[];
    expect(bars.map((b) => `${b.style.height}:${b.dataset.filled}`)).toEqual(['10px:yes', '14px:yes', '18px:yes', '22px:yes', '26px:no']);
    expect(rating.dataset.colour).toBe('green');
    expect(within(dialog).getByText('4/5')).toBeTruthy();
    expect(within(dialog).getByText("You're all set — nothing to change. Your friend can connect to you directly.")).toBeTruthy();
    expect(within(dialog).queryByRole('region', { name: 'Fix it' })).toBeNull();
    expect(within(dialog).queryByText(/ISP/)).toBeNull();
    // Neither advice nor local addresses are shown.
    expect(dialog.textContent).not.toContain('Good to host');
    expect(within(dialog).getAllByText('11.22.33.130')).toHaveLength(1);
  });

  it('shows the port-forward fix-it box and a router without steps falls back', async () => {
    const check = new ConnectionCheck(async () => ({
      ...OPEN_READY,
      nat_type: 'cone',
      upnp: false,
      host_ready: false,
      needs_port_forward: true,
      rating: 4,
      blockers: ['port_forward'],
    }));
    await check.start();
    render(<ConnectionCheckDialog check={check} open onOpenChange={() => undefined} />);
    const fix = screen.getByRole('region', { name: 'Fix it' });
    expect(within(fix).getByRole('heading').textContent).toBe('Fix it — Your router needs to open a door (UPnP is off).');
    fireEvent.click(within(fix).getByRole('button', { name: 'Other / not sure' }));
    expect(within(fix).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      "Log into your router (usually 192.168.0.1 or 192.168.1.1 in a browser). Look under Advanced / Firewall / NAT for 'UPnP' and turn it ON — that's the easiest fix. Otherwise 'Port Forwarding' → forward Brisel's port to this computer.",
      'Re-run this check.',
    ]);
    act(() => check.chooseRouter('no-such-router'));
    expect(within(fix).queryByRole('button', { name: '← different router' })).toBeNull();
  });
});

function setupDialog(opts: { friend: Friend | null; friendIsOpen: boolean; identity: SystemIdentity | null; copy?: () => Promise<void> }) {
  const opened: string[] = [];
  const toasts: string[] = [];
  const games: string[] = [];
  const check = new TailscaleCheck({ identity: async () => opts.identity, heartbeat: async () => undefined, refreshFriends: async () => undefined });
  const items = new Map<string, string>();
  render(
    <TailscaleSetupDialog
      check={check}
      open
      opening={1}
      friend={opts.friend}
      friendIsOpen={opts.friendIsOpen}
      serverBase="https://s1.example"
      store={{ getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v) }}
      onClose={() => games.push('closed')}
      onOpenGames={() => games.push('games')}
      openLink={async (url) => void opened.push(url)}
      copyText={opts.copy ?? (async () => undefined)}
      toast={(text, level) => toasts.push(`${level}: ${text}`)}
    />,
  );
  return { opened, toasts, games, items, dialog: screen.getByRole('dialog', { name: 'Tailscale setup' }) };
}

describe('Tailscale setup dialog', () => {
  it('Open Games only for the open conversation, closing this dialog first', async () => {
    const both = { friend: { name: 'bob', ip: '100.101.2.3' }, identity: { os_user: 'me', tailscale_ip: '100.64.0.5' } };
    const other = setupDialog({ ...both, friendIsOpen: false });
    await within(other.dialog).findByText('100.64.0.5');
    expect(within(other.dialog).queryByRole('button', { name: 'Open Games' })).toBeNull();
    cleanup();
    const open = setupDialog({ ...both, friendIsOpen: true });
    await within(open.dialog).findByText('100.64.0.5');
    fireEvent.click(within(open.dialog).getByRole('button', { name: 'Open Games' }));
    expect(open.games).toEqual(['closed', 'games']);
  });

  it('without a friend or identity: the waiting texts, the steps through the opener, a failed copy', async () => {
    const { dialog, opened, toasts, items } = setupDialog({
      friend: null,
      friendIsOpen: false,
      identity: null,
      copy: async () => {
        throw new Error('denied');
      },
    });
    await within(dialog).findByText('No Tailscale IP found yet');
    expect(within(dialog).getByText('Selected friend')).toBeTruthy();
    expect(within(dialog).getByText('Pick a friend, then have them join your tailnet')).toBeTruthy();
    expect(within(dialog).getByText(/^Not ready yet\./)).toBeTruthy();
    for (const button of ['Open download', 'Open Users', 'Open guide', 'Sharing info']) fireEvent.click(within(dialog).getByRole('button', { name: button }));
    expect(opened).toEqual([
      'https://tailscale.com/download',
      'https://login.tailscale.com/admin/users',
      'https://tailscale.com/kb/1371/invite-users',
      'https://tailscale.com/kb/1084/sharing',
    ]);
    const url = within(dialog).getByLabelText('Brisel backend URL') as HTMLInputElement;
    expect(url.value).toBe('https://s1.example');
    fireEvent.change(url, { target: { value: 'https://mine.example' } });
    expect(items.get('brisel.tailnetSetup.backendUrl')).toBe('https://mine.example');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Copy setup message' }));
    await within(dialog).findByRole('button', { name: 'Copy setup message' });
    await act(async () => undefined);
    expect(toasts).toEqual(["error: Couldn't copy setup message."]);
  });
});
