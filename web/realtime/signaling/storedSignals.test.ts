import { describe, expect, it } from 'vitest';
import { parseMailboxAnswer } from './storedSignals';

const good = { id: 4, from: 'bob', payload: { t: 'ring', kind: 'voice' }, created_at: 1700000000.25 };

describe('parseMailboxAnswer', () => {
  it('keeps well-formed messages in order, with or without created_at', () => {
    const noTime = { id: 5, from: 'bob', payload: { t: 'end', kind: 'voice' } };
    expect(parseMailboxAnswer({ last_id: 5, messages: [good, noTime] }, 3)).toEqual({
      lastId: 5,
      messages: [good, noTime],
    });
  });

  it.each([
    ['not an object', 'nope'],
    ['null', null],
    ['no last_id', { messages: [good] }],
    ['last_id a text', { last_id: '5', messages: [good] }],
    ['last_id fractional', { last_id: 5.5, messages: [good] }],
    ['messages not a list', { last_id: 5, messages: { 0: good } }],
  ])('an answer with %s is the empty answer at the cursor', (_case, body) => {
    expect(parseMailboxAnswer(body, 3)).toEqual({ lastId: 3, messages: [] });
  });

  it.each([
    ['id missing', { ...good, id: undefined }],
    ['id a text', { ...good, id: '4' }],
    ['from missing', { ...good, from: undefined }],
    ['from a number', { ...good, from: 7 }],
    ['payload missing', { ...good, payload: undefined }],
    ['payload a text', { ...good, payload: 'ring' }],
    ['payload without t', { ...good, payload: { kind: 'voice' } }],
    ['t a number', { ...good, payload: { t: 1 } }],
    ['created_at a text', { ...good, created_at: '1700000000' }],
    ['a list instead of a message', [good]],
  ])('a message with %s is dropped, the others kept', (_case, bad) => {
    expect(parseMailboxAnswer({ last_id: 9, messages: [bad, good] }, 0)).toEqual({ lastId: 9, messages: [good] });
  });
});
