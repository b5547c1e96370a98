#!/usr/bin/env python3
"""End to end: the sample's project methods served as web services by a running qzdeskrun on
loopback, called by zeep (python3-zeep) from their WSDL. Exits 77 (skipped) without zeep.
   soapserver_run.py QZBUILD QZDESKRUN SAMPLE_SOURCE WORK_FOLDER"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from sample_run import fail, free_port  # noqa: E402

try:
    import zeep
    import zeep.exceptions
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


def fault_of(call):
    try:
        call()
    except zeep.exceptions.Fault as fault:
        return fault.message
    except Exception as error:  # an answer that is no SOAP at all
        return "not a fault: %s" % error
    return "no fault"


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


main()
