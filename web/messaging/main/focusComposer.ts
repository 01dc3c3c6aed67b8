/**
 * After a friend is picked the message field takes the focus, so one can type at once. The field
 * appears with the conversation's next render: look for it over a few display frames.
 */
export function focusMessageFieldSoon(frames = 10): void {
  const field = document.querySelector<HTMLTextAreaElement>('.composer__field');
  if (field && !field.disabled) {
    field.focus();
    return;
  }
  if (frames > 0) requestAnimationFrame(() => focusMessageFieldSoon(frames - 1));
}
