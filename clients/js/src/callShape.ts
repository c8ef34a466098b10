// The shape of the call tables in calls.ts, as the server's reference gives them.

/** What a value outside an argument's range becomes on the server. */
export type RangeRule = "none" | "refused" | "clamped" | "replaced" | "noted";

/**
 * One argument: name, kind ("i" integer, "f" integer flag, "b" true/false, "t" text, "-" not read), the
 * rule for values outside its range, the range (for a text: its length in bytes), and for a text the
 * only values it may take, separated by spaces.
 */
export type ArgumentSpec =
  | readonly [name: string, kind: string]
  | readonly [name: string, kind: string, rule: RangeRule]
  | readonly [name: string, kind: string, rule: RangeRule, min: number | null, max: number | null]
  | readonly [name: string, kind: string, rule: RangeRule, min: number | null, max: number | null, choices: string];

/** One call: its name, how many arguments it takes (-1: any number) and its arguments. */
export type CallSpec = readonly [name: string, minCount: number, maxCount: number, args: readonly ArgumentSpec[]];

/** A placeholder that each row of a job's rows fills: "{{name}}". */
export type Placeholder = `{{${string}}}`;
