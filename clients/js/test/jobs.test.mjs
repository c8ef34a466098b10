// The job builders without a server: the job's JSON form, and the arguments refused before anything is
// sent.
import assert from "node:assert/strict";
import { test } from "node:test";

import { FirstSetJob, OstraError, RawJob, SecondSetJob } from "../dist/index.js";

const text = { text: "Hi", x: 10, y: 20, font: "3", hMultiple: 1, vMultiple: 1, rotation: 0, reverse: false, bold: false, alignment: 0 };

test("a job's JSON: calls in order as func0, func1, ...; a mode for the first set; raw data", () => {
  const second = new SecondSetJob().drawDeviceFont(text).setBackFeedOption({ enable: 1 }).printBuffer();
  assert.deepEqual(second.toBody(7), {
    id: 7,
    functions: {
      func0: { drawDeviceFont: ["Hi", 10, 20, "3", 1, 1, 0, false, false, 0] },
      func1: { setBackFeedOption: [1] },
      func2: { printBuffer: [] },
    },
  });
  // Arguments the server does not read are sent as 0; integer flags as 0 or 1.
  const first = new FirstSetJob()
    .PrintDataMatrix({ x: 1, y: 2, moduleSize: 4, rotation: 0, data: "DM" })
    .PrintImageLib({ x: 0, y: 0, path: "/tmp/a.png", dither: true, compressed: 0 });
  assert.deepEqual(first.toBody(1), {
    id: 1,
    mode: 0,
    functions: { func0: { PrintDataMatrix: [1, 2, 4, 0, 0, "DM"] }, func1: { PrintImageLib: [0, 0, "/tmp/a.png", 1, 0] } },
  });
  assert.deepEqual(new RawJob(new Uint8Array([0x7c, 0x00, 0xff])).toBody(2), { id: 2, mode: 2, data: "7c00ff" });
  assert.deepEqual(new RawJob("SS3|x").toBody(3), { id: 3, mode: 0, data: "SS3|x" });
});

test("arguments the job form cannot carry are refused before sending, naming the call and argument", () => {
  const cases = [
    // [what, make, argument, reason]
    ["empty text", (j) => j.drawDeviceFont({ ...text, text: "" }), "text", /text is empty/],
    ['text with "|"', (j) => j.drawDeviceFont({ ...text, text: "a|b" }), "text", /holds "\|"/],
    ["number above a refused range", (j) => j.drawDeviceFont({ ...text, rotation: 4 }), "rotation", /rotation is 4, outside its range 0 to 3/],
    ["number below a range", (j) => j.setOffset({ offset: -101 }), "offset", /outside its range -100 to 100/],
    ["number the server would clamp", (j) => j.setBackFeedOption({ enable: 2 }), "enable", /outside its range 0 to 1/],
    ["not a whole number", (j) => j.drawDeviceFont({ ...text, x: 1.5 }), "x", /x must be a whole number/],
    ["a number for a flag", (j) => j.drawDeviceFont({ ...text, bold: 1 }), "bold", /true or false/],
    ["a text that is not one of the choices", (j) => j.drawQRCode({ data: "x", x: 0, y: 0, model: 1, level: "X", moduleSize: 4, rotation: 0 }), "level", /not one of L, M, Q, H/],
    ["barcode data too long", (j) => j.draw1DBarcode({ data: "1".repeat(1025), x: 0, y: 0, type: 1, narrowWidth: 2, wideWidth: 6, height: 80, rotation: 0, readableText: 1 }), "data", /longer than 1024/],
    ["a missing argument", (j) => j.drawDeviceFont({ ...text, alignment: undefined }), "alignment", /alignment is missing/],
    ["an unknown argument", (j) => j.printBuffer({ copies: 2 }), "copies", /unknown argument copies/],
    ["a misspelt argument", (j) => j.drawDeviceFont({ ...text, txt: "x" }), "txt", /unknown argument txt \(its arguments: text, x, y/],
  ];
  for (const [what, make, argument, reason] of cases) {
    const job = new SecondSetJob();
    assert.throws(() => make(job), (error) => {
      assert.ok(error instanceof OstraError, what);
      assert.equal(error.word, "not sent", what);
      assert.equal(error.kind, "argument", what);
      assert.equal(error.argument, argument, what);
      assert.match(error.reason, reason, what);
      return true;
    });
    assert.equal(job.calls.length, 0, `${what}: nothing added`);
  }
  assert.throws(() => new RawJob(""), /the data is empty/);
});

test("a range whose outside has a meaning of its own lets such values pass", () => {
  // The first set's QR Code level: 2 M, 3 Q, 4 H, any other number L.
  const job = new FirstSetJob().PrintQRCode({ x: 0, y: 0, model: 2, level: 1, moduleSize: 0, rotation: 0, data: "L" });
  assert.deepEqual(job.calls[0].PrintQRCode, [0, 0, 2, 1, 0, 0, "L"]);
});

test("a job made alone says how to print it", async () => {
  await assert.rejects(new SecondSetJob().printBuffer().print(), /client\.print\(printer, job\)/);
});

test("a run of labels: rows, counters and copies in the job's JSON; placeholders in any argument", () => {
  const job = new SecondSetJob()
    .drawDeviceFont({ ...text, text: "{{name}} #{{serial}}", hMultiple: "{{size}}" })
    .printBuffer()
    .rows([{ name: "Ada", size: 2, qty: 3 }, { name: "Bob", size: 1, qty: "1" }], { counters: { serial: { start: 1, width: 6 } }, copies: "qty" });
  assert.deepEqual(job.toBody(9), {
    id: 9,
    functions: { func0: { drawDeviceFont: ["{{name}} #{{serial}}", 10, 20, "3", "{{size}}", 1, 0, false, false, 0] }, func1: { printBuffer: [] } },
    rows: [{ name: "Ada", size: 2, qty: 3 }, { name: "Bob", size: 1, qty: "1" }],
    counters: { serial: { start: 1, width: 6 } },
    copies: "qty",
  });
  assert.equal(new SecondSetJob().printBuffer().toBody(1).rows, undefined);
});

test("rows the server would refuse are refused before sending", () => {
  const cases = [
    ["a row that is not an object", [[1]], {}, /row 0 is not an object/],
    ["a value that is an object", [{ a: { b: 1 } }], {}, /field a is not a text, a number or true\/false/],
    ['a value with "|"', [{ a: "x|y" }], {}, /field a holds "\|"/],
    ["too many rows", new Array(10001).fill({}), {}, /10001 rows; a job takes at most 10000/],
    ["a counter's unknown member", [{}], { counters: { n: { widht: 3 } } }, /counter n has widht/],
    ["a counter's width", [{}], { counters: { n: { width: 21 } } }, /width is not an integer from 0 to 20/],
    ["no copies", [{}], { copies: 0 }, /copies must be a count from 1 to 9999/],
  ];
  for (const [what, rows, options, reason] of cases) {
    assert.throws(() => new SecondSetJob().printBuffer().rows(rows, options), (error) => {
      assert.ok(error instanceof OstraError, what);
      assert.equal(error.kind, "rows", what);
      assert.match(error.reason, reason, what);
      return true;
    });
  }
});
