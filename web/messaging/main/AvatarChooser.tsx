import * as Dialog from '@radix-ui/react-dialog';
import { AVATARS, type AvatarId } from '../identity/avatars';
import { AvatarBadge } from '../ui/AvatarBadge';
import { PlusIcon } from './icons';

/** My avatar with its "+" mark; a small dialog offers the three badges (Escape or ✕ closes it). */
export function AvatarChooser({ avatar, onChoose }: { avatar: AvatarId; onChoose(id: AvatarId): void }) {
  return (
    <Dialog.Root>
      <Dialog.Trigger className="me-card__avatar" aria-label="Choose avatar">
        <AvatarBadge id={avatar} size={40} />
        <span className="me-card__plus" aria-hidden="true">
          <PlusIcon />
        </span>
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog--small" aria-describedby={undefined}>
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Avatar</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <div className="avatar-choices" role="radiogroup" aria-label="Avatar">
            {AVATARS.map((choice) => (
              <Dialog.Close asChild key={choice.id}>
                <button
                  type="button"
                  role="radio"
                  aria-checked={choice.id === avatar}
                  className="avatar-choice"
                  onClick={() => onChoose(choice.id)}
                >
                  <AvatarBadge id={choice.id} size={48} />
                  <span>{choice.label}</span>
                </button>
              </Dialog.Close>
            ))}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
