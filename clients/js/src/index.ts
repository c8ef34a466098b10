// @ostra/print-client: prints labels through an Ostra Server from web pages and Node.js.
export { OstraClient } from "./client.js";
export type { FinalAnswer, PrintOptions, Ticket, Warning } from "./answers.js";
export type { ClientOptions, PrinterInfo, ServerInfo } from "./client.js";
export { OstraError } from "./error.js";
export type { Failure, OstraErrorDetails, OstraErrorKind } from "./error.js";
export { CallJob, FirstSetJob, RawJob, SecondSetJob } from "./job.js";
export type { Job, JobBody, JobSender } from "./job.js";
export { firstSetCalls, secondSetCalls } from "./calls.js";
export type { FirstSetCalls, SecondSetCalls } from "./calls.js";
export type { ArgumentSpec, CallSpec, RangeRule } from "./callShape.js";
