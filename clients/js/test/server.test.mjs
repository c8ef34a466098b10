// The built client against the real server and the label printer emulator: a label of text, barcode, QR
// Code and picture in each API set arrives at the printer as exactly the expected bytes; the printer list
// and server information; and the OstraError of each way a job fails.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { FirstSetJob, OstraClient, OstraError, RawJob, SecondSetJob } from "../dist/index.js";
import { startServers } from "./servers.mjs";

// A 16 × 16 picture of four stripes, as a PNG.
const kPicture =
  "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAAAAAA6mKC9AAAAGklEQVR42mP4DwQMQACjGcgQIFMbisAgcQcAwP1/ge1HAcgAAAAASUVORK5CYII=";
const kTracking = "PKG0012345678";
const kUrl = `https://track.example/${kTracking}`;

let servers;
let client;
before(async () => {
  servers = await startServers();
  client = new OstraClient({ baseUrl: servers.baseUrl });
});
after(() => servers?.stop());

function le16(value) {
  return Buffer.from([value & 0xff, value >> 8]);
}

// The label's command lines; the picture as a graphic line: x, y, bytes per row and rows as 16-bit
// little-endian numbers, then the rows (2 bytes each, 4 rows per stripe).
function expectedLabel(graphic) {
  const stripes = [0x0f, 0xf0, 0x0f, 0xf0].flatMap((byte) => new Array(8).fill(byte));
  return Buffer.concat([
    Buffer.from("T30,110,3,1,1,0,0,N,N,F,'Jane Doe'\r\n"),
    Buffer.from(`B130,260,1,2,6,120,0,1,'${kTracking}'\r\n`),
    Buffer.from(`B2560,30,Q,2,M,6,0,'${kUrl}'\r\n`),
    Buffer.from(graphic),
    le16(560), le16(260), le16(2), le16(16), Buffer.from(stripes),
    Buffer.from("P1,1\r\n"),
  ]).filter((byte) => byte !== 0); // the record drops zero bytes, which the port also sends as probes
}

// Prints the job and checks that the printer received exactly the expected bytes.
async function expectPrinted(print, expected) {
  const start = servers.printed().length;
  const answer = await print();
  assert.equal(answer.word, "success");
  const bytes = (await servers.waitForPrinted(start + expected.length)).subarray(start);
  assert.equal(bytes.toString("latin1"), Buffer.from(expected).toString("latin1"));
}

test("a label of the second set: text, Code 128, QR Code and a picture from the page", async () => {
  const label = client
    .job("Printer1")
    .drawDeviceFont({ text: "Jane Doe", x: 30, y: 110, font: "3", hMultiple: 1, vMultiple: 1, rotation: 0, reverse: false, bold: false, alignment: 0 })
    .draw1DBarcode({ data: kTracking, x: 30, y: 260, type: 1, narrowWidth: 2, wideWidth: 6, height: 120, rotation: 0, readableText: 1 })
    .drawQRCode({ data: kUrl, x: 560, y: 30, model: 1, level: "M", moduleSize: 6, rotation: 0 })
    .drawBitmap({ image: `data:image/png;base64,${kPicture}`, x: 560, y: 260, width: -11, dither: false })
    .printBuffer();
  await expectPrinted(() => label.print(), expectedLabel("LCR"));
});

test("a label of the first set: the picture is a file of the server's computer", async () => {
  const path = join(servers.work, "stripes.png");
  writeFileSync(path, Buffer.from(kPicture, "base64"));
  const label = new FirstSetJob()
    .PrintDeviceFont({ x: 30, y: 110, font: 3, hMultiple: 1, vMultiple: 1, rotation: 0, bold: false, text: "Jane Doe" })
    .Print1DBarcode({ x: 30, y: 260, type: 1, narrowWidth: 2, wideWidth: 6, height: 120, rotation: 0, readableText: 1, data: kTracking })
    .PrintQRCode({ x: 560, y: 30, model: 2, level: 2, moduleSize: 6, rotation: 0, data: kUrl })
    .PrintImageLib({ x: 560, y: 260, path, dither: false, compressed: false })
    .Prints({ sets: 1, copies: 1 });
  await expectPrinted(() => client.print("Printer1", label), expectedLabel("LD"));
});

test("raw data: bytes go exactly, a text as it stands", async () => {
  await expectPrinted(() => client.print("Printer1", new RawJob(new Uint8Array([0x7c, 0x80, 0xff, 0x41, 0x0d, 0x0a]))),
    [0x7c, 0x80, 0xff, 0x41, 0x0d, 0x0a]);
  await expectPrinted(() => client.print("Printer1", new RawJob("SS3\r\n")), Buffer.from("SS3\r\n"));
});

test("a text with letters the code page lacks succeeds with the server's warnings", async () => {
  const text = (value) =>
    client
      .job("Printer1")
      .drawDeviceFont({ text: value, x: 10, y: 20, font: "3", hMultiple: 1, vMultiple: 1, rotation: 0, reverse: false, bold: false, alignment: 0 })
      .printBuffer();
  const warned = await text("Łukasz").print();
  assert.equal(warned.word, "success");
  assert.deepEqual(warned.warnings, [
    { call: "func0", name: "drawDeviceFont", reason: "1 character is not in CP1252 and was sent as ?" },
  ]);
  assert.equal((await text("Grüße").print()).warnings, undefined);
});

test("the printer list and the server's information", async () => {
  const printers = await client.printers();
  assert.deepEqual(printers.map((p) => [p.name, p.model, p.portTypeName]), [
    ["Printer1", "VL-420", "network"],
    ["Printer2", "VL-420", "network"],
  ]);
  const info = await client.info();
  assert.equal(info.listenPort, Number(new URL(servers.baseUrl).port));
  assert.deepEqual(info.prefixes, ["OstraServer", "OstraBrowser", "tessaro"]);
  // Another prefix reaches the same server.
  assert.equal((await new OstraClient({ baseUrl: servers.baseUrl, prefix: "tessaro" }).info()).product, "Ostra Server");
});

// Rejects with an OstraError whose fields match.
async function rejectsWith(promise, expected) {
  await assert.rejects(promise, (error) => {
    assert.ok(error instanceof OstraError, `not an OstraError: ${error}`);
    for (const [key, value] of Object.entries(expected)) {
      if (value instanceof RegExp) assert.match(error[key], value, key);
      else assert.equal(error[key], value, key);
    }
    return true;
  });
}

test("failures reject with the word, the HTTP status and the reason", async () => {
  const label = () => new SecondSetJob().printBuffer();
  // An absent printer: configured, but nothing listens on its port.
  await rejectsWith(client.print("Printer2", label()),
    { word: "error", kind: "unreachable", status: 200, reason: /^printer not reachable/, printed: 0 });
  // A status error read from the printer.
  servers.emulator("status 0x80");
  try {
    await rejectsWith(client.print("Printer1", label()), { word: "error", kind: "status", status: 200, reason: "Paper Empty" });
  } finally {
    servers.emulator("status 0x00");
  }
  // A printer the server does not know.
  await rejectsWith(client.print("Nobody", label()), { word: "not found", kind: "http", status: 404, reason: /printer "Nobody"/ });
  // A call the set does not have, added past the builder's checks: the server names it.
  await rejectsWith(client.print("Printer1", new SecondSetJob().add("drawQRcode", ["x"])),
    { word: "error json data", kind: "call", reason: "unknown call drawQRcode", call: "func0", printed: 0 });
  // A page of a site the server does not allow reads why, and one it allows is served.
  const fromSite = (origin) => new OstraClient({
    baseUrl: servers.baseUrl,
    fetch: (url, init) => fetch(url, { ...init, headers: { Origin: origin } }),
  });
  await rejectsWith(fromSite("https://other.example").info(),
    { word: "error", kind: "http", status: 403, reason: /^the origin https:\/\/other\.example is not allowed/ });
  assert.equal((await fromSite("https://shop.example").info()).product, "Ostra Server");
  // No server at all.
  const closed = new OstraClient({ baseUrl: "http://127.0.0.1:1" });
  await rejectsWith(closed.info(), { word: "no answer", kind: "network", status: 0, reason: /127\.0\.0\.1:1/ });
});

test("submit and result apart: a timeout leaves the result for a later inquiry", async () => {
  servers.emulator("pause");
  let ticket;
  try {
    ticket = await client.submit("Printer1", new RawJob("SS4\r\n"));
    assert.match(ticket.responseId, /^[A-Za-z]{8}$/);
    await rejectsWith(client.result(ticket, { timeoutSeconds: 1 }), { word: "timeout", kind: "timeout", responseId: ticket.responseId });
  } finally {
    servers.emulator("resume");
  }
  assert.equal((await client.result(ticket)).word, "success");
  // A delivered result is gone.
  await rejectsWith(client.result(ticket), { word: "not found match device", kind: "rejected" });
});

test("a run of rows prints each row's label with its serial; a preview draws the label of the row asked", async () => {
  const run = () =>
    client
      .job("Printer1")
      .drawDeviceFont({ text: "{{name}} {{serial}}", x: 10, y: 20, font: "3", hMultiple: 1, vMultiple: 1, rotation: 0, reverse: false, bold: false, alignment: 0 })
      .printBuffer();
  const rows = [{ name: "Ada" }, { name: "Bob", qty: 2 }];
  await expectPrinted(
    () => run().rows(rows, { counters: { serial: { start: 9, width: 3 } } }).print(),
    Buffer.from("T10,20,3,1,1,0,0,N,N,F,'Ada 009'\r\nP1,1\r\nT10,20,3,1,1,0,0,N,N,F,'Bob 010'\r\nP1,1\r\n"),
  );
  const second = await client.preview("Printer1", run().rows(rows, { counters: { serial: { start: 9 } } }), { row: 1 });
  const alone = await client.preview("Printer1", run().rows([{ name: "Bob" }], { counters: { serial: { start: 10 } } }));
  assert.equal(second.type, "image/png");
  assert.deepEqual(Buffer.from(await second.arrayBuffer()), Buffer.from(await alone.arrayBuffer()));
  await assert.rejects(client.preview("Printer1", run().rows(rows), { row: 2 }), (error) => {
    assert.ok(error instanceof OstraError);
    assert.equal(error.status, 400);
    assert.match(error.reason, /row 2 is out of range: the job has 2 rows/);
    return true;
  });
  await assert.rejects(run().rows([{ name: "Ada" }, { other: 1 }], { counters: { serial: {} } }).print(), (error) => {
    assert.equal(error.kind, "rows");
    assert.equal(error.failure.row, 1);
    assert.equal(error.call, "func0");
    assert.equal(error.printed, 0);
    return true;
  });
});

// The server closes a kept connection once it has been idle a while, and Node's fetch may send a request
// on it just as it closes: that request never reached the server. After a moment fetch has seen the
// close, and the request is sent again.
async function steadyFetch(url, init) {
  try {
    return await fetch(url, init);
  } catch (error) {
    if (error.cause?.code !== "UND_ERR_SOCKET") throw error;
    await new Promise((resolve) => setTimeout(resolve, 100));
    return fetch(url, init);
  }
}

test("progress and cancel: a queued job is dropped, a run stops before its next row, an ended job is refused", async () => {
  const client = new OstraClient({ baseUrl: servers.baseUrl, fetch: steadyFetch });
  const labels = (count) =>
    client
      .job("Printer1")
      .drawDeviceFont({ text: "{{name}}", x: 10, y: 20, font: "3", hMultiple: 1, vMultiple: 1, rotation: 0, reverse: false, bold: false, alignment: 0 })
      .printBuffer()
      .rows(Array.from({ length: count }, (_, i) => ({ name: `Parcel ${i}` })));
  const run = await client.submit("Printer1", labels(1000));
  const queued = await client.submit("Printer1", labels(1));
  assert.deepEqual(await client.cancel(queued), { responseId: queued.responseId, state: "cancelled", printed: 0, total: 1 });
  // The run has begun by now, unless a loaded machine left it queued: it is then dropped whole.
  const stopping = await client.cancel(run);
  assert.ok(["printing", "cancelled"].includes(stopping.state), stopping.state);
  assert.equal(stopping.total, 1000);
  for (const ticket of [run, queued]) {
    await assert.rejects(client.result(ticket), (error) => {
      assert.equal(error.word, "cancelled");
      assert.equal(error.kind, "cancelled");
      assert.ok(error.printed < 1000);
      assert.equal(error.printed, error.failure.row ?? 0);
      return true;
    });
  }

  const done = await client.submit("Printer1", labels(2));
  let progress = await client.progress(done);
  for (const deadline = Date.now() + 60_000; progress.state !== "done" && Date.now() < deadline; ) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    progress = await client.progress(done);
  }
  assert.deepEqual(progress, { responseId: done.responseId, state: "done", printed: 2, total: 2 });
  await assert.rejects(client.cancel(done), (error) => error.status === 409 && /ended/.test(error.reason));
  assert.equal((await client.result(done)).word, "success");
  await assert.rejects(client.progress(done), (error) => error.status === 404 && /no job/.test(error.reason));
});

test("events: the printer's live state without a job (paper empty, then back), and a job's start and end", async () => {
  const called = [];
  const stream = client.events({ onEvent: (event) => called.push(event) });
  // The next event the predicate takes, within a generous guard.
  const next = async (take) => {
    const guard = setTimeout(() => stream.close(), 60_000);
    try {
      for (;;) {
        const { value, done } = await stream.next();
        assert.ok(!done, "the stream ended before the event came");
        if (take(value)) return value;
      }
    } finally {
      clearTimeout(guard);
    }
  };
  const printer1 = (lastStatus) => (event) =>
    event.type === "printer" && event.printer === "Printer1" && event.lastStatus === lastStatus;
  try {
    await next(printer1("No Error"));
    servers.emulator("status 0x80");
    assert.equal((await next(printer1("Paper Empty"))).state, "online");
    assert.equal((await client.printers()).find((p) => p.name === "Printer1").lastStatus, "Paper Empty");
    servers.emulator("status 0x00");
    await next(printer1("No Error"));

    const answer = await client.job("Printer1").printBuffer().print();
    const ended = await next((event) => event.type === "job" && event.ResponseID === answer.responseId && event.state !== "printing");
    assert.deepEqual(ended, { type: "job", printer: "Printer1", ResponseID: answer.responseId, state: "done", printed: 1, total: 1 });
    assert.ok(called.includes(ended), "onEvent is called with the events the iterator gives");
  } finally {
    servers.emulator("status 0x00");
    stream.close();
  }
  assert.deepEqual(await stream.next(), { value: undefined, done: true });
});
