// Opens one page in headless Chromium driven through the DevTools protocol (over a pipe, so no port is
// opened), after setting a site permission if asked, and prints the text the page's `window.outcome`
// promise resolves to, or that of a given expression run in the page once it has loaded. Used by
// browser_test.sh for what --dump-dom cannot do: Local Network Access granted or denied to an https page,
// and using a page's form.
//   node devtools_page.mjs CHROMIUM PROFILE_DIR URL [--permission NAME=SETTING] [--evaluate EXPRESSION]
//                          [CHROMIUM FLAGS...]
import { spawn } from "node:child_process";

const [browser, profile, url, ...rest] = process.argv.slice(2);
const permissions = [];
const flags = [];
let expression = "window.outcome";
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === "--permission") permissions.push(rest[++i].split("="));
  else if (rest[i] === "--evaluate") expression = rest[++i];
  else flags.push(rest[i]);
}

// A guard against a hang, far beyond any expected wait; not a measure of speed.
const guard = setTimeout(() => fail("the page gave no outcome within 90 s"), 90_000);

const chromium = spawn(browser, ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
  `--user-data-dir=${profile}`, ...flags, "about:blank"], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
const [, , , toBrowser, fromBrowser] = chromium.stdio;
chromium.on("exit", (code) => fail(`chromium ended with ${code}`));

function fail(message) {
  console.error(`devtools_page: ${message}`);
  chromium.kill("SIGTERM");
  process.exit(1);
}

// Messages are JSON texts, each ended by a zero byte.
let nextId = 1;
const answers = new Map();
const listeners = [];
let pending = "";
fromBrowser.on("data", (chunk) => {
  pending += chunk.toString();
  for (let end = pending.indexOf("\0"); end >= 0; end = pending.indexOf("\0")) {
    const message = JSON.parse(pending.slice(0, end));
    pending = pending.slice(end + 1);
    if (answers.has(message.id)) {
      answers.get(message.id)(message);
      answers.delete(message.id);
    } else {
      for (const listener of listeners) listener(message);
    }
  }
});

async function send(method, params = {}, sessionId = undefined) {
  const id = nextId++;
  const answer = new Promise((resolve) => answers.set(id, resolve));
  toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  const message = await answer;
  if (message.error) fail(`${method}: ${message.error.message}`);
  return message.result;
}

function nextEvent(method, sessionId) {
  return new Promise((resolve) => listeners.push((message) => {
    if (message.method === method && message.sessionId === sessionId) resolve(message.params);
  }));
}

const origin = new URL(url).origin;
for (const [name, setting] of permissions) {
  await send("Browser.setPermission", { permission: { name }, setting, origin });
}
const { targetId } = await send("Target.createTarget", { url: "about:blank" });
const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
await send("Page.enable", {}, sessionId);
const loaded = nextEvent("Page.loadEventFired", sessionId);
await send("Page.navigate", { url }, sessionId);
await loaded;
const { result, exceptionDetails } = await send("Runtime.evaluate",
  { expression, awaitPromise: true, returnByValue: true }, sessionId);
if (exceptionDetails) fail(`the page threw: ${JSON.stringify(exceptionDetails)}`);
if (typeof result.value !== "string") fail(`the page has no outcome: ${JSON.stringify(result)}`);
console.log(result.value);
clearTimeout(guard);
chromium.removeAllListeners("exit");
const ended = new Promise((resolve) => chromium.on("exit", resolve));
toBrowser.write(JSON.stringify({ id: nextId++, method: "Browser.close" }) + "\0");
await ended;
