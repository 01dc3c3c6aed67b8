import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { StatusToast } from '../ui/toast/StatusToast';
import { FirstScreen } from './FirstScreen';

export function App({ queryClient }: { queryClient: QueryClient }) {
  return (
    <QueryClientProvider client={queryClient}>
      <FirstScreen />
      <StatusToast />
    </QueryClientProvider>
  );
}
