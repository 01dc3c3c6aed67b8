import { useQuery } from '@tanstack/react-query';
import { useCallback, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import { ArtifactsView } from '../../files/ArtifactsView';
import { ArtifactsButton, DropOverlay, PaperclipButton, PendingScreenshot, screenshotPaste, TogetherBanner } from '../../files/ConversationFiles';
import { FileDialogsView } from '../../files/FileDialogsView';
import { FilesContext } from '../../files/filesContext';
import type { FilesWindow } from '../../files/filesWindow';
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
        {realtime && <DropOverlay files={realtime.files} friendSelected={false} />}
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

  const files = realtime?.files ?? null;
  const showArtifacts = tab === 'artifacts' && files !== null;

  return (
    <FilesContext.Provider value={files}>
      <section className="conversation" aria-label="Conversation">
        {realtime && <RealtimeBanners realtime={realtime} />}
        {files && <TogetherBanner files={files} me={session.me} />}
        <header className="conversation__header">
          <FriendAvatar name={friend.name} avatar={friend.avatar} size={34} />
          <h1 className="conversation__title">{name}</h1>
          <span className="presence-badge" data-online={online}>
            {online ? 'online' : 'offline'}
          </span>
          {files && <ArtifactsButton files={files} showing={showArtifacts} onToggle={() => session.setTab(showArtifacts ? 'chat' : 'artifacts')} />}
          {realtime && <ConversationActions realtime={realtime} session={session} friend={friend} />}
        </header>
        {realtime && <RealtimeStrip realtime={realtime} session={session} conversationOpen />}
        <div className="conversation__body" hidden={showArtifacts}>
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
        </div>
        {showArtifacts && (
          <div className="conversation__body">
            <ArtifactsView files={files} me={session.me} />
          </div>
        )}
        <Composer session={session} files={files} friendShownName={name} showClear={!showArtifacts} canClear={anyMine} />
        {files && <DropOverlay files={files} friendSelected />}
        <FileDialogsView />
      </section>
    </FilesContext.Provider>
  );
}

const NO_SENDER = { sending: false, uploading: false, pickerOpen: false, screenshot: null };
const noSubscription = () => () => undefined;

interface ComposerProps {
  session: MessagingSession;
  files: FilesWindow | null;
  friendShownName: string;
  showClear: boolean;
  canClear: boolean;
}

function Composer({ session, files, friendShownName, showClear, canClear }: ComposerProps) {
  const [text, setText] = useState('');
  const sender = useSyncExternalStore(files?.sender.subscribe ?? noSubscription, files?.sender.snapshot ?? (() => NO_SENDER));
  const paste = files ? screenshotPaste(files) : null;
  const [clearing, setClearing] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);

  function change(value: string): void {
    setText(value);
    session.typed(value);
  }

  async function send(): Promise<void> {
    const typed = text;
    if (typed.trim() === '' && !sender.screenshot) return;
    setText('');
    const sent = files ? await files.sender.send(typed) : await session.send(typed);
    // A message that could not be posted goes back into an empty field rather than being lost.
    if (!sent) setText((current) => (current === '' ? typed : current));
    field.current?.focus();
  }

  function onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void {
    paste?.onKeyDown(event);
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
    <>
      {files && <PendingScreenshot files={files} />}
      <div className="composer">
        {files && <PaperclipButton files={files} hasRoom />}
        <textarea
          ref={field}
          className="composer__field"
          rows={1}
          placeholder={`Message ${friendShownName}…`}
          aria-label={`Message ${friendShownName}`}
          value={text}
          onChange={(e) => change(e.target.value)}
          onKeyDown={onKeyDown}
          onPaste={paste?.onPaste}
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
        <button type="button" className="composer__send" aria-label="Send" title="Send" disabled={text.trim() === '' && !sender.screenshot} onClick={() => void send()}>
          <SendIcon />
        </button>
      </div>
    </>
  );
}
