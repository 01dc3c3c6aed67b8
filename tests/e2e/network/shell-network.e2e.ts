// The two network dialogs in the real desktop shell (brisel --automation under WebKitWebDriver
// and Xvfb) with the real commands: network_probe against a real coturn STUN server on loopback
// (the gateway search turned off: no gateway can exist here), and system_identity with a
// stand-in `tailscale` program first on PATH. The friend is played through the server.
import { expect, test } from '@playwright/test';
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { briselBinary, Display, freePort, Scratch, ShellSession, stopProcess, until } from '../shell/shellHarness.ts';
import { startMessagingServer, type MessagingServer } from '../messaging/messagingServer';

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary), `no desktop shell at ${briselBinary}`);

const display = new Display();
const scratch = new Scratch();
let server: MessagingServer;
let shell: ShellSession | undefined;
let stun: ChildProcess | undefined;

const clickEntry = (text: string) =>
  shell!.run(`Array.from(document.querySelectorAll('.option-entry')).find((e) => e.textContent.startsWith(arguments[0])).click();`, [text]);

test.beforeAll(async () => {
  test.setTimeout(120_000);
  server = await startMessagingServer({ desktopBundle: true });
  await display.start();
  const port = await freePort();
  stun = spawn('turnserver', ['-n', '--stun-only', '-L', '127.0.0.1', '-p', String(port), '--no-cli', '--no-tls', '--no-dtls', '--no-rfc5780',
    '--simple-log', '--pidfile', scratch.path('stun.pid'), '--log-file', scratch.path('stun.log'), '--db', scratch.path('stun.db')], { stdio: 'ignore' });
  await until('the STUN server', async () => execFileSync('ss', ['-Hnlu', `sport = :${port}`]).toString().includes(`:${port}`));
  mkdirSync(scratch.path('bin'));
  writeFileSync(scratch.path('bin', 'tailscale'), "#!/bin/sh\nprintf 'fd7a:115c:a1e0::5\\r\\n100.100.5.6\\r\\n'\n");
  chmodSync(scratch.path('bin', 'tailscale'), 0o755);
  const endpoint = `127.0.0.1:${port}`;
  const env = {
    ...scratch.userEnv(),
    BRISEL_AUTOMATION_WEB_DIR: server.desktopWebDir!,
    BRISEL_STUN_SERVERS: [endpoint, endpoint, endpoint].join(','),
    BRISEL_UPNP_DISCOVERY: 'off',
    USER: ' shelldev ',
    PATH: `${scratch.path('bin')}:${process.env.PATH}`,
  };
  shell = new ShellSession(display, env);
  await shell.start();
});

test.afterAll(async () => {
  await shell?.stop();
  await stopProcess(stun);
  await display.stop();
  await server?.stop();
  scratch.dispose();
});

test('Connection check and Tailscale setup with the real commands', async () => {
  test.setTimeout(120_000);
  await server.api('/friends/register', { name: 'sam', display: 'sam', password: 'hunter22', role: 'user', mode: 'create' });
  await shell!.type('#signin-username', 'sia', { clear: true });
  await shell!.type('#signin-password', 'secret', { clear: true });
  await shell!.find('.signin__button--primary');
  await shell!.click('.signin__button--primary');
  await shell!.waitForText('.me-card__name', 'sia');
  await server.api('/friends/request', { from: 'sam', to: 'sia' }, { user: 'sam' });
  await shell!.find('button[aria-label="Accept @sam"]');
  await shell!.click('button[aria-label="Accept @sam"]');
  await shell!.find('.friend-row__main[aria-label="sam"]');
  await shell!.click('.friend-row__main[aria-label="sam"]');

  // The probe's real record: the loopback server sees 127.0.0.1, one port for all three asks,
  // no gateway: a cone NAT needing a forwarded port.
  await shell!.click('button[aria-label="Friend options"]');
  await shell!.find('.option-entry');
  await clickEntry('Check connection');
  const check = '[role="dialog"][aria-label="Connection check"]';
  await shell!.waitForText(check, 'Almost there — one fix needed', 30_000);
  await shell!.waitForText(check, "You can host — you'll need to forward one port on your router.");
  expect(await shell!.textOf(`${check} .netcheck__rating-text`)).toBe('4/5');
  expect(await shell!.textOf(`${check} .netcheck__tile-value`)).toBe('127.0.0.1|Cone (P2P-friendly)|No|No|Off|Needed');
  await shell!.waitForText(check, 'Fix it — Your router needs to open a door (UPnP is off).');
  await shell!.run(`Array.from(document.querySelectorAll('${check} button')).find((b) => b.textContent === 'Close').click();`);

  // system_identity's real answer shows as this computer, and the heartbeat carries it.
  await shell!.click('button[aria-label="Friend options"]');
  await shell!.find('.option-entry');
  await clickEntry('Tailscale setup');
  const setup = '[role="dialog"][aria-label="Tailscale setup"]';
  await shell!.waitForText(`${setup} [aria-label="This computer"]`, '100.100.5.6');
  await shell!.waitForText(`${setup} [aria-label="Friend"]`, '@sam');
  await until('sia\u2019s tailnet address in sam\u2019s friend list', async () =>
    JSON.stringify(await server.api('/friends/list/sam', undefined, { user: 'sam' })).includes('100.100.5.6'));
});
