// The update indicators, the "Updating Brisel" dialog and the release notes in real Chromium,
// against a real brisel-server (its /update/history read from a file the tests write) and a real
// update channel on loopback that the browser bundle is built to read first.
import { test as base, expect, type Page } from '@playwright/test';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startMessagingServer, type MessagingServer } from '../messaging/messagingServer';
import { openSettings, signUp } from '../settings/settingsPage';

/** The channel: one manifest the test sets, answers that can be held until the test lets them go. */
class Channel {
  manifest: unknown = { version: '2.8.9', packages: {} };
  private held: (() => void)[] = [];
  private holding = false;
  private heldArrived: (() => void) | null = null;
  private readonly server = http.createServer((req, res) => {
    const answer = () => {
      res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*', 'cache-control': 'no-store' });
      res.end(JSON.stringify(this.manifest));
    };
    if (req.url?.startsWith('/brisel-manifest.json') && this.holding) {
      this.held.push(answer);
      this.heldArrived?.();
      return;
    }
    if (req.url?.startsWith('/brisel-manifest.json')) return answer();
    res.writeHead(404, { 'access-control-allow-origin': '*' }).end();
  });
  base = '';

  async start(): Promise<this> {
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.base = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
    return this;
  }
  /** Holds manifest answers from now on; resolves once one is waiting. */
  hold(): Promise<void> {
    this.holding = true;
    return new Promise((resolve) => (this.heldArrived = resolve));
  }
  release(manifest: unknown): void {
    this.manifest = manifest;
    this.holding = false;
    for (const answer of this.held.splice(0)) answer();
  }
  stop(): Promise<void> {
    this.release(this.manifest);
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

interface UpdateWorld {
  server: MessagingServer;
  channel: Channel;
  historyFile: string;
}

const test = base.extend<object, { world: UpdateWorld }>({
  world: [
    async ({}, use) => {
      const channel = await new Channel().start();
      const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-e2e-update-'));
      const historyFile = path.join(scratch, 'history.json');
      writeFileSync(historyFile, '[]');
      // The bundle reads this channel before the default host; the server serves this history.
      // Both are read while the server starts only, and other test files of this worker must
      // not inherit them.
      process.env.BRISEL_UPDATE_BASE = channel.base;
      process.env.BRISEL_SERVER_HISTORY = historyFile;
      const server = await startMessagingServer().finally(() => {
        delete process.env.BRISEL_UPDATE_BASE;
        delete process.env.BRISEL_SERVER_HISTORY;
      });
      await use({ server, channel, historyFile });
      await server.stop();
      await channel.stop();
      rmSync(scratch, { recursive: true, force: true });
    },
    { scope: 'worker', timeout: 120_000 },
  ],
});

const NEWER = { version: '2.9.0', packages: { 'windows-x86_64': { url: '/builds/Brisel-2.9.0.exe', sha256: 'ab' } } };
const CURRENT = { version: '2.8.9', packages: { 'windows-x86_64': { url: '/builds/Brisel-2.8.9.exe', sha256: 'ab' } } };

async function openApp(page: Page, world: UpdateWorld, name: string): Promise<void> {
  await page.goto(`${world.server.origin}/`);
  await signUp(page, name);
}

test.describe.configure({ mode: 'serial' });

test('a newer version puts "!" on the Settings button and the Update button', async ({ page, world }) => {
  world.channel.manifest = NEWER;
  await openApp(page, world, 'newer');
  const settingsButton = page.getByRole('button', { name: 'Settings', exact: true });
  await expect(settingsButton.getByLabel('Update available')).toHaveText('!');
  const dialog = await openSettings(page, 'General');
  await expect(dialog.getByText('v2.8.9', { exact: true })).toBeVisible();
  await expect(dialog.getByRole('button', { name: "See what's new" })).toBeVisible();
  await expect(dialog.getByTestId('update-badge')).toHaveText('!');
});

test('the current version shows no badge and "Up to date" after Update', async ({ page, world }) => {
  world.channel.manifest = CURRENT;
  await openApp(page, world, 'current');
  await expect(page.getByRole('complementary', { name: 'Friends' })).toBeVisible();
  const dialog = await openSettings(page, 'General');
  await expect(dialog.getByRole('button', { name: 'Release notes' })).toBeVisible();
  await expect(page.getByLabel('Update available')).toHaveCount(0);
  await expect(dialog.getByTestId('update-badge')).toHaveCount(0);
  await dialog.getByRole('button', { name: 'Update', exact: true }).click();
  await expect(dialog.getByRole('status').filter({ hasText: 'Up to date' })).toHaveText('✓Up to date');
  await expect(page.getByRole('dialog', { name: 'Updating Brisel' })).toHaveCount(0);
});

test('"Updating Brisel" cannot be dismissed while it runs and shows the failure after', async ({ page, world }) => {
  world.channel.manifest = CURRENT;
  await openApp(page, world, 'failing');
  const settings = await openSettings(page, 'General');
  const waiting = world.channel.hold();
  const update = settings.getByRole('button', { name: 'Update', exact: true });
  await update.click();
  await waiting;
  const dialog = page.getByRole('dialog', { name: 'Updating Brisel' });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText('Checking for an update...')).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'Close' })).toBeDisabled();
  // The modal dialog hides the Settings dialog beneath it from the accessibility tree.
  await expect(page.locator('.dialog--settings button', { hasText: /^⟳ Update$/ })).toBeDisabled();
  await page.keyboard.press('Escape');
  await expect(dialog).toBeVisible();

  world.channel.release({ version: '3.0.0', packages: {} });
  await expect(dialog.getByText('Update manifest has no Windows package.')).toBeVisible();
  await expect(dialog.getByText('100%')).toBeVisible();
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(settings.getByRole('status').filter({ hasText: 'Update manifest has no Windows package.' })).toHaveText(
    '⚠Update manifest has no Windows package.',
  );
  await expect(update).toBeEnabled();
});

test('release notes come from the server history each time the dialog opens', async ({ page, world }) => {
  world.channel.manifest = CURRENT;
  writeFileSync(
    world.historyFile,
    JSON.stringify({ history: [{ version: '2.9.0', date: '2026-12-01', notes: ['Faster chat', 'Update dialog'] }, { version: '2.8.9', notes: [] }] }),
  );
  await openApp(page, world, 'reader');
  const settings = await openSettings(page, 'General');
  await settings.getByRole('button', { name: 'Release notes' }).click();
  const notes = page.getByRole('dialog', { name: 'Release Notes' });
  await expect(notes.getByText('Update history from your host')).toBeVisible();
  await expect(notes.getByText('v2.9.0')).toBeVisible();
  await expect(notes.getByText('2026-12-01')).toBeVisible();
  await expect(notes.getByRole('listitem').filter({ hasText: 'Faster chat' }).last()).toHaveText('Faster chat');
  await expect(notes.getByText('v2.8.9')).toBeVisible();
  await expect(notes.getByText('No notes')).toHaveCount(1);
  await notes.getByRole('button', { name: 'Close' }).click();
  await expect(notes).toHaveCount(0);

  writeFileSync(world.historyFile, '[]');
  await settings.getByRole('button', { name: 'Release notes' }).click();
  await expect(page.getByRole('dialog', { name: 'Release Notes' }).getByText('No release history yet.')).toBeVisible();
});
