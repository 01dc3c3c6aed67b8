import { useState, type FormEvent } from 'react';
import { PRODUCT_NAME, VERSION_LABEL } from '../../app/product';
import { shownName, type Friend } from '../api/types';
import { useOnlineFlags } from '../friends/useOnline';
import type { MessagingSession } from '../messagingSession';
import { FriendAvatar, LetterAvatar } from '../ui/AvatarBadge';
import { AvatarChooser } from './AvatarChooser';
import { CheckIcon, CrossIcon, DotsIcon, SendIcon } from './icons';
import { focusMessageFieldSoon } from './focusComposer';
import { networkDialogs } from '../../network/networkDialogs';
import type { GeneralTabActions } from '../../settings/ui/GeneralTab';
import { SettingsDialog } from './SettingsDialog';
import { useSessionState } from './useSession';

export interface FriendColumnProps {
  session: MessagingSession;
  onSignOut(): void;
  showError(text: string): void;
  /** The update flag, the install and the release notes (Settings, General tab). */
  update?: GeneralTabActions;
}

export function FriendColumn({ session, onSignOut, showError, update }: FriendColumnProps) {
  const state = useSessionState(session);
  // Presence dots age without a new friend list; the column re-renders only when one flips.
  const online = useOnlineFlags(state.friends.map((f) => f.last_seen));
  const [adding, setAdding] = useState('');

  async function addFriend(event: FormEvent): Promise<void> {
    event.preventDefault();
    const typed = adding;
    const problem = await session.addFriend(typed);
    if (problem) {
      showError(problem);
      return;
    }
    setAdding((current) => (current === typed ? '' : current));
  }

  return (
    <aside className="friends" aria-label="Friends">
      <div className="me-card">
        <AvatarChooser avatar={state.avatar} onChoose={(id) => session.chooseAvatar(id)} />
        <div className="me-card__who">
          <div className="me-card__name">{session.me}</div>
          <div className="me-card__badges">
            <span className="badge badge--brand">{PRODUCT_NAME}</span>
            <span className="badge">{VERSION_LABEL}</span>
          </div>
        </div>
        <SettingsDialog me={session.me} onSignOut={onSignOut} {...update} onOpenTailscale={() => networkDialogs.openTailscaleSetup(session.snapshot().selected)} />
      </div>

      <div className="friends__scroll">
        {state.incoming.length > 0 && (
          <section className="friends__section" aria-label="Requests">
            <h2 className="friends__heading">Requests · {state.incoming.length}</h2>
            <ul className="friends__list">
              {state.incoming.map((request) => (
                <li key={`in-${request.from}`} className="request-row">
                  <LetterAvatar name={request.from} size={28} />
                  <span className="request-row__name">@{request.from}</span>
                  <button type="button" className="icon-button icon-button--ok" title="Accept" aria-label={`Accept @${request.from}`} onClick={() => void session.accept(request.from)}>
                    <CheckIcon />
                  </button>
                  <button type="button" className="icon-button icon-button--no" title="Decline" aria-label={`Decline @${request.from}`} onClick={() => void session.decline(request.from)}>
                    <CrossIcon />
                  </button>
                </li>
              ))}
            </ul>
          </section>
        )}

        {state.outgoing.length > 0 && (
          <section className="friends__section" aria-label="Sent">
            <h2 className="friends__heading">Sent · {state.outgoing.length}</h2>
            <ul className="friends__list">
              {state.outgoing.map((request) => (
                <li key={`out-${request.to}`} className="request-row">
                  <span className="request-row__name">@{request.to}</span>
                  <span className="badge badge--pending">Pending</span>
                </li>
              ))}
            </ul>
          </section>
        )}

        <section className="friends__section" aria-label="Friends">
          <h2 className="friends__heading">
            Friends <span className="friends__count">{state.friends.length}</span>
          </h2>
          {state.friends.length === 0 ? (
            <div className="friends__empty">
              <p>No friends yet.</p>
              <p>Add one by username below.</p>
            </div>
          ) : (
            <ul className="friends__list">
              {state.friends.map((friend, i) => (
                <FriendRow
                  key={friend.name}
                  friend={friend}
                  online={online[i] === '1'}
                  unread={state.unread.get(friend.name) ?? 0}
                  selected={state.selected?.name === friend.name}
                  onSelect={() => {
                    session.select(friend);
                    focusMessageFieldSoon();
                  }}
                />
              ))}
            </ul>
          )}
        </section>
      </div>

      <form className="add-friend" onSubmit={(e) => void addFriend(e)}>
        <input
          className="add-friend__input"
          placeholder="Add by username…"
          aria-label="Add by username"
          autoCapitalize="none"
          spellCheck={false}
          value={adding}
          onChange={(e) => setAdding(e.target.value)}
        />
        <button type="submit" className="icon-button" title="Send request" aria-label="Send request">
          <SendIcon />
        </button>
      </form>
    </aside>
  );
}

interface FriendRowProps {
  friend: Friend;
  online: boolean;
  unread: number;
  selected: boolean;
  onSelect(): void;
}

function FriendRow({ friend, online, unread, selected, onSelect }: FriendRowProps) {
  const name = shownName(friend);
  return (
    <li className="friend-row" data-selected={selected}>
      <button
        type="button"
        className="friend-row__main"
        aria-label={name}
        aria-description={online ? 'online' : 'offline'}
        aria-current={selected ? 'true' : undefined}
        onClick={onSelect}
      >
        <FriendAvatar name={friend.name} avatar={friend.avatar} size={32} online={online} />
        <span className="friend-row__name">{name}</span>
        {unread > 0 && (
          <span className="unread" aria-label={`${unread} unread`}>
            {unread}
          </span>
        )}
      </button>
      {/* The friend's options (file share grants) open here once they exist; until then the button opens the conversation. */}
      <button type="button" className="icon-button friend-row__options" title={`${name} options`} aria-label={`${name} options`} onClick={onSelect}>
        <DotsIcon />
      </button>
    </li>
  );
}
