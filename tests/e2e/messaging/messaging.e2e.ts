// Two friends in two browser contexts against a real brisel-server on loopback: accounts,
// a friend request, chat both ways with typing and read marks, unread counts with a
// notification, deleting and clearing, signing out and back in.
import { expect, test, type BrowserContext, type Page } from '@playwright/test';
import { startMessagingServer, type MessagingServer } from './messagingServer';

let server: MessagingServer;
let origin: string;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  server = await startMessagingServer();
  origin = server.origin;
});

test.afterAll(async () => {
  await server?.stop();
});

// Records system notifications instead of showing them; permission is granted.
const NOTIFICATION_SPY = `
  window.__notes = [];
  window.Notification = class {
    static permission = 'granted';
    static requestPermission() { return Promise.resolve('granted'); }
    constructor(title, options) { window.__notes.push({ title, body: options && options.body }); }
    close() {}
  };
`;

async function openPage(context: BrowserContext): Promise<Page> {
  await context.addInitScript(NOTIFICATION_SPY);
  const page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(error.message));
  (page as Page & { problems?: string[] }).problems = problems;
  await page.goto(`${origin}/`);
  return page;
}

async function signIn(page: Page, name: string, password: string, button: 'Create account' | 'Sign in'): Promise<void> {
  await page.getByLabel('Username').fill(name);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: button }).click();
}

const friends = (page: Page) => page.getByRole('complementary', { name: 'Friends' });
const messageField = (page: Page) => page.getByRole('textbox', { name: /^Message / });
const conversation = (page: Page) => page.locator('.messages');
const POLL = { timeout: 12_000 };

test('two friends meet, chat, delete, clear, and sign out and back in', async ({ browser }) => {
  test.setTimeout(180_000);
  const alice = await openPage(await browser.newContext());
  const bob = await openPage(await browser.newContext());

  // Accounts: the rules are checked before anything is sent.
  await signIn(alice, 'al1ce', 'secret', 'Create account');
  await expect(alice.getByText('Use only letters a-z, 2-32 characters.')).toBeVisible();
  await signIn(alice, '  Alice ', 'abc', 'Create account');
  await expect(alice.getByText('Password must be at least 4 characters')).toBeVisible();
  await signIn(alice, '  Alice ', 'secret', 'Create account');
  await expect(friends(alice).getByText('No friends yet.')).toBeVisible();
  await expect(friends(alice).getByText('alice', { exact: true })).toBeVisible();
  await signIn(bob, 'bob', 'hunter22', 'Create account');
  await expect(friends(bob).getByText('No friends yet.')).toBeVisible();

  // A friend request, typed loosely, arrives as the normalised name.
  await friends(alice).getByPlaceholder('Add by username…').fill(' BOB ');
  await friends(alice).getByPlaceholder('Add by username…').press('Enter');
  await expect(alice.getByRole('status')).toHaveText('Friend request sent to @bob.');
  await expect(friends(alice).getByText('Sent · 1')).toBeVisible();
  await expect(friends(alice).getByText('Pending')).toBeVisible();
  await expect(friends(bob).getByText('Requests · 1')).toBeVisible(POLL);
  await friends(bob).getByRole('button', { name: 'Accept @alice' }).click();
  await expect(friends(bob).getByRole('button', { name: 'alice', exact: true })).toBeVisible();
  await expect(friends(bob).getByText('Requests · 1')).toBeHidden();
  await expect(friends(alice).getByRole('button', { name: 'bob', exact: true })).toBeVisible(POLL);
  await expect(friends(alice).getByText('Sent · 1')).toBeHidden(POLL);

  // Alice opens the conversation; bob is online because his heartbeat runs.
  await friends(alice).getByRole('button', { name: 'bob', exact: true }).click();
  await expect(alice.getByText('No messages yet')).toBeVisible();
  await expect(alice.locator('.presence-badge')).toHaveText('online');
  // Bob's unread scan reads the conversation once as it stands (empty), before the message.
  await bob.waitForResponse((r) => r.url().includes('/chat/dm-alice-bob?after=') && r.status() === 200, POLL);
  await messageField(alice).fill('hello bob (https://example.com/x).');
  await messageField(alice).press('Enter');
  await expect(messageField(alice)).toHaveValue('');
  await expect(conversation(alice).getByText('hello bob')).toBeVisible();
  await expect(conversation(alice).getByText('Unread')).toBeVisible();

  // Bob has the conversation closed: an unread count, a toast and a system notification.
  await expect(friends(bob).getByLabel('1 unread')).toBeVisible(POLL);
  await expect(bob.getByRole('status')).toHaveText('New message from @alice');
  await expect.poll(() => bob.evaluate(() => (window as unknown as { __notes: unknown[] }).__notes)).toEqual([
    { title: '@alice', body: 'hello bob (https://example.com/x).' },
  ]);

  // Bob opens it: the count clears, the link stops before ")." and alice sees "Read".
  await friends(bob).getByRole('button', { name: 'alice', exact: true }).click();
  await expect(friends(bob).getByLabel('1 unread')).toBeHidden();
  const link = conversation(bob).getByRole('link', { name: 'https://example.com/x' });
  await expect(link).toHaveAttribute('href', 'https://example.com/x');
  await expect(conversation(bob).getByText('@alice')).toBeVisible();
  await expect(conversation(alice).getByText('Read', { exact: true })).toBeVisible(POLL);

  // Typing shows on the other side and goes away after the pause.
  await messageField(bob).pressSequentially('hi ali');
  await expect(alice.getByText('bob is typing...')).toBeVisible(POLL);
  await expect(alice.getByText('bob is typing...')).toBeHidden(POLL);
  await messageField(bob).pressSequentially('ce');
  await messageField(bob).press('Shift+Enter');
  await messageField(bob).pressSequentially('second line');
  await messageField(bob).press('Enter');
  await expect(conversation(alice).getByText('@bob')).toBeVisible(POLL);
  // Shift+Enter keeps a line break inside one message.
  await expect(conversation(alice).locator('.message__bubble', { hasText: 'hi alice' })).toHaveText('hi alice\nsecond line');
  // Alice has bob's chat open: no count for him.
  await expect(friends(alice).getByLabel(/unread/)).toHaveCount(0);

  // Alice deletes her message; it goes on both sides.
  await conversation(alice).locator('.message', { hasText: 'hello bob' }).getByRole('button', { name: 'Delete message' }).click();
  await expect(conversation(alice).getByText('hello bob')).toBeHidden();
  await expect(conversation(bob).getByText('hello bob')).toBeHidden(POLL);

  // Two more, then "Clear mine" takes only hers.
  for (const text of ['one', 'two']) {
    await messageField(alice).fill(text);
    await messageField(alice).press('Enter');
    await expect(conversation(alice).locator('.message__bubble', { hasText: new RegExp(`^${text}$`) })).toBeVisible();
  }
  await alice.getByRole('button', { name: 'Clear mine' }).click();
  await expect(alice.getByRole('status')).toHaveText('2 sent messages deleted');
  await expect(conversation(alice).locator('.message[data-mine="true"]')).toHaveCount(0);
  await expect(conversation(alice).locator('.message__bubble', { hasText: 'hi alice' })).toBeVisible();
  await expect(alice.getByRole('button', { name: 'Clear mine' })).toBeDisabled();

  // Sign out (ending the session on the server), a wrong password, then back in: the friend is still there.
  const ended = JSON.parse((await alice.evaluate(() => localStorage.getItem('brisel-identity')))!).session as string;
  expect(ended).toMatch(/^[0-9a-f]{64}$/);
  await alice.getByRole('button', { name: 'Settings' }).click();
  await alice.getByRole('dialog', { name: 'Settings' }).getByText('Brisel account').waitFor();
  await alice.getByRole('button', { name: 'Sign out' }).click();
  await expect(alice.getByRole('heading', { name: 'Enter Brisel' })).toBeVisible();
  expect(await alice.evaluate(() => localStorage.getItem('brisel-identity'))).toBeNull();
  await expect
    .poll(() => server.api('/friends/list/alice', undefined, { session: ended }))
    .toEqual({ ok: false, error: 'Your session has ended. Sign in again.' });
  await signIn(alice, 'alice', 'wrong-password', 'Sign in');
  await expect(alice.locator('.signin__error')).not.toBeEmpty();
  await expect(alice.getByRole('heading', { name: 'Enter Brisel' })).toBeVisible();
  await alice.getByLabel('Password').fill('secret');
  await alice.getByLabel('Password').press('Enter');
  await expect(friends(alice).getByRole('button', { name: 'bob', exact: true })).toBeVisible(POLL);
  expect(JSON.parse((await alice.evaluate(() => localStorage.getItem('brisel-identity')))!)).toEqual({
    handle: 'alice',
    name: 'alice',
    role: 'user',
    session: expect.stringMatching(/^[0-9a-f]{64}$/),
  });

  // A reload goes straight to the main screen.
  await alice.reload();
  await expect(friends(alice).getByRole('button', { name: 'bob', exact: true })).toBeVisible(POLL);

  for (const page of [alice, bob]) expect((page as Page & { problems?: string[] }).problems).toEqual([]);
});

test('a session the server no longer knows sends the client back to sign-in with a notice', async ({ browser }) => {
  test.setTimeout(120_000);
  const carol = await openPage(await browser.newContext());
  await signIn(carol, 'carol', 'secret', 'Create account');
  await expect(friends(carol).getByText('No friends yet.')).toBeVisible();
  const session = JSON.parse((await carol.evaluate(() => localStorage.getItem('brisel-identity')))!).session as string;
  // The server checks who acts: carol's session cannot read alice's friend list.
  expect(await server.api('/friends/list/alice', undefined, { session })).toEqual({
    ok: false,
    error: 'You are signed in as @carol, not @alice.',
  });
  // Signed out elsewhere: the page's next poll is refused and it goes back to sign-in.
  expect(await server.api('/friends/signout', {}, { session })).toEqual({ ok: true });
  await expect(carol.getByRole('heading', { name: 'Enter Brisel' })).toBeVisible(POLL);
  await expect(carol.getByText('Your session has ended. Sign in again.')).toBeVisible();
  expect(await carol.evaluate(() => localStorage.getItem('brisel-identity'))).toBeNull();
  await signIn(carol, 'carol', 'secret', 'Sign in');
  await expect(friends(carol).getByText('No friends yet.')).toBeVisible(POLL);
  expect((carol as Page & { problems?: string[] }).problems).toEqual([]);
});
