import { VERSION_LABEL } from '../../app/product';
import type { SettingsStore } from '../settingsStore';
import { switchStartOnLogin } from '../startOnLogin';
import { useSettings } from '../useSettings';
import { SettingRow, SettingSwitch } from './SettingSwitch';
import '../../update/update.css';

/** What other parts of the window plug into the General tab (the update, Tailscale and game import). */
export interface GeneralTabActions {
  readonly updateAvailable?: boolean;
  readonly onReleaseNotes?: () => void;
  readonly onUpdate?: () => void;
  /** An installation runs: "Update" is disabled and its icon spins. */
  readonly updateRunning?: boolean;
  /** The update status message shown as a chip beside "Update" ("" for none). */
  readonly updateStatus?: string;
  readonly onOpenTailscale?: () => void;
  /** Given for developer accounts only. */
  readonly onImportGame?: () => void;
}

function UpdateButton({ available, running, status, onUpdate }: { available: boolean; running: boolean; status: string; onUpdate(): void }) {
  const upToDate = status === 'Up to date';
  const failed = status !== '' && !upToDate;
  return (
    <>
      {status !== '' && (
        <span className={`update-chip ${upToDate ? 'update-chip--ok' : 'update-chip--error'}`} role="status">
          <span aria-hidden="true">{upToDate ? '✓' : '⚠'}</span>
          {status}
        </span>
      )}
      <button type="button" className={`button${failed ? ' button--update-error' : ''}`} disabled={running} onClick={onUpdate}>
        <span className={`update-button__icon${running ? ' update-button__icon--spinning' : ''}`} aria-hidden="true">
          ⟳
        </span>{' '}
        Update
        {available && (
          <span className="update-button__badge" aria-hidden="true" data-testid="update-badge">
            !
          </span>
        )}
      </button>
    </>
  );
}

export function GeneralTab({ me, settings, actions, onSignOut }: { me: string; settings: SettingsStore; actions: GeneralTabActions; onSignOut(): void }) {
  const values = useSettings(settings);
  return (
    <div className="settings-stack">
      <section className="settings-card" aria-labelledby="settings-application">
        <div>
          <h3 id="settings-application" className="settings-card__title">
            Brisel
          </h3>
          <p className="settings-card__text">{VERSION_LABEL}</p>
        </div>
        <div className="settings-card__actions">
          {actions.onReleaseNotes && (
            <button type="button" className="button" onClick={actions.onReleaseNotes}>
              {actions.updateAvailable ? "See what's new" : 'Release notes'}
            </button>
          )}
          {actions.onUpdate && (
            <UpdateButton
              available={actions.updateAvailable === true}
              running={actions.updateRunning === true}
              status={actions.updateStatus ?? ''}
              onUpdate={actions.onUpdate}
            />
          )}
        </div>
      </section>
      <section className="settings-card" aria-labelledby="settings-account">
        <div>
          <h3 id="settings-account" className="settings-card__title">
            Brisel account
          </h3>
          <p className="settings-card__text">@{me}</p>
        </div>
        <button type="button" className="button button--danger" onClick={onSignOut}>
          Sign out
        </button>
      </section>
      <div className="settings-list">
        <SettingSwitch label="Start Brisel on login" checked={values.startOnLogin} onChange={(on) => switchStartOnLogin(settings, on)} />
        <SettingSwitch
          label="Auto-update"
          hint="Installs new versions automatically when they're available — no button click needed."
          checked={values.autoUpdate}
          onChange={(on) => settings.set('autoUpdate', on)}
        />
        <SettingSwitch label="24-hour clock" hint="Off shows 12-hour time with AM/PM." checked={values.clock24} onChange={(on) => settings.set('clock24', on)} />
        <SettingRow label="Tailscale setup" hint="Guided direct-link setup for games and remote control.">
          <button type="button" className="button" aria-label="Open Tailscale setup" disabled={!actions.onOpenTailscale} onClick={actions.onOpenTailscale}>
            Open
          </button>
        </SettingRow>
        {actions.onImportGame && (
          <SettingRow label="Import game" hint="Auto-detect Godot / Unity projects and share them">
            <button type="button" className="button" aria-label="Open Import game" onClick={actions.onImportGame}>
              Open
            </button>
          </SettingRow>
        )}
      </div>
    </div>
  );
}
