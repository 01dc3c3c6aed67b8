/** The pair's room: "dm-" and both normalised names in ascending order, joined by "-". */
export function roomId(me: string, friend: string): string {
  const [first, second] = me < friend ? [me, friend] : [friend, me];
  return `dm-${first}-${second}`;
}
