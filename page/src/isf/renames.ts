// Which of a shader's names GLSL ES 3.00 would refuse, and what they become. A word ES 3.00
// reserves (`input`, `sample`, `filter`, a `webgl_` prefix...) is renamed wherever it appears. A
// built-in function's name is renamed only when the file itself defines it: a function of its own
// by that name is renamed with every call, a variable of its own by that name with every use that
// is not a call (so the built-in stays callable where the variable is not in scope).

import { isCode, type Token } from './lexer';
import { BUILTIN_FUNCTIONS, RESERVED_PREFIXES, RESERVED_WORDS, TYPE_WORDS } from './words';

/** What one shader declares. */
export interface Declarations {
  /** Names defined or declared as functions. */
  readonly functions: ReadonlySet<string>;
  /** Names declared as variables, parameters or struct members. */
  readonly variables: ReadonlySet<string>;
  /** Names given to #define. */
  readonly macros: ReadonlySet<string>;
  /** Every identifier in it. */
  readonly identifiers: ReadonlySet<string>;
}

/** A declaration is a name right after a type (a built-in one or a struct of the file's own). */
export function scanDeclarations(tokens: readonly Token[]): Declarations {
  const functions = new Set<string>();
  const variables = new Set<string>();
  const macros = new Set<string>();
  const identifiers = new Set<string>();
  const structs = new Set<string>();
  const code = tokens.filter(isCode);
  code.forEach((t, i) => {
    if (t.kind !== 'ident') return;
    identifiers.add(t.text);
    const before = code[i - 1];
    if (!before) return;
    if (before.kind === 'directive' && /^#\s*define$/.test(before.text)) macros.add(t.text);
    else if (before.kind === 'ident' && before.text === 'struct') structs.add(t.text);
    else if (before.kind === 'ident' && (TYPE_WORDS.has(before.text) || structs.has(before.text))) {
      (code[i + 1]?.text === '(' ? functions : variables).add(t.text);
    }
  });
  return { functions, variables, macros, identifiers };
}

/** The name to write for `name`; `called` when a '(' follows it. */
export type Renamer = (name: string, called: boolean) => string;

/**
 * The renaming of one program. `declarations` are those of its stages (a .vs and a .fs rename the
 * same way, so uniforms keep one name); `uniformNames` are the file's inputs, pass targets and
 * imported images, which the program declares as variables. A new name is `isf_<name>`, with
 * underscores added while that is taken.
 */
export function makeRenamer(declarations: readonly Declarations[], uniformNames: Iterable<string>): Renamer {
  const taken = new Set(declarations.flatMap((d) => [...d.identifiers]));
  const definedFunctions = new Set(declarations.flatMap((d) => [...d.functions]));
  const definedVariables = new Set([...declarations.flatMap((d) => [...d.variables]), ...uniformNames]);
  const renamed = new Map<string, string>();
  const newName = (name: string): string => {
    let chosen = renamed.get(name);
    if (chosen === undefined) {
      for (chosen = `isf_${name}`; taken.has(chosen); chosen += '_');
      taken.add(chosen);
      renamed.set(name, chosen);
    }
    return chosen;
  };
  return (name, called) => {
    if (RESERVED_WORDS.has(name) || RESERVED_PREFIXES.some((p) => name.startsWith(p))) return newName(name);
    if (BUILTIN_FUNCTIONS.has(name) && (called ? definedFunctions : definedVariables).has(name)) return newName(name);
    return name;
  };
}
