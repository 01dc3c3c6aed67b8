// The Connection check and Tailscale setup dialogs in real Chromium against a real brisel-server
// on loopback. The page gets a stand-in desktop bridge whose network_probe and system_identity
// answer what the test hands them (the real commands run in the native tests); its URL opener
// records what it is asked to open.
import { expect, test, type BrowserContext, type Page } from '@playwright/test';
import { friendsOnServer, signInTo } from '../settings/settingsPage';
import { startMessagingServer, type MessagingServer } from '../messaging/messagingServer';

let server: MessagingServer;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  server = await startMessagingServer();
});

test.afterAll(async () => {
  await server?.stop();
});

// window.__probe: the answers network_probe will give, in order ("fail" rejects); each call waits
// for window.__release() so the waiting state can be seen. window.__opened: opener calls.
const BRIDGE_STANDIN = `
  window.__probe = [];
  window.__opened = [];
  window.__identityCalls = 0;
  window.__identity = { os_user: 'dev', tailscale_ip: '100.64.0.5' };
  let releases = [];
  window.__release = () => { const r = releases; releases = []; r.forEach((f) => f()); return r.length; };
  window.__BRISEL__ = {
    invoke(name) {
      if (name === 'network_probe') {
        const next = window.__probe.shift();
        return new Promise((resolve, reject) => releases.push(() =>
          next === 'fail' ? reject('network_probe failed: aborted') : resolve(JSON.stringify(next))));
      }
      if (name === 'system_identity') { window.__identityCalls++; return Promise.resolve(JSON.stringify(window.__identity)); }
      return Promise.reject(name + ' is not available yet.');
    },
    platform(facility, args) {
      if (facility === 'opener.open') { window.__opened.push(JSON.parse(args).url); return Promise.resolve('null'); }
      return Promise.reject(facility + ' is not available here.');
    },
    listen() { return () => {}; },
    ready() {},
  };
`;

const CONE_DOUBLE_NO_UPNP = {
  online: true,
  local_ips: ['192.168.77.10'],
  public_ip: '11.22.33.1',
  nat_type: 'cone',
  cgnat: false,
  double_nat: true,
  upnp: false,
  can_host: true,
  host_ready: false,
  needs_port_forward: true,
  rating: 2,
  blockers: ['double_nat', 'port_forward'],
  summary: 'Double NAT (two routers). Hostable, but needs a port opened or bridge mode.',
  advice: [],
};

const CGNAT_SYMMETRIC = {
  ...CONE_DOUBLE_NO_UPNP,
  public_ip: '100.64.0.2',
  nat_type: 'symmetric',
  cgnat: true,
  can_host: false,
  needs_port_forward: false,
  rating: 1,
  blockers: ['cgnat', 'symmetric', 'double_nat'],
  summary: "Your ISP shares your address (CGNAT). You can't host — have your friend host.",
};

async function openAs(context: BrowserContext, me: string, friend: string): Promise<Page> {
  await context.addInitScript(BRIDGE_STANDIN);
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  await signInTo(page, me, friend);
  return page;
}

async function friendOption(page: Page, entry: string): Promise<void> {
  await page.getByRole('button', { name: 'Friend options' }).click();
  await page.getByRole('button', { name: new RegExp(`^${entry}`) }).click();
}

test('Connection check: waiting, verdict, router steps, failure and the ISP box', async ({ context }) => {
  await friendsOnServer(server, 'nia', 'noa');
  const page = await openAs(context, 'nia', 'noa');
  await page.evaluate((records) => ((window as unknown as { __probe: unknown[] }).__probe = records), [CONE_DOUBLE_NO_UPNP, 'fail', CGNAT_SYMMETRIC]);

  await friendOption(page, 'Check connection');
  const dialog = page.getByRole('dialog', { name: 'Connection check' });
  await expect(dialog.getByText('How your network affects direct (peer-to-peer) calls.')).toBeVisible();
  await expect(dialog.getByText('Checking your network…')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Re-check' })).toBeDisabled();
  await page.waitForFunction(() => (window as unknown as { __release(): number }).__release() === 1);

  await expect(dialog.getByText('Almost there — one fix needed')).toBeVisible();
  await expect(dialog.getByText('Double NAT (two routers). Hostable, but needs a port opened or bridge mode.')).toBeVisible();
  await expect(dialog.getByText('2/5', { exact: true })).toBeVisible();
  await expect(dialog.getByTitle('2 / 5')).toHaveAttribute('data-colour', 'amber');
  await expect(dialog.locator('[data-filled="yes"]')).toHaveCount(2);
  const tile = (label: string) => dialog.getByLabel(label, { exact: true });
  await expect(tile('Public IP')).toContainText('11.22.33.1');
  await expect(tile('NAT type')).toContainText('Cone (P2P-friendly)');
  await expect(tile('Double NAT').locator('[data-marked]')).toHaveText('Yes');
  await expect(tile('Double NAT').locator('[data-marked]')).toHaveAttribute('data-marked', 'yes');
  await expect(tile('UPnP auto-port')).toContainText('Off');
  await expect(tile('Port forward').locator('[data-marked]')).toHaveAttribute('data-marked', 'yes');
  const fix = dialog.getByRole('region', { name: 'Fix it' });
  await expect(fix.getByRole('heading')).toHaveText('Fix it — Two routers are stacked (Double NAT) — one needs to step aside.');
  await expect(fix.getByText('Pick your router or gateway for exact steps:')).toBeVisible();
  await expect(fix.getByRole('button')).toHaveText([
    'eero (Amazon)',
    'Xfinity / Comcast (xFi)',
    'AT&T (BGW210 / Arris)',
    'Netgear (Nighthawk / Orbi)',
    'TP-Link',
    'ASUS',
    'Google / Nest WiFi',
    'Other / not sure',
  ]);
  await fix.getByRole('button', { name: 'TP-Link' }).click();
  await expect(fix.getByRole('listitem')).toHaveText(['Put your ISP modem in Bridge Mode so only the TP-Link does NAT.', 'Re-run this check.']);
  await fix.getByRole('button', { name: '← different router' }).click();
  await expect(fix.getByText('Pick your router or gateway for exact steps:')).toBeVisible();
  await expect(dialog.getByText('The bars rate how ready you are for direct calls. Aim for 4–5.', { exact: false })).toBeVisible();

  // A failed call: no record, and "Try again" starts the next check.
  await dialog.getByRole('button', { name: 'Re-check' }).click();
  await page.waitForFunction(() => (window as unknown as { __release(): number }).__release() === 1);
  await expect(dialog.getByText("Couldn't read your network.")).toBeVisible();
  await dialog.getByRole('button', { name: 'Try again' }).click();
  await page.waitForFunction(() => (window as unknown as { __release(): number }).__release() === 1);
  await expect(dialog.getByText('Direct calls blocked by your network')).toBeVisible();
  await expect(dialog.getByText(/^This one's your ISP, not your router \(they share your public address — CGNAT\)\./)).toBeVisible();
  await expect(dialog.getByRole('region', { name: 'Fix it' })).toHaveCount(0);
  await expect(dialog.getByTitle('1 / 5')).toHaveAttribute('data-colour', 'red');

  // Closing keeps the last record for the next opening only until a check starts.
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toBeHidden();
});

test('Tailscale setup: both sides, the steps through the opener, the message, Open Games', async ({ context }) => {
  await friendsOnServer(server, 'tia', 'tom');
  // tom's app reported a tailnet address with its heartbeat.
  expect((await server.api('/friends/heartbeat', { name: 'tom', tailscale_ip: '100.101.2.3', os_user: 'tom' }, { user: 'tom' })).ok).toBe(true);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  const page = await openAs(context, 'tia', 'tom');

  await friendOption(page, 'Tailscale setup');
  const dialog = page.getByRole('dialog', { name: 'Tailscale setup' });
  await expect(dialog.getByLabel('This computer', { exact: true })).toContainText('100.64.0.5');
  await expect(dialog.getByLabel('This computer', { exact: true })).toHaveAttribute('data-ok', 'yes');
  await expect(dialog.getByLabel('Friend', { exact: true })).toContainText('@tom');
  await expect(dialog.getByLabel('Friend', { exact: true })).toContainText('100.101.2.3');
  await expect(dialog.getByText('Ready. Both sides have Tailnet addresses. Games and direct controls can use Tailscale automatically.')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Open Games' })).toBeVisible();

  // The heartbeat carried my identity: tom sees my address.
  await expect
    .poll(async () => {
      const answer = await server.api('/friends/list/tom', undefined, { user: 'tom' });
      return JSON.stringify(answer);
    })
    .toContain('100.64.0.5');

  await dialog.getByRole('button', { name: 'Open download' }).click();
  await dialog.getByRole('button', { name: 'Sharing info' }).click();
  expect(await page.evaluate(() => (window as unknown as { __opened: string[] }).__opened)).toEqual([
    'https://tailscale.com/download',
    'https://tailscale.com/kb/1084/sharing',
  ]);

  await dialog.getByLabel('Friend email or Tailscale login').fill('tom@example.org');
  await dialog.getByLabel('Brisel backend URL').fill('https://play.example.org');
  await dialog.getByRole('button', { name: 'Copy setup message' }).click();
  await expect(dialog.getByRole('button', { name: 'Copied setup message' })).toBeVisible();
  await expect(page.getByText('Copied Tailscale setup message.')).toBeVisible();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied.split('\n').slice(0, 4)).toEqual(['Brisel Tailscale setup', 'Friend: tom', 'Backend URL: https://play.example.org', 'Invite email/user: tom@example.org']);
  expect(copied.split('\n')).toHaveLength(12);
  expect(await page.evaluate(() => localStorage.getItem('brisel.tailnetSetup.backendUrl'))).toBe('https://play.example.org');

  // A forced check asks the native side again; without an address the dialog is not ready.
  const calls = await page.evaluate(() => (window as unknown as { __identityCalls: number }).__identityCalls);
  await page.evaluate(() => ((window as unknown as { __identity: unknown }).__identity = { os_user: 'dev', tailscale_ip: '' }));
  await dialog.getByRole('button', { name: 'Check again' }).click();
  await expect(dialog.getByLabel('This computer', { exact: true })).toContainText('No Tailscale IP found yet');
  expect(await page.evaluate(() => (window as unknown as { __identityCalls: number }).__identityCalls)).toBe(calls + 1);
  await expect(dialog.getByText(/^Not ready yet\. Finish the invite\/accept step/)).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Open Games' })).toHaveCount(0);
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toBeHidden();

  // The settings' opener: for the friend of the open conversation; the URL field kept its text.
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('dialog', { name: 'Settings' }).getByRole('button', { name: 'Open Tailscale setup' }).click();
  await expect(dialog.getByLabel('Friend', { exact: true })).toContainText('@tom');
  await expect(dialog.getByRole('button', { name: 'Copy setup message' })).toBeVisible();
  await expect(dialog.getByLabel('Brisel backend URL')).toHaveValue('https://play.example.org');
});
