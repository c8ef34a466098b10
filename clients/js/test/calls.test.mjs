// The built client's job builders against the server's own call tables (`ostra-server --api-reference
// json`): every call of both sets is a method with the same arguments, nothing more, and each call's
// example in the reference comes out of its builder method as the same argument array.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import { FirstSetJob, SecondSetJob, firstSetCalls, secondSetCalls } from "../dist/index.js";
import { callTuple } from "../scripts/call-tuple.mjs";
import { programs } from "./servers.mjs";

const referenceText = execFileSync(programs().server, ["--api-reference", "json"], { encoding: "utf8" });
const reference = JSON.parse(referenceText);
const sets = [
  { name: "second", Job: SecondSetJob, calls: secondSetCalls },
  { name: "first", Job: FirstSetJob, calls: firstSetCalls },
];
const regenerate = "ostra-server --api-reference json | node scripts/generate-calls.mjs, then npm run build";

test("src/calls.ts, types included, is what the generator makes of the server's tables", () => {
  const generator = new URL("../scripts/generate-calls.mjs", import.meta.url).pathname;
  assert.doesNotThrow(() => execFileSync(process.execPath, [generator, "--check"], { input: referenceText, stdio: ["pipe", "ignore", "pipe"] }),
    `src/calls.ts is stale (${regenerate})`);
});

for (const { name, Job, calls } of sets) {
  const tables = reference.sets.find((set) => set.name === name);

  test(`the ${name} set: the same calls with the same arguments as the server's tables`, () => {
    assert.ok(tables, `the server has no ${name} set`);
    const client = new Map(calls.map((call) => [call[0], call]));
    for (const call of tables.calls) {
      assert.ok(client.has(call.name), `${call.name} is in the server's tables but not in the client (${regenerate})`);
      assert.equal(typeof Job.prototype[call.name], "function", `${call.name} is not a method of the job`);
      assert.deepEqual(client.get(call.name), callTuple(call), `${call.name} differs from the server's (${regenerate})`);
    }
    const known = new Set(tables.calls.map((call) => call.name));
    assert.deepEqual(calls.map((call) => call[0]).filter((call) => !known.has(call)), [], "calls the server does not have");
  });

  test(`the ${name} set: each call's example comes out of its method unchanged`, () => {
    // The reference writes true/false flags of the first set as 0 and 1.
    const same = (value) => (value === true ? 1 : value === false ? 0 : value);
    for (const call of tables.calls) {
      const named = {};
      call.arguments.forEach((argument, index) => {
        if (argument.kind === "-" || index >= call.example.length) return;
        const value = call.example[index];
        named[argument.name] = argument.kind === "b" && typeof value === "number" ? value !== 0 : value;
      });
      const job = new Job()[call.name](named);
      const sent = job.calls[0][call.name];
      // Arguments the server does not read go as 0, and trailing ones of a call of any count not at all.
      const expected = call.example.map((value, index) => (call.arguments[index]?.kind === "-" ? 0 : value));
      if (call.minCount < 0) expected.length = sent.length;
      assert.deepEqual(sent.map(same), expected.map(same), call.name);
    }
  });
}
