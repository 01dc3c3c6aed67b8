import * as Tabs from '@radix-ui/react-tabs';
import { useQuery } from '@tanstack/react-query';
import { useCallback, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { ChatPresence, Conversation } from '../api/types';
import { shownName } from '../api/types';
import type { ConversationSession } from '../conversation/conversationSession';
import { shownMessages } from '../conversation/shownMessages';
import { useOnline } from '../friends/useOnline';
import type { MainTab, MessagingSession } from '../messagingSession';
import { messagingKeys } from '../queryKeys';
import { FriendAvatar } from '../ui/AvatarBadge';
import { SendIcon } from './icons';
import { ConversationActions, RealtimeBanners, RealtimeStrip } from './ConversationRealtime';
import { MessageList } from './MessageList';
import type { RealtimeWindow } from './useRealtimeWindow';
import { useOpenConversation, useSessionState } from './useSession';

const EMPTY_CONVERSATION: Conversation = { messages: [], last_id: 0 };
const EMPTY_PRESENCE: ChatPresence = { typing: [], reads: {} };

/** Observes the shared cache only: the session's loops do the reading. */
function useCached<T>(key: readonly unknown[], fallback: T): T {
  const { data } = useQuery({ queryKey: key, queryFn: () => Promise.reject(new Error('read by the session')), enabled: false });
  return (data as T | undefined) ?? fallback;
}

export function ConversationPane({ session, clock24, realtime }: { session: MessagingSession; clock24: boolean; realtime: RealtimeWindow | null }) {
  const state = useSessionState(session);
  const open = useOpenConversation(session);
  const friend = state.selected;

  if (!friend || !open) {
    return (
      <section className="conversation" aria-label="Conversation">
        {realtime && <RealtimeBanners realtime={realtime} />}
        <header className="conversation__header">
          <h1 className="conversation__title">
            Select a friend <span className="conversation__muted">to start</span>
          </h1>
        </header>
        {realtime && <RealtimeStrip realtime={realtime} session={session} conversationOpen={false} />}
        <div className="empty-state">
          <p className="empty-state__title">No conversation open</p>
          <p className="empty-state__text">Pick a friend on the left to chat, or add one to get started.</p>
        </div>
      </section>
    );
  }
  return <OpenConversation key={open.room} session={session} open={open} tab={state.tab} clock24={clock24} realtime={realtime} />;
}

interface OpenConversationProps {
  session: MessagingSession;
  open: ConversationSession;
  tab: MainTab;
  clock24: boolean;
  realtime: RealtimeWindow | null;
}

function OpenConversation({ session, open, tab, clock24, realtime }: OpenConversationProps) {
  const state = useSessionState(session);
  const friend = state.selected ?? open.friend;
  const name = shownName(friend);
  const conversation = useCached<Conversation>(messagingKeys.conversation(open.room), EMPTY_CONVERSATION);
  const presence = useCached<ChatPresence>(messagingKeys.presence(open.room), EMPTY_PRESENCE);
  const shown = useMemo(() => shownMessages(conversation.messages), [conversation.messages]);
  // A stable handler keeps the memoised message rows from re-rendering on every poll.
  const onDelete = useCallback((id: number) => void open.remove(id), [open]);
  const anyMine = shown.some((m) => m.name === session.me);
  const online = useOnline(friend.last_seen);

  return (
    <Tabs.Root className="conversation" value={tab} onValueChange={(value) => session.setTab(value as MainTab)} aria-label="Conversation">
      {realtime && <RealtimeBanners realtime={realtime} />}
      <header className="conversation__header">
        <FriendAvatar name={friend.name} avatar={friend.avatar} size={34} />
        <h1 className="conversation__title">{name}</h1>
        <span className="presence-badge" data-online={online}>
          {online ? 'online' : 'offline'}
        </span>
        <Tabs.List className="conversation__tabs" aria-label="Conversation views">
          <Tabs.Trigger value="chat">Chat</Tabs.Trigger>
          <Tabs.Trigger value="artifacts">Artifacts</Tabs.Trigger>
        </Tabs.List>
        {realtime && <ConversationActions realtime={realtime} session={session} friend={friend} />}
      </header>
      {realtime && <RealtimeStrip realtime={realtime} session={session} conversationOpen />}
      <Tabs.Content value="chat" className="conversation__body" forceMount hidden={tab !== 'chat'}>
        <MessageList
          me={session.me}
          friendName={friend.name}
          friendShownName={name}
          messages={shown}
          friendRead={presence.reads[friend.name] ?? 0}
          friendTyping={presence.typing.includes(friend.name)}
          clock24={clock24}
          onDelete={onDelete}
        />
      </Tabs.Content>
      <Tabs.Content value="artifacts" className="conversation__body">
        <div className="empty-state">
          <p className="empty-state__title">Artifacts</p>
          <p className="empty-state__text">Files shared with {name} show here.</p>
        </div>
      </Tabs.Content>
      <Composer session={session} friendShownName={name} showClear={tab === 'chat'} canClear={anyMine} />
    </Tabs.Root>
  );
}

function Composer({ session, friendShownName, showClear, canClear }: { session: MessagingSession; friendShownName: string; showClear: boolean; canClear: boolean }) {
  const [text, setText] = useState('');
  const [clearing, setClearing] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);

  function change(value: string): void {
    setText(value);
    session.typed(value);
  }

  async function send(): Promise<void> {
    const typed = text;
    if (typed.trim() === '') return;
    setText('');
    const sent = await session.send(typed);
    // A message that could not be posted goes back into an empty field rather than being lost.
    if (!sent) setText((current) => (current === '' ? typed : current));
    field.current?.focus();
  }

  function onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void send();
    }
  }

  async function clearMine(): Promise<void> {
    setClearing(true);
    try {
      await session.clearMine();
    } finally {
      setClearing(false);
    }
  }

  return (
    <div className="composer">
      <textarea
        ref={field}
        className="composer__field"
        rows={1}
        placeholder={`Message ${friendShownName}…`}
        aria-label={`Message ${friendShownName}`}
        value={text}
        onChange={(e) => change(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {showClear && (
        <button
          type="button"
          className="button composer__clear"
          title="Delete your sent messages in this conversation"
          disabled={!canClear || clearing}
          onClick={() => void clearMine()}
        >
          Clear mine
        </button>
      )}
      <button type="button" className="composer__send" aria-label="Send" title="Send" disabled={text.trim() === ''} onClick={() => void send()}>
        <SendIcon />
      </button>
    </div>
  );
}
