"""The services the sample asks: plain HTTP and HTTPS (self-signed) on loopback, plus a second
plain server that reports whether credentials reached it. Writes the addresses to server.txt."""
import base64, gzip, http.server, json, ssl, sys, threading, zlib

folder, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
# A 2x1 PNG.
LOGO = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEElEQVR4nGP4z8DAwMDAAAAZ/wH/VkXhfAAAAABJRU5ErkJggg==")


class Other(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        body = ("credentials " + ("received" if self.headers.get("Authorization") else "not sent")).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Service(http.server.BaseHTTPRequestHandler):
    other = ""

    def log_message(self, *args):
        pass

    def answer(self, status, kind, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/hello":
            self.answer(200, "text/plain; charset=utf-8", "Grüße from the service".encode())
        elif self.path == "/person":
            self.answer(200, "application/json", json.dumps({"name": "Ada", "born": 1815}).encode())
        elif self.path == "/logo":
            self.answer(200, "image/png", LOGO)
        elif self.path == "/elsewhere":
            self.answer(302, "text/plain", b"", [("Location", Service.other + "/landing")])
        elif self.path == "/cut":
            # The connection closes inside the answer's header.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Le")
            self.wfile.flush()
            self.close_connection = True
        elif self.path == "/packed":
            # Compressed whatever the request accepted, as some servers do.
            self.answer(200, "text/plain; charset=utf-8", gzip.compress("unpacked: Grüße".encode()),
                        [("Content-Encoding", "gzip")])
        elif self.path == "/short":
            # A body cut short of its Content-Length.
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"only this")
            self.wfile.flush()
            self.close_connection = True
        elif self.path in ("/nolocation", "/untyped"):
            # Answers without a Content-Type: a redirection that names no address, a plain page.
            body = b"moved, no address" if self.path == "/nolocation" else b"plain words"
            self.send_response(302 if self.path == "/nolocation" else 200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == "/cutgzip":
            # A gzip stream without its last 12 bytes, sent whole as far as its length says.
            packed = gzip.compress(("".join("%04d\n" % i for i in range(1003)) + "end").encode())[:-12]
            self.answer(200, "text/plain", packed, [("Content-Encoding", "gzip")])
        elif self.path == "/badgzip":
            self.answer(200, "text/plain", b"this is no gzip stream", [("Content-Encoding", "gzip")])
        elif self.path == "/landed":
            self.answer(200, "text/plain", ("GET landed, %s" % self.headers.get("Content-Length", "no body")).encode())
        else:
            self.answer(404, "text/plain", b"no such page")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/order":
            # Post, redirect, get: the client must not post the order again.
            self.answer(303, "text/plain", b"", [("Location", "/landed")])
            return
        if self.path == "/landed":
            self.answer(200, "text/plain", b"POSTED AGAIN")
            return
        text = body.decode("utf-8") + " from " + self.headers.get("X-Client", "nobody")
        self.answer(200, "text/plain; charset=utf-8", text.encode(), [("X-Echo", "yes")])


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


other_port = serve(http.server.ThreadingHTTPServer(("127.0.0.1", 0), Other))
Service.other = "http://127.0.0.1:%d" % other_port
plain_port = serve(http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service))
secure = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
secure.socket = context.wrap_socket(secure.socket, server_side=True)
secure_port = serve(secure)
with open(folder + "/server.txt", "w") as f:
    f.write("http://127.0.0.1:%d\nhttps://127.0.0.1:%d\n" % (plain_port, secure_port))
sys.stdout.write("ready\n")
sys.stdout.flush()
sys.stdin.read()
