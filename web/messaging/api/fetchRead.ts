import type { ReadReply, ReadRequest } from './readChannel';

/** What the read worker does with one posted read: fetch it and reply its status and body text. */
export async function fetchRead(request: ReadRequest, fetchImpl: typeof fetch = fetch): Promise<ReadReply> {
  const { id, address, headers } = request;
  try {
    const response = await fetchImpl(address, { headers });
    return { id, status: response.status, body: await response.text() };
  } catch (error) {
    return { id, failed: true, error: error instanceof Error ? error.message : String(error) };
  }
}
