import { describe, expect, it } from 'vitest';
import { audioTitle, counted, fileExtension, fileKind, formatPlayTime, formatSize, isTextFile } from './fileKinds';

describe('file kind by extension', () => {
  it.each([
    ['song.mp3', 'mp3', 'audio'],
    ['CLIP.WEBM', 'webm', 'audio'],
    ['take.flac', 'flac', 'audio'],
    ['run.mp4', 'mp4', 'video'],
    ['cut.MOV', 'mov', 'video'],
    ['shot.png?v=2', 'png', 'image'],
    ['shot.png?x=a.mp3', 'png', 'image'],
    ['page.svg#frag.mp4', 'svg', 'image'],
    ['a.jpeg#x?y.mp3', 'jpeg', 'image'],
    ['notes.md', 'md', 'document'],
    ['report.PDF', 'pdf', 'document'],
    ['build.zip', 'zip', 'none'],
    ['Makefile', '', 'none'],
    ['archive.tar.gz', 'gz', 'none'],
    ['.mp3', 'mp3', 'audio'],
    ['trailing.', '', 'none'],
  ])('%j has extension %j and kind %j', (name, extension, kind) => {
    expect(fileExtension(name)).toBe(extension);
    expect(fileKind(name)).toBe(kind);
  });

  it.each([
    ['a.txt', true],
    ['a.MD', true],
    ['a.markdown', true],
    ['a.log', true],
    ['a.json', true],
    ['a.csv', true],
    ['a.xml', false],
    ['a.pdf', false],
    ['a.txt.zip', false],
  ])('%j opens the text viewer: %j', (name, text) => {
    expect(isTextFile(name)).toBe(text);
  });
});

describe('formats', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
    [5368709120, '5120.0 MB'],
  ])('%j bytes read %j', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each([
    ['20240131-235959-voice memo.ogg', 'voice memo.ogg'],
    ['20240131-235959-20240131-235959-x.ogg', '20240131-235959-x.ogg'],
    ['2024013-235959-x.ogg', '2024013-235959-x.ogg'],
    ['x-20240131-235959-y.ogg', 'x-20240131-235959-y.ogg'],
    ['20240131_235959-x.ogg', '20240131_235959-x.ogg'],
  ])('audio %j is titled %j', (name, title) => {
    expect(audioTitle(name)).toBe(title);
  });

  it.each([
    [0, '0:00'],
    [9.99, '0:09'],
    [61, '1:01'],
    [3600, '60:00'],
    [-1, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
  ])('play time %j reads %j', (seconds, text) => {
    expect(formatPlayTime(seconds)).toBe(text);
  });

  it.each([
    [0, '0 files'],
    [1, '1 file'],
    [2, '2 files'],
  ])('%j counted reads %j', (n, text) => {
    expect(counted(n, 'file')).toBe(text);
  });
});
