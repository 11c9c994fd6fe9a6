#!/usr/bin/env python3
"""A static file server for web and hot-update tests, with faults injected per path.

Serves --root on 127.0.0.1 (an ephemeral port, printed as "PORT <n>"), HTTP/1.1 with keep-alive,
optionally over TLS (--cert/--key). Before each request it re-reads <root>/.faults.json, a map of
URL path -> fault:
  {"kind": "status", "code": 500}          answer with that status
  {"kind": "truncate"}                     announce the full length, send half, close
  {"kind": "stall", "seconds": 30}         send the headers and a few bytes, then go quiet
  {"kind": "corrupt"}                      flip the first byte of the body
  {"kind": "redirect", "to": "/other"}     302 to another location
Every request is appended to --log when given, as "<path> <client port>".
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this each response waits for the
    # client's delayed acknowledgement (tens of milliseconds).
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        pass

    def fault(self):
        try:
            with open(os.path.join(self.server.root, ".faults.json"), encoding="utf-8") as f:
                return json.load(f).get(self.path.split("?", 1)[0])
        except (OSError, ValueError):
            return None

    def body(self):
        path = self.translate_path(self.path)
        if os.path.basename(path).startswith(".") or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        if self.server.log:
            with open(self.server.log, "a", encoding="utf-8") as f:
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
        if kind is None and not os.path.basename(self.path).startswith("."):
            return super().do_GET()  # the stock path streams large files without reading them whole
        data = self.body()
        if data is None:
            self.send_error(404)
            return
        if kind == "corrupt" and data:
            data = bytes([data[0] ^ 0xFF]) + data[1:]
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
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
        self.wfile.write(data)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--log")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    server = Server(("127.0.0.1", 0), lambda *a, **k: Handler(*a, directory=root, **k))
    server.root = root
    server.log = args.log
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
