#!/usr/bin/env python3
"""A static file server for web and hot-update tests, with faults injected per path.

Serves --root on 127.0.0.1 (an ephemeral port, printed as "PORT <n>"), HTTP/1.1 with keep-alive
and single range requests ("Range: bytes=N-" or "bytes=N-M"), optionally over TLS (--cert/--key).
Before each request it re-reads <root>/.faults.json, a map of URL path -> fault:
  {"kind": "status", "code": 500}          answer with that status
  {"kind": "truncate"}                     announce the full length, send half, close
  {"kind": "stall", "seconds": 30}         send the headers and a few bytes, then go quiet
  {"kind": "corrupt"}                      flip the first byte of the body
  {"kind": "redirect", "to": "/other"}     302 to another location (a path or a full URL)
  {"kind": "norange"}                      ignore Range headers: always the whole file (200)
  {"kind": "gzip"}                         the file gzip-encoded (when the client accepts it)
  {"kind": "endless"}                      200 without a length, then bytes until the client leaves
  {"kind": "length", "length": N}          announce N bytes, then send bytes until the client leaves
  {"kind": "gzipbomb", "bytes": N}         a small gzip body that decodes to N zero bytes
  {"kind": "trickle", "rate": 2}           the file at that many bytes per second
Any fault may carry "times": n, so it hits only the first n requests for its path (a later
request, such as a resumed one, is served normally).
Every request is appended to --log when given, as "<path> <client port>"; every accepted
connection to --connections, as "<client port>".
"""
import argparse
import gzip
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time
import zlib


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this each response waits for the
    # client's delayed acknowledgement (tens of milliseconds).
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        pass

    def setup(self):
        super().setup()
        if self.server.connections:
            with self.server.lock, open(self.server.connections, "a", encoding="utf-8") as f:
                f.write("%d\n" % self.client_address[1])

    def fault(self):
        path = self.path.split("?", 1)[0]
        try:
            with open(os.path.join(self.server.root, ".faults.json"), encoding="utf-8") as f:
                fault = json.load(f).get(path)
        except (OSError, ValueError):
            return None
        if fault and "times" in fault:
            key = (path, json.dumps(fault, sort_keys=True))
            with self.server.lock:
                hits = self.server.hits.get(key, 0)
                self.server.hits[key] = hits + 1
            if hits >= int(fault["times"]):
                return None
        return fault

    def body(self):
        path = self.translate_path(self.path)
        if os.path.basename(path).startswith(".") or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def send_endless(self, length=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        block = b"x" * 65536
        try:
            while True:
                self.wfile.write(block)
        except OSError:
            pass

    def send_range(self, data, header):
        match = re.fullmatch(r"bytes=(\d+)-(\d*)", header.strip())
        if not match:
            return False
        start = int(match.group(1))
        end = int(match.group(2)) if match.group(2) else len(data) - 1
        if start >= len(data) or end < start:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % len(data))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return True
        end = min(end, len(data) - 1)
        self.send_response(206)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(data)))
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        self.wfile.write(data[start : end + 1])
        return True

    def do_GET(self):
        if self.server.log:
            with self.server.lock, open(self.server.log, "a", encoding="utf-8") as f:
                f.write("%s %d\n" % (self.path, self.client_address[1]))
        fault = self.fault()
        kind = fault.get("kind") if fault else None
        if kind == "status":
            self.send_error(int(fault["code"]))
            return
        if kind == "redirect":
            self.send_response(302)
            self.send_header("Location", fault["to"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if kind == "endless":
            self.send_endless()
            return
        if kind == "length":
            self.send_endless(int(fault["length"]))
            return
        if kind == "gzipbomb":
            # Streamed as it is compressed (the body ends with the connection): the client sees
            # bytes at once, so on a busy machine its speed rule cannot end the transfer before
            # the decoded size does.
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            bomb = zlib.compressobj(9, zlib.DEFLATED, 31)
            chunk = bytes(1 << 20)
            try:
                for _ in range(int(fault["bytes"]) >> 20):
                    self.wfile.write(bomb.compress(chunk) + bomb.flush(zlib.Z_SYNC_FLUSH))
                self.wfile.write(bomb.flush())
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client gave up once the body passed its limit
            return
        plain = kind is None and not os.path.basename(self.path).startswith(".")
        if plain and "Range" not in self.headers:
            return super().do_GET()  # the stock path streams large files without reading them whole
        data = self.body()
        if data is None:
            self.send_error(404)
            return
        if plain and self.send_range(data, self.headers["Range"]):
            return
        if kind == "corrupt" and data:
            data = bytes([data[0] ^ 0xFF]) + data[1:]
        gzipped = kind == "gzip" and "gzip" in self.headers.get("Accept-Encoding", "")
        if gzipped:
            data = gzip.compress(data)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        if kind == "truncate":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if kind == "stall":
            self.wfile.write(data[:1])
            self.wfile.flush()
            time.sleep(float(fault.get("seconds", 30)))
            self.close_connection = True
            return
        if kind == "trickle":
            pause = 1.0 / float(fault.get("rate", 2))
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i : i + 1])
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                pass
            self.close_connection = True
            return
        self.wfile.write(data)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--log")
    parser.add_argument("--connections")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    server = Server(("127.0.0.1", 0), lambda *a, **k: Handler(*a, directory=root, **k))
    server.root = root
    server.log = args.log
    server.connections = args.connections
    server.lock = threading.Lock()
    server.hits = {}
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
