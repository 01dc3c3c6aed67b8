// The files part of a signed-in window: the open room's file share (whose one poll also feeds
// the call leader), the ways files are sent, drops, and playing together over the realtime
// controller's "media-sync" messages. Made and disposed with the window's realtime parts.
import { isDesktopShell } from '../bridge/nativeBridge';
import { pickArtifactPaths, uploadArtifactPaths } from '../bridge/artifacts';
import { onDragDrop } from '../bridge/platform/nativeEvents';
import { routeNativeDrop } from '../games/dropCapture';
import type { MessagingSession } from '../messaging/messagingSession';
import type { RealtimeController } from '../realtime/controller/realtimeController';
import { serverSignalTransport } from '../realtime/signaling/signalTransport';
import type { LeaderSource } from '../realtime/ui/callLeader';
import { windowSettings } from '../settings/windowSettings';
import { showToast } from '../ui/toast/toastStore';
import { chooseBrowserFiles } from './browserFiles';
import { DropHandler } from './dropHandler';
import { FileDialogs } from './fileDialogs';
import { serverFileShareApi, type FileShareApi } from './fileShareApi';
import { FileSender } from './fileSender';
import { FileShareWatch } from './fileShareWatch';
import { MediaTogether, type MediaAction } from './mediaSync';
import { listenToNativeProgress } from './nativeProgress';
import { xhrUploadOne } from './webUpload';

export interface FilesWindow {
  readonly share: FileShareWatch;
  readonly sender: FileSender;
  readonly drops: DropHandler;
  readonly together: MediaTogether;
  readonly dialogs: FileDialogs;
  /** The call leader's view of the one poll. */
  readonly leaderSource: LeaderSource;
  /** Starts following the open conversation; call after the call leader follows it. */
  start(): void;
  dispose(): void;
}

export function createFilesWindow(session: MessagingSession, controller: RealtimeController, api: FileShareApi = serverFileShareApi): FilesWindow {
  const me = session.me;
  const room = () => session.conversation()?.room ?? '';
  const toast = (text: string, level?: 'info' | 'error') => void showToast(text, level ? { level } : {});

  const share = new FileShareWatch({
    me,
    api,
    toast,
    ownFileMessages: (r) => {
      const open = session.conversation();
      if (!open || open.room !== r) return [];
      return (open.cached()?.messages ?? []).filter((m) => m.name === me && m.file).map((m) => ({ id: m.id, url: m.file!.url }));
    },
    deleteMessage: async (r, id) => {
      const open = session.conversation();
      if (open && open.room === r) await open.remove(id);
    },
    // What this computer last switched, kept with the settings; the server's grants decide.
    storePreference: (friend, key, value) => windowSettings().setFriendPref(friend, key, value),
  });

  const sender = new FileSender({
    me,
    room,
    desktop: isDesktopShell,
    pick: pickArtifactPaths,
    uploadPaths: uploadArtifactPaths,
    uploadOne: xhrUploadOne,
    chooseFiles: chooseBrowserFiles,
    postFileMessage: (r, file) => api.postFileMessage(r, me, file),
    refreshChat: async () => session.conversation()?.readConversation(),
    refreshFiles: () => share.refresh(),
    showView: (view) => session.setTab(view),
    toast,
    dim: (on) => document.documentElement.toggleAttribute('data-picker-open', on),
    sendText: (text) => session.send(text),
    previewOf: (file) => URL.createObjectURL(file),
    forgetPreview: (address) => URL.revokeObjectURL(address),
  });

  const drops = new DropHandler(sender, { room, toast, desktop: isDesktopShell });

  const signals = serverSignalTransport();
  const together = new MediaTogether({
    me,
    send: (r, friend, message) => signals.send(r, friend, me, { t: 'media-sync', ...message }),
  });

  const follow = () => {
    const open = session.conversation();
    share.follow(open?.room ?? '', open?.friend.name ?? '');
  };
  const stops: (() => void)[] = [];
  controller.onMediaSync = (_sender, message) =>
    together.receive({ url: String(message.url), action: message.action as MediaAction, position: Number(message.position), at: Number(message.at) });

  const leaderSource: LeaderSource = {
    follow: (r) => {
      const open = session.conversation();
      share.follow(r, open && open.room === r ? open.friend.name : '');
    },
    optionsOpen: (open) => share.optionsOpen(open),
    readsStarted: () => share.poll.readsStarted(),
    onRead: (listener) => share.poll.onRead((r, state, readId) => listener(r, state.call_leader, readId)),
  };

  return {
    share,
    sender,
    drops,
    together,
    dialogs: new FileDialogs(),
    leaderSource,
    start() {
      if (stops.length > 0) return;
      stops.push(
        session.subscribeConversation(follow),
        share.subscribe(() => {
          const { room: r, friend, state } = share.snapshot();
          together.setContext({ together: state.together, room: r, friend });
        }),
        // The Import dialog, while open, takes the window's drops instead of the conversation.
        onDragDrop((event) => {
          if (!routeNativeDrop(event)) drops.native(event);
        }),
        listenToNativeProgress(sender.progress),
      );
      follow();
    },
    dispose() {
      for (const stop of stops.splice(0)) stop();
      controller.onMediaSync = undefined;
      together.dispose();
      sender.dispose();
      share.stop();
    },
  };
}
