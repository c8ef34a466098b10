// @ostra/print-client: prints labels through an Ostra Server from web pages and Node.js.
export { OstraClient } from "./client.js";
export type { FinalAnswer, JobProgress, PrintOptions, Ticket, Warning } from "./answers.js";
export type { ClientOptions, PreviewOptions, PrinterInfo, ServerInfo } from "./client.js";
export { OstraError } from "./error.js";
export type { EventStream, EventsOptions, JobEvent, PrinterEvent, ServerEvent } from "./events.js";
export type { Failure, OstraErrorDetails, OstraErrorKind } from "./error.js";
export { CallJob, FirstSetJob, RawJob, SecondSetJob } from "./job.js";
export type { Counter, Job, JobBody, JobSender, Row, RowsOptions } from "./job.js";
export { firstSetCalls, secondSetCalls } from "./calls.js";
export type { FirstSetCalls, SecondSetCalls } from "./calls.js";
export type { ArgumentSpec, CallSpec, Placeholder, RangeRule } from "./callShape.js";
