import { memo, useLayoutEffect, useRef } from 'react';
import { FileMessage } from '../../files/FileMessage';
import { openExternalAddress } from '../../server/openAddress';
import type { Message } from '../api/types';
import { splitLinks } from '../conversation/links';
import { formatMessageTime } from '../conversation/messageTime';
import { TrashIcon } from './icons';

export interface MessageListProps {
  me: string;
  friendName: string;
  friendShownName: string;
  messages: readonly Message[];
  /** The largest message id the friend has read. */
  friendRead: number;
  friendTyping: boolean;
  clock24: boolean;
  onDelete(id: number): void;
}

function MessageText({ text }: { text: string }) {
  const pieces = splitLinks(text);
  return (
    <>
      {pieces.map((piece, i) =>
        piece.kind === 'text' ? (
          piece.text
        ) : (
          <a
            key={i}
            href={piece.url}
            target="_blank"
            rel="noopener noreferrer"
            onClick={(event) => {
              event.preventDefault();
              void openExternalAddress(piece.url);
            }}
          >
            {piece.url}
          </a>
        ),
      )}
    </>
  );
}

const MessageRow = memo(function MessageRow({
  message,
  mine,
  label,
  clock24,
  onDelete,
}: {
  message: Message;
  mine: boolean;
  label: string | null;
  clock24: boolean;
  onDelete(id: number): void;
}) {
  const time = (
    <time className="message__time" dateTime={message.time}>
      {formatMessageTime(message.time, clock24)}
    </time>
  );
  return (
    <li className="message" data-mine={mine} data-message-id={message.id}>
      {label && <div className="message__label">{label}</div>}
      <div className="message__line">
        {!mine && time}
        {message.file ? (
          <FileMessage file={message.file} />
        ) : (
          <div className="message__bubble">
            <MessageText text={message.text} />
          </div>
        )}
        {mine && time}
        {mine && (
          <button type="button" className="icon-button message__delete" aria-label="Delete message" title="Delete message" onClick={() => onDelete(message.id)}>
            <TrashIcon />
          </button>
        )}
      </div>
    </li>
  );
});

// Memoised: the pane re-renders on every session change, the 500-row list only when its own props do.
export const MessageList = memo(function MessageList({ me, friendName, friendShownName, messages, friendRead, friendTyping, clock24, onDelete }: MessageListProps) {
  const scroller = useRef<HTMLDivElement>(null);

  // Follow the end of the conversation when it grows or another friend is opened; again on the
  // next two frames, after pictures and fonts have settled.
  useLayoutEffect(() => {
    const toEnd = () => {
      const el = scroller.current;
      if (el) el.scrollTop = el.scrollHeight;
    };
    toEnd();
    let second = 0;
    const first = requestAnimationFrame(() => {
      toEnd();
      second = requestAnimationFrame(toEnd);
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [messages.length, friendName]);

  let newestMine = -1;
  for (const m of messages) if (m.name === me) newestMine = m.id;

  return (
    <div className="messages" ref={scroller}>
      {messages.length === 0 ? (
        <div className="empty-state">
          <p className="empty-state__title">No messages yet</p>
          <p className="empty-state__text">Say hi to {friendShownName}.</p>
        </div>
      ) : (
        <ol className="messages__list" aria-label={`Conversation with ${friendShownName}`}>
          {messages.map((message, i) => {
            const mine = message.name === me;
            const previous = messages[i - 1];
            const startsGroup = !previous || previous.name !== message.name;
            return (
              <MessageRowWithReceipt
                key={message.id}
                message={message}
                mine={mine}
                label={startsGroup && !mine ? `@${message.name}` : null}
                clock24={clock24}
                onDelete={onDelete}
                receipt={message.id === newestMine ? (friendRead >= message.id ? 'Read' : 'Unread') : null}
                startsGroup={startsGroup}
              />
            );
          })}
        </ol>
      )}
      <p className="typing-line" aria-live="polite">
        {friendTyping ? `${friendShownName} is typing...` : ''}
      </p>
    </div>
  );
});

function MessageRowWithReceipt({
  receipt,
  startsGroup,
  ...row
}: {
  message: Message;
  mine: boolean;
  label: string | null;
  clock24: boolean;
  onDelete(id: number): void;
  receipt: 'Read' | 'Unread' | null;
  startsGroup: boolean;
}) {
  return (
    <>
      {startsGroup && <li className="message-gap" aria-hidden="true" />}
      <MessageRow {...row} />
      {receipt && (
        <li className="receipt" data-read={receipt === 'Read'}>
          {receipt}
        </li>
      )}
    </>
  );
}
