// Reads the info logs WebGL drivers give for a shader that does not compile or a program that
// does not link, and turns them into an ISFError at the line of the user's own file.
//
// The forms of a located message:
//   ERROR: 0:12: 'foo' : undeclared identifier         ANGLE (Chromium, Firefox on Windows), Apple
//   0:12(5): error: `foo' undeclared                   Mesa
//   0(12) : error C1008: undefined variable "foo"      NVIDIA
// The source string number before the line is always 0 here (one string per shader).

import { ISFError, type ISFStage } from './error';
import { userLine } from './translate';

export interface LogEntry {
  /** The line in the compiled source; undefined for a message without a place. */
  readonly line: number | undefined;
  readonly error: boolean;
  readonly message: string;
}

const LOCATED: readonly RegExp[] = [
  /^(ERROR|WARNING):\s*\d+:(\d+):\s*(.*)$/i,
  /^\d+:(\d+)\(\d+\):\s*(error|warning):\s*(.*)$/i,
  /^\d+\((\d+)\)\s*:\s*(error|warning)\b\s*(?:[A-Z]\d+)?\s*:?\s*(.*)$/i,
];
const UNLOCATED = /^(ERROR|WARNING):\s*(.*)$/i;

/** Every message of a log, in order; lines that are neither located nor marked as errors or warnings are left out. */
export function parseInfoLog(log: string): LogEntry[] {
  const entries: LogEntry[] = [];
  for (const raw of log.split(/\r?\n/)) {
    const text = raw.trim().replace(/\0/g, '');
    if (text !== '') entries.push(...readLine(text));
  }
  return entries;
}

function readLine(text: string): LogEntry[] {
  const [angle, mesa, nvidia] = LOCATED.map((form) => form.exec(text));
  if (angle) return [entry(angle[1], Number(angle[2]), angle[3])];
  if (mesa) return [entry(mesa[2], Number(mesa[1]), mesa[3])];
  if (nvidia) return [entry(nvidia[2], Number(nvidia[1]), nvidia[3])];
  const unlocated = UNLOCATED.exec(text);
  return unlocated ? [entry(unlocated[1], undefined, unlocated[2])] : [];
}

function entry(severity: string, line: number | undefined, message: string): LogEntry {
  return { line, error: /^error$/i.test(severity), message: message.trim() };
}

/** A counting summary some drivers add after the errors ("1 compilation errors. No code generated."). */
const SUMMARY = /^\d+ compilation errors?\b/i;

/**
 * The error of a stage that does not compile: its first located error, at the user's line where
 * the line map has one (a line the translation added has none).
 * @param lines the stage's line map (ISFProgram.fragmentLines or vertexLines)
 */
export function compileError(stage: ISFStage, log: string, lines: readonly number[]): ISFError {
  const errors = parseInfoLog(log).filter((e) => e.error && !SUMMARY.test(e.message));
  const first = errors.find((e) => e.line !== undefined) ?? errors[0];
  const what = `the ${stage} shader does not compile`;
  if (!first) return new ISFError(log.trim() === '' ? what : `${what}: ${log.trim()}`, undefined, stage);
  const line = first.line === undefined ? undefined : userLine(lines, first.line);
  const more = errors.length > 1 ? ` (and ${errors.length - 1} more error${errors.length > 2 ? 's' : ''})` : '';
  return new ISFError(`${what}: ${first.message}${more}`, line, stage);
}

/** The error of two stages that compile but do not link (a varying one stage lacks, say): no line. */
export function linkError(log: string): ISFError {
  const first = log
    .split(/\r?\n/)
    .map((l) => l.trim())
    .find((l) => l !== '');
  return new ISFError(first ? `the shaders do not link: ${first.replace(UNLOCATED, '$2')}` : 'the shaders do not link');
}
