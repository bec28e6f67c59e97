#!/usr/bin/env python3
"""A small HTTP server on the loopback interface for the download tests.

Prints the port it listens on as its first line, then serves until killed:
  /bytes?n=N        N bytes (byte i is i % 251), with their length
  /slow?n=N         N bytes in ten pieces, 50 ms apart
  /stall            announces 1000 bytes, sends 10, then waits
  /endless          bytes without end and without a length
  /file?path=P      the bytes of the local file P
  /missing          404
  /broken           500
  /redirect?to=P    302 to P
  /loop             302 to itself
"""
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def body(n):
    return bytes(i % 251 for i in range(n))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_head(self, status, length=None, location=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/vnd.ms-excel")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if location:
            self.send_header("Location", location)
        self.end_headers()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        n = int(query.get("n", "0"))
        try:
            if url.path == "/bytes":
                self.send_head(200, n)
                self.wfile.write(body(n))
            elif url.path == "/file":
                with open(query["path"], "rb") as f:
                    data = f.read()
                self.send_head(200, len(data))
                self.wfile.write(data)
            elif url.path == "/slow":
                data = body(n)
                self.send_head(200, n)
                step = max(1, (n + 9) // 10)
                for i in range(0, n, step):
                    self.wfile.write(data[i:i + step])
                    self.wfile.flush()
                    time.sleep(0.05)
            elif url.path == "/stall":
                self.send_head(200, 1000)
                self.wfile.write(body(10))
                self.wfile.flush()
                time.sleep(60)
            elif url.path == "/endless":
                self.send_head(200)
                chunk = body(65536)
                while True:
                    self.wfile.write(chunk)
            elif url.path == "/redirect":
                self.send_head(302, 0, query.get("to", "/"))
            elif url.path == "/loop":
                self.send_head(302, 0, "/loop")
            elif url.path == "/broken":
                self.send_head(500, 0)
            else:
                self.send_head(404, 0)
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
