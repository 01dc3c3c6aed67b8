import { tileLook } from './gameTile';

export function GameTile({ name }: { name: string }) {
  const look = tileLook(name);
  return (
    <span className="game-tile" aria-hidden="true" style={{ background: `linear-gradient(135deg, ${look.from}, ${look.to})` }}>
      {look.letter}
      <svg className="game-tile__mark" viewBox="0 0 16 16" width="10" height="10">
        <path
          fill="currentColor"
          d="M4 5h8a3 3 0 0 1 3 3v1.5a2 2 0 0 1-3.6 1.2L10.5 9.5h-5l-.9 1.2A2 2 0 0 1 1 9.5V8a3 3 0 0 1 3-3zm0 1.5v1H3v1h1v1h1v-1h1v-1H5v-1zm7 .5a.75.75 0 1 0 0 1.5.75.75 0 0 0 0-1.5z"
        />
      </svg>
    </span>
  );
}
