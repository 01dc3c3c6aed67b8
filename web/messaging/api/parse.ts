import type {
  ChatPresence,
  ClearAnswer,
  Conversation,
  FileAttachment,
  Friend,
  FriendRequest,
  FriendRequestAnswer,
  Message,
  OkAnswer,
  RegisterAnswer,
} from './types';

type Rec = Record<string, unknown>;

function record(value: unknown): Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Rec) : {};
}
function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}
function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
function num(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}
function optionalText(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

export function parseFriends(body: unknown): Friend[] {
  const friends: Friend[] = [];
  for (const item of list(record(body).friends)) {
    const r = record(item);
    const name = text(r.name);
    if (name === '') continue;
    const friend: { -readonly [K in keyof Friend]: Friend[K] } = { name };
    const display = optionalText(r.display);
    if (display !== undefined) friend.display = display;
    const avatar = optionalText(r.avatar);
    if (avatar) friend.avatar = avatar;
    if (typeof r.last_seen === 'number' && Number.isFinite(r.last_seen)) friend.last_seen = r.last_seen;
    const ip = optionalText(r.ip);
    if (ip !== undefined) friend.ip = ip;
    friends.push(friend);
  }
  return friends;
}

export function parseRequests(body: unknown): FriendRequest[] {
  return list(record(body).requests)
    .map((item) => {
      const r = record(item);
      return { from: text(r.from), to: text(r.to) };
    })
    .filter((r) => r.from !== '' || r.to !== '');
}

function parseFile(value: unknown): FileAttachment | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const r = record(value);
  return { name: text(r.name), size: num(r.size), url: text(r.url), owner: text(r.owner) };
}

export function parseConversation(body: unknown): Conversation {
  const r = record(body);
  const messages: Message[] = [];
  for (const item of list(r.messages)) {
    const m = record(item);
    const message: { -readonly [K in keyof Message]: Message[K] } = {
      id: num(m.id),
      name: text(m.name),
      text: text(m.text),
      time: text(m.time),
    };
    const file = parseFile(m.file);
    if (file) message.file = file;
    if (m.launch !== undefined && m.launch !== null) message.launch = m.launch;
    messages.push(message);
  }
  return { messages, last_id: num(r.last_id) };
}

export function parsePresence(body: unknown): ChatPresence {
  const r = record(body);
  const reads: Record<string, number> = {};
  for (const [name, id] of Object.entries(record(r.reads))) {
    if (typeof id === 'number' && Number.isFinite(id)) reads[name] = id;
  }
  return { typing: list(r.typing).filter((n): n is string => typeof n === 'string'), reads };
}

export function parseOk(body: unknown): OkAnswer {
  const r = record(body);
  const error = optionalText(r.error);
  return { ok: r.ok === true, ...(error !== undefined ? { error } : {}) };
}

export function parseRegisterAnswer(body: unknown): RegisterAnswer {
  const session = optionalText(record(body).session);
  return { ...parseOk(body), ...(session !== undefined && session !== '' ? { session } : {}) };
}

export function parseFriendRequestAnswer(body: unknown): FriendRequestAnswer {
  const r = record(body);
  const request = record(r.request);
  const to = optionalText(request.to);
  return { ...parseOk(body), ...(r.request !== undefined ? { request: to !== undefined ? { to } : {} } : {}) };
}

export function parseClear(body: unknown): ClearAnswer {
  return { ...parseOk(body), deleted: num(record(body).deleted) };
}
