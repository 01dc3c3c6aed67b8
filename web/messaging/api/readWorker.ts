// Runs the polled reads off the page's main thread: the page posts an address and headers, the
// worker fetches it and posts back the status and body text (or that the request failed).
import { fetchRead } from './fetchRead';
import type { ReadReply, ReadRequest } from './readChannel';

interface WorkerScope {
  addEventListener(type: 'message', listener: (event: MessageEvent<ReadRequest>) => void): void;
  postMessage(message: ReadReply): void;
}

const scope = globalThis as unknown as WorkerScope;

scope.addEventListener('message', (event) => {
  void fetchRead(event.data).then((reply) => scope.postMessage(reply));
});
