import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { createFilesWindow, type FilesWindow } from '../../files/filesWindow';
import { createGamesWindow, type GamesWindow } from '../../games/gamesWindow';
import { remoteControlInputBatch } from '../../bridge/remoteInput';
import { serverControlNet } from '../../realtime/control/controlNet';
import { RemoteControl } from '../../realtime/control/remoteControl';
import { RealtimeController } from '../../realtime/controller/realtimeController';
import { realtimePlatform } from '../../realtime/platform';
import { ScreenShare } from '../../realtime/screen/screenShare';
import { CallLeaderWatch } from '../../realtime/ui/callLeader';
import { ConversationFollower, openCallerConversation } from '../../realtime/ui/conversationFollower';
import { serverLeaderApi } from '../../realtime/ui/leaderApi';
import { showRealtimeToast } from '../../realtime/ui/realtimeToast';
import { showToast } from '../../ui/toast/toastStore';
import { voiceSettingsOf } from '../../settings/voiceSettings';
import { windowSettings } from '../../settings/windowSettings';
import { windowSounds } from '../../sounds/windowSounds';
import type { MessagingSession } from '../messagingSession';

export interface RealtimeWindow {
  readonly controller: RealtimeController;
  readonly screen: ScreenShare;
  readonly control: RemoteControl;
  readonly leader: CallLeaderWatch;
  /** The open room's file share, whose one poll also brings the call leader. */
  readonly files: FilesWindow;
  /** The game dialogs: invitations travel through the controller. */
  readonly games: GamesWindow;
}

/**
 * The signed-in window's realtime controller, following the session's friends and open
 * conversation, with the open room's call leader. Made in an effect (and disposed by its
 * cleanup), so a remount never leaves a second one polling.
 */
export function useRealtimeWindow(session: MessagingSession): RealtimeWindow | null {
  const [parts, setParts] = useState<RealtimeWindow | null>(null);
  const queryClient = useQueryClient();
  useEffect(() => {
    const made: ScreenShare[] = [];
    const controller = new RealtimeController({
      me: session.me,
      platform: realtimePlatform(),
      toast: (request) => showRealtimeToast(request),
      sounds: windowSounds(),
      screen: (host) => {
        const share = new ScreenShare(host);
        made.push(share);
        return share;
      },
    });
    const screen = made[0];
    if (!screen) throw new Error('the realtime controller built no screen share');
    const control = new RemoteControl({
      share: screen,
      send: (room, recipient, message) => controller.sendSignal(room, recipient, message),
      me: session.me,
      net: serverControlNet({ inject: (events) => remoteControlInputBatch(events) }),
      toast: (request) => showRealtimeToast(request),
    });
    controller.onRemoteControl = (room, sender, message) => control.agreement.handle(room, sender, message);
    // Leaving the page must not leave a key or button held on this computer.
    const releaseOnUnload = () => control.dispose();
    window.addEventListener('pagehide', releaseOnUnload);
    const files = createFilesWindow(session, controller);
    const leader = new CallLeaderWatch(
      session.me,
      serverLeaderApi,
      (name) => controller.setLeader(name),
      (text) => void showToast(text, { level: 'error' }),
      files.leaderSource,
    );
    controller.onIncomingCall = (_room, caller) => openCallerConversation(session, caller);
    const follower = new ConversationFollower(session, controller);
    const followRoom = () => leader.follow(session.conversation()?.room ?? '');
    const stopFollowingRoom = session.subscribeConversation(followRoom);
    followRoom();
    files.start();
    const games = createGamesWindow(controller, () => session.snapshot().friends, queryClient);
    games.start();
    follower.start();
    // The microphone and speaker follow the Sound tab, also during a call.
    const settings = windowSettings();
    controller.voice.applySettings(voiceSettingsOf(settings.get()));
    const stopFollowingSettings = settings.subscribe((next) => controller.voice.applySettings(voiceSettingsOf(next)));
    setParts({ controller, screen, control, leader, files, games });
    return () => {
      window.removeEventListener('pagehide', releaseOnUnload);
      control.dispose();
      stopFollowingSettings();
      windowSounds().ringtone(false);
      stopFollowingRoom();
      follower.stop();
      leader.stop();
      files.dispose();
      games.dispose();
      controller.dispose();
    };
  }, [session, queryClient]);
  return parts;
}
