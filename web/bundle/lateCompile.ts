// The script's first statements draw the boot screen and wait until the engine
// has painted it (app/firstPaint.ts). Everything after them is moved into one
// function that is called once that wait is over. The engine then only checks
// the syntax of that code before the boot screen is drawn, and compiles it
// after: the window shows the boot screen sooner, and the script does the same
// things in the same order.
//
// The first statements are the script's own boot modules and what they import,
// which the bundler places before every module that comes after them, so
// nothing before the cut refers to a declaration after it.
import type { Plugin } from 'vite';

interface AstNode {
  type: string;
  start: number;
  end: number;
  [key: string]: unknown;
}

const functionTypes = new Set(['FunctionDeclaration', 'FunctionExpression', 'ArrowFunctionExpression']);

// Whether the statement awaits at the module's own level (not inside a function or class member).
function awaitsAtTopLevel(statement: AstNode): boolean {
  const stack: unknown[] = [statement];
  while (stack.length) {
    const node = stack.pop();
    if (!node || typeof node !== 'object') continue;
    if (Array.isArray(node)) {
      stack.push(...node);
      continue;
    }
    const n = node as AstNode;
    if (n.type === 'AwaitExpression') return true;
    if (functionTypes.has(n.type) || n.type === 'MethodDefinition' || n.type === 'PropertyDefinition' || n.type === 'StaticBlock') continue;
    for (const [key, value] of Object.entries(n)) {
      if (key !== 'type' && key !== 'start' && key !== 'end' && value && typeof value === 'object') stack.push(value);
    }
  }
  return false;
}

// The script with everything after its first top-level await moved into a function
// called right after that await; an error when there is no such await, or when the
// code after it has module-level imports or exports.
export function compileLate(code: string, program: { body: AstNode[] }, name = '__mirelRest'): string {
  const body = program.body;
  const cut = body.findIndex(awaitsAtTopLevel);
  if (cut < 0) throw new Error('late compile: the script has no boot wait to cut after');
  const rest = body.slice(cut + 1);
  if (!rest.length) return code;
  const moduleLevel = rest.find((s) => /^(Import|Export)/.test(s.type));
  if (moduleLevel) throw new Error(`late compile: a ${moduleLevel.type} follows the boot wait`);
  const from = body[cut].end;
  return `${code.slice(0, from)}\nasync function ${name}(){${code.slice(from)}\n}\nawait ${name}();\n`;
}

// Runs on the finished entry chunk before its file is named, so the name's hash is that of
// what is served.
export function lateCompile(): Plugin {
  return {
    name: 'mirel-late-compile',
    apply: 'build',
    enforce: 'post',
    renderChunk(code, chunk) {
      if (!chunk.isEntry) return null;
      return { code: compileLate(code, this.parse(code) as unknown as { body: AstNode[] }), map: null };
    },
  };
}
