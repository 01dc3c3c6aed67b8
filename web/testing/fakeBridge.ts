import type { BriselBridge } from '../bridge/nativeBridge';

export interface RecordedCall {
  readonly channel: 'invoke' | 'platform';
  readonly name: string;
  /** The argument JSON text exactly as the page sent it. */
  readonly args: string;
}

type Answer = (args: unknown) => unknown;

/**
 * A stand-in for the shell's injected bridge: answers come from a table of handlers (a handler
 * that throws makes the call reject with that error, as the shell does).
 */
export class FakeBridge implements BriselBridge {
  readonly calls: RecordedCall[] = [];
  readyCount = 0;
  private readonly answers = new Map<string, Answer>();
  private readonly listeners = new Set<(event: string, payload: string) => void>();

  answer(name: string, handler: Answer): this {
    this.answers.set(name, handler);
    return this;
  }

  private async run(channel: RecordedCall['channel'], name: string, args: string): Promise<string> {
    this.calls.push({ channel, name, args });
    const handler = this.answers.get(name);
    if (!handler) throw new Error(`${name} is not available yet.`);
    const value = await handler(JSON.parse(args));
    return JSON.stringify(value ?? null);
  }

  invoke(name: string, args: string): Promise<string> {
    return this.run('invoke', name, args);
  }

  platform(facility: string, args: string): Promise<string> {
    return this.run('platform', facility, args);
  }

  listen(handler: (event: string, payload: string) => void): () => void {
    this.listeners.add(handler);
    return () => this.listeners.delete(handler);
  }

  ready(): void {
    this.readyCount++;
  }

  emit(event: string, payload: string): void {
    for (const listener of this.listeners) listener(event, payload);
  }

  namesCalled(): string[] {
    return this.calls.map((c) => c.name);
  }

  install(): this {
    window.__BRISEL__ = this;
    return this;
  }
}

export function removeBridge(): void {
  if (typeof window !== 'undefined') delete window.__BRISEL__;
}
