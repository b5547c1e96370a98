#!/usr/bin/env python3
"""End to end: the sample's project methods served as web services by a running qzdeskrun on
loopback, called by zeep (python3-zeep) from their WSDL. Exits 77 (skipped) without zeep.
   soapserver_run.py QZBUILD QZDESKRUN SAMPLE_SOURCE WORK_FOLDER"""
import datetime
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, free_port, post_soap  # noqa: E402

try:
    import zeep
    import zeep.exceptions
    import zeep.helpers
    import zeep.plugins
except ImportError:
    # The system's interpreter has the Debian package where another python3 comes first on PATH.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("skip: python3-zeep is not installed")
    sys.exit(77)

QZBUILD, QZDESKRUN, SAMPLE, WORK = sys.argv[1:5]
failures = []


def expect(what, expected, actual):
    if expected == actual:
        print("ok   " + what)
    else:
        print("FAIL %s: expected %r, got %r" % (what, expected, actual))
        failures.append(what)


def client(port, path="/qzwsdl/doc"):
    """A client of its own: a transport, so a connection, of its own too."""
    return zeep.Client("http://127.0.0.1:%d%s" % (port, path))


def answer(call):
    """The call's result, or its fault's text."""
    try:
        return call()
    except zeep.exceptions.Fault as fault:
        return "fault: " + fault.message


def fields(call):
    """The parts of the call's answer as a dict, or its fault's text."""
    result = answer(call)
    return result if isinstance(result, str) else dict(zeep.helpers.serialize_object(result))


def fault_of(call):
    try:
        call()
    except zeep.exceptions.Fault as fault:
        return fault.message
    except Exception as error:  # an answer that is no SOAP at all
        return "not a fault: %s" % error
    return "no fault"


ENVELOPE = ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:enc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><s:Body>%s</s:Body></s:Envelope>')


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "app"))
    source = os.path.join(WORK, "src")
    shutil.copytree(SAMPLE, source, ignore=shutil.ignore_patterns("tests"))
    port = free_port()
    with open(os.path.join(source, "settings.xml"), "w") as f:
        f.write('<preferences><web><standalone_server><configuration ip_address="127.0.0.1" port_number="%d" '
                'automatic_session_management="false"/></standalone_server></web></preferences>\n' % port)
    built = subprocess.run([QZBUILD, source, os.path.join(WORK, "app", "SoapServer.QZB")], capture_output=True, text=True)
    if built.returncode != 0:
        fail("qzbuild", built.stdout + built.stderr)
    log = open(os.path.join(WORK, "server.log"), "w+")
    server = subprocess.Popen([QZDESKRUN, "--web", str(port), os.path.join(WORK, "app", "SoapServer.QZB")],
                              stdout=log, stderr=subprocess.STDOUT)
    try:
        for _ in range(600):
            log.seek(0)
            if "web server listening" in log.read():
                break
            if server.poll() is not None:
                break
            time.sleep(0.1)
        else:
            fail("the server did not start")
        run(port)
    finally:
        server.terminate()
        try:
            server.wait(30)
        except subprocess.TimeoutExpired:
            server.kill()
        log.seek(0)
        output = log.read()
    if failures:
        fail("%d case(s) failed" % len(failures), output)
    print("soapserver: all cases passed")


def run(port):
    first, second = client(port), client(port)
    expect("a published method", 6.5, answer(lambda: first.service.soap_add(2.5, 4)))
    # A runtime error answers its own call's fault, and only that: another client's next call,
    # sent at once, gets its answer, not the same fault.
    expect("a runtime error answers a fault", "A problem occurred while executing the web service method.",
           fault_of(lambda: first.service.soap_broken(7)))
    expect("the next call of another client", 3.0, answer(lambda: second.service.soap_add(1, 2)))
    expect("the next call of the same client", 5.0, answer(lambda: first.service.soap_add(2, 3)))
    # Carriage returns come back as sent, alone and before a line feed.
    expect("carriage returns travel", "a\r\nb\rc", answer(lambda: first.service.soap_echo("a\r\nb\rc")))
    expect("a result XML cannot carry is a fault that names it",
           'The result "Quaz_arg0" holds U+0007, a character that XML cannot carry.',
           fault_of(lambda: first.service.soap_bell("ring")))
    # A document answer is literal: nothing in it claims the SOAP encoding.
    history = zeep.plugins.HistoryPlugin()
    literal = zeep.Client("http://127.0.0.1:%d/qzwsdl/doc" % port, plugins=[history])
    expect("a document answer", 2.0, answer(lambda: literal.service.soap_add(1, 1)))
    envelope = history.last_received["envelope"]
    expect("a document answer claims no encoding", [],
           [name for node in envelope.iter() for name in node.attrib if name.rsplit("}", 1)[-1] == "encodingStyle"])
    # An empty text is an empty text, in an array too, not a missing value.
    words = answer(lambda: first.service.soap_words())
    expect("an empty text item", ["a", "", "c"],
           zeep.helpers.serialize_object(words) if not isinstance(words, str) else words)
    # A method without inputs: zeep sends an empty Body, the action naming the method.
    expect("a method without inputs", "hello", answer(lambda: first.service.soap_hello()))
    # Array inputs, in the document form the WSDL describes: each call's items, and only those.
    expect("an array input", {"Quaz_arg0": 6, "count": 3},
           fields(lambda: first.service.soap_sum({"item": [1, 2, 3]})))
    expect("an array input, the next call", {"Quaz_arg0": 10, "count": 1},
           fields(lambda: second.service.soap_sum({"item": [10]})))
    expect("an array input sent empty", {"Quaz_arg0": 0, "count": 0},
           fields(lambda: first.service.soap_sum({"item": []})))
    # ... and as SOAP-encoded arrays, inline and referred to.
    inline = post_soap(port, "/qzsoap", ENVELOPE % ('<m:soap_sum xmlns:m="urn:t"><nums enc:arrayType="xsd:int[2]">'
                                              '<item>4</item><item>5</item></nums></m:soap_sum>'))
    expect("a SOAP-encoded array", True, '<Quaz_arg0 xsi:type="xsd:int">9</Quaz_arg0>' in inline)
    apart = post_soap(port, "/qzsoap", ENVELOPE % ('<m:soap_sum xmlns:m="urn:t"><nums href="#a1"/></m:soap_sum>'
                                             '<enc:Array id="a1" enc:arrayType="xsd:int[3]"><i>7</i><i>8</i>'
                                             '<i>9</i></enc:Array>'))
    expect("a SOAP-encoded array referred to", True, '<Quaz_arg0 xsi:type="xsd:int">24</Quaz_arg0>' in apart)
    # Text items keep every character, those past U+FFFF too, and their places: a nil item is an
    # empty text where it was sent (zeep sends none for None, the document item being optional).
    expect("text items past U+FFFF", {"Quaz_arg0": "\U0001D11Ex|", "count": 1},
           fields(lambda: first.service.soap_join({"item": ["\U0001D11Ex"]})))
    rpc_texts = post_soap(port, "/qzsoap", ENVELOPE % ('<m:soap_join xmlns:m="urn:t"><texts enc:arrayType="xsd:string[3]">'
                                                 '<item>\U0001D11Ex</item><item xsi:nil="true"/><item>z</item>'
                                                 '</texts></m:soap_join>'))
    expect("text items past U+FFFF and a nil one, RPC", True,
           '<Quaz_arg0 xsi:type="xsd:string">\U0001D11Ex||z|</Quaz_arg0>' in rpc_texts)
    # A number item that is not one, or that its kind cannot hold, is the call's fault, as a
    # scalar's is.
    for what, items in (("not a number", "<item>5</item><item>abc</item>"),
                        ("past the longint's range", "<item>2147483647</item><item>1</item><item>2147483648</item>")):
        bad = post_soap(port, "/qzsoap", ENVELOPE % ('<m:soap_sum xmlns:m="urn:t"><nums enc:arrayType="xsd:int[2]">'
                                               + items + '</nums></m:soap_sum>'))
        expect("an array item " + what + " is a fault", True, "Fault>" in bad and "Quaz_arg0" not in bad)
    # Outputs go as declared, whatever kind of value the method left in them.
    expect("outputs as declared", {"when": datetime.time(1, 2, 3), "half": 8, "echo": "5"},
           fields(lambda: first.service.soap_when("hello")))
    rpc = post_soap(port, "/qzsoap", ENVELOPE % '<m:soap_when xmlns:m="urn:t"><label>hi</label></m:soap_when>')
    for part in ('<when xsi:type="xsd:time">01:02:03</when>', '<half xsi:type="xsd:int">8</half>',
                 '<echo xsi:type="xsd:string">2</echo>'):
        expect("outputs as declared, RPC: " + part, True, part in rpc)


main()
