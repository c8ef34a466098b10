// The job builders: one class per API set, whose methods are made from the call tables of calls.ts, and
// the raw-data job. Every argument is checked before it is added, so a job the server's job form cannot
// carry never leaves the page.
import { firstSetCalls, secondSetCalls, type FirstSetCalls, type SecondSetCalls } from "./calls.js";
import type { FinalAnswer, PrintOptions } from "./answers.js";
import { OstraError } from "./error.js";
import type { ArgumentSpec, CallSpec } from "./callShape.js";

/** One row of a run of labels: the values its placeholders {{field}} take. */
export type Row = Record<string, string | number | boolean>;

/** A running number of a run of labels: row r gives start + r × step, zero-padded to width digits. */
export interface Counter {
  start?: number;
  step?: number;
  width?: number;
}

/** The counters and copies of a run of labels. */
export interface RowsOptions {
  /** Counters by name, each usable as the placeholder {{name}}. */
  counters?: Record<string, Counter>;
  /** Copies of every row's label (1 to 9999), or the name of the field that gives each row's. */
  copies?: number | string;
}

/** The JSON body of a print job. */
export interface JobBody {
  id: number;
  mode?: number;
  functions?: Record<string, Record<string, unknown[]>>;
  data?: string;
  rows?: Row[];
  counters?: Record<string, Counter>;
  copies?: number | string;
}

/** Anything the client can send as a job. */
export interface Job {
  toBody(id: number): JobBody;
}

/** Sends a job; given to a builder made by the client, so that the builder's print() needs no printer. */
export type JobSender = (job: Job, options?: PrintOptions) => Promise<FinalAnswer>;

const kInt32Min = -2147483648;
const kInt32Max = 2147483647;
const kMaxRows = 10000;
const kMaxCopies = 9999;
const kMaxCounterPart = 999999999999;

// A text that a row fills: the server checks what it becomes, row by row.
function holdsPlaceholder(value: unknown): boolean {
  return typeof value === "string" && /\{\{[^{}]*\}\}/.test(value);
}

function refuseRows(reason: string): never {
  throw new OstraError({ word: "not sent", kind: "rows", reason });
}

function checkedRows(rows: readonly Row[], options: RowsOptions): void {
  if (!Array.isArray(rows)) refuseRows("rows must be an array of objects");
  if (rows.length > kMaxRows) refuseRows(`${rows.length} rows; a job takes at most ${kMaxRows}`);
  rows.forEach((row, index) => {
    if (typeof row !== "object" || row === null || Array.isArray(row)) refuseRows(`row ${index} is not an object`);
    for (const [field, value] of Object.entries(row)) {
      if (!["string", "number", "boolean"].includes(typeof value)) {
        refuseRows(`row ${index}: field ${field} is not a text, a number or true/false`);
      }
      if (typeof value === "string" && value.includes("|")) refuseRows(`row ${index}: field ${field} holds "|"`);
    }
  });
  const { counters, copies } = options;
  for (const [name, counter] of Object.entries(counters ?? {})) {
    for (const [member, value] of Object.entries(counter ?? {})) {
      const limit = member === "width" ? 20 : kMaxCounterPart;
      const low = member === "width" ? 0 : -kMaxCounterPart;
      if (!["start", "step", "width"].includes(member)) refuseRows(`counter ${name} has ${member}; a counter takes start, step and width`);
      if (!Number.isInteger(value) || value < low || value > limit) refuseRows(`counter ${name}: ${member} is not an integer from ${low} to ${limit}`);
    }
  }
  if (copies !== undefined && !(typeof copies === "string" && copies !== "") &&
      !(Number.isInteger(copies) && (copies as number) >= 1 && (copies as number) <= kMaxCopies)) {
    refuseRows(`copies must be a count from 1 to ${kMaxCopies} or the name of a field`);
  }
}

function refuse(call: string, argument: string | undefined, reason: string): never {
  throw new OstraError({ word: "not sent", kind: "argument", call, argument, reason: `${call}: ${reason}` });
}

// Why a value is refused, or the value as the job carries it.
function checked(call: string, spec: ArgumentSpec, value: unknown): unknown {
  const [name, kind, rule = "none", min = null, max = null, choices] = spec;
  if (holdsPlaceholder(value)) {
    if ((value as string).includes("|")) refuse(call, name, `argument ${name} holds "|", which the job form cannot carry`);
    return value;
  }
  if (kind === "t") {
    if (typeof value !== "string") refuse(call, name, `argument ${name} must be a text`);
    // A job's arguments are split at "|" and empty pieces are dropped: such a text would shift the rest.
    if (value === "") refuse(call, name, `argument ${name} is empty; the job form cannot carry an empty text`);
    if (value.includes("|")) refuse(call, name, `argument ${name} holds "|", which the job form cannot carry`);
    if (choices !== undefined && rule !== "noted" && !choices.split(" ").includes(value)) {
      refuse(call, name, `argument ${name} is "${value}", not one of ${choices.split(" ").join(", ")}`);
    }
    // At least one byte per character in any code page the server converts to.
    if (max !== null && rule === "refused" && [...value].length > max) {
      refuse(call, name, `argument ${name} is longer than ${max} characters`);
    }
    return value;
  }
  if (kind === "b") {
    if (typeof value !== "boolean") refuse(call, name, `argument ${name} must be true or false`);
    return value;
  }
  if (kind === "f" && typeof value === "boolean") return value ? 1 : 0;
  if (typeof value !== "number" || !Number.isInteger(value) || value < kInt32Min || value > kInt32Max) {
    refuse(call, name, `argument ${name} must be a whole number${kind === "f" ? " or true/false" : ""}`);
  }
  // A value the server would refuse, or silently change, is a mistake; a "noted" range gives values
  // outside it a meaning of their own (a QR Code level L, a default wait), so they pass.
  if (min !== null && max !== null && rule !== "noted" && (value < min || value > max)) {
    const upper = max === kInt32Max ? "no limit" : String(max);
    refuse(call, name, `argument ${name} is ${value}, outside its range ${min} to ${upper}`);
  }
  return value;
}

// The argument array of one call from its named arguments, in the table's order. Arguments the server
// does not read are sent as 0; optional ones may be left out, but only at the end.
function argumentArray(spec: CallSpec, given: Record<string, unknown> | undefined): unknown[] {
  const [call, minCount, , specs] = spec;
  const values = given ?? {};
  if (typeof values !== "object" || values === null) refuse(call, undefined, "arguments must be given as an object");
  const known = new Set(specs.filter((s) => s[1] !== "-").map((s) => s[0]));
  for (const name of Object.keys(values)) {
    if (!known.has(name)) {
      const list = known.size ? [...known].join(", ") : "none";
      refuse(call, name, `unknown argument ${name} (its arguments: ${list})`);
    }
  }
  const out: unknown[] = [];
  let lastGiven = 0;
  let stopped: string | undefined;
  specs.forEach((argSpec, index) => {
    const [name, kind] = argSpec;
    const required = minCount >= 0 && index < minCount;
    if (kind === "-") {
      if (stopped === undefined) out.push(0);
      return;
    }
    const value = (values as Record<string, unknown>)[name];
    if (value === undefined) {
      if (required) refuse(call, name, `argument ${name} is missing`);
      stopped ??= name;
      return;
    }
    if (stopped !== undefined) refuse(call, stopped, `argument ${stopped} is missing (${name} comes after it)`);
    out.push(checked(call, argSpec, value));
    lastGiven = out.length;
  });
  out.length = Math.max(lastGiven, minCount > 0 ? minCount : 0);
  return out;
}

// Gives the prototype one method per call of the table.
function addCallMethods(prototype: object, calls: readonly CallSpec[]): void {
  for (const spec of calls) {
    Object.defineProperty(prototype, spec[0], {
      value: function (this: CallJob, args?: Record<string, unknown>) {
        return this.add(spec[0], argumentArray(spec, args));
      },
      writable: true,
      configurable: true,
    });
  }
}

/** A job of calls; its methods add calls and return the job, so they chain. */
export abstract class CallJob implements Job {
  /** The calls so far, each as { callName: [arguments] }. */
  readonly calls: Record<string, unknown[]>[] = [];
  #rows?: { rows: Row[]; options: RowsOptions };
  readonly #sender?: JobSender;

  constructor(sender?: JobSender) {
    this.#sender = sender;
  }

  /** Adds a call as it stands, unchecked: for calls this client does not know yet. */
  add(name: string, args: unknown[]): this {
    this.calls.push({ [name]: args });
    return this;
  }

  /**
   * Makes the job a run of labels: its calls run once per row, each placeholder {{field}} in their
   * arguments filled from the row (or a counter), with counters and copies. Checked before it is kept.
   */
  rows(rows: Row[], options: RowsOptions = {}): this {
    checkedRows(rows, options);
    this.#rows = { rows: [...rows], options: { ...options } };
    return this;
  }

  toBody(id: number): JobBody {
    const functions: Record<string, Record<string, unknown[]>> = {};
    this.calls.forEach((call, index) => (functions[`func${index}`] = call));
    const body: JobBody = { id, ...this.modeMember(), functions };
    if (this.#rows) {
      body.rows = this.#rows.rows;
      if (this.#rows.options.counters !== undefined) body.counters = this.#rows.options.counters;
      if (this.#rows.options.copies !== undefined) body.copies = this.#rows.options.copies;
    }
    return body;
  }

  /** Prints the job on the printer of the client.job() or client.firstSetJob() that made it. */
  print(options?: PrintOptions): Promise<FinalAnswer> {
    if (!this.#sender) {
      return Promise.reject(new Error("this job was not made by client.job(printer): use client.print(printer, job)"));
    }
    return this.#sender(this, options);
  }

  protected abstract modeMember(): { mode?: number };
}

/** A job of the second API set (no "mode"): drawDeviceFont, draw1DBarcode, drawQRCode, drawBitmap, ... */
export class SecondSetJob extends CallJob {
  protected modeMember(): { mode?: number } {
    return {};
  }
}
// eslint-disable-next-line @typescript-eslint/no-empty-interface
export interface SecondSetJob extends SecondSetCalls<SecondSetJob> {}
addCallMethods(SecondSetJob.prototype, secondSetCalls);

/** A job of the first API set ("mode": 0): PrintDeviceFont, Print1DBarcode, PrintQRCode, Prints, ... */
export class FirstSetJob extends CallJob {
  protected modeMember(): { mode?: number } {
    return { mode: 0 };
  }
}
// eslint-disable-next-line @typescript-eslint/no-empty-interface
export interface FirstSetJob extends FirstSetCalls<FirstSetJob> {}
addCallMethods(FirstSetJob.prototype, firstSetCalls);

/** Printer commands sent as they are: a text (in the server's code page) or bytes (sent exactly). */
export class RawJob implements Job {
  readonly data: string | Uint8Array;

  constructor(data: string | Uint8Array) {
    if (data.length === 0) refuse("raw data", undefined, "the data is empty");
    this.data = data;
  }

  toBody(id: number): JobBody {
    if (typeof this.data === "string") return { id, mode: 0, data: this.data };
    const hex = Array.from(this.data, (byte) => byte.toString(16).padStart(2, "0")).join("");
    return { id, mode: 2, data: hex };
  }
}
