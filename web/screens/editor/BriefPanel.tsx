import { CalendarDays, Shield, X } from 'lucide-react';
import { formatTargetWords, isBlankSummary } from '@/contract';
import { formatUtcDate } from '@/services/days';
import { openExternal, safeExternalUrl } from '@/services/links';
import { Badge } from '@/ui/badge';
import { Button } from '@/ui/button';
import { Separator } from '@/ui/separator';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/ui/tooltip';
import { StatusBadge } from '@/screens/workflow';
import { BriefSummaryView } from './slots';

export interface BriefPanelProps {
  brief: unknown;
  status: string | null;
  dueAt: string | null;
  onClose: () => void;
  now?: number;
}

function textField(value: unknown): string | null {
  return typeof value === 'string' && value.trim() ? value : null;
}

function listField(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const items = value.filter((v): v is string => typeof v === 'string' && v.trim() !== '');
  return items.length ? items : null;
}

function withoutWebScheme(address: string): string {
  return address.replace(/^https?:\/\//i, '');
}

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="grid gap-1.5">
      <h3 className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">{title}</h3>
      {children}
    </section>
  );
}

export function BriefPanel({ brief, status, dueAt, onClose, now = Date.now() }: BriefPanelProps) {
  const b = (brief && typeof brief === 'object' ? brief : {}) as Record<string, unknown>;
  const target = formatTargetWords(b.targetWords);
  const tone = textField(b.tone);
  const outline = textField(b.outline);
  const references = listField(b.references);
  const keywords = listField(b.keywords);
  const due = dueAt ? Date.parse(dueAt) : NaN;

  return (
    <aside
      aria-label="Brief"
      data-brief-panel
      className="scroll-slim flex w-80 shrink-0 flex-col gap-4 overflow-y-auto border-r bg-muted/30 px-5 py-4 xl:w-96"
    >
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold">Brief</h2>
        <Tooltip>
          <TooltipTrigger asChild>
            <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Hide brief" onClick={onClose}>
              <X aria-hidden />
            </Button>
          </TooltipTrigger>
          <TooltipContent>Hide brief</TooltipContent>
        </Tooltip>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {status ? <StatusBadge status={status} /> : null}
        {Number.isFinite(due) ? (
          <Badge variant={due < now ? 'destructive' : 'secondary'} className="gap-1">
            <CalendarDays className="h-3 w-3" aria-hidden />
            {formatUtcDate(dueAt)}
          </Badge>
        ) : null}
      </div>
      {isBlankSummary(b.summary) ? (
        <p className="text-sm text-muted-foreground">No brief was written for this document.</p>
      ) : (
        <BriefSummaryView summary={b.summary} />
      )}
      {target ? (
        <Section title="Length">
          <p className="text-sm">{`${target} words`}</p>
        </Section>
      ) : null}
      {tone ? (
        <Section title="Tone">
          <p className="text-sm">{tone}</p>
        </Section>
      ) : null}
      {references ? (
        <Section title="References">
          <ul className="grid gap-1 text-sm">
            {references.map((ref, i) => {
              const url = safeExternalUrl(ref);
              return (
                <li key={i} className="truncate">
                  <Tooltip>
                    <TooltipTrigger asChild>
                      {url ? (
                        <a
                          href={url}
                          target="_blank"
                          rel="noreferrer noopener"
                          className="text-primary underline underline-offset-2"
                          onClick={(e) => {
                            e.preventDefault();
                            openExternal(url);
                          }}
                        >
                          {withoutWebScheme(ref)}
                        </a>
                      ) : (
                        <span className="text-muted-foreground">{ref}</span>
                      )}
                    </TooltipTrigger>
                    <TooltipContent side="right" className="max-w-md break-all">
                      {ref}
                    </TooltipContent>
                  </Tooltip>
                </li>
              );
            })}
          </ul>
        </Section>
      ) : null}
      {keywords ? (
        <Section title="Keywords">
          <div className="flex flex-wrap gap-1.5">
            {keywords.map((k, i) => (
              <Badge key={i} variant="outline">
                {k}
              </Badge>
            ))}
          </div>
        </Section>
      ) : null}
      {outline ? (
        <Section title="Outline">
          <p className="whitespace-pre-line text-sm">{outline}</p>
        </Section>
      ) : null}
      <Separator />
      <p className="flex items-start gap-2 text-xs text-muted-foreground">
        <Shield className="mt-0.5 h-3.5 w-3.5 shrink-0" aria-hidden />
        Pasting is disabled in this document. You can still cut and move text you have written yourself.
      </p>
    </aside>
  );
}
