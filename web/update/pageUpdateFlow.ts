import { failureText } from '../bridge/nativeBridge';
import { checkBriselUpdate, installBriselUpdate } from '../bridge/update';
import { VERSION_LABEL } from '../app/product';
import type { SettingsStore } from '../settings/settingsStore';
import { noteUpdateAvailability } from '../sounds/updatePing';
import { showToast } from '../ui/toast/toastStore';
import { UpdateFlow } from './updateFlow';

/** The window's update flow, wired to the bridge, the settings, the ping and the status toast. */
export function createPageUpdateFlow(settings: SettingsStore): UpdateFlow {
  return new UpdateFlow({
    current: VERSION_LABEL,
    check: checkBriselUpdate,
    install: installBriselUpdate,
    autoUpdate: () => settings.get().autoUpdate,
    noteAvailability: noteUpdateAvailability,
    toast: (text, level) => showToast(text, level ? { level } : undefined),
    failureText,
  });
}
