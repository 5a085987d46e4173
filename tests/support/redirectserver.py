#!/usr/bin/python3
"""An HTTPS server on 127.0.0.1 at a free port that answers every GET with a 302 redirect to
one location, as the resolver does, under a certificate of the test's choosing. It prints
"PORT <port>" once it listens and ends when its standard input closes.

Usage: redirectserver.py CERTFILE KEYFILE LOCATION"""

import http.server
import ssl
import sys
import threading


def main():
    certfile, keyfile, location = sys.argv[1:4]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certfile, keyfile)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
