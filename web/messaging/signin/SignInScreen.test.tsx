// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MessagingApi } from '../api/messagingApi';
import { SignInScreen } from './SignInScreen';

function fakeApi(answer: () => Promise<Response>) {
  const sent: Array<{ address: string; body: unknown }> = [];
  const api = new MessagingApi({
    base: () => 'http://server.test',
    request: async (address, init) => {
      sent.push({ address, body: JSON.parse(String(init?.body)) });
      return answer();
    },
  });
  return { api, sent };
}

const json = (value: unknown) => async () => new Response(JSON.stringify(value));

function fill(name: string, password: string) {
  fireEvent.change(screen.getByLabelText('Username'), { target: { value: name } });
  fireEvent.change(screen.getByLabelText('Password'), { target: { value: password } });
}

afterEach(cleanup);

describe('sign-in screen', () => {
  it('shows every text of the screen', () => {
    const { container } = render(<SignInScreen onSignedIn={vi.fn()} api={fakeApi(json({})).api} />);
    for (const text of [
      'Brisel',
      'v2.8.9',
      'game connector',
      'Direct desktop link',
      'Playtest without the noise.',
      'Chat',
      'Call',
      'Games',
      'Local account · direct friend sessions',
      'Account',
      'Enter Brisel',
      'Create an account, or sign in with the same username and password.',
      'Username',
      'Password',
      'Create account',
      'Sign in',
    ]) {
      expect(screen.getAllByText(text, { exact: true }).length, text).toBeGreaterThan(0);
    }
    expect(container.querySelector('.signin__field--handle')?.textContent).toContain('@');
  });

  it.each([
    ['b0b', 'secret', 'Use only letters a-z, 2-32 characters.'],
    ['b', 'secret', 'Use only letters a-z, 2-32 characters.'],
    ['b'.repeat(33), 'secret', 'Use only letters a-z, 2-32 characters.'],
    ['bob', 'abc', 'Password must be at least 4 characters'],
  ])('refuses %j / %j before sending: %s', (name, password, shown) => {
    const { api, sent } = fakeApi(json({ ok: true }));
    render(<SignInScreen onSignedIn={vi.fn()} api={api} />);
    fill(name, password);
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(screen.getByText(shown)).toBeTruthy();
    expect(sent).toEqual([]);
  });

  it('creates an account with the normalised name and the password as typed, showing Working… meanwhile', async () => {
    let release: (r: Response) => void = () => undefined;
    const { api, sent } = fakeApi(() => new Promise<Response>((r) => (release = r)));
    const onSignedIn = vi.fn();
    render(<SignInScreen onSignedIn={onSignedIn} api={api} />);
    fill('  Alice ', '    ');
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(screen.getByRole('button', { name: 'Working…' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Sign in' }).hasAttribute('disabled')).toBe(true);
    await act(async () => release(new Response(`{"ok":true,"name":"alice","session":"${'e'.repeat(64)}"}`)));
    expect(sent).toEqual([
      {
        address: 'http://server.test/friends/register',
        body: { name: 'alice', display: 'alice', password: '    ', role: 'user', mode: 'create' },
      },
    ]);
    expect(onSignedIn).toHaveBeenCalledWith('alice', 'e'.repeat(64));
  });

  it('shows why the user is back, until the form is sent again', async () => {
    const { api } = fakeApi(json({ ok: false, error: 'Wrong username or password.' }));
    render(<SignInScreen notice="Your session has ended. Sign in again." onSignedIn={vi.fn()} api={api} />);
    expect(screen.getByText('Your session has ended. Sign in again.')).toBeTruthy();
    fill('bob', 'hunter22');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    });
    expect(screen.queryByText('Your session has ended. Sign in again.')).toBeNull();
    expect(screen.getByText('Wrong username or password.')).toBeTruthy();
  });

  it.each([
    ['the server error', json({ ok: false, error: 'Wrong password.' }), 'Wrong password.'],
    ['a default without one', json({ ok: false }), "Couldn't create or sign in"],
    ['an answer that is not JSON', async () => new Response('<html>'), "Can't reach the server"],
    ['a server that is down', () => Promise.reject(new TypeError('Failed to fetch')), "Can't reach the server"],
  ])('Enter signs in and shows %s on failure, keeping what was typed', async (_case, answer, shown) => {
    const { api, sent } = fakeApi(answer);
    const onSignedIn = vi.fn();
    render(<SignInScreen onSignedIn={onSignedIn} api={api} />);
    fill('bob', 'hunter22');
    await act(async () => {
      fireEvent.keyDown(screen.getByLabelText('Password'), { key: 'Enter' });
    });
    expect((sent[0]?.body as { mode: string }).mode).toBe('signin');
    expect(screen.getByText(shown)).toBeTruthy();
    expect(onSignedIn).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Username') as HTMLInputElement).value).toBe('bob');
    expect((screen.getByLabelText('Password') as HTMLInputElement).value).toBe('hunter22');
    expect(screen.getByRole('button', { name: 'Create account' }).hasAttribute('disabled')).toBe(false);
  });
});
