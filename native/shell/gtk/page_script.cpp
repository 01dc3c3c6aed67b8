#include "native/shell/gtk/page_script.hpp"

namespace brisel::shell {

std::string pageScript(std::string_view token) {
  std::string script = R"JS((() => {
  'use strict';
  if (window.__BRISEL__ || location.protocol !== 'brisel:') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.brisel;
  if (!channel) return;
  const token = '@TOKEN@';
  const post = (text) => channel.postMessage(text);

  // Calls in flight; each entry leaves the set when it is answered.
  const pending = new Set();
  const listeners = new Set();

  function call(kind, name, args) {
    return new Promise((resolve, reject) => {
      const entry = { reject };
      pending.add(entry);
      let message;
      try {
        const text = typeof args === 'string' ? args : args === undefined ? '{}' : JSON.stringify(args);
        message = JSON.stringify({ kind, token, name: String(name), args: text });
      } catch (error) {
        pending.delete(entry);
        reject(new Error('The arguments could not be sent: ' + (error && error.message)));
        return;
      }
      post(message).then((reply) => {
        if (!pending.delete(entry)) return;
        if (typeof reply === 'string' && reply.charAt(0) === '1') resolve(reply.slice(1));
        else reject(new Error(typeof reply === 'string' ? reply.slice(1) : 'The desktop shell gave no answer.'));
      }, (error) => {
        if (!pending.delete(entry)) return;
        reject(new Error(String((error && error.message) || error)));
      });
    });
  }

  // The page is going away: nothing pending will be answered to it.
  addEventListener('pagehide', () => {
    const failed = [...pending];
    pending.clear();
    for (const entry of failed) entry.reject(new Error('The page was reloaded before the call finished.'));
  });

  Object.defineProperty(window, '__brisel_deliver', {
    value: (event, payload) => {
      for (const listener of [...listeners]) {
        try { listener(event, payload); } catch (error) { console.error(error); }
      }
    },
  });

  const bridge = Object.freeze({
    invoke: (name, args) => call('invoke', name, args),
    platform: (facility, args) => call('platform', facility, args),
    listen(handler) {
      const own = (event, payload) => handler(event, payload);
      listeners.add(own);
      return () => { listeners.delete(own); };
    },
    ready() { post(JSON.stringify({ kind: 'ready', token })).catch(() => {}); },
  });
  Object.defineProperty(window, '__BRISEL__', { value: bridge, enumerable: true });

  // The opener's link rule: a primary click on a link opens it with the system's handler when
  // the link targets "_blank" or Ctrl/Shift is held, for http(s), mailto and tel addresses.
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement && node.hasAttribute('href'));
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, location.href); } catch (error) { return; }
    if (!external.has(url.protocol)) return;
    event.preventDefault();
    call('platform', 'opener.open', JSON.stringify({ url: url.href }))
      .catch((error) => console.error('[opener] ' + error.message));
  });
})();
)JS";
  script.replace(script.find("@TOKEN@"), 7, token);
  return script;
}

}  // namespace brisel::shell
