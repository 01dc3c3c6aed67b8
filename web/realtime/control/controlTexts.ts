// The remote control texts the user sees, exactly as the window shows them.

export const CONTROL_TEXTS = {
  menu: 'Remote Control',
  give: 'Give Control',
  request: 'Request Control',
  waiting: 'Waiting for control',
  end: 'End control',
  accept: 'Accept',
  reject: 'Reject',
  active: 'Control active',
  notReaching: 'Remote control input is not reaching the shared computer.',
  sendLaneReconnecting: 'Fast remote-control lane is reconnecting; using fallback until it returns.',
  receiveLaneReconnecting: 'Fast remote-control receive lane is reconnecting; using fallback until it returns.',
  injectionRejected: 'Remote control input was rejected.',
} as const;

/** The incoming overlay's line: the presenter is asked, the watcher is invited. */
export function incomingControlText(name: string, presenting: boolean): string {
  return presenting ? `${name} wants to control your screen` : `${name} invites you to control their screen`;
}
