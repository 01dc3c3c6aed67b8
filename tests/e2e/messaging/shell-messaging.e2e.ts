// The main messaging path once in the real desktop shell (brisel --automation under
// WebKitWebDriver and Xvfb) against a real brisel-server: create an account, accept a friend,
// chat both ways with a read mark, sign out and back in. The friend is played through the
// server's endpoints.
import { expect, test } from '@playwright/test';
import { existsSync } from 'node:fs';
import { briselBinary, Display, Scratch, ShellSession, until } from '../shell/shellHarness.ts';
import { startMessagingServer, type MessagingServer } from './messagingServer';

const find = (css: string, ms?: number) => shell!.find(css, ms);
const textOf = (css: string) => shell!.textOf(css);
const waitForText = (css: string, expected: string, ms?: number) => shell!.waitForText(css, expected, ms);
// Clicks once the page shows the element.
const click = async (css: string) => {
  await shell!.find(css);
  await shell!.click(css);
};
const type = (css: string, text: string) => shell!.type(css, text, { clear: true });

test.describe.configure({ mode: 'serial' });
test.skip(!existsSync(briselBinary), `no desktop shell at ${briselBinary}`);

const display = new Display();
const scratch = new Scratch();
let server: MessagingServer;
let shell: ShellSession | undefined;
let env: Record<string, string>;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  server = await startMessagingServer({ desktopBundle: true });
  await display.start();
  env = { ...scratch.userEnv(), BRISEL_AUTOMATION_WEB_DIR: server.desktopWebDir! };
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  await server?.stop();
  scratch.dispose();
});

const ENTER = '\uE007';
test('the main messaging path in the desktop shell', async () => {
  test.setTimeout(180_000);
  shell = new ShellSession(display, env);
  await shell.start();
  await server.api('/friends/register', { name: 'bob', display: 'bob', password: 'hunter22', role: 'user', mode: 'create' });

  await type('#signin-username', 'Alice');
  await type('#signin-password', 'secret');
  await click('.signin__button--primary');
  await waitForText('.me-card__name', 'alice');

  // Bob asks; alice accepts in the friend column.
  await server.api('/friends/request', { from: 'bob', to: 'alice' }, { user: 'bob' });
  await click('button[aria-label="Accept @bob"]');
  await click('.friend-row__main[aria-label="bob"]');
  await waitForText('.conversation__title', 'bob');

  await server.api('/chat/dm-alice-bob', { name: 'bob', text: 'hello from bob' }, { user: 'bob' });
  await waitForText('.message__bubble', 'hello from bob');
  await type('.composer__field', `hi bob${ENTER}`);
  const mine = await until('alice\u2019s message on the server', async () => {
    const answer = await server.api('/chat/dm-alice-bob?after=0', undefined, { user: 'bob' });
    const messages = (answer.messages ?? []) as Array<{ id: number; name: string; text: string }>;
    return messages.find((m) => m.name === 'alice' && m.text === 'hi bob');
  });
  await waitForText('.receipt', 'Unread');
  await server.api('/chat/dm-alice-bob/read', { name: 'bob', last_id: mine.id }, { user: 'bob' });
  await waitForText('.receipt', 'Read');
  expect(await textOf('.receipt')).toBe('Read');

  // Sign out from Settings (which ends the session on the server too), then back in with Enter.
  const first = JSON.parse(await shell.run<string>('return localStorage.getItem("brisel-identity");')).session as string;
  expect(first).toMatch(/^[0-9a-f]{64}$/);
  await click('button[aria-label="Settings"]');
  await click('.settings-card .button--danger');
  await find('#signin-username');
  expect(await shell.run('return localStorage.getItem("brisel-identity");')).toBeNull();
  await type('#signin-username', 'alice');
  await type('#signin-password', `secret${ENTER}`);
  await find('.friend-row__main[aria-label="bob"]');

  const again = JSON.parse(await shell.run<string>('return localStorage.getItem("brisel-identity");'));
  expect(again).toEqual({ handle: 'alice', name: 'alice', role: 'user', session: expect.stringMatching(/^[0-9a-f]{64}$/) });
  expect(again.session).not.toBe(first);
  expect(await server.api('/friends/list/alice', undefined, { session: first })).toEqual({
    ok: false,
    error: 'Your session has ended. Sign in again.',
  });
});
