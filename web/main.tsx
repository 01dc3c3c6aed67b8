import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { createQueryClient } from './app/queryClient';
import { probeServer } from './server/serverClient';
import './ui/theme.css';
import './ui/base.css';

// Pick the server base in the background; requests made before it finishes use the first
// candidate and fail over by themselves.
void probeServer(false);

const queryClient = createQueryClient();

const mount = document.getElementById('root');
if (!mount) throw new Error('The entry document has no #root element.');
createRoot(mount).render(
  <StrictMode>
    <App queryClient={queryClient} />
  </StrictMode>,
);
