// One web module alone in real Chromium with fake capture devices: a blank page on a loopback
// address (a secure context, so capture works; the page never leaves the browser) with the
// module's own source compiled into it and one of its exports set on `window`.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page, PlaywrightTestOptions, PlaywrightWorkerOptions } from '@playwright/test';
import ts from 'typescript';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** For `test.use`: Chromium with a fake microphone and camera, prompts answered yes. */
export function fakeMediaChromium(extraArgs: readonly string[], permissions: string[]): Partial<PlaywrightTestOptions & PlaywrightWorkerOptions> {
  return {
    launchOptions: {
      executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium',
      args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', ...extraArgs],
    },
    permissions,
  };
}

export interface ModulePage {
  /** The page's address (any loopback path; the route answers it). */
  readonly url: string;
  readonly title: string;
  /** The module, from the repository root; it may import types only. */
  readonly module: string;
  /** The export the tests reach as `window[exported]`. */
  readonly exported: string;
}

export async function openModulePage(page: Page, { url, title, module, exported }: ModulePage): Promise<void> {
  const source = readFileSync(path.join(repo, module), 'utf8');
  const js = ts.transpileModule(source, { compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext } }).outputText;
  await page.route(url, (route) => route.fulfill({ contentType: 'text/html', body: `<!doctype html><title>${title}</title><body></body>` }));
  await page.goto(url);
  await page.addScriptTag({ type: 'module', content: `${js}\nwindow.${exported} = ${exported};` });
  await page.waitForFunction((name) => name in window, exported);
}
