// The client of one Ostra Server: sends jobs, waits for their final word, reads the printer list and the
// server's information. Works in browsers and in Node.js 18 or later (it needs only fetch).
import { OstraError, type Failure } from "./error.js";
import type { FinalAnswer, JobProgress, PrintOptions, Ticket, Warning } from "./answers.js";
import { FirstSetJob, SecondSetJob, type Job } from "./job.js";
import { openEventStream, type EventStream, type EventsOptions } from "./events.js";

export interface ClientOptions {
  /** The server's address; http://127.0.0.1:18080 unless its ListenPort says otherwise. */
  baseUrl?: string;
  /** One of the server's path prefixes: OstraServer (the default), OstraBrowser or tessaro. */
  prefix?: string;
  /** The fetch to use (the global one unless given). */
  fetch?: typeof fetch;
}

export interface PrinterInfo {
  name: string;
  model: string;
  printerType: number;
  printerTypeName: string;
  portType: number;
  portTypeName: string;
  portName: string;
  /** "online", "offline", "busy" or "unknown". */
  state: string;
  lastStatus: string;
  queuedJobs: number;
}

export interface ServerInfo {
  product: string;
  version: string;
  home: string;
  listenPort: number;
  prefixes: string[];
  allowFileCalls: boolean;
  originsRestricted: boolean;
}

// The server's form of a job's progress.
interface ProgressAnswer {
  ResponseID?: string;
  State?: JobProgress["state"];
  Printed?: number;
  Total?: number;
  Reason?: string;
}

interface Answer {
  RequestID?: number;
  ResponseID?: string;
  Result?: string;
  Failure?: Failure;
  Printed?: number;
  FirstResponseID?: string;
  Warnings?: Warning[];
}

// The server's inquiry waits at most this long; longer waits ask again.
const kMaxInquirySeconds = 110;
// A guard against a connection that never answers, beyond the time the server itself may take.
const kAnswerSlackSeconds = 15;
const kDefaultTimeoutSeconds = 30;
// A preview of a large job takes a while to draw.
const kPreviewSeconds = 60;

/** Which label of a job a preview draws. */
export interface PreviewOptions {
  /** Of a job with rows, the row whose label is drawn, from 0 (0 unless given). */
  row?: number;
}

// Why the server refused a job or an inquiry at once, in words.
const kRefusals: Record<string, string> = {
  "invalid json data": "the server could not read the job",
  "not found match device": "the printer is of a type that takes no jobs",
  duplicated:
    "a job with the same id waits in the printer's queue, is being printed or has just finished (CheckDupReq=1)",
  error: "the printer's queue is full",
};

/** Talks to one Ostra Server. */
export class OstraClient {
  readonly baseUrl: string;
  readonly prefix: string;
  readonly #fetch: typeof fetch;
  #nextId = 1;

  constructor(options: ClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? "http://127.0.0.1:18080").replace(/\/+$/, "");
    this.prefix = options.prefix ?? "OstraServer";
    const chosen = options.fetch ?? globalThis.fetch;
    if (typeof chosen !== "function") throw new Error("no fetch: give one in the options");
    this.#fetch = chosen.bind(globalThis);
  }

  /** The configured printers. */
  async printers(): Promise<PrinterInfo[]> {
    const list = await this.#json<{ printers: PrinterInfo[] }>("GET", "Tessaro/printers");
    return list.printers;
  }

  /** The server's version and settings. */
  info(): Promise<ServerInfo> {
    return this.#json<ServerInfo>("GET", "Tessaro/info");
  }

  /**
   * The printers' live state and the jobs' starts and ends, as they happen: `for await (const event of
   * client.events())`, or `onEvent` in the options. While a stream is open the server asks idle printers
   * for their status now and then. close(), the signal or leaving the loop ends it.
   */
  events(options: EventsOptions = {}): EventStream {
    return openEventStream(`${this.baseUrl}/${this.prefix}/Tessaro/events`, this.#fetch, options);
  }

  /** A job of the second API set whose print() prints it on this printer. */
  job(printer: string): SecondSetJob {
    return new SecondSetJob((job, options) => this.print(printer, job, options));
  }

  /** A job of the first API set whose print() prints it on this printer. */
  firstSetJob(printer: string): FirstSetJob {
    return new FirstSetJob((job, options) => this.print(printer, job, options));
  }

  /** Queues the job and resolves with its ticket once the server has answered "ready". */
  async submit(printer: string, job: Job): Promise<Ticket> {
    const body = job.toBody(this.#nextId++);
    const answer = await this.#json<Answer>("POST", this.#printerPath(printer), body, printer);
    if (answer.Result !== "ready" || typeof answer.ResponseID !== "string") {
      const word = answer.Result ?? "bad answer";
      throw new OstraError({
        word,
        kind: "rejected",
        status: 200,
        reason: `${printer} refused the job: ${kRefusals[word] ?? "an answer the client does not know"}`,
        firstResponseId: answer.FirstResponseID,
      });
    }
    return { printer, requestId: answer.RequestID ?? body.id, responseId: answer.ResponseID };
  }

  /** Waits for a queued job's final word: resolves on "success", rejects with an OstraError otherwise. */
  async result(ticket: Ticket, options: PrintOptions = {}): Promise<FinalAnswer> {
    const seconds = options.timeoutSeconds ?? kDefaultTimeoutSeconds;
    if (!(seconds > 0)) throw new RangeError("timeoutSeconds must be above 0");
    const deadline = Date.now() + seconds * 1000;
    const path = `${this.#printerPath(ticket.printer)}/checkStatus`;
    for (;;) {
      const left = Math.max(1, Math.min(kMaxInquirySeconds, Math.ceil((deadline - Date.now()) / 1000)));
      const inquiry = { RequestID: ticket.requestId, ResponseID: ticket.responseId, Timeout: left };
      const answer = await this.#json<Answer>("POST", path, inquiry, ticket.printer, left + kAnswerSlackSeconds);
      if (answer.Result === "success") {
        const final: FinalAnswer = { ...ticket, word: "success" };
        if (answer.Warnings) final.warnings = answer.Warnings;
        return final;
      }
      if (answer.Result === "timeout") {
        if (Date.now() < deadline) continue;
        throw new OstraError({
          word: "timeout",
          kind: "timeout",
          status: 200,
          responseId: ticket.responseId,
          reason: `no final word within ${seconds} s; the server keeps the result for a later result()`,
        });
      }
      throw this.#failed(ticket, answer);
    }
  }

  /** Queues the job, waits for its final word and resolves on "success"; rejects with an OstraError. */
  async print(printer: string, job: Job, options: PrintOptions = {}): Promise<FinalAnswer> {
    return this.result(await this.submit(printer, job), options);
  }

  /**
   * The job's labels drawn by the server as a PNG picture, as the printer would print them; of a job with
   * rows, the label of row `row` (0 unless given). Rejects with an OstraError: the job's failure as
   * printing would answer it, or kind "http" with status 400 for a row the job does not have.
   */
  async preview(printer: string, job: Job, options: PreviewOptions = {}): Promise<Blob> {
    const row = options.row ?? 0;
    if (!Number.isInteger(row) || row < 0) {
      throw new OstraError({ word: "not sent", kind: "argument", argument: "row", reason: `row must be a whole number from 0, not ${row}` });
    }
    const body = job.toBody(this.#nextId++);
    const path = `${this.#printerPath(printer)}/preview?row=${row}`;
    return this.#exchange("POST", path, body, printer, kPreviewSeconds, async (response, url) => {
      if (response.status === 200 && (response.headers.get("Content-Type") ?? "").startsWith("image/png")) {
        return await response.blob();
      }
      const answer = await this.#readJson<Answer & { Reason?: string }>(response, url, path, printer);
      const failure = answer.Failure;
      throw new OstraError({
        word: answer.Result ?? "bad answer",
        kind: failure?.kind ?? "rejected",
        status: response.status,
        reason: failure?.reason ?? answer.Reason ?? "the server drew no picture",
        failure,
        call: failure?.call,
        argument: failure?.argument,
      });
    });
  }

  /**
   * Where a queued job stands, at once; its final word stays for result(). Rejects with an OstraError of
   * kind "http", status 404, when the server no longer holds the job (unknown, or its word was given).
   */
  progress(ticket: Ticket): Promise<JobProgress> {
    return this.#jobRequest("GET", ticket);
  }

  /**
   * Cancels what of the job has not been sent: a queued job is dropped (resolves with state "cancelled"),
   * a run being printed stops before its next row (resolves with state "printing"; its result() then
   * rejects with word and kind "cancelled", and `printed` the labels the printer confirmed). Rejects with
   * kind "http", status 409, for a job that has ended or a job without rows being printed (it is sent
   * whole), and status 404 as progress() does.
   */
  cancel(ticket: Ticket): Promise<JobProgress> {
    return this.#jobRequest("DELETE", ticket);
  }

  #jobRequest(method: "GET" | "DELETE", ticket: Ticket): Promise<JobProgress> {
    const path = `${this.#printerPath(ticket.printer)}/jobs/${encodeURIComponent(ticket.responseId)}`;
    return this.#exchange(method, path, undefined, ticket.printer, kDefaultTimeoutSeconds, async (response, url) => {
      if (response.status === 404) {
        // The server's JSON tells an unknown job from a printer that is not configured (no body).
        let reason: string | undefined;
        try {
          reason = (JSON.parse(await response.text()) as ProgressAnswer).Reason;
        } catch {
          reason = undefined;
        }
        throw new OstraError({
          word: "not found",
          kind: "http",
          status: 404,
          responseId: ticket.responseId,
          reason: reason ?? `the server has no printer "${ticket.printer}" (it is not configured)`,
        });
      }
      const answer = await this.#readJson<ProgressAnswer>(response, url, path, ticket.printer);
      if (typeof answer.State !== "string" || typeof answer.Printed !== "number") {
        throw new OstraError({ word: "bad answer", kind: "http", status: response.status, reason: `${url} answered without a job's state` });
      }
      const progress: JobProgress = { responseId: answer.ResponseID ?? ticket.responseId, state: answer.State, printed: answer.Printed };
      if (typeof answer.Total === "number") progress.total = answer.Total;
      return progress;
    });
  }

  #failed(ticket: Ticket, answer: Answer): OstraError {
    const word = answer.Result ?? "bad answer";
    const failure = answer.Failure;
    if (failure) {
      return new OstraError({
        word,
        kind: failure.kind,
        status: 200,
        reason: failure.reason,
        failure,
        call: failure.call,
        argument: failure.argument,
        responseId: ticket.responseId,
        printed: answer.Printed,
      });
    }
    const reason =
      word === "not found match device"
        ? `the server has no job ${ticket.responseId} (unknown, or its result was given already)`
        : `the job ended with "${word}"`;
    return new OstraError({ word, kind: "rejected", status: 200, reason, responseId: ticket.responseId });
  }

  #printerPath(printer: string): string {
    if (printer === "") throw new OstraError({ word: "not sent", kind: "argument", reason: "no printer named" });
    return encodeURIComponent(printer);
  }

  // Sends one request and reads its JSON answer; every way it can fail becomes an OstraError.
  #json<T>(method: string, path: string, body?: unknown, printer?: string, seconds = 30): Promise<T> {
    return this.#exchange(method, path, body, printer, seconds, (response, url) => this.#readJson<T>(response, url, path, printer));
  }

  // Sends one request and has read() read its answer, within the seconds given.
  async #exchange<T>(method: string, path: string, body: unknown, printer: string | undefined, seconds: number,
    read: (response: Response, url: string) => Promise<T>): Promise<T> {
    const url = `${this.baseUrl}/${this.prefix}/${path}`;
    const abort = new AbortController();
    const guard = setTimeout(() => abort.abort(), seconds * 1000);
    let response: Response;
    try {
      // A string body goes as text/plain, which needs no preflight.
      const init: RequestInit = { method, signal: abort.signal };
      if (body !== undefined) init.body = JSON.stringify(body);
      response = await this.#fetch(url, init);
    } catch (error) {
      clearTimeout(guard);
      if (abort.signal.aborted) {
        throw new OstraError({ word: "no answer", kind: "network", reason: `${url} did not answer within ${seconds} s`, cause: error });
      }
      throw new OstraError({ word: "no answer", kind: "network", reason: await whyUnreachable(url), cause: error });
    }
    try {
      return await read(response, url);
    } finally {
      clearTimeout(guard);
    }
  }

  async #readJson<T>(response: Response, url: string, path: string, printer?: string): Promise<T> {
    if (response.status === 404) {
      let reason = "the server has no such address";
      if (printer !== undefined) reason = `the server has no printer "${printer}" (it is not configured)`;
      if (path.endsWith("/checkStatus")) reason += ", or another inquiry already waits for this job";
      throw new OstraError({ word: "not found", kind: "http", status: 404, reason });
    }
    let text: string;
    try {
      text = await response.text();
    } catch (error) {
      throw new OstraError({ word: "no answer", kind: "network", status: response.status, reason: `${url} did not send its whole answer`, cause: error });
    }
    let answer: unknown;
    try {
      answer = JSON.parse(text);
    } catch {
      throw new OstraError({
        word: "bad answer",
        kind: "http",
        status: response.status,
        reason: `${url} answered HTTP ${response.status} without JSON: ${text.slice(0, 80)}`,
      });
    }
    // A refusal of the request itself (an origin not allowed, a body too large, a row the job does not
    // have, ...) says why.
    const refusal = answer as { Result?: string; Reason?: string };
    if (response.status >= 400 && typeof refusal.Reason === "string") {
      throw new OstraError({ word: refusal.Result ?? "error", kind: "http", status: response.status, reason: refusal.Reason });
    }
    return answer as T;
  }
}

// Why a fetch got no answer. A browser hides the cause; when it may be an https page's Local Network
// Access permission, the permission's state says so.
async function whyUnreachable(url: string): Promise<string> {
  const state = await localNetworkPermission();
  if (state === "denied") {
    return `the browser blocked the request to ${url}: this site may not reach devices on this computer (Local Network Access is blocked in the site's settings)`;
  }
  if (state === "prompt") {
    // Also the state of a page that needs no such permission (one of this computer), so both causes are named.
    return `no answer from ${url}: the server is not running there, or the browser did not send the request because the user has not allowed this site to reach devices on this computer (Local Network Access)`;
  }
  return `no answer from ${url}: is the server running on that port?`;
}

async function localNetworkPermission(): Promise<string | undefined> {
  const permissions = (globalThis as { navigator?: { permissions?: Permissions } }).navigator?.permissions;
  if (!permissions) return undefined;
  // Newer browsers name the permission for this computer's own addresses apart from the local network's.
  for (const name of ["loopback-network", "local-network-access"]) {
    try {
      return (await permissions.query({ name } as unknown as PermissionDescriptor)).state;
    } catch {
      // Not a permission this browser knows.
    }
  }
  return undefined;
}
