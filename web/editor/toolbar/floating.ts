// Placement of the bars that float over the editor, in window coordinates.
export interface FloatingPlace {
  left: number;
  top: number;
  // the bar's bottom edge sits at `top` (it is drawn above the point)
  above: boolean;
}

export function clampX(x: number, margin: number, width = window.innerWidth): number {
  return Math.min(Math.max(x, margin), Math.max(margin, width - margin));
}

export function floatingStyle(place: FloatingPlace): React.CSSProperties {
  return {
    position: 'fixed',
    left: place.left,
    top: place.top,
    transform: place.above ? 'translate(-50%, -100%)' : 'translate(-50%, 0)',
  };
}

// Within `slack` pixels of an element's box.
export function isNear(rect: DOMRect | null | undefined, x: number, y: number, slack: number): boolean {
  if (!rect) return false;
  return x >= rect.left - slack && x <= rect.right + slack && y >= rect.top - slack && y <= rect.bottom + slack;
}
