import { defineConfig } from '@playwright/test';

// Debian's Chromium; Playwright never downloads browsers here.
const chromium = process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium';

// Tests that drive the desktop shell share the lane's one X display (its pointer, focus and
// clipboard): they run one at a time. Browser tests are headless and mostly wait on the server's
// polling, so two run side by side.
const shellTests = ['shell/**/*.e2e.ts', '**/shell-*.e2e.ts'];
const browser = {
  browserName: 'chromium' as const,
  headless: true,
  launchOptions: { executablePath: chromium },
};

export default defineConfig({
  testDir: '.',
  testMatch: '**/*.e2e.ts',
  timeout: 30_000,
  expect: { timeout: 5_000 },
  fullyParallel: false,
  workers: 2,
  retries: 0,
  reporter: 'list',
  outputDir: '../../test-results/e2e',
  projects: [
    {
      // Every browser test of the web content, whatever folder it lives in.
      name: 'chromium',
      testIgnore: shellTests,
      use: browser,
    },
    {
      name: 'shell',
      testMatch: shellTests,
      workers: 1,
      use: browser,
    },
  ],
});
