import { describe, expect, it } from 'vitest';
import type { NetworkReport } from '../bridge/commandTypes';
import { ConnectionCheck, fixItBlocker, ispProblem, ispTail, ratingColour, statusOf, tilesOf } from './connectionCheck';
import { routerSteps } from './routerSteps';

function report(change: Partial<NetworkReport>): NetworkReport {
  return {
    online: true,
    local_ips: ['192.168.1.5'],
    public_ip: '11.22.33.2',
    nat_type: 'cone',
    cgnat: false,
    double_nat: false,
    upnp: false,
    can_host: true,
    host_ready: false,
    needs_port_forward: true,
    rating: 4,
    blockers: ['port_forward'],
    summary: "You can host — you'll need to forward one port on your router.",
    advice: [],
    ...change,
  };
}

describe('what the Connection check shows of a record', () => {
  it.each([
    ['ready', { host_ready: true }, 'Ready for direct calls'],
    ['almost', { host_ready: false, can_host: true }, 'Almost there — one fix needed'],
    ['blocked', { host_ready: false, can_host: false }, 'Direct calls blocked by your network'],
  ])('status %s', (level, change, text) => {
    expect(statusOf(report(change))).toMatchObject({ level, text });
  });

  it.each([
    [5, 'green'],
    [4, 'green'],
    [3, 'cyan'],
    [2, 'amber'],
    [1, 'red'],
    [0, 'red'],
  ])('rating %i is %s', (rating, colour) => {
    expect(ratingColour(rating)).toBe(colour);
  });

  it('tiles of an offline record and of a marked one', () => {
    const offline = report({ online: false, public_ip: null, nat_type: 'unknown', can_host: false, needs_port_forward: false, blockers: [], rating: 0 });
    expect(tilesOf(offline).map((t) => `${t.label}=${t.value}${t.marked ? '!' : ''}`)).toEqual([
      'Public IP=—',
      'NAT type=Unknown',
      'CGNAT=No',
      'Double NAT=No',
      'UPnP auto-port=Off',
      'Port forward=No',
    ]);
    const worst = report({ nat_type: 'symmetric', cgnat: true, double_nat: true, upnp: true, needs_port_forward: true });
    expect(tilesOf(worst).map((t) => `${t.value}${t.marked ? '!' : ''}`)).toEqual(['11.22.33.2', 'Symmetric (strict)!', 'Yes!', 'Yes!', 'On', 'Needed!']);
    expect(tilesOf(report({ nat_type: 'open' }))[1]?.value).toBe('Open (no NAT)');
    expect(tilesOf(report({ nat_type: 'cone' }))[1]?.value).toBe('Cone (P2P-friendly)');
  });

  it('an ISP problem hides the fix-it box, even with a double NAT', () => {
    const cgnat = report({ cgnat: true, nat_type: 'symmetric', double_nat: true, blockers: ['cgnat', 'symmetric', 'double_nat'] });
    expect(ispProblem(cgnat)).toEqual({ cgnat: true });
    expect(fixItBlocker(cgnat)).toBeNull();
    expect("This one's your ISP" + ispTail(true)).toBe(
      "This one's your ISP, not your router (they share your public address — CGNAT). You can't fix it in a router app. Options: ask your ISP for a public/bridged IP, or have your friend be the host.",
    );
    expect(ispTail(false)).toContain(' (symmetric NAT). ');
    expect(ispProblem(report({ nat_type: 'symmetric', blockers: ['symmetric'] }))).toEqual({ cgnat: false });
  });

  it.each([
    [['double_nat', 'port_forward'], 'double_nat'],
    [['port_forward'], 'port_forward'],
    [['double_nat'], 'double_nat'],
    [[], null],
  ])('blockers %j: the fix-it box addresses %s', (blockers, expected) => {
    expect(fixItBlocker(report({ blockers }))).toBe(expected);
  });

  it('router steps, and the fallback of a router without steps', () => {
    expect(routerSteps('tplink', 'double_nat')).toEqual(['Put your ISP modem in Bridge Mode so only the TP-Link does NAT.', 'Re-run this check.']);
    expect(routerSteps('att', 'port_forward')).toEqual([
      "192.168.1.254 → Firewall → NAT/Gaming → pick this device and add a custom service on Brisel's port.",
      'Re-run this check.',
    ]);
    expect(routerSteps('nosuch', 'port_forward')).toEqual(["No steps for this router yet — use the 'Other / not sure' option."]);
  });
});

describe('a check', () => {
  it('clears the record and router while it runs, then keeps the answer or nothing', async () => {
    let answer: (r: NetworkReport) => void = () => undefined;
    let fail = false;
    const check = new ConnectionCheck(() => (fail ? Promise.reject(new Error('aborted')) : new Promise((resolve) => (answer = resolve))));
    const first = check.start();
    expect(check.snapshot()).toEqual({ report: null, running: true, router: null });
    answer(report({}));
    await first;
    check.chooseRouter('asus');
    expect(check.snapshot()).toMatchObject({ running: false, router: 'asus', report: { rating: 4 } });

    const second = check.start();
    expect(check.snapshot()).toEqual({ report: null, running: true, router: null });
    answer(report({ rating: 2 }));
    await second;
    expect(check.snapshot().report?.rating).toBe(2);

    fail = true;
    await check.start();
    expect(check.snapshot()).toEqual({ report: null, running: false, router: null });
  });
});
