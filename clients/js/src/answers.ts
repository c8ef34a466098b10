// What a sent job gives back: the ticket to ask for its final word, and the word when it succeeded; shared
// by the client and the job builders.
export interface PrintOptions {
  /** How long to wait for the job's final word, in seconds (30 unless given). */
  timeoutSeconds?: number;
}

/** A queued job: what result() needs to ask for its final word. */
export interface Ticket {
  printer: string;
  requestId: number;
  responseId: string;
}

/** A call whose text lost characters to the printer's code page: they were sent as "?". */
export interface Warning {
  call: string;
  name: string;
  /** Of a job with rows, the row whose text it was, from 0. */
  row?: number;
  reason: string;
}

/** A job's final word when it succeeded. */
export interface FinalAnswer extends Ticket {
  word: "success";
  /** The server's "Warnings" member as it came; absent when there was nothing to warn of. */
  warnings?: Warning[];
}

/** Where a job stands: its state, the labels the printer confirmed and, of a job with rows, its rows. */
export interface JobProgress {
  responseId: string;
  /** "queued", "printing", "done" (its final word is success), "failed" or "cancelled". */
  state: "queued" | "printing" | "done" | "failed" | "cancelled";
  /**
   * The labels (and copies) the printer has confirmed; in a run it trails the row being sent by one, and a
   * job without rows counts its labels at its end.
   */
  printed: number;
  /** Of a job with rows, its rows; absent for a job without rows. */
  total?: number;
}
