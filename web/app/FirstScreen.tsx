import { PRODUCT_NAME, VERSION_LABEL } from './product';
import './firstScreen.css';

/** What the window shows until the identity decides between sign-in and the main screen. */
export function FirstScreen() {
  return (
    <main className="first-screen" aria-labelledby="first-screen-title">
      <img className="first-screen__symbol" src="brisel-symbol.svg" alt="" width={72} height={72} />
      <h1 id="first-screen-title" className="first-screen__name">
        {PRODUCT_NAME}
      </h1>
      <p className="first-screen__tagline">Playtest your builds with friends.</p>
      <p className="first-screen__version" data-testid="app-version">
        {VERSION_LABEL}
      </p>
    </main>
  );
}
