// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { SettingsDialog } from '../messaging/main/SettingsDialog';

afterEach(cleanup);

function generalTab(props: Partial<Parameters<typeof SettingsDialog>[0]>) {
  render(<SettingsDialog me="kim" onSignOut={() => undefined} onUpdate={() => undefined} onReleaseNotes={() => undefined} {...props} />);
  fireEvent.click(screen.getByRole('button', { name: /^Settings/ }));
  return screen.getByRole('dialog', { name: 'Settings' });
}

describe('the Update button and its status chip', () => {
  it.each([
    { status: '', chip: null, failed: false },
    { status: 'Up to date', chip: '✓Up to date', failed: false },
    { status: 'Update download checksum mismatch.', chip: '⚠Update download checksum mismatch.', failed: true },
  ])('status $status', ({ status, chip, failed }) => {
    const dialog = generalTab({ updateStatus: status });
    const shown = dialog.querySelector('.update-chip');
    expect(shown?.textContent ?? null).toBe(chip);
    if (chip) expect(shown!.className).toBe(status === 'Up to date' ? 'update-chip update-chip--ok' : 'update-chip update-chip--error');
    const button = within(dialog).getByRole('button', { name: 'Update' });
    expect(button.classList.contains('button--update-error')).toBe(failed);
  });

  it('is disabled with a spinning icon while an installation runs', () => {
    const dialog = generalTab({ updateRunning: true });
    const button = within(dialog).getByRole('button', { name: 'Update' });
    expect(button).toHaveProperty('disabled', true);
    expect(button.querySelector('.update-button__icon--spinning')).not.toBeNull();
  });

  it.each([
    [true, "See what's new", 1],
    [false, 'Release notes', 0],
  ])('an available update (%s) reads %j and shows %i "!" badges', (available, link, badges) => {
    const dialog = generalTab({ updateAvailable: available });
    expect(within(dialog).getByRole('button', { name: link })).toBeTruthy();
    expect(within(dialog).queryAllByTestId('update-badge').map((b) => b.textContent)).toEqual(Array(badges).fill('!'));
    expect(screen.queryAllByLabelText('Update available').map((b) => b.textContent)).toEqual(Array(badges).fill('!'));
  });
});
