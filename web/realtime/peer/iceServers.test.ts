import { describe, expect, it } from 'vitest';
import { readBuildSettings } from '../../buildSettings';
import { iceServersFrom, pageIceServers } from './iceServers';
import { detectWebRtc } from './webrtcSupport';

describe('ICE servers from the build setting BRISEL_STUN_SERVERS', () => {
  it.each([
    ['unset: two public STUN servers on UDP 19302', undefined, [{ urls: 'stun:stun.l.google.com:19302' }, { urls: 'stun:stun1.l.google.com:19302' }]],
    ['set but empty: none', '', []],
    ['a list, spaces and empty entries ignored', ' stun:127.0.0.1:3478 ,, stun:127.0.0.1:3479', [{ urls: 'stun:127.0.0.1:3478' }, { urls: 'stun:127.0.0.1:3479' }]],
  ])('%s', (_case, value, expected) => {
    expect(iceServersFrom(readBuildSettings({ BRISEL_STUN_SERVERS: value }))).toEqual(expected);
  });

  it('unit tests run with none', () => {
    expect(pageIceServers()).toEqual([]);
  });
});

describe('WebRTC detection', () => {
  it.each([
    ['a constructor', { RTCPeerConnection: class {} }, true],
    ['nothing (the Linux shell)', {}, false],
    ['something that is not a constructor', { RTCPeerConnection: {} }, false],
  ])('%s', (_case, scope, expected) => {
    expect(detectWebRtc(scope)).toBe(expected);
  });
});
