// The one error the client throws or rejects with.

/** The server's reason for a failed job, as its final answer's "Failure" member gives it. */
export interface Failure {
  call?: string;
  name?: string;
  code?: number;
  kind: string;
  reason: string;
  argument?: string;
  /** Of a job with rows, the row that failed, from 0. */
  row?: number;
}

/**
 * What failed:
 * - the server's failure kinds: "unreachable" (the printer), "status" (paper empty, ...), "call",
 *   "argument", "file", "forbidden", "refused", "stopped" (the server stopped before the job ended),
 *   "expired" (the result was kept unfetched too long), "rows" (a job's rows could not fill its calls;
 *   failure.row names the row), "cancelled" (its client cancelled it, word "cancelled"; of a run,
 *   failure.row is the first row not sent; or the server dropped it unstarted, word "error");
 * - "rejected": the server refused the job or the inquiry at once ("invalid json data", "duplicated", ...);
 * - "timeout": no final word within the time the page gave;
 * - "network": no HTTP answer at all (the server is not running, or the browser blocked the request);
 * - "http": an answer that is not the server's JSON (404 for a printer that is not configured), or the
 *   server's refusal of the request itself with its status and reason (403 for a page whose origin is not
 *   in AllowedOrigins, 413 for a body over 64 MiB).
 * An argument the client refused before sending anything has kind "argument" and word "not sent".
 */
export type OstraErrorKind =
  | "unreachable"
  | "status"
  | "call"
  | "argument"
  | "file"
  | "forbidden"
  | "refused"
  | "stopped"
  | "expired"
  | "rows"
  | "cancelled"
  | "rejected"
  | "timeout"
  | "network"
  | "http"
  | (string & {});

export interface OstraErrorDetails {
  word: string;
  kind: OstraErrorKind;
  reason: string;
  status?: number;
  failure?: Failure;
  call?: string;
  argument?: string;
  responseId?: string;
  printed?: number;
  firstResponseId?: string;
  cause?: unknown;
}

/**
 * A failure: the server's result word ("error", "timeout", ...) or the client's own ("not sent",
 * "no answer", "not found", "bad answer"), the HTTP status (0 when there was no answer), and why.
 */
export class OstraError extends Error {
  readonly word: string;
  readonly kind: OstraErrorKind;
  readonly reason: string;
  readonly status: number;
  readonly failure?: Failure;
  /** The call at fault: its member name in "functions" for the server, its name for the client. */
  readonly call?: string;
  readonly argument?: string;
  /** The job's response id, when the server had queued it (a later result() may still give its word). */
  readonly responseId?: string;
  /**
   * For a failed job: the labels its prints sent to the printer before it failed (the answer's "Printed").
   * 0 means that printing the job again gives no second label; undefined when the server cannot know.
   */
  readonly printed?: number;
  /** For "duplicated": the response id of the job with the same id, whose final word result() gives. */
  readonly firstResponseId?: string;

  constructor(details: OstraErrorDetails) {
    super(`${details.word}: ${details.reason}`);
    this.name = "OstraError";
    this.word = details.word;
    this.kind = details.kind;
    this.reason = details.reason;
    this.status = details.status ?? 0;
    this.failure = details.failure;
    this.call = details.call;
    this.argument = details.argument;
    this.responseId = details.responseId;
    this.printed = details.printed;
    this.firstResponseId = details.firstResponseId;
    if (details.cause !== undefined) (this as { cause?: unknown }).cause = details.cause;
  }
}
