// Starts the label printer emulator and ostra-server as processes in a temporary folder, the way the
// end-to-end tests do: the emulator on a free port of 127.0.0.1 with its record of received bytes, the
// server headless on a free port with Printer1 on that emulator and Printer2 on a port nobody serves.
// The programs come from OSTRA_SERVER and OSTRA_EMULATOR.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

// A guard against a hang, far beyond any expected wait; not a measure of speed.
const kGuardMs = 60_000;

export function programs() {
  const server = process.env.OSTRA_SERVER;
  const emulator = process.env.OSTRA_EMULATOR;
  if (!server || !emulator) throw new Error("set OSTRA_SERVER and OSTRA_EMULATOR to the two programs");
  return { server, emulator };
}

// Resolves with the first match of the pattern in the process's output.
function waitForLine(child, pattern, name) {
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`${name}: no line matching ${pattern} in: ${seen}`)), kGuardMs);
    const look = (chunk) => {
      seen += chunk.toString();
      const match = seen.match(pattern);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    };
    child.stdout.on("data", look);
    child.stderr.on("data", look);
    child.on("exit", (code) => reject(new Error(`${name} ended with ${code}: ${seen}`)));
  });
}

export async function startServers() {
  const { server, emulator } = programs();
  const work = mkdtempSync(join(tmpdir(), "ostra-js-"));
  const record = join(work, "printer.bin");
  const children = [];
  try {
    return await start(server, emulator, work, record, children);
  } catch (error) {
    for (const child of children) child.kill("SIGTERM");
    rmSync(work, { recursive: true, force: true });
    throw error;
  }
}

async function start(server, emulator, work, record, children) {
  const printerProcess = spawn(emulator, ["--listen", "127.0.0.1:0", "--record", record], { stdio: ["pipe", "pipe", "pipe"] });
  children.push(printerProcess);
  const [, printerPort] = await waitForLine(printerProcess, /listening on 127\.0\.0\.1:(\d+)/, "emulator");
  const home = join(work, "home");
  const ini = [
    // The pictures the first set names lie in the work folder: file calls read only the folders named here.
    // Only pages of one site may print (requests without an Origin, as Node.js sends them, always may).
    "[Tessaro]", "ListenPort=0", "DeviceLog=1", `FileCallFolders=${work}`, "AllowedOrigins=https://shop.example",
    "[Printer1]", "PrinterType=1", "Physical=VL-420", "PortType=1", `PortName=127.0.0.1:${printerPort}`,
    "[Printer2]", "PrinterType=1", "Physical=VL-420", "PortType=1", "PortName=127.0.0.1:1", "",
  ].join("\r\n");
  mkdirSync(home);
  writeFileSync(join(home, "tessaro.ini"), ini);
  const serverProcess = spawn(server, ["--home", home, "--headless"], { stdio: ["ignore", "pipe", "pipe"] });
  children.push(serverProcess);
  const [, port] = await waitForLine(serverProcess, /listening on port (\d+)/, "server");

  return {
    work,
    baseUrl: `http://127.0.0.1:${port}`,
    /** Sends one command line to the emulator ("status 0x80", "pause", ...). */
    emulator: (command) => printerProcess.stdin.write(command + "\n"),
    /** The bytes the emulator recorded, without the zero bytes the network port sends as probes. */
    printed() {
      return existsSync(record) ? Buffer.from(readFileSync(record).filter((byte) => byte !== 0)) : Buffer.alloc(0);
    },
    /** Waits until the record holds at least `size` bytes besides the probes; resolves with them all. */
    async waitForPrinted(size) {
      const deadline = Date.now() + kGuardMs;
      for (;;) {
        const bytes = this.printed();
        if (bytes.length >= size) return bytes;
        if (Date.now() > deadline) throw new Error(`the emulator recorded ${bytes.length} of ${size} bytes`);
        await sleep(50);
      }
    },
    /** Stops both with SIGTERM; the server must then end with 0. */
    async stop() {
      const codes = [];
      for (const child of children.reverse()) {
        const ended = child.exitCode !== null ? child.exitCode : await new Promise((resolve) => {
          child.on("exit", (code) => resolve(code));
          child.kill("SIGTERM");
        });
        codes.push(ended);
      }
      rmSync(work, { recursive: true, force: true });
      if (codes[0] !== 0) throw new Error(`the server ended with ${codes[0]} after SIGTERM`);
    },
  };
}
