import * as React from 'react';
import * as DialogPrimitive from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import { cn } from './cn';
import { returnFocus, spotOf, type FocusSpot } from './focus-fallback';
import { tookByTooltip } from './tooltip';

export const Dialog = DialogPrimitive.Root;
export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogPortal = DialogPrimitive.Portal;
export const DialogClose = DialogPrimitive.Close;

export const DialogOverlay = React.forwardRef<
  React.ElementRef<typeof DialogPrimitive.Overlay>,
  React.ComponentPropsWithoutRef<typeof DialogPrimitive.Overlay>
>(({ className, ...props }, ref) => (
  <DialogPrimitive.Overlay
    ref={ref}
    className={cn('fixed inset-0 z-50 bg-black/60 backdrop-blur-[2px] data-[state=open]:animate-fade-in', className)}
    {...props}
  />
));
DialogOverlay.displayName = DialogPrimitive.Overlay.displayName;

// The last few elements that took the focus: by the time a dialog is in the
// page, a field of its own with autofocus, or a menu that has just closed, may
// have moved it from the control that opened the dialog.
const focusHistory: Element[] = [];
if (typeof document !== 'undefined') {
  document.addEventListener(
    'focusin',
    (e) => {
      if (!(e.target instanceof Element) || e.target === focusHistory[0]) return;
      focusHistory.unshift(e.target);
      focusHistory.length = Math.min(focusHistory.length, 4);
    },
    true,
  );
}

// The control that opened a dialog: the latest focused element outside it. A
// menu item is gone once its menu closes, so the menu's trigger stands in.
function openerOf(content: Element): HTMLElement | null {
  const doc = content.ownerDocument;
  for (const el of [doc.activeElement, ...focusHistory]) {
    if (!(el instanceof HTMLElement) || el === doc.body || content.contains(el)) continue;
    const menu = el.closest('[role="menu"]');
    if (!menu) return el;
    const trigger = doc.getElementById(menu.getAttribute('aria-labelledby') ?? '');
    if (trigger) return trigger;
  }
  return null;
}

// Closing hands the focus back to the control that opened the dialog (Radix alone
// does so only for its own trigger, and a task later): a caller's onCloseAutoFocus
// that prevents the default sends it elsewhere. It is placed as soon as the dialog
// has left the page, so a key pressed right after closing is not lost. An opener
// that the dialog's own action removed leaves it to the screen's fallback, then
// to the control nearest where the opener stood.
export const DialogContent = React.forwardRef<
  React.ElementRef<typeof DialogPrimitive.Content>,
  React.ComponentPropsWithoutRef<typeof DialogPrimitive.Content>
>(({ className, children, onCloseAutoFocus, onKeyDown, ...props }, ref) => {
  const opener = React.useRef<{ el: HTMLElement; spot: FocusSpot } | null>(null);
  const onClose = React.useRef(onCloseAutoFocus);
  onClose.current = onCloseAutoFocus;
  const shown = React.useRef<HTMLDivElement | null>(null);
  const close = React.useRef<HTMLButtonElement | null>(null);
  const contentRef = React.useCallback(
    (node: HTMLDivElement | null) => {
      if (node) {
        // the content enters the page as the dialog opens, before it takes the focus
        if (!opener.current) {
          const el = openerOf(node);
          opener.current = el ? { el, spot: spotOf(el) } : null;
        }
      } else if (shown.current) {
        const left = shown.current;
        // after the commit that removed it, once its focus trap has let go
        queueMicrotask(() => {
          // put back into the page at once (a new ref, not a closing): still open
          if (left.isConnected) return;
          const from = opener.current;
          opener.current = null;
          const event = new Event('dialog.closeAutoFocus', { cancelable: true });
          onClose.current?.(event);
          if (!event.defaultPrevented) returnFocus(from?.el ?? null, from?.spot ?? null);
        });
      }
      shown.current = node;
      if (typeof ref === 'function') ref(node);
      else if (ref) ref.current = node;
    },
    [ref],
  );
  return (
    <DialogPortal>
      <DialogOverlay />
      <DialogPrimitive.Content
        ref={contentRef}
        className={cn(
          'fixed left-1/2 top-1/2 z-50 grid w-full max-w-lg -translate-x-1/2 -translate-y-1/2 gap-4 border bg-background p-6 shadow-lg data-[state=open]:animate-fade-in sm:rounded-lg [&>*]:min-w-0',
          className,
        )}
        // the focus is already where it belongs
        onCloseAutoFocus={(e) => e.preventDefault()}
        // Escape with the focus in the dialog closes it, even when a tooltip shown on
        // focus is the top layer that takes the key, or no layer holds it for a moment
        // while tooltips come and go; a menu or list of the dialog's own keeps it.
        onKeyDown={(e) => {
          onKeyDown?.(e);
          if (e.key !== 'Escape' || e.nativeEvent.isComposing || e.keyCode === 229) return;
          // a dialog opened from this one has its own Escape (portals pass keys up the React tree)
          if (!(e.target instanceof Node) || !e.currentTarget.contains(e.target)) return;
          if (e.defaultPrevented && !tookByTooltip(e.nativeEvent)) {
            // Taken by a layer that may have closed this dialog, or by one that did not
            // (a tip closing as the focus moved on): still open once the key is done, it closes.
            const content = e.currentTarget;
            setTimeout(() => {
              if (content.isConnected && content.getAttribute('data-state') === 'open') close.current?.click();
            }, 0);
            return;
          }
          e.preventDefault();
          close.current?.click();
        }}
        {...props}
      >
        {children}
        <DialogPrimitive.Close
          ref={close}
          className="absolute right-4 top-4 rounded-sm opacity-70 transition-opacity hover:opacity-100 focus:outline-none focus:ring-1 focus:ring-ring disabled:pointer-events-none">
          <X className="h-4 w-4" />
          <span className="sr-only">Close</span>
        </DialogPrimitive.Close>
      </DialogPrimitive.Content>
    </DialogPortal>
  );
});
DialogContent.displayName = DialogPrimitive.Content.displayName;

export function DialogHeader({ className, ...props }: React.HTMLAttributes<HTMLDivElement>) {
  return <div className={cn('flex flex-col space-y-1.5 text-left', className)} {...props} />;
}
DialogHeader.displayName = 'DialogHeader';

export function DialogFooter({ className, ...props }: React.HTMLAttributes<HTMLDivElement>) {
  return <div className={cn('flex flex-col-reverse gap-2 sm:flex-row sm:justify-end', className)} {...props} />;
}
DialogFooter.displayName = 'DialogFooter';

export const DialogTitle = React.forwardRef<
  React.ElementRef<typeof DialogPrimitive.Title>,
  React.ComponentPropsWithoutRef<typeof DialogPrimitive.Title>
>(({ className, ...props }, ref) => (
  <DialogPrimitive.Title ref={ref} className={cn('text-lg font-semibold leading-none tracking-tight', className)} {...props} />
));
DialogTitle.displayName = DialogPrimitive.Title.displayName;

export const DialogDescription = React.forwardRef<
  React.ElementRef<typeof DialogPrimitive.Description>,
  React.ComponentPropsWithoutRef<typeof DialogPrimitive.Description>
>(({ className, ...props }, ref) => (
  <DialogPrimitive.Description ref={ref} className={cn('text-sm text-muted-foreground', className)} {...props} />
));
DialogDescription.displayName = DialogPrimitive.Description.displayName;
