import { QueryClient } from '@tanstack/react-query';

export const QUERY_DEFAULTS = {
  retry: 1,
  staleTime: 2000,
  gcTime: 30 * 60 * 1000,
  refetchOnWindowFocus: false,
} as const;

/** The shared cache of server reads. */
export function createQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { ...QUERY_DEFAULTS } } });
}
