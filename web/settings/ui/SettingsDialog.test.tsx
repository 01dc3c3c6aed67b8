// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { SettingsDialog } from '../../messaging/main/SettingsDialog';
import { windowSettings } from '../windowSettings';

afterEach(cleanup);

function openOn(tab: string, props: Partial<Parameters<typeof SettingsDialog>[0]> = {}) {
  render(<SettingsDialog me="kim" onSignOut={() => undefined} {...props} />);
  fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
  const dialog = screen.getByRole('dialog', { name: 'Settings' });
  const trigger = within(dialog).getByRole('tab', { name: tab });
  // Radix tabs switch on mouse down (keyboard users use the arrows).
  fireEvent.mouseDown(trigger, { button: 0 });
  return dialog;
}

describe('the Settings dialog', () => {
  it.each([
    {
      tab: 'General',
      switches: ['Start Brisel on login', 'Auto-update', '24-hour clock'],
      texts: [
        'Brisel account',
        '@kim',
        "Installs new versions automatically when they're available — no button click needed.",
        'Off shows 12-hour time with AM/PM.',
        'Tailscale setup',
        'Guided direct-link setup for games and remote control.',
      ],
    },
    {
      tab: 'Notifications',
      switches: ['Desktop notifications', 'Sound effects and ringers', 'Error alert sound', 'Update ready sound'],
      texts: ['Plays a soft ping when a new version is available', 'Call ringtone', 'Current: Solid Snake', 'Solid Snake', 'FFVII PHS', 'Custom ringtone', 'Upload MP3, WAV, OGG, or another audio file', 'Upload'],
    },
    {
      tab: 'Sound',
      switches: ['Voice isolation', 'Noise suppression', 'Echo cancellation', 'Auto gain'],
      texts: [
        'Your friends hear you, not your room.',
        'Keeps fans, AC, and background hum out of your audio.',
        'Stops friends from hearing their own voice echo back.',
        'Keeps your volume steady — never too quiet or too loud.',
        'Microphone device',
        'Mic for calls and tests. Grant mic permission to see device labels.',
        'Speaker / headphone output',
        'Where call audio plays back.',
        'Microphone test',
        'Check that Brisel can hear your mic before or during a call.',
      ],
    },
  ])('the $tab tab has every switch and text', ({ tab, switches, texts }) => {
    const dialog = openOn(tab);
    const pane = within(dialog).getByRole('tabpanel');
    expect(within(pane).getAllByRole('switch').map((s) => s.getAttribute('aria-labelledby') && document.getElementById(s.getAttribute('aria-labelledby')!)?.textContent)).toEqual(switches);
    for (const text of texts) expect(within(pane).getAllByText(text, { exact: true }).length, text).toBeGreaterThan(0);
  });

  it('offers "Import game" only to developer accounts, and the update buttons when given', () => {
    let pane = within(openOn('General')).getByRole('tabpanel');
    expect(within(pane).queryByText('Import game')).toBeNull();
    expect(within(pane).queryByRole('button', { name: 'Update' })).toBeNull();
    cleanup();
    pane = within(openOn('General', { onImportGame: () => undefined, onUpdate: () => undefined, onReleaseNotes: () => undefined, updateAvailable: true })).getByRole('tabpanel');
    expect(within(pane).getByText('Auto-detect Godot / Unity projects and share them')).toBeTruthy();
    expect(within(pane).getByRole('button', { name: "See what's new" })).toBeTruthy();
    expect(within(pane).getByRole('button', { name: 'Update' })).toBeTruthy();
    expect(screen.getByLabelText('Update available').textContent).toBe('!');
  });

  it('a switch changes the window settings at once', () => {
    const pane = within(openOn('Notifications')).getByRole('tabpanel');
    const sounds = within(pane).getByRole('switch', { name: 'Sound effects and ringers' });
    const before = windowSettings().get().sounds;
    fireEvent.click(sounds);
    expect(windowSettings().get().sounds).toBe(!before);
    expect(sounds.getAttribute('aria-checked')).toBe(String(!before));
  });
});
