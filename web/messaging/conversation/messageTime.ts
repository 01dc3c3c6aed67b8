const pad2 = (text: string) => text.padStart(2, '0');

/** A message's "HH:MM" as shown: 24-hour with `clock24`, else 12-hour with AM/PM. */
export function formatMessageTime(time: string, clock24: boolean): string {
  const [hourText = '', minuteText] = time.split(':');
  if (!/^\d+$/.test(hourText.trim())) return time.slice(0, 5);
  const hour = Number(hourText.trim());
  const minutes = minuteText === undefined || minuteText.trim() === '' ? '00' : pad2(minuteText.trim());
  if (clock24) return `${pad2(String(hour))}:${minutes}`;
  const twelve = hour % 12 === 0 ? 12 : hour % 12;
  return `${twelve}:${minutes} ${hour < 12 ? 'AM' : 'PM'}`;
}
