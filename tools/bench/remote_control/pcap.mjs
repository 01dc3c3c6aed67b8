// Reads the loopback capture the benchmark takes with tcpdump: TCP segments with their time
// (milliseconds since the epoch, the clock the pages' time stamps use), ports and payload.
import { readFileSync } from 'node:fs';

const LINK_ETHERNET = 1;
const LINK_RAW = 101;
const LINK_COOKED = 113;

/** Every TCP segment with a payload, in capture order. */
export function tcpSegments(file) {
  const data = readFileSync(file);
  if (data.length < 24) return [];
  const magic = data.readUInt32LE(0);
  const nanos = magic === 0xa1b23c4d;
  if (magic !== 0xa1b2c3d4 && !nanos) throw new Error(`${file} is not a little-endian pcap file`);
  const link = data.readUInt32LE(20);
  const linkHeader = { [LINK_ETHERNET]: 14, [LINK_RAW]: 0, [LINK_COOKED]: 16 }[link];
  if (linkHeader === undefined) throw new Error(`${file}: link type ${link} is not read here`);
  const segments = [];
  for (let at = 24; at + 16 <= data.length; ) {
    const seconds = data.readUInt32LE(at);
    const fraction = data.readUInt32LE(at + 4);
    const length = data.readUInt32LE(at + 8);
    const packet = data.subarray(at + 16, at + 16 + length);
    at += 16 + length;
    const ip = packet.subarray(linkHeader);
    if (ip.length < 20 || ip[0] >> 4 !== 4 || ip[9] !== 6) continue;
    const tcp = ip.subarray((ip[0] & 0x0f) * 4);
    if (tcp.length < 20) continue;
    const payload = tcp.subarray((tcp[12] >> 4) * 4);
    if (payload.length === 0) continue;
    segments.push({
      at: seconds * 1000 + fraction / (nanos ? 1e6 : 1e3),
      src: tcp.readUInt16BE(0),
      dst: tcp.readUInt16BE(2),
      payload,
    });
  }
  return segments;
}
