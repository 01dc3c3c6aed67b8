// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { showToast, statusToast } from '../ui/toast/toastStore';
import { App } from './App';
import { createQueryClient, QUERY_DEFAULTS } from './queryClient';

describe('start-up', () => {
  afterEach(() => {
    cleanup();
    statusToast.dismiss();
  });

  it('sets up the shared cache: retry once, fresh 2 s, kept 30 min unused, no refetch on focus', () => {
    const queries = createQueryClient().getDefaultOptions().queries;
    expect(queries).toMatchObject({ retry: 1, staleTime: 2000, gcTime: 1_800_000, refetchOnWindowFocus: false });
    expect(QUERY_DEFAULTS).toEqual({ retry: 1, staleTime: 2000, gcTime: 1_800_000, refetchOnWindowFocus: false });
  });

  it('shows a first screen with the product name and version, and the status toast', () => {
    render(<App queryClient={createQueryClient()} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Brisel');
    expect(screen.getByTestId('app-version').textContent).toBe('v2.8.9');
    act(() => void showToast('Pick a friend before sending files.'));
    expect(screen.getByRole('alert').textContent).toBe('Pick a friend before sending files.');
  });
});
