import { describe, expect, it } from 'vitest';
import { readsAsUpToDate } from './upToDate';

describe('texts that read as up to date', () => {
  it.each([
    ['Up to date', true],
    ['  up to date.  ', true],
    ['UP TO DATE', true],
    ['Up to date!', false],
    ['Up to date already here', false],
    ['There are no updates right now', true],
    ['No update available', true],
    ['Nothing new: no updated files', false],
    ['No newer Brisel update is published.', true],
    ['No Brisel update is published', true],
    ['Brisel update is published', false],
    ['You are already on the latest version', true],
    ['already latest', true],
    ['Already using current build', true],
    ['already at the current release', true],
    ['already installing the latest', false],
    ['Manifest version 2.8.9 is not newer than 2.8.9', true],
    ['notnewer', false],
    ['Update download checksum mismatch.', false],
    ['', false],
  ])('%j → %s', (text, expected) => {
    expect(readsAsUpToDate(text)).toBe(expected);
  });
});
