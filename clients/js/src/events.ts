// The server's event stream of the printers' live state, as an async iterator: over the browser's
// EventSource where there is one, else over a streamed fetch (Node.js), which reads the same lines.

/** A printer's state changed: "online", "offline", "busy" or "unknown", with its last status text. */
export interface PrinterEvent {
  type: "printer";
  printer: string;
  state: string;
  /** "No Error", "Paper Empty", "Cover Open", ... or why the printer could not be reached. */
  lastStatus: string;
}

/**
 * A job started or printed another hundredth of its rows ("printing"), or ended ("done", "failed"); printed
 * of total rows (a job without rows is one).
 */
export interface JobEvent {
  type: "job";
  printer: string;
  ResponseID: string;
  state: "printing" | "done" | "failed";
  printed: number;
  total: number;
}

export type ServerEvent = PrinterEvent | JobEvent;

export interface EventsOptions {
  /** Called with each event as well (the iterator need not be read then). */
  onEvent?: (event: ServerEvent) => void;
  /** Ends the stream. */
  signal?: AbortSignal;
  /** The EventSource to use; the global one unless given. Without one, a streamed fetch reads the events. */
  EventSource?: typeof EventSource;
}

/** The events of one stream; close() (or breaking out of a for await) ends it. */
export interface EventStream extends AsyncIterableIterator<ServerEvent> {
  close(): void;
}

// Events not yet taken by the iterator; beyond this the oldest are dropped (a reader that stopped reading).
const kMaxQueued = 1000;

export function openEventStream(url: string, fetcher: typeof fetch, options: EventsOptions = {}): EventStream {
  const queue: ServerEvent[] = [];
  let waiting: ((result: IteratorResult<ServerEvent>) => void) | undefined;
  let closed = false;
  let stop: () => void = () => {};

  const deliver = (name: string, data: string) => {
    if (closed || (name !== "printer" && name !== "job")) return;
    let event: ServerEvent;
    try {
      event = { type: name, ...JSON.parse(data) } as ServerEvent;
    } catch {
      return;
    }
    options.onEvent?.(event);
    if (waiting) {
      const resolve = waiting;
      waiting = undefined;
      resolve({ value: event, done: false });
    } else {
      queue.push(event);
      if (queue.length > kMaxQueued) queue.shift();
    }
  };
  const close = () => {
    if (closed) return;
    closed = true;
    stop();
    waiting?.({ value: undefined, done: true });
    waiting = undefined;
  };

  const Source = options.EventSource ?? (globalThis as { EventSource?: typeof EventSource }).EventSource;
  if (Source) {
    const source = new Source(url);
    for (const name of ["printer", "job"]) {
      source.addEventListener(name, (message) => deliver(name, (message as MessageEvent<string>).data));
    }
    stop = () => source.close();
  } else {
    const abort = new AbortController();
    stop = () => abort.abort();
    void readStream(url, fetcher, abort.signal, deliver).catch(() => {}).finally(close);
  }
  options.signal?.addEventListener("abort", close);
  if (options.signal?.aborted) close();

  return {
    next(): Promise<IteratorResult<ServerEvent>> {
      const event = queue.shift();
      if (event) return Promise.resolve({ value: event, done: false });
      if (closed) return Promise.resolve({ value: undefined, done: true });
      return new Promise((resolve) => (waiting = resolve));
    },
    return(): Promise<IteratorResult<ServerEvent>> {
      close();
      return Promise.resolve({ value: undefined, done: true });
    },
    [Symbol.asyncIterator]() {
      return this;
    },
    close,
  };
}

// Reads "event:" and "data:" lines until the stream ends; a blank line ends an event.
async function readStream(url: string, fetcher: typeof fetch, signal: AbortSignal,
  deliver: (name: string, data: string) => void): Promise<void> {
  const response = await fetcher(url, { signal, headers: { Accept: "text/event-stream" } });
  if (response.status !== 200 || !response.body) throw new Error(`${url} answered HTTP ${response.status}`);
  const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
  let pending = "";
  let name = "message";
  let data = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return;
    pending += value;
    let end: number;
    while ((end = pending.indexOf("\n")) >= 0) {
      const line = pending.slice(0, end).replace(/\r$/, "");
      pending = pending.slice(end + 1);
      if (line === "") {
        if (data !== "") deliver(name, data);
        name = "message";
        data = "";
      } else if (line.startsWith("event:")) {
        name = line.slice(6).trim();
      } else if (line.startsWith("data:")) {
        data += (data === "" ? "" : "\n") + line.slice(5).trimStart();
      }
    }
  }
}
