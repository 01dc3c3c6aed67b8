import { LevelMeter, meterPercent } from '../voice/levelMeter';
import type { LevelSource } from './useStreamLevel';

/** The voice call's analyser loop; the window hears a level only when the bar would move. */
export const pageLevels: LevelSource = (stream, onLevel) => {
  let shownPercent = -1;
  const meter = new LevelMeter((level) => {
    const percent = meterPercent(level);
    if (percent === shownPercent) return;
    shownPercent = percent;
    onLevel(level);
  });
  meter.start(stream);
  return () => meter.stop();
};
