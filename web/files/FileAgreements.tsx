// The two agreements of the friend options: listening together and removing shared files.
import { friendLetsRemoveNote, sharedDeleteSubtext, togetherAskedRow, togetherSubtext } from './agreementTexts';
import { useStore } from './filesContext';
import type { FilesWindow } from './filesWindow';

export function FileAgreements({ files, me, friend }: { files: FilesWindow; me: string; friend: string }) {
  const { state } = useStore(files.share);
  const mine = state.together_grants[me] === true;
  const theirs = state.together_grants[friend] === true;
  const allow = state.grants[me] === true;
  const friendAllows = state.grants[friend] === true;
  return (
    <div className="file-agreements">
      <label className="option-switch">
        <span className="option-switch__label">Listen / watch together</span>
        <input
          type="checkbox"
          role="switch"
          className="option-switch__input"
          checked={mine}
          aria-describedby="friend-options-together"
          onChange={(event) => void files.share.setTogether(event.target.checked)}
        />
      </label>
      <p id="friend-options-together" className="option-switch__text">
        {togetherSubtext(mine, theirs, friend)}
      </p>
      {theirs && !mine && (
        <div className="file-agreements__ask">
          <span>{togetherAskedRow(friend)}</span>
          <button type="button" className="button button--small" onClick={() => void files.share.setTogether(true)}>
            Accept
          </button>
        </div>
      )}
      <label className="option-switch">
        <span className="option-switch__label">Let my friends remove my shared files</span>
        <input
          type="checkbox"
          role="switch"
          className="option-switch__input"
          checked={allow}
          aria-describedby="friend-options-delete"
          onChange={(event) => void files.share.setAllowDelete(event.target.checked)}
        />
      </label>
      <p id="friend-options-delete" className="option-switch__text">
        {sharedDeleteSubtext(allow, friend)}
      </p>
      {friendAllows && <p className="option-switch__text file-agreements__note">{friendLetsRemoveNote(friend)}</p>}
    </div>
  );
}
