import * as Dialog from '@radix-ui/react-dialog';
import type { UpdateFlow } from './updateFlow';
import { useUpdateState } from './useUpdateFlow';
import './update.css';

/** "Updating Brisel": the install's text and progress; it cannot be dismissed while it runs. */
export function UpdatingDialog({ flow }: { flow: UpdateFlow }) {
  const state = useUpdateState(flow);
  const percent = Math.round(state.progress);
  return (
    <Dialog.Root open={state.dialogOpen} onOpenChange={(open) => !open && flow.closeDialog()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className="dialog dialog--update"
          aria-describedby="update-dialog-text"
          onEscapeKeyDown={(event) => state.running && event.preventDefault()}
          onPointerDownOutside={(event) => state.running && event.preventDefault()}
          onInteractOutside={(event) => state.running && event.preventDefault()}
        >
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Updating Brisel</Dialog.Title>
          </div>
          <p id="update-dialog-text" className="update-dialog__text">
            {state.dialogText || 'Preparing update...'}
          </p>
          <div className="update-dialog__bar" role="progressbar" aria-label="Update progress" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <div className="update-dialog__fill" style={{ width: `${percent}%` }} />
          </div>
          <p className="update-dialog__percent">{percent}%</p>
          <div className="dialog__actions">
            <button type="button" className="button" disabled={state.running} onClick={() => flow.closeDialog()}>
              Close
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
