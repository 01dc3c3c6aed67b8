// The client as a keyboard and screen-reader user meets it, in real Chromium against a real
// brisel-server on loopback: axe-core finds no serious or critical fault on any screen or dialog,
// and the whole road from sign-in to sign-out works from the keyboard alone.
import AxeBuilder from '@axe-core/playwright';
import type { Locator, Page } from '@playwright/test';
import { SETTINGS_BROWSER, expect, friendsOnServer, signInTo, test } from './settingsPage';

test.use(SETTINGS_BROWSER);

/** Serious and critical axe findings, as "rule: target" lines (an empty list is a pass). */
async function seriousFaults(page: Page, where: string, within?: string): Promise<string[]> {
  const builder = new AxeBuilder({ page });
  // A dialog alone: the page behind it is checked on its own, and axe is slow on a busy machine.
  if (within) builder.include(within);
  const { violations } = await builder.analyze();
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((node) => `${where} · ${v.id}: ${node.target.join(' ')} ${node.failureSummary?.split('\n')[1] ?? ''}`));
}

/** Presses Tab until `target` has the focus (a keyboard user's way there). */
async function tabTo(page: Page, target: Locator, limit = 60): Promise<void> {
  for (let i = 0; i < limit; i++) {
    if (await target.evaluate((el) => el === document.activeElement).catch(() => false)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${target.toString()}`);
}

test('no serious or critical accessibility faults on the screens', async ({ page, server }) => {
  test.setTimeout(90_000);
  await friendsOnServer(server, 'bea', 'axel');
  const faults: string[] = [];

  await page.goto(`${server.origin}/`);
  await expect(page.getByLabel('Username')).toBeVisible();
  faults.push(...(await seriousFaults(page, 'sign-in')));

  await page.getByLabel('Username').fill('axel');
  await page.getByLabel('Password').fill('secret');
  await page.getByRole('button', { name: 'Sign in' }).click();
  const friends = page.getByRole('complementary', { name: 'Friends' });
  await expect(friends.getByRole('button', { name: 'bea', exact: true })).toBeVisible();
  faults.push(...(await seriousFaults(page, 'main screen')));

  await friends.getByRole('button', { name: 'bea', exact: true }).click();
  await page.keyboard.type('hello there');
  await page.keyboard.press('Enter');
  await expect(page.locator('.messages').getByText('hello there')).toBeVisible();
  await expect(page.locator('.messages').getByText('Unread')).toBeVisible();
  faults.push(...(await seriousFaults(page, 'conversation')));
  expect(faults).toEqual([]);
});

/** The dialogs of the main window, each with what opens it; axe checks them one tab at a time. */
const DIALOGS: Array<{ user: string; friend: string; dialogs: Array<{ opener: string; title: string; tabs?: string[] }> }> = [
  {
    user: 'cyd',
    friend: 'dee',
    dialogs: [
      { opener: 'Choose avatar', title: 'Avatar' },
      { opener: 'Friend options', title: 'Options for dee' },
      { opener: 'Remote Screen', title: 'Share your screen' },
    ],
  },
  { user: 'eve', friend: 'fay', dialogs: [{ opener: 'Settings', title: 'Settings', tabs: ['General', 'Friends', 'Notifications', 'Sound'] }] },
];

for (const { user, friend, dialogs } of DIALOGS) {
  test(`no serious or critical accessibility faults in ${dialogs.map((d) => `"${d.title}"`).join(', ')}, and Escape closes each`, async ({ page, server }) => {
    test.setTimeout(75_000);
    await friendsOnServer(server, friend, user);
    await page.goto(`${server.origin}/`);
    await signInTo(page, user, friend);
    const faults: string[] = [];
    for (const { opener, title, tabs } of dialogs) {
      await page.getByRole('button', { name: opener, exact: true }).click();
      const dialog = page.getByRole('dialog', { name: title });
      await expect(dialog).toBeVisible();
      for (const tab of tabs ?? ['']) {
        if (tab !== '') {
          await dialog.getByRole('tab', { name: tab }).click();
          await expect(dialog.getByRole('tab', { name: tab })).toHaveAttribute('aria-selected', 'true');
        }
        faults.push(...(await seriousFaults(page, `${title} ${tab}`, '[role=dialog]')));
      }
      await page.keyboard.press('Escape');
      await expect(dialog).toBeHidden();
    }
    expect(faults).toEqual([]);
  });
}

test('every dialog of the main window shows a close control', async ({ page, server }) => {
  await friendsOnServer(server, 'dora', 'cleo');
  await page.goto(`${server.origin}/`);
  await signInTo(page, 'cleo', 'dora');
  for (const [opener, title, close] of [
    ['Choose avatar', 'Avatar', 'Close'],
    ['Friend options', 'Options for dora', 'Close'],
    ['Settings', 'Settings', 'Close'],
    ['Remote Screen', 'Share your screen', 'Cancel'],
  ] as const) {
    await page.getByRole('button', { name: opener, exact: true }).click();
    const dialog = page.getByRole('dialog', { name: title });
    await dialog.getByRole('button', { name: close, exact: true }).click();
    await expect(dialog).toBeHidden();
  }
});

test('keyboard only: sign up, add a friend, accept one, chat, settings, sign out', async ({ page, server }) => {
  test.setTimeout(60_000);
  await friendsOnServer(server, 'lee');
  await page.goto(`${server.origin}/`);

  await tabTo(page, page.getByLabel('Username'));
  await page.keyboard.type('kim');
  await tabTo(page, page.getByLabel('Password'));
  await page.keyboard.type('secret');
  await tabTo(page, page.getByRole('button', { name: 'Create account' }));
  await page.keyboard.press('Enter');
  const friends = page.getByRole('complementary', { name: 'Friends' });
  await expect(friends.getByText('No friends yet.')).toBeVisible();

  // A request from bob arrives while kim adds lee.
  await friendsOnServer(server, 'bob');
  expect((await server.api('/friends/request', { from: 'bob', to: 'kim' }, { user: 'bob' })).ok).toBe(true);

  await tabTo(page, friends.getByRole('textbox', { name: 'Add by username' }));
  await page.keyboard.type('lee');
  await page.keyboard.press('Enter');
  await expect(page.locator('[role=status]')).toHaveText('Friend request sent to @lee.');

  const accept = friends.getByRole('button', { name: 'Accept @bob' });
  await expect(accept).toBeVisible({ timeout: 12_000 });
  await tabTo(page, accept);
  await page.keyboard.press('Enter');
  const bob = friends.getByRole('button', { name: 'bob', exact: true });
  await expect(bob).toBeVisible();

  await tabTo(page, bob);
  await page.keyboard.press('Enter');
  const field = page.getByRole('textbox', { name: 'Message bob' });
  await expect(field).toBeFocused();
  await page.keyboard.type('typed without a mouse');
  await page.keyboard.press('Enter');
  await expect(page.locator('.messages').getByText('typed without a mouse')).toBeVisible();

  const gear = page.getByRole('button', { name: 'Settings', exact: true });
  await tabTo(page, gear);
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  await expect(dialog).toBeVisible();
  // A switch flips with the space bar.
  const clock = dialog.getByRole('switch', { name: '24-hour clock' });
  await tabTo(page, clock);
  await page.keyboard.press('Space');
  await expect(clock).toHaveAttribute('aria-checked', 'false');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
  await expect(gear).toBeFocused();
  await page.keyboard.press('Enter');
  await tabTo(page, dialog.getByRole('button', { name: 'Sign out' }));
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Create account' })).toBeVisible();
});
