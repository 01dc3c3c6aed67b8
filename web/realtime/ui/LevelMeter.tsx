import { meterPercent } from '../voice/levelMeter';

/** One labelled level bar: the shown level as a rounded percentage. */
export function LevelMeter({ label, level, active }: { label: string; level: number; active: boolean }) {
  const percent = meterPercent(Math.min(1, Math.max(0, level)));
  return (
    <div className="level-meter" data-active={active}>
      <span className="level-meter__label">{label}</span>
      <div className="level-meter__track" role="meter" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
        <div className="level-meter__bar" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}
