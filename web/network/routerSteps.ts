// The fix-it steps per router for the two blockers a router app can fix. The admin host names
// and LAN addresses are the usual factory ones of each brand.

export type FixableBlocker = 'double_nat' | 'port_forward';

export interface Router {
  readonly id: string;
  readonly name: string;
  readonly steps: Partial<Record<FixableBlocker, readonly string[]>>;
}

const WOW_ARRIS_ADMIN = '192.168.0.1';
const ATT_ADMIN = '192.168.1.254';
const NETGEAR_HOST = 'routerlogin.net';
const NETGEAR_ADMIN = '192.168.1.1';
const TPLINK_HOST = 'tplinkwifi.net';
const ASUS_HOST = 'router.asus.com';
const COMMON_ADMINS = ['192.168.0.1', '192.168.1.1'].join(' or ');

export const NO_STEPS_TEXT = "No steps for this router yet — use the 'Other / not sure' option.";

export const ROUTERS: readonly Router[] = [
  {
    id: 'eero',
    name: 'eero (Amazon)',
    steps: {
      double_nat: [
        `The clean fix is to stop your ISP box from also doing NAT. Log into your ISP gateway (WOW/Arris is usually ${WOW_ARRIS_ADMIN}) and turn on Bridge Mode / IP Passthrough — or call the ISP and ask them to 'put the modem in bridge mode'.`,
        'Leave the eero as-is (it keeps doing the WiFi).',
        'Reboot both boxes, then re-run this check — Double NAT should read No.',
      ],
      port_forward: [
        'Open the eero app → Settings (gear) → Network Settings → Reservations & Port Forwarding.',
        "Reserve an IP for this computer, then forward Brisel's port (UDP) to it.",
        'Re-run this check.',
      ],
    },
  },
  {
    id: 'xfinity',
    name: 'Xfinity / Comcast (xFi)',
    steps: {
      double_nat: [
        "If you use your own router behind the Xfinity gateway, enable Bridge Mode on the gateway: xFi app → More → See Network → Advanced Settings → Bridge Mode (this turns off the gateway's WiFi).",
        'Reboot and re-run this check.',
      ],
      port_forward: [
        "xFi app → More → See Network → Advanced Settings → Port Forwarding → add Brisel's port for this computer.",
        'Re-run this check.',
      ],
    },
  },
  {
    id: 'att',
    name: 'AT&T (BGW210 / Arris)',
    steps: {
      double_nat: [
        `AT&T gateways: go to ${ATT_ADMIN} → Firewall → IP Passthrough → set to Passthrough for your router. That removes the double NAT.`,
        'Reboot and re-run this check.',
      ],
      port_forward: [
        `${ATT_ADMIN} → Firewall → NAT/Gaming → pick this device and add a custom service on Brisel's port.`,
        'Re-run this check.',
      ],
    },
  },
  {
    id: 'netgear',
    name: 'Netgear (Nighthawk / Orbi)',
    steps: {
      double_nat: [
        "You're likely behind your ISP's modem. Put that modem in Bridge Mode (its admin page or call the ISP) so only the Netgear does NAT.",
        'Re-run this check.',
      ],
      port_forward: [
        `Go to ${NETGEAR_HOST} (or ${NETGEAR_ADMIN}) → Advanced → Advanced Setup → UPnP → turn ON (easiest).`,
        'Re-run this check.',
      ],
    },
  },
  {
    id: 'tplink',
    name: 'TP-Link',
    steps: {
      double_nat: ['Put your ISP modem in Bridge Mode so only the TP-Link does NAT.', 'Re-run this check.'],
      port_forward: [`Go to ${TPLINK_HOST} → Advanced → NAT Forwarding → UPnP → turn ON.`, 'Re-run this check.'],
    },
  },
  {
    id: 'asus',
    name: 'ASUS',
    steps: {
      double_nat: ['Put your ISP modem in Bridge Mode so only the ASUS does NAT.', 'Re-run this check.'],
      port_forward: [`Go to ${ASUS_HOST} → WAN → Internet Connection → Enable UPnP = Yes.`, 'Re-run this check.'],
    },
  },
  {
    id: 'google',
    name: 'Google / Nest WiFi',
    steps: {
      double_nat: [
        'Google WiFi flags Double NAT itself: Google Home app → WiFi → Settings → Advanced networking. The fix is to bridge your ISP modem.',
        'Re-run this check.',
      ],
      port_forward: [
        "Google Home app → WiFi → Settings → Advanced networking → Port management → add Brisel's port.",
        'Re-run this check.',
      ],
    },
  },
  {
    id: 'other',
    name: 'Other / not sure',
    steps: {
      double_nat: [
        `Two routers are chained (your ISP box + your own router). Log into the FIRST one (your ISP modem, often ${COMMON_ADMINS}) and turn on 'Bridge Mode' or 'IP Passthrough' — or call your ISP and ask them to do it.`,
        'Reboot everything and re-run this check.',
      ],
      port_forward: [
        `Log into your router (usually ${COMMON_ADMINS} in a browser). Look under Advanced / Firewall / NAT for 'UPnP' and turn it ON — that's the easiest fix. Otherwise 'Port Forwarding' → forward Brisel's port to this computer.`,
        'Re-run this check.',
      ],
    },
  },
];

/** A router's steps for `blocker`, or the one "no steps" step. */
export function routerSteps(routerId: string, blocker: FixableBlocker): readonly string[] {
  const steps = ROUTERS.find((r) => r.id === routerId)?.steps[blocker];
  return steps && steps.length > 0 ? steps : [NO_STEPS_TEXT];
}
