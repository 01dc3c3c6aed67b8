// Keys of the shared cache for messaging reads; one key per server read, so every reader of a
// room (open conversation, unread scan, prefetch) shares one cached answer.
export const messagingKeys = {
  friends: (me: string) => ['friends', 'list', me] as const,
  requests: (me: string, direction: 'incoming' | 'outgoing') => ['friends', 'requests', me, direction] as const,
  conversation: (room: string) => ['chat', room] as const,
  presence: (room: string) => ['chat', room, 'presence'] as const,
};

/** A cached copy younger than this is good enough for the scan and the prefetch. */
export const FRESH_MS = 2000;
