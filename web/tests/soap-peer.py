#!/usr/bin/env python3
"""A SOAP service on loopback for the SOAP client's tests: spyne answers SOAP 1.1 (/soap11) and
SOAP 1.2 (/soap12); /proxies11 is a second service, plain spyne, for the proxies the WSDL
wizard makes (integers, arrays, base64); /plain11 is the SOAP 1.1 service answering with its namespace as the default
one, unprefixed, as services of other toolkits write it; /redirect answers 302. Every request's method, headers and body are kept and
/seen gives the last one as JSON. Prints its port once listening; ends on SIGTERM."""
import datetime
import json
import logging
import sys
from wsgiref.simple_server import make_server, WSGIRequestHandler

from spyne import Application, Array, ByteArray, Fault, Integer, Unicode, DateTime, rpc, ServiceBase
from spyne.protocol.soap import Soap11, Soap12
from spyne.server.wsgi import WsgiApplication

logging.disable(logging.CRITICAL)
TNS = "urn:qz.test"


class Greeter(ServiceBase):
    @rpc(Unicode, _returns=Unicode)
    def say_hello(ctx, name):
        return "Hello, %s" % name

    @rpc(Integer, Integer, _returns=Integer)
    def add(ctx, a, b):
        return (a or 0) + (b or 0)

    @rpc(_returns=DateTime)
    def when(ctx):
        return datetime.datetime(2024, 5, 6, 7, 8, 9)

    @rpc(Unicode, _returns=Unicode)
    def fail(ctx, why):
        raise Fault(faultcode="Server", faultstring="Refused: %s" % why)


class Proxied(ServiceBase):
    @rpc(Integer, _returns=Integer)
    def big(ctx, n):
        return (n or 0) * 1000000

    @rpc(Array(Integer), _returns=Array(Integer))
    def doubled(ctx, numbers):
        return [2 * n for n in numbers or []]

    @rpc(ByteArray, _returns=ByteArray)
    def reversed_bytes(ctx, data):
        return [b"".join(data or [])[::-1]]


def service(protocol, services=(Greeter,)):
    return WsgiApplication(Application(list(services), tns=TNS, in_protocol=protocol(), out_protocol=protocol()))


soap11 = service(Soap11)
soap12 = service(Soap12)
proxies11 = service(Soap11, (Proxied,))
seen = {}


def app(environ, start_response):
    path = environ.get("PATH_INFO", "")
    if path == "/seen":
        start_response("200 OK", [("Content-Type", "application/json")])
        return [json.dumps(seen).encode()]
    length = int(environ.get("CONTENT_LENGTH") or 0)
    body = environ["wsgi.input"].read(length) if length else b""
    seen.clear()
    seen.update({"method": environ["REQUEST_METHOD"], "path": path, "body": body.decode("utf-8", "replace"),
                 "headers": {k[5:].replace("_", "-").lower(): v for k, v in environ.items() if k.startswith("HTTP_")}})
    seen["headers"]["content-type"] = environ.get("CONTENT_TYPE", "")
    if path == "/redirect":
        start_response("302 Found", [("Location", "http://127.0.0.1/elsewhere"), ("Content-Length", "0")])
        return [b""]
    import io
    environ["wsgi.input"] = io.BytesIO(body)
    if path.startswith("/soap12"):
        return soap12(environ, start_response)
    if path.startswith("/proxies11"):
        return proxies11(environ, start_response)
    if path.startswith("/plain11") and environ["REQUEST_METHOD"] == "POST":
        return unprefixed(environ, start_response)
    return soap11(environ, start_response)


def unprefixed(environ, start_response):
    kept = {}

    def keep(status, headers, exc_info=None):
        kept["status"], kept["headers"] = status, headers

    body = b"".join(soap11(environ, keep))
    body = body.replace(b"xmlns:tns=", b"xmlns=").replace(b"<tns:", b"<").replace(b"</tns:", b"</")
    headers = [(k, v) for k, v in kept["headers"] if k.lower() != "content-length"]
    start_response(kept["status"], headers + [("Content-Length", str(len(body)))])
    return [body]


class Quiet(WSGIRequestHandler):
    def log_message(self, *args):
        pass


server = make_server("127.0.0.1", 0, app, handler_class=Quiet)
print(server.server_port, flush=True)
server.serve_forever()
