/** The tile's look is derived from the name alone, so a game looks the same on every computer. */
export interface TileLook {
  readonly letter: string;
  readonly hue: number;
  readonly from: string;
  readonly to: string;
}

export function tileLook(name: string): TileLook {
  let sum = 0;
  for (let i = 0; i < name.length; i++) sum += name.charCodeAt(i);
  const hue = sum % 360;
  const first = Array.from(name)[0] ?? '';
  return {
    letter: first.toUpperCase(),
    hue,
    from: `hsl(${hue}, 62%, 46%)`,
    to: `hsl(${(hue + 45) % 360}, 55%, 28%)`,
  };
}
