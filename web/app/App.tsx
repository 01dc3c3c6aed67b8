import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { StatusToast } from '../ui/toast/StatusToast';
import { MessagingRoot } from '../messaging/MessagingRoot';

export function App({ queryClient }: { queryClient: QueryClient }) {
  return (
    <QueryClientProvider client={queryClient}>
      <MessagingRoot />
      <StatusToast />
    </QueryClientProvider>
  );
}
