import * as Dialog from '@radix-ui/react-dialog';
import { useSyncExternalStore } from 'react';
import type { NetworkReport } from '../bridge/commandTypes';
import {
  ALL_SET_TEXT,
  CLOSING_TEXT,
  FIX_IT_HEADINGS,
  barHeight,
  fixItBlocker,
  ispProblem,
  ispTail,
  ratingColour,
  statusOf,
  tilesOf,
  type ConnectionCheck,
} from './connectionCheck';
import { ROUTERS, routerSteps, type FixableBlocker } from './routerSteps';
import './network.css';

export interface ConnectionCheckDialogProps {
  readonly check: ConnectionCheck;
  readonly open: boolean;
  onOpenChange(open: boolean): void;
}

/** The verdict of the network probe with fix-it steps for the user's router. */
export function ConnectionCheckDialog({ check, open, onOpenChange }: ConnectionCheckDialogProps) {
  const state = useSyncExternalStore(check.subscribe, check.snapshot, check.snapshot);
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog netcheck" aria-label="Connection check">
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Connection check</Dialog.Title>
          </div>
          <Dialog.Description className="netcheck__summary">How your network affects direct (peer-to-peer) calls.</Dialog.Description>
          {state.running && <p role="status">Checking your network…</p>}
          {!state.running && !state.report && (
            <p>
              {"Couldn't read your network. "}
              <button type="button" className="link-button" onClick={() => void check.start()}>
                Try again
              </button>
            </p>
          )}
          {!state.running && state.report && (
            <ReportView report={state.report} router={state.router} onRouter={(id) => check.chooseRouter(id)} />
          )}
          <div className="tailnet__footer">
            <button type="button" className="button" disabled={state.running} onClick={() => void check.start()}>
              Re-check
            </button>
            <Dialog.Close className="button">Close</Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function ReportView({ report, router, onRouter }: { report: NetworkReport; router: string | null; onRouter(id: string | null): void }) {
  const status = statusOf(report);
  const colour = ratingColour(report.rating);
  const isp = ispProblem(report);
  const blocker = fixItBlocker(report);
  return (
    <>
      <div>
        <div className={`netcheck__status netcheck__status--${status.level}`} data-level={status.level}>
          <span aria-hidden="true">{status.icon}</span>
          <span>{status.text}</span>
        </div>
        <p className="netcheck__summary">{report.summary}</p>
      </div>
      <div className={`netcheck__rating tone--${colour}`} title={`${report.rating} / 5`} data-colour={colour}>
        {[1, 2, 3, 4, 5].map((n) => (
          <span
            key={n}
            className={n <= report.rating ? 'netcheck__bar netcheck__bar--on' : 'netcheck__bar'}
            data-filled={n <= report.rating ? 'yes' : 'no'}
            style={{ height: `${barHeight(n)}px` }}
          />
        ))}
        <span className="netcheck__rating-text">{`${report.rating}/5`}</span>
      </div>
      <div className="netcheck__tiles">
        {tilesOf(report).map((tile) => (
          <div key={tile.label} className="netcheck__tile" aria-label={tile.label}>
            <div className="netcheck__tile-label">{tile.label}</div>
            <div className={tile.marked ? 'netcheck__tile-value netcheck__tile-value--marked' : 'netcheck__tile-value'} data-marked={tile.marked ? 'yes' : 'no'}>
              {tile.value}
            </div>
          </div>
        ))}
      </div>
      {report.host_ready && <p className="tone--green">{ALL_SET_TEXT}</p>}
      {isp && (
        <p className="netcheck__box">
          {"This one's your "}
          <strong>ISP</strong>
          {ispTail(isp.cgnat)}
        </p>
      )}
      {blocker && <FixIt blocker={blocker} router={router} onRouter={onRouter} />}
      <p className="netcheck__closing">{CLOSING_TEXT}</p>
    </>
  );
}

function FixIt({ blocker, router, onRouter }: { blocker: FixableBlocker; router: string | null; onRouter(id: string | null): void }) {
  const chosen = ROUTERS.find((r) => r.id === router);
  return (
    <section className="netcheck__box" aria-label="Fix it">
      <h3>{FIX_IT_HEADINGS[blocker]}</h3>
      {!chosen ? (
        <>
          <p>Pick your router or gateway for exact steps:</p>
          <div className="netcheck__routers">
            {ROUTERS.map((r) => (
              <button key={r.id} type="button" className="button button--small" onClick={() => onRouter(r.id)}>
                {r.name}
              </button>
            ))}
          </div>
        </>
      ) : (
        <>
          <p>
            <strong>{chosen.name}</strong>{' '}
            <button type="button" className="link-button" onClick={() => onRouter(null)}>
              ← different router
            </button>
          </p>
          <ol>
            {routerSteps(chosen.id, blocker).map((step) => (
              <li key={step}>{step}</li>
            ))}
          </ol>
        </>
      )}
    </section>
  );
}
