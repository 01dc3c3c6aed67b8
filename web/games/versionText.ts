export function versionText(version: string | null | undefined): string {
  return `v${version ? version.slice(0, 8) : '?'}`;
}
