#!/usr/bin/env python3
"""A hostile client of a running ostra-server on 127.0.0.1: malformed and oversized requests, odd JSON,
every call of both API sets with wrong counts, kinds and extreme numbers, broken images, awkward file
paths, odd inquiries and paths. After each group a valid job must be accepted and printed.

usage: hostile_client.py SERVER_PORT PRINTER_RECORD SERVER_PID SCRATCH_FOLDER
Exits 0 when the server survived everything, 1 with the failures listed otherwise.
"""
import base64
import json
import os
import socket
import struct
import sys
import time
import zlib

PORT = int(sys.argv[1])
RECORD = sys.argv[2]
PID = int(sys.argv[3])
SCRATCH = sys.argv[4]
# A guard against a hang, far beyond any expected wait; not a measure of speed.
GUARD = 60
failures = []
jobs_checked = [0]


def fail(text):
    failures.append(text)
    print("FAIL:", text, flush=True)


def exchange(data):
    """Sends the bytes and reads to the close; None when the server kept the connection past the guard."""
    with socket.create_connection(("127.0.0.1", PORT), timeout=GUARD) as s:
        try:
            s.sendall(data)
        except OSError:
            pass  # the server may close while a refused request is still being sent
        answer = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return answer
                answer += chunk
        except socket.timeout:
            return None
        except OSError:
            return answer


def request(method, path, body=b"", headers=()):
    if isinstance(body, str):
        body = body.encode()
    # Read to the close: the server keeps a connection unless asked not to.
    head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + "".join(f"{h}\r\n" for h in headers)
    if method == "POST":
        head += f"Content-Length: {len(body)}\r\n"
    answer = exchange(head.encode("latin-1") + b"\r\n" + body)
    if answer is None:
        fail(f"{method} {path[:60]}: no answer and no close")
        return 0, {}
    status = int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.1 ") else 0
    text = answer.partition(b"\r\n\r\n")[2].decode("utf-8", "replace").strip()
    try:
        return status, json.loads(text) if text.startswith("{") else {}
    except ValueError:
        return status, {}


def post_job(body, printer="Printer1"):
    return request("POST", f"/OstraServer/{printer}", body)[1]


def final_result(answer, timeout=GUARD):
    if answer.get("Result") != "ready":
        return answer.get("Result")
    body = json.dumps({"RequestID": answer["RequestID"], "ResponseID": answer["ResponseID"], "Timeout": timeout})
    return request("POST", "/OstraServer/Printer1/checkStatus", body)[1].get("Result")


def expect_alive(group):
    """The server is running, accepts a valid job at once and the printer prints it."""
    try:
        os.kill(PID, 0)
    except OSError:
        fail(f"after {group}: the server is gone")
        report()
    jobs_checked[0] += 1
    marker = f"ALIVE-{jobs_checked[0]}-{os.getpid()}"
    job = {"id": 1, "functions": {"f0": {"drawDeviceFont": [marker, 10, 20, "3", 1, 1, 0, "TRUE", "false", 1]},
                                   "f1": {"printBuffer": []}}}
    result = final_result(post_job(json.dumps(job)))
    # "success" means the label was handed to the connection; the emulator may record it a moment later.
    printed = False
    deadline = time.monotonic() + 20
    while not printed and time.monotonic() < deadline:
        with open(RECORD, "rb") as record:
            printed = marker.encode() in record.read().replace(b"\x00", b"")
        if not printed:
            time.sleep(0.05)
    if result != "success" or not printed:
        fail(f"after {group}: a valid job ended {result}, printed: {printed}")
    print(f"{group}: survived", flush=True)


def check_http():
    # Each is refused, answered or closed at once; none may keep its connection.
    cases = [
        b"GARBAGE\r\n\r\n", b"get / HTTP/1.1\r\nHost: x\r\n\r\n", b"HEAD / HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /OstraServer/device HTTP/1.1\r\nHost x\r\n\r\n", b"GET / HTTP/1.1\r\n:\r\n\r\n",
        b"GET /Ostra\x00Server/device HTTP/1.1\r\nHost: \x00\r\n\r\n",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: -1\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: 2147483648\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: 4294967298\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 99999999999\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n{}",
        b"POST /OstraServer/Printer1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
        b"GET /OstraServer/" + b"A" * 70000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /OstraServer/device HTTP/1.1\r\nX: " + b"a" * 70000 + b"\r\n\r\n",
        b"GET /OstraServer/device HTTP/1.1\r\n" + b"".join(b"X%d: y\r\n" % i for i in range(5000)) + b"\r\n",
        b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", bytes.fromhex("16030100a5010000a10303") + bytes(range(256)),
        bytes(range(128, 256)) * 10 + b"\r\n\r\n", b"OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n",
        b"GET /OstraServer/device HTTP/1.1\r\nHost: x\r\n\r\n" * 50,
    ]
    for data in cases:
        if exchange(data) is None:
            fail(f"request {data[:40]!r}: the connection was kept")


def check_json():
    deep = '{"a":' * 100000 + "1" + "}" * 100000
    too_many = '{"id":1,"functions":{' + ",".join(f'"f{i}":{{"clearBuffer":[]}}' for i in range(10001)) + "}}"
    bodies = ["", "null", "[]", '"x"', '{"id":1,"functions":{', '{"id":1,\x00"functions":{}}', deep, too_many,
              '{"functions":' + "[" * 200000 + "]" * 200000 + "}",
              '{"id":1,"functions":"' + "[" * 100000 + '"}',
              '{"id":1,"functions":{"f":{"directDrawText":["\\ud800\\u0000\\udc00"]}}}',
              '{"id":1,"functions":{"f":{"directDrawText":["' + "\\" * 100001 + '"]}}}']
    for value in ["null", "true", '"1"', "1.5", "-1", "2147483648", "-2147483649", "1e308", "[]", "{}", '"NaN"',
                  "NaN", '""']:
        bodies += ['{"id":%s,"functions":{"f":{"clearBuffer":[]}}}' % value,
                   '{"id":1,"mode":%s,"functions":{"f":{"ClearBuffer":[]}}}' % value,
                   '{"id":1,"functions":%s}' % value, '{"id":1,"mode":2,"data":%s}' % value,
                   '{"id":1,"functions":{"f":%s}}' % value, '{"id":1,"functions":{"f":{"drawCircle":%s}}}' % value]
    for body in bodies:
        answer = post_job(body)
        if answer.get("Result") not in ("ready", "invalid json data"):
            fail(f"job {body[:50]!r}: answered {answer}")
    if post_job(too_many).get("Result") != "invalid json data":
        fail("a job of 10 001 calls was not refused")


OLD_SET = {"DirectPrintData": "t", "checkStatus": "", "Connect": "", "Disconnect": "",
           "PrintTrueFontLib": "iitiiiiiti", "PrintTrueFont": "iitiiiiiti", "Prints": "ii", "ClearBuffer": "",
           "SetConfigOfPrinter": "iiibib", "SetConfigOfPrinterII": "iiibi", "SetPaper": "iiiiiii",
           "SetPaperII": "iiiii", "PrintDirect": "ti", "PrintDeviceFont": "iiiiiiit",
           "PrintVectorFont": "iitiitiiiitit", "Print1DBarcode": "iiiiiiiit", "PrintPDF417": "iiiiiiiiiiit",
           "PrintQRCode": "iiiiiit", "PrintDataMatrix": "iiiiit", "PrintMaxiCode": "iiit", "PrintImageLib": "iitii",
           "PrintImageLibWithSize": "iiiitii", "PrintBinaryFile": "t", "PrintBlock": "iiiiii", "PrintCircle": "iiii",
           "RFIDSetup": "iiii", "RFIDCalibration": "", "RFIDWrite": "iiit", "RFIDPassword": "tttt", "RFIDLock": ""}
NEW_SET = {"checkLabelStatus": "", "clearBuffer": "", "printBuffer": "", "directDrawText": "t",
           "directDrawHex": "t", "setCharacterset": "ii", "drawDeviceFont": "tiitiiibbi",
           "drawVectorFont": "tiitiibbbiibb", "drawTrueTypeFont": "tiitiibbbb", "draw1DBarcode": "tiiiiiiii",
           "drawMaxiCode": "tiii", "drawPDF417": "tiiiiiibiiii", "drawQRCode": "tiiitii", "drawDataMatrix": "tiiii",
           "drawAztec": "tiiibibiii", "drawCode49": "tiiiiiiii", "drawCODABLOCK": "tiiiiibitii",
           "drawMicroPDF": "tiiiiii", "drawIMB": "tiiib", "drawMSIBarcode": "tiiiiiibii",
           "drawPlesseyBarcode": "tiiiiibii", "drawTLC39Barcode": "tiiiiiiii", "drawRSSBarcode": "tiiiiiiii",
           "drawBitmap": "tiiib", "drawBitmapFile": "tiiib", "setPrintingType": "t", "setMargin": "ii",
           "setBackFeedOption": "ii", "setLength": "iiti", "setWidth": "i", "setSpeed": "i", "setDensity": "i",
           "setOrientation": "t", "setOffset": "i", "setTearoffPosition": "i", "setAutoCutter": "bi",
           "drawCircle": "iiii", "drawBlock": "iiiiti"}


def arguments(kinds, number, text):
    return [number if k == "i" else "true" if k == "b" else text for k in kinds]


def run_calls(group, calls, mode=None, per_job=40):
    """Posts the calls as jobs; every job must reach a final result, not stay "ready" or time out."""
    for start in range(0, len(calls), per_job):
        chunk = calls[start:start + per_job]
        body = {"id": start + 1, "functions": {f"f{i}": {name: args} for i, (name, args) in enumerate(chunk)}}
        if mode is not None:
            body["mode"] = mode
        result = final_result(post_job(json.dumps(body)))
        if result not in ("success", "error", "error json data"):
            fail(f"{group}: a job of {[name for name, _ in chunk][:4]}... ended {result}")


def check_calls():
    for api_set, mode in ((NEW_SET, None), (OLD_SET, 1)):
        calls = []
        for name, kinds in api_set.items():
            calls += [(name, []), (name, [1] * 30), (name, [{"x": 1}] * max(1, len(kinds))),
                      (name, arguments(kinds, 10, "A" * 100000)), (name, arguments(kinds, 10, "\u00e9\u4e2d|"))]
            calls += [(name, arguments(kinds, n, "AB12")) for n in (-2147483648, 2147483647, -1, 1e308, "NaN")]
        run_calls("calls", calls, mode)
    # A status read asking for every code there is, and for none.
    run_calls("calls", [("ReadStatus", [1, 2147483647]), ("ReadStatus", [1, -2147483648])], 1)


def png(width, height, truncate=None):
    """A white greyscale PNG, compressed row by row (a few KB for millions of pixels)."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    packer = zlib.compressobj(9)
    row = b"\x00" + b"\xff" * width
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    image = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
             chunk(b"IDAT", data) + chunk(b"IEND", b""))
    return image[:truncate] if truncate else image


def check_images_and_files():
    def data_url(image):
        return "data:image/png;base64," + base64.b64encode(image).decode()
    images = [data_url(png(8, 8)), data_url(png(8000, 8000)), data_url(png(20000, 20000)),
              data_url(png(64, 64, truncate=60)), data_url(png(300, 300)[:-30]), "AAAA", ",", ",,,",
              "data:image/png;base64,QUJD=", "data:image/png;base64,@@@@", "data:,====",
              "data:," + base64.encodebytes(png(8, 8)).decode(), data_url(b"<svg xmlns='http://www.w3.org/2000/svg'/>")]
    run_calls("images", [("drawBitmap", [image, 0, 0, width, "true"])
                         for image in images for width in (-1, 100, 2147483647)], per_job=6)
    run_calls("hex", [("directDrawHex", [text]) for text in ("ABC", "ZZ", "   ", "41" * 1000000, "4 1 4")])
    for text in ("ABC", "ZZ", "41" * 1000000):
        if post_job(json.dumps({"id": 1, "mode": 2, "data": text})).get("Result") != "ready":
            fail("a hex job was not accepted")
    fifo = os.path.join(SCRATCH, "hostile.fifo")
    os.mkfifo(fifo)
    paths = ["/dev/zero", "/dev/urandom", "/", SCRATCH, fifo, "/proc/self/mem", "/proc/self/maps", "",
             "x" * 5000, "../../../../../../etc/hostname"]
    run_calls("files", [("drawBitmapFile", [path, 0, 0, 100, "true"]) for path in paths])
    run_calls("files", [call for path in paths for call in
                        (("PrintBinaryFile", [path]), ("PrintImageLib", [0, 0, path, 0, 0]),
                         ("PrintImageLibWithSize", [0, 0, 100, 100, path, 0, 0]))], 1)


def check_inquiries():
    answer = post_job(json.dumps({"id": 5, "functions": {"f": {"clearBuffer": []}}}))
    known = answer.get("ResponseID", "")
    bodies = ['{"RequestID":5,"ResponseID":"%s","Timeout":%s}' % (known, t)
              for t in ("-1", "0", "-2147483648", "2147483647", "1e308", '"NaN"', "null", "[]")]
    bodies += ['{"RequestID":5,"ResponseID":%s,"Timeout":2147483647}' % r
               for r in ('"NOSUCHID"', '""', "1", "null", "{}", '"' + "A" * 100000 + '"')]
    bodies += ['{"RequestID":%s,"ResponseID":"%s"}' % (q, known) for q in ('"x"', "2147483648", "1e308")]
    bodies += ["", "xx", "[]", "[" * 100000]
    for body in bodies:
        status, reply = request("POST", "/OstraServer/Printer1/checkStatus", body)
        if status not in (200, 400) or "Result" not in reply:
            fail(f"inquiry {body[:50]!r}: {status} {reply}")
    for path in ["/OstraServer/Printer1/NOSUCH", "/OstraServer/Printer1/" + "A" * 50000, "/OstraServer/Printer1/%00"]:
        if request("GET", path)[0] != 200:
            fail(f"GET {path[:50]}: not answered")


def check_options_and_paths():
    for headers in [(), ("Access-Control-Request-Headers: " + "a" * 60000,), ("Access-Control-Request-Headers: x\x01y",),
                    ("access-control-request-headers: X-A", "ACCESS-CONTROL-REQUEST-PRIVATE-NETWORK: true")]:
        if request("OPTIONS", "/OstraServer/Printer1", headers=headers)[0] != 204:
            fail(f"OPTIONS with {str(headers)[:50]}: not answered 204")
    paths = ["/", "//", "/OstraServer", "/OstraServer//Printer1", "/OstraServer/../OstraServer/device",
             "/OstraServer/%2e%2e/%2e%2e/etc/passwd", "/OstraServer/Printer1%00", "/OstraServer/.zpn",
             "/OstraServer/" + "A" * 30000, "/OstraServer/%", "/OstraServer/%zz", "/tessaro/Printer1/a/b/c/d",
             "/OstraBrowser/Printer1/checkStatus/extra", "*"]
    for path in paths:
        for method in ("GET", "POST", "OPTIONS", "PUT", "DELETE"):
            if exchange(f"{method} {path} HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{{}}".encode()) is None:
                fail(f"{method} {path[:50]}: the connection was kept")


def report():
    print("FAILURES:\n  " + "\n  ".join(failures) if failures else "PASS", flush=True)
    sys.exit(1 if failures else 0)


expect_alive("start")
for check in (check_http, check_json, check_calls, check_images_and_files, check_inquiries,
              check_options_and_paths):
    check()
    expect_alive(check.__name__)
report()
