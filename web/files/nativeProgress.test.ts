import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetNativeEventsForTests } from '../bridge/platform/nativeEvents';
import { stubWindow } from '../testing/browserGlobals';
import { FakeBridge, removeBridge } from '../testing/fakeBridge';
import { listenToNativeProgress } from './nativeProgress';
import { UploadProgress } from './uploadProgress';

describe('native upload progress', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    stubWindow();
    resetNativeEventsForTests();
    bridge = new FakeBridge().install();
  });
  afterEach(() => {
    removeBridge();
    resetNativeEventsForTests();
  });

  it('shows bytes sent of total per path, in input order, and ignores payloads of the wrong shape', () => {
    const progress = new UploadProgress();
    const stop = listenToNativeProgress(progress);
    const emit = (payload: unknown) => bridge.emit('artifact-upload-progress', JSON.stringify(payload));
    emit({ room: 'dm-ann-bob', path: '/b/My Game', name: 'My Game.zip', sent: 0, total: 5242880 });
    emit({ room: 'dm-ann-bob', path: '/b/My Game', name: 'My Game.zip', sent: 1048576, total: 5242880 });
    emit({ room: 'dm-ann-bob', path: '/b/notes.txt', name: 'notes.txt', sent: 0, total: 0 });
    emit({ room: 'dm-ann-bob', path: '/b/x', name: 'x', sent: '5', total: 10 });
    emit({ room: 'dm-ann-bob', path: '/b/y', name: 'y', sent: -1, total: 10 });
    emit(['not', 'an', 'object']);
    bridge.emit('artifact-upload-progress', 'not json');
    expect(progress.snapshot().map(({ name, sent, total }) => `${name} ${sent}/${total}`)).toEqual(['My Game.zip 1048576/5242880', 'notes.txt 0/0']);
    stop();
    emit({ room: 'dm-ann-bob', path: '/b/notes.txt', name: 'notes.txt', sent: 0, total: 0 });
    emit({ room: 'dm-ann-bob', path: '/b/later', name: 'later', sent: 1, total: 2 });
    expect(progress.snapshot()).toHaveLength(2);
  });
});
