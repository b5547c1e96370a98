#!/usr/bin/env python3
"""A page on loopback that asks for Basic credentials (realm "members") and welcomes alice with
the password secret. Prints its port once listening; ends on SIGTERM."""
import base64
import http.server

WANTED = "Basic " + base64.b64encode(b"alice:secret").decode()


class Members(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.headers.get("Authorization") == WANTED:
            body = b"welcome alice"
            self.send_response(200)
        else:
            body = b"members only"
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="members"')
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Members)
print(server.server_port, flush=True)
server.serve_forever()
