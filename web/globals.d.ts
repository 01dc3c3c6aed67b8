import type { BuildSettings } from './buildSettings';

declare global {
  /** Replaced at build time by the values of ./buildSettings.ts. */
  const __BRISEL_BUILD_SETTINGS__: BuildSettings;
}

export {};
