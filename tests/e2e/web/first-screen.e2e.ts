import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { serveStatic, type StaticServer } from './staticServer';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const buildDir = process.env.BRISEL_BUILD_DIR ?? 'build';
const webDir = path.resolve(repo, process.env.BRISEL_WEB_DIR ?? path.join(buildDir, 'web'));

let server: StaticServer;

test.beforeAll(async () => {
  if (!existsSync(path.join(webDir, 'index.html'))) {
    throw new Error(`No built web content in ${webDir}: run "make build" (or set BRISEL_WEB_DIR).`);
  }
  server = await serveStatic(webDir, ['/', '/nested/app/']);
});

test.afterAll(async () => {
  await server?.close();
});

/** Opens the page with the server probe answered, and collects what went wrong on it. */
async function openFirstScreen(page: Page, address: string) {
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  const probes: string[] = [];
  await page.route('**/health', async (route) => {
    probes.push(route.request().url());
    await route.fulfill({ status: 204 });
  });
  await page.goto(address);
  await expect(page.getByRole('heading', { level: 1, name: 'Brisel' })).toBeVisible();
  return { problems, probes };
}

test('the built web content shows its first screen', async ({ page }) => {
  const { problems, probes } = await openFirstScreen(page, `${server.origin}/`);

  await expect(page).toHaveTitle('Brisel');
  await expect(page.getByTestId('app-version')).toHaveText('v2.8.9');
  expect(await page.locator('html').getAttribute('lang')).toBe('en');
  expect(await page.locator('meta[name="color-scheme"]').getAttribute('content')).toBe('dark');
  expect(await page.locator('#root').count()).toBe(1);
  expect(await page.locator('body > div').count()).toBe(1);

  // The dark visual base is applied.
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(background).toBe('rgb(15, 17, 21)');

  const icon = await page.locator('link[rel="icon"]').getAttribute('href');
  expect(icon).toBe('brisel-symbol.svg');
  const iconResponse = await page.request.get(new URL(icon!, page.url()).href);
  expect(iconResponse.status()).toBe(200);
  expect(iconResponse.headers()['content-type']).toBe('image/svg+xml');

  // Exactly one server probe at load: the first candidate answered, so no other was tried.
  await page.waitForTimeout(300);
  expect(probes).toHaveLength(1);
  expect(problems).toEqual([]);
});

test('the bundle works from any folder, so its asset paths are relative', async ({ page }) => {
  const { problems } = await openFirstScreen(page, `${server.origin}/nested/app/`);
  await expect(page.getByTestId('app-version')).toHaveText('v2.8.9');
  const scripts = await page.locator('script[src]').evaluateAll((nodes) => nodes.map((n) => n.getAttribute('src')));
  expect(scripts.every((src) => src !== null && src.startsWith('./'))).toBe(true);
  expect(problems).toEqual([]);
});
