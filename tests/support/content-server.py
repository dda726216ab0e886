#!/usr/bin/python3
"""A static file server on 127.0.0.1 for the updater's tests, with the misbehaviour of a
hostile or broken content server chosen by the requested file's suffix:

  NAME.redirect  answers 302 with the file's text as the Location
  NAME.slow      waits a second before it sends the file
  NAME.trickle   sends the file at 200 bytes a second
  NAME.endless   sends the file's bytes over and over, without a length, until the client goes
  NAME.huge      announces a length of a petabyte, sends the file, and closes a second later

Prints "Serving HTTP on 127.0.0.1 port N" when ready, as python3 -m http.server does."""
import http.server
import os
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        suffix = os.path.splitext(path)[1]
        if suffix not in (".redirect", ".slow", ".trickle", ".endless", ".huge") or not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as source:
            body = source.read()
        try:
            if suffix == ".redirect":
                self.send_response(302)
                self.send_header("Location", body.decode("utf-8").strip())
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            if suffix == ".endless":
                self.send_header("Connection", "close")
            else:
                self.send_header("Content-Length", str(10 ** 15 if suffix == ".huge" else len(body)))
            self.end_headers()
            if suffix == ".slow":
                time.sleep(1)
            if suffix == ".trickle":
                for start in range(0, len(body), 200):
                    self.wfile.write(body[start:start + 200])
                    self.wfile.flush()
                    time.sleep(1)
            elif suffix == ".endless":
                while True:
                    self.wfile.write(body)
            else:
                self.wfile.write(body)
                if suffix == ".huge":
                    self.wfile.flush()
                    time.sleep(1)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


def main():
    os.chdir(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
