import { defineConfig } from '@playwright/test';

// Debian's Chromium; Playwright never downloads browsers here.
const chromium = process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium';

export default defineConfig({
  testDir: '.',
  testMatch: '**/*.e2e.ts',
  timeout: 30_000,
  expect: { timeout: 5_000 },
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: 'list',
  outputDir: '../../test-results/e2e',
  projects: [
    {
      // Every browser test of the web content, whatever folder it lives in.
      name: 'chromium',
      use: {
        browserName: 'chromium',
        headless: true,
        launchOptions: { executablePath: chromium },
      },
    },
  ],
});
