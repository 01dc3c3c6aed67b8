import { useSyncExternalStore } from 'react';
import type { ConversationSession } from '../conversation/conversationSession';
import type { MessagingSession, SessionSnapshot } from '../messagingSession';

export function useSessionState(session: MessagingSession): SessionSnapshot {
  return useSyncExternalStore(session.subscribe, session.snapshot, session.snapshot);
}

export function useOpenConversation(session: MessagingSession): ConversationSession | null {
  return useSyncExternalStore(session.subscribeConversation, session.conversation, session.conversation);
}
