import { useId } from 'react';

/** One settings row with a label, an optional hint and an on/off switch. */
export function SettingSwitch({ label, hint, checked, onChange }: { label: string; hint?: string; checked: boolean; onChange(on: boolean): void }) {
  const id = useId();
  return (
    <div className="setting-row">
      <div className="setting-row__text">
        <span id={`${id}-label`} className="setting-row__label">
          {label}
        </span>
        {hint !== undefined && (
          <span id={`${id}-hint`} className="setting-row__hint">
            {hint}
          </span>
        )}
      </div>
      <button
        type="button"
        role="switch"
        className="setting-switch"
        aria-checked={checked}
        aria-labelledby={`${id}-label`}
        {...(hint !== undefined ? { 'aria-describedby': `${id}-hint` } : {})}
        onClick={() => onChange(!checked)}
      >
        <span className="setting-switch__knob" aria-hidden="true" />
      </button>
    </div>
  );
}

/** A row with a label, a hint and whatever controls it holds. */
export function SettingRow({ label, hint, children }: { label: string; hint?: string; children: React.ReactNode }) {
  return (
    <div className="setting-row">
      <div className="setting-row__text">
        <span className="setting-row__label">{label}</span>
        {hint !== undefined && <span className="setting-row__hint">{hint}</span>}
      </div>
      <div className="setting-row__controls">{children}</div>
    </div>
  );
}
