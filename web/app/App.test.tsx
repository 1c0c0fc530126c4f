import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { App, askWhoIsSignedIn } from './App';
import { answeredWithin } from './whoIsSignedIn';
import { takeBootAddress } from './boot';
import { setToken, TOKEN_KEY } from '@/services/token';

// The root against stand-in screens, whatever the registry points at: each shows
// the document and mode it was handed, and a button for each way out it was given.
vi.mock('./screens', () => {
  const exits = { onDone: 'Done', onBack: 'Back', onSignOut: 'Sign out', onDismiss: 'Dismiss' } as const;
  function StandIn(props: Record<string, unknown>) {
    return (
      <main data-mode={typeof props.initialMode === 'string' ? props.initialMode : undefined}>
        {typeof props.docId === 'string' ? <code data-doc>{props.docId}</code> : null}
        {Object.entries(exits).map(([key, label]) =>
          typeof props[key] === 'function' ? (
            <button key={key} type="button" onClick={props[key] as () => void}>
              {label}
            </button>
          ) : null,
        )}
      </main>
    );
  }
  const names = ['SharedDocumentViewer', 'SignInScreen', 'InvitationScreen', 'PasswordResetScreen', 'WorkspaceBrowser', 'EditorPage', 'ReviewPage'];
  return { screens: Object.fromEntries(names.map((name) => [name, StandIn])) };
});

const uuid = '0f8fad5b-d9cb-469f-a165-70867728950e';
const me = { user: { id: 'u1', name: 'Ana Writer', email: 'ana@example.test' }, workspaces: [] };

interface Pending {
  resolve: (r: Response) => void;
}

function fetchQueue() {
  const pending: Pending[] = [];
  const fetchMock = vi.fn(() => new Promise<Response>((resolve) => pending.push({ resolve })));
  vi.stubGlobal('fetch', fetchMock);
  return {
    fetchMock,
    answer: async (status: number, body: unknown, index = 0) => {
      await act(async () => {
        pending.splice(index, 1)[0].resolve(new Response(JSON.stringify(body), { status }));
      });
    },
  };
}

// As the script starts: the address is taken, GET /me is sent (unless `early` is false), then the root renders.
function boot(url: string, token?: string, early = true) {
  window.history.replaceState(null, '', url);
  setToken(undefined);
  if (token) localStorage.setItem(TOKEN_KEY, token);
  const address = takeBootAddress();
  const desktop = !!window.__MIREL__;
  const firstCheck = early ? askWhoIsSignedIn(desktop) : undefined;
  return render(
    <StrictMode>
      <App boot={address} desktop={desktop} firstCheck={firstCheck} />
    </StrictMode>,
  );
}

const shown = () => document.documentElement.dataset.screen;

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
  delete window.__MIREL__;
  window.history.replaceState(null, '', '/');
});

describe('who is signed in', () => {
  it('without a stored token the browser asks nothing and shows the sign-in', () => {
    const { fetchMock } = fetchQueue();
    boot('/');
    expect(shown()).toBe('SignInScreen');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('a failed GET /me shows the sign-in and keeps the stored token', async () => {
    const q = fetchQueue();
    boot('/', 'tok');
    expect(shown()).toBe('boot');
    expect(document.querySelector('.boot')?.textContent).toBe('Connecting to Mirel…');
    expect(q.fetchMock).toHaveBeenCalledTimes(1);
    await q.answer(401, { error: 'unauthorized' });
    expect(shown()).toBe('SignInScreen');
    expect(localStorage.getItem(TOKEN_KEY)).toBe('tok');
  });

  it('GET /me is sent once, before the root renders, or by the root when nothing was sent', async () => {
    for (const early of [true, false]) {
      const q = fetchQueue();
      boot('/', 'tok', early);
      expect(q.fetchMock).toHaveBeenCalledTimes(1);
      expect(shown()).toBe('boot');
      await q.answer(200, me);
      expect(shown()).toBe('WorkspaceBrowser');
      expect(q.fetchMock).toHaveBeenCalledTimes(1);
      cleanup();
    }
  });

  it('a GET /me that failed before the root mounted shows the sign-in', async () => {
    const q = fetchQueue();
    window.history.replaceState(null, '', '/');
    localStorage.setItem(TOKEN_KEY, 'tok');
    const firstCheck = askWhoIsSignedIn(false);
    await q.answer(500, { error: 'internal' });
    render(<App boot={takeBootAddress()} desktop={false} firstCheck={firstCheck} />);
    await act(async () => {});
    expect(shown()).toBe('SignInScreen');
    expect(q.fetchMock).toHaveBeenCalledTimes(1);
  });

  it('a share link shows the viewer whatever GET /me answers', async () => {
    const q = fetchQueue();
    boot('/#/shared/share_tok-1', 'tok');
    expect(shown()).toBe('SharedDocumentViewer');
    expect(q.fetchMock).toHaveBeenCalledTimes(1);
    await q.answer(200, me);
    expect(shown()).toBe('SharedDocumentViewer');
  });

  it('the sign-up address opens the sign-in screen in its sign-up mode', () => {
    fetchQueue();
    boot('/signup/');
    expect(document.querySelector('[data-mode]')?.getAttribute('data-mode')).toBe('signup');
  });

  it('a recovery link opens the password reset with its fragment gone', () => {
    fetchQueue();
    boot('/?a=1#access_token=recover-me&type=recovery');
    expect(shown()).toBe('PasswordResetScreen');
    expect(window.location.href).not.toContain('recover-me');
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(window.location.pathname + window.location.search).toBe('/');
    expect(shown()).toBe('SignInScreen');
  });
});

describe('an answer there before the first render', () => {
  it('is taken when GET /me answers within the wait, and only then', async () => {
    vi.useFakeTimers();
    const later = (ms: number, fails = false) =>
      new Promise<typeof me>((resolve, reject) => setTimeout(() => (fails ? reject(new Error('401')) : resolve(me)), ms));
    const taken = [answeredWithin(later(5), 40), answeredWithin(later(5, true), 40), answeredWithin(later(60), 40), answeredWithin(undefined, 40)];
    await vi.advanceTimersByTimeAsync(100);
    expect(await Promise.all(taken)).toEqual([{ me }, { me: null }, undefined, undefined]);
    vi.useRealTimers();
  });

  it('starts the root on the screen it calls for, with no boot screen and no second GET /me', () => {
    for (const [answer, screenName] of [[me, 'WorkspaceBrowser'], [null, 'SignInScreen']] as const) {
      const { fetchMock } = fetchQueue();
      const observer = new MutationObserver(() => {});
      observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-screen'], attributeOldValue: true });
      localStorage.setItem(TOKEN_KEY, 'tok');
      render(<App boot={takeBootAddress()} desktop={false} firstCheck={Promise.resolve(me)} firstAnswer={{ me: answer }} />);
      expect(shown()).toBe(screenName);
      expect(document.querySelector('.boot')).toBeNull();
      expect(fetchMock).not.toHaveBeenCalled();
      // every screen named on the way
      const named = observer.takeRecords().map((r) => r.oldValue);
      observer.disconnect();
      expect(named).not.toContain('boot');
      cleanup();
      delete document.documentElement.dataset.screen;
    }
  });
});

describe('browser routing', () => {
  it('opens the review page from a path in capitals with a trailing slash', async () => {
    const q = fetchQueue();
    boot(`/documents/${uuid.toUpperCase()}/review/`, 'tok');
    await q.answer(200, me);
    expect(shown()).toBe('ReviewPage');
    expect(document.querySelector('[data-doc]')?.textContent).toBe(uuid.toUpperCase());
  });

  it('going back from a typed document address replaces it with /', async () => {
    const q = fetchQueue();
    boot(`/documents/${uuid}`, 'tok');
    await q.answer(200, me);
    expect(shown()).toBe('EditorPage');
    const before = window.history.length;
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(window.location.pathname).toBe('/');
    expect(window.history.length).toBe(before);
    expect(shown()).toBe('WorkspaceBrowser');
  });

  it('signing out forgets the token and shows the sign-in', async () => {
    const q = fetchQueue();
    boot('/', 'tok');
    await q.answer(200, me);
    expect(shown()).toBe('WorkspaceBrowser');
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(shown()).toBe('SignInScreen');
    expect(localStorage.getItem(TOKEN_KEY)).toBeNull();
  });
});

describe('desktop', () => {
  function bridge(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
    const calls: Array<[string, Record<string, unknown>]> = [];
    window.__MIREL__ = {
      core: {
        invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
          calls.push([cmd, args]);
          return answers[cmd]?.(args) ?? null;
        },
      },
      event: { listen: async () => () => {} },
    } as never;
    return calls;
  }

  it('always asks GET /me, ignores document paths and clears the shell session on sign-out', async () => {
    const calls = bridge({ api_call: () => me });
    await act(async () => {
      boot(`/documents/${uuid}`);
    });
    expect(calls.filter(([c]) => c === 'api_call')).toEqual([['api_call', { method: 'GET', path: '/me', body: null }]]);
    expect(shown()).toBe('WorkspaceBrowser');
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(calls.map(([c]) => c)).toContain('clear_session');
    expect(window.location.pathname).toBe(`/documents/${uuid}`);
  });
});
