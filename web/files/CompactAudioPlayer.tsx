// A small audio player: title, play/pause, seek, times, mute and volume. Only the metadata loads
// until it is played.
import { useEffect, useRef, useState } from 'react';
import { audioTitle, formatPlayTime } from './fileKinds';
import type { SharedFile } from './fileShareState';
import { previewAddress } from './fileAddresses';
import { useSyncedPlayer } from './useSyncedPlayer';

interface PlayerState {
  playing: boolean;
  time: number;
  duration: number;
  muted: boolean;
  volume: number;
}

export function CompactAudioPlayer({ file, autoPlay = false, onTitle }: { file: SharedFile; autoPlay?: boolean; onTitle?: () => void }) {
  const audio = useRef<HTMLAudioElement>(null);
  const [state, setState] = useState<PlayerState>({ playing: false, time: 0, duration: 0, muted: false, volume: 1 });
  useSyncedPlayer(file.url, audio);

  useEffect(() => {
    const el = audio.current;
    if (!el) return;
    const read = () =>
      setState({ playing: !el.paused && !el.ended, time: el.currentTime, duration: el.duration, muted: el.muted, volume: el.volume });
    const events = ['play', 'pause', 'ended', 'timeupdate', 'durationchange', 'loadedmetadata', 'volumechange', 'seeked'];
    for (const type of events) el.addEventListener(type, read);
    read();
    return () => {
      for (const type of events) el.removeEventListener(type, read);
    };
  }, []);

  const el = () => audio.current;
  const title = audioTitle(file.name);
  const muted = state.muted || state.volume === 0;
  const duration = Number.isFinite(state.duration) && state.duration > 0 ? state.duration : 0;

  return (
    <div className="audio-player" data-url={file.url}>
      <audio ref={audio} src={previewAddress(file.url)} preload="metadata" autoPlay={autoPlay} />
      {onTitle ? (
        <button type="button" className="audio-player__title" onClick={onTitle} title="Open player">
          {title}
        </button>
      ) : (
        <span className="audio-player__title">{title}</span>
      )}
      <div className="audio-player__controls">
        <button
          type="button"
          className="button button--small"
          onClick={() => {
            const a = el();
            if (!a) return;
            if (a.paused || a.ended) void a.play().catch(() => undefined);
            else a.pause();
          }}
        >
          {state.playing ? 'Pause' : 'Play'}
        </button>
        <input
          type="range"
          className="audio-player__seek"
          aria-label="Seek"
          min={0}
          max={duration}
          step={0.1}
          value={Math.min(state.time, duration)}
          onChange={(e) => {
            const a = el();
            if (a) a.currentTime = Number(e.target.value);
          }}
        />
        <span className="audio-player__time">
          {formatPlayTime(state.time)} / {formatPlayTime(state.duration)}
        </span>
        <button
          type="button"
          className="button button--small"
          onClick={() => {
            const a = el();
            if (!a) return;
            if (muted) {
              a.muted = false;
              if (a.volume === 0) a.volume = 1;
            } else a.muted = true;
          }}
        >
          {muted ? 'Unmute' : 'Mute'}
        </button>
        <input
          type="range"
          className="audio-player__volume"
          aria-label="Volume"
          min={0}
          max={1}
          step={0.02}
          value={state.volume}
          onChange={(e) => {
            const a = el();
            if (!a) return;
            a.volume = Number(e.target.value);
            a.muted = false;
          }}
        />
      </div>
    </div>
  );
}
