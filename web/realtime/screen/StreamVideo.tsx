import { useEffect, useRef } from 'react';

export interface StreamVideoProps {
  stream: MediaStream;
  paused?: boolean;
  className?: string;
  label: string;
}

/** A media stream played muted (the partner's system audio is not played here). */
export function StreamVideo({ stream, paused = false, className, label }: StreamVideoProps) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const video = ref.current;
    if (!video) return;
    if (video.srcObject !== stream) video.srcObject = stream;
    if (paused) video.pause();
    else void Promise.resolve(video.play()).catch(() => undefined);
  }, [stream, paused]);
  return <video ref={ref} className={className} aria-label={label} muted autoPlay={!paused} playsInline />;
}
