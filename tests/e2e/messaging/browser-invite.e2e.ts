// The browser bundle against a real brisel-server that requires an invite: the page is opened
// once at "/?invite=TOKEN", keeps the token, takes it out of the address bar and signs up; a
// browser without the invite is refused; nothing the server serves carries the token.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { startMessagingServer, type MessagingServer } from './messagingServer';

const TOKEN = 'Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T';

let server: MessagingServer;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  // The bundle is built with the token in the environment: the browser build must leave it out,
  // and the server would refuse to start on a folder that carries it.
  server = await startMessagingServer({ invite: TOKEN });
});

test.afterAll(async () => {
  await server?.stop();
});

const friends = (page: Page) => page.getByRole('complementary', { name: 'Friends' });

async function signUp(page: Page, name: string): Promise<void> {
  await page.getByLabel('Username').fill(name);
  await page.getByLabel('Password').fill('secret');
  await page.getByRole('button', { name: 'Create account' }).click();
}

function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(folder, path.join(entry.parentPath, entry.name)));
}

test('the browser bundle takes the invite from its address, keeps it and signs up', async ({ browser }) => {
  test.setTimeout(120_000);
  const context = await browser.newContext();
  const page = await context.newPage();
  const served: Array<{ url: string; body: Buffer }> = [];
  page.on('response', async (response) => {
    if (!response.url().startsWith(server.origin)) return;
    served.push({ url: response.url(), body: await response.body().catch(() => Buffer.alloc(0)) });
  });

  await page.goto(`${server.origin}/?invite=${TOKEN}`);
  await expect(page).toHaveURL(`${server.origin}/`);
  expect(await page.evaluate(() => localStorage.getItem('brisel-invite'))).toBe(TOKEN);

  await signUp(page, 'alice');
  await expect(friends(page).getByText('No friends yet.')).toBeVisible();

  // A later visit without the parameter uses the kept invite: the server checks the password
  // (it would answer "Invite required." without one), then lets the right one in.
  await page.goto(`${server.origin}/`);
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('dialog', { name: 'Settings' }).getByText('Brisel account').waitFor();
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByLabel('Username').fill('alice');
  await page.getByLabel('Password').fill('wrong-password');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await expect(page.locator('.signin__error')).toHaveText('Wrong username or password.');
  await page.getByLabel('Password').fill('secret');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await expect(friends(page).getByText('No friends yet.')).toBeVisible();
  await expect(page).toHaveURL(`${server.origin}/`);

  // What the page was served, and every file of the served folder fetched without an invite.
  const files = filesUnder(server.webDir);
  const pageFiles = served.filter((s) => {
    const pathname = new URL(s.url).pathname;
    return pathname === '/' || files.includes(pathname.slice(1));
  });
  expect(pageFiles.map((s) => new URL(s.url).pathname)).toContain('/');
  expect(pageFiles.length).toBeGreaterThan(2);
  for (const { url, body } of pageFiles) expect(body.includes(TOKEN), url).toBe(false);
  expect(files).toContain('index.html');
  for (const file of files) {
    const response = await fetch(`${server.origin}/${file.split(path.sep).join('/')}`);
    expect(response.status, file).toBe(200);
    expect(Buffer.from(await response.arrayBuffer()).includes(TOKEN), file).toBe(false);
    expect(readFileSync(path.join(server.webDir, file)).includes(TOKEN), file).toBe(false);
  }
  await context.close();
});

test('a browser that was never given the invite is refused with the server’s text', async ({ browser }) => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  await signUp(page, 'mallory');
  await expect(page.locator('.signin__error')).toHaveText('Invite required.');
  await expect(friends(page)).toBeHidden();
  expect(await page.evaluate(() => localStorage.getItem('brisel-invite'))).toBeNull();
  await context.close();
});
