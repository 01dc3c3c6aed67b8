// Runs the polled reads off the page's main thread: the page posts an address and headers, the
// worker fetches it and posts back the status and body text (or that the request failed).
import type { ReadReply, ReadRequest } from './readChannel';

interface WorkerScope {
  addEventListener(type: 'message', listener: (event: MessageEvent<ReadRequest>) => void): void;
  postMessage(message: ReadReply): void;
}

const scope = globalThis as unknown as WorkerScope;

scope.addEventListener('message', (event) => {
  const { id, address, headers } = event.data;
  fetch(address, { headers })
    .then(async (response) => scope.postMessage({ id, status: response.status, body: await response.text() }))
    .catch(() => scope.postMessage({ id, failed: true }));
});
