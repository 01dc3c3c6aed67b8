// Shapes of the server's answers as this client reads them. Parsers turn whatever arrived into
// these: a missing list is empty, a missing flag false, a missing text empty.

export interface Friend {
  readonly name: string;
  readonly display?: string;
  readonly avatar?: string;
  readonly last_seen?: number;
  readonly ip?: string;
}

export interface FriendRequest {
  readonly from: string;
  readonly to: string;
}

export interface FileAttachment {
  readonly name: string;
  readonly size: number;
  readonly url: string;
  readonly owner: string;
}

export interface Message {
  readonly id: number;
  readonly name: string;
  readonly text: string;
  readonly time: string;
  readonly file?: FileAttachment;
  readonly launch?: unknown;
}

export interface Conversation {
  readonly messages: readonly Message[];
  readonly last_id: number;
}

export interface ChatPresence {
  readonly typing: readonly string[];
  readonly reads: Readonly<Record<string, number>>;
}

export interface OkAnswer {
  readonly ok: boolean;
  readonly error?: string;
}

/** A registration or sign-in answer: on success, the session every later request carries. */
export interface RegisterAnswer extends OkAnswer {
  readonly session?: string;
}

export interface FriendRequestAnswer extends OkAnswer {
  readonly request?: { readonly to?: string };
}

export interface ClearAnswer extends OkAnswer {
  readonly deleted: number;
}

export function shownName(friend: Pick<Friend, 'name' | 'display'>): string {
  return friend.display ? friend.display : friend.name;
}
