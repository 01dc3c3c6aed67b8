/**
 * Multiplayer games connect over the users' Tailscale network, whose addresses lie in
 * 100.64.0.0/10: first part exactly "100", second part 64 to 127.
 */
export function isTailnetAddress(address: string | null | undefined): boolean {
  if (!address) return false;
  const parts = address.split('.');
  if (parts[0] !== '100' || parts.length < 2) return false;
  const second = parts[1] ?? '';
  if (!/^\d+$/.test(second)) return false;
  const value = Number.parseInt(second, 10);
  return value >= 64 && value <= 127;
}
