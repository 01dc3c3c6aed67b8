import { avatarChoice, isAvatarId, letterAvatar, type AvatarId } from '../identity/avatars';
import './avatar.css';

function BadgeIcon({ id }: { id: AvatarId }) {
  const common = { fill: 'none', stroke: 'currentColor', strokeWidth: 2, strokeLinecap: 'round' as const, strokeLinejoin: 'round' as const };
  switch (id) {
    case 'lens':
      return (
        <g {...common}>
          <circle cx="10.5" cy="10.5" r="5" />
          <path d="M14.2 14.2 19 19" />
        </g>
      );
    case 'chip':
      return (
        <g {...common}>
          <rect x="7" y="7" width="10" height="10" rx="1.5" />
          <path d="M10 4v3M14 4v3M10 17v3M14 17v3M4 10h3M4 14h3M17 10h3M17 14h3" />
        </g>
      );
    case 'meter':
      return (
        <g {...common}>
          <path d="M5 16a7 7 0 1 1 14 0" />
          <path d="m12 16 3.5-5" />
          <circle cx="12" cy="16" r="0.8" fill="currentColor" />
        </g>
      );
  }
}

/** One of the three avatar badges: an icon on its gradient. */
export function AvatarBadge({ id, size = 36 }: { id: AvatarId; size?: number }) {
  const choice = avatarChoice(id);
  const [from, middle, to] = choice.colours;
  return (
    <span
      className="avatar"
      style={{ width: size, height: size, background: `linear-gradient(135deg, ${from}, ${middle} 55%, ${to})` }}
      role="img"
      aria-label={choice.label}
    >
      <svg viewBox="0 0 24 24" width={size * 0.6} height={size * 0.6} aria-hidden="true">
        <BadgeIcon id={id} />
      </svg>
    </span>
  );
}

/** The first letter of the name, white and bold, on the name's palette colour. */
export function LetterAvatar({ name, size = 36 }: { name: string; size?: number }) {
  const { letter, colour } = letterAvatar(name);
  return (
    // The letter is drawn by CSS: it is decoration, and as text it would become part of the
    // visible label of the button it sits in, which then no longer matches the button's name.
    <span
      className="avatar avatar--letter"
      style={{ width: size, height: size, background: colour, fontSize: size * 0.42 }}
      data-letter={letter}
      aria-hidden="true"
    />
  );
}

/** A friend's avatar: their badge when they report one, else their letter; optional presence dot. */
export function FriendAvatar({ name, avatar, size = 36, online }: { name: string; avatar?: string | undefined; size?: number; online?: boolean }) {
  return (
    <span className="avatar-wrap" style={{ width: size, height: size }}>
      {isAvatarId(avatar) ? <AvatarBadge id={avatar} size={size} /> : <LetterAvatar name={name} size={size} />}
      {online !== undefined && (
        <span className="avatar-dot" data-online={online} aria-label={online ? 'online' : 'offline'} role="img" />
      )}
    </span>
  );
}
