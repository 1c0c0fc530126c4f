// The frames beside the steps: the record of keys, the caret and the integrity flags.
import type { ClientFrame, IntegrityFlag, KeyEvent } from '@/contract';

export const integrityPerFrame = 100;
export const integrityQueueLimit = 1000;
export const keysPerFrame = 2000;
const awarenessGapMs = 3000;

interface Link {
  readonly isOpen: boolean;
  send: (frame: ClientFrame) => void;
}

// Keys and the caret go only while the socket is open; flags wait for it.
export class SideChannels {
  private integrity: IntegrityFlag[] = [];
  private lastAwareness = 0;

  constructor(
    private readonly link: Link,
    private readonly now: () => number,
  ) {}

  reportIntegrity = (flag: IntegrityFlag) => {
    this.integrity.push(flag);
    if (this.integrity.length > integrityQueueLimit) this.integrity.splice(0, this.integrity.length - integrityQueueLimit);
  };

  sendKeyStream = (events: KeyEvent[]) => {
    if (!this.link.isOpen) return;
    for (let i = 0; i < events.length; i += keysPerFrame) this.link.send({ t: 'keys', events: events.slice(i, i + keysPerFrame) });
  };

  sendAwareness = (anchor: number, head: number) => {
    const now = this.now();
    if (!this.link.isOpen || now - this.lastAwareness < awarenessGapMs) return;
    this.lastAwareness = now;
    this.link.send({ t: 'awareness', anchor, head });
  };

  // The flags queued so far go out, as many frames as they need.
  sendIntegrity() {
    while (this.integrity.length) this.link.send({ t: 'integrity', events: this.integrity.splice(0, integrityPerFrame) });
  }
}
