import { useState, type FormEvent, type KeyboardEvent } from 'react';
import { PRODUCT_NAME, VERSION_LABEL } from '../../app/product';
import { MessagingApi } from '../api/messagingApi';
import { normaliseUserName } from '../identity/userName';
import { registrationError, signInProblem, type SignInMode } from './signInForm';
import './signIn.css';

export interface SignInScreenProps {
  /** Called with the normalised user name and the server's session once the server accepted it. */
  onSignedIn(userName: string, session: string): void;
  api?: MessagingApi;
  /** Shown in the error line until the user sends the form, e.g. why they are back here. */
  notice?: string;
}

const defaultApi = new MessagingApi();

export function SignInScreen({ onSignedIn, api = defaultApi, notice = '' }: SignInScreenProps) {
  const [name, setName] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState(notice);
  const [busy, setBusy] = useState(false);

  async function submit(mode: SignInMode): Promise<void> {
    if (busy) return;
    const problem = signInProblem(name, password);
    if (problem) {
      setError(problem);
      return;
    }
    setError('');
    setBusy(true);
    const userName = normaliseUserName(name);
    const answer = await api.register(userName, password, mode);
    if (answer.ok !== true) {
      setError(registrationError(answer));
      setBusy(false);
      return;
    }
    onSignedIn(userName, answer.session ?? '');
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>): void {
    if (event.key === 'Enter') {
      event.preventDefault();
      void submit('signin');
    }
  }

  function onSubmit(event: FormEvent): void {
    event.preventDefault();
    void submit('signin');
  }

  return (
    <main className="signin">
      <section className="signin__intro" aria-label={PRODUCT_NAME}>
        <div className="signin__brand">
          <img src="brisel-symbol.svg" alt="" width={40} height={40} />
          <div>
            <div className="signin__product">
              <h1 className="signin__name">{PRODUCT_NAME}</h1>
              <span className="signin__version" data-testid="app-version">
                {VERSION_LABEL}
              </span>
            </div>
            <div className="signin__subtitle">game connector</div>
          </div>
        </div>
        <div className="signin__pitch">
          <span className="signin__tag">Direct desktop link</span>
          <h2 className="signin__headline">Playtest without the noise.</h2>
          <ul className="signin__features">
            <li>Chat</li>
            <li>Call</li>
            <li>Games</li>
          </ul>
        </div>
        <p className="signin__footer">Local account · direct friend sessions</p>
      </section>

      <section className="signin__panel" aria-labelledby="signin-title">
        <form className="signin__card" onSubmit={onSubmit} noValidate>
          <p className="signin__eyebrow">Account</p>
          <h2 id="signin-title" className="signin__title">
            Enter {PRODUCT_NAME}
          </h2>
          <p className="signin__hint">Create an account, or sign in with the same username and password.</p>

          <label className="signin__label" htmlFor="signin-username">
            Username
          </label>
          <div className="signin__field signin__field--handle">
            <span aria-hidden="true">@</span>
            <input
              id="signin-username"
              autoComplete="username"
              autoCapitalize="none"
              spellCheck={false}
              autoFocus
              value={name}
              onChange={(e) => setName(e.target.value)}
              onKeyDown={onKeyDown}
              aria-invalid={error !== '' || undefined}
              aria-describedby={error ? 'signin-error' : undefined}
            />
          </div>

          <label className="signin__label" htmlFor="signin-password">
            Password
          </label>
          <div className="signin__field">
            <input
              id="signin-password"
              type="password"
              autoComplete="current-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              onKeyDown={onKeyDown}
            />
          </div>

          <p id="signin-error" className="signin__error" aria-live="assertive">
            {error}
          </p>

          <div className="signin__actions">
            <button type="button" className="signin__button signin__button--primary" disabled={busy} onClick={() => void submit('create')}>
              {busy ? 'Working…' : 'Create account'}
            </button>
            <button type="button" className="signin__button" disabled={busy} onClick={() => void submit('signin')}>
              Sign in
            </button>
          </div>
        </form>
      </section>
    </main>
  );
}
