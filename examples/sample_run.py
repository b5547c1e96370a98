"""What the sample runners written in Python share: each puts this folder on its path."""
import base64
import hashlib
import hmac
import os
import random
import re
import socket
import subprocess
import sys
import urllib.error
import urllib.request


def fail(message, output=""):
    print("FAILED: " + message)
    if output:
        print(output)
    sys.exit(1)


def stop_left_running(*processes):
    """Kills what a failed run left running (None stands for one never started)."""
    for process in processes:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()


def start_server(qzserver, structure, *options):
    """qzserver on a free loopback port: the process, its port and its certificate's fingerprint."""
    server = subprocess.Popen([qzserver, structure, "--port", "0", *options],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    port = fingerprint = None
    while port is None or fingerprint is None:
        line = server.stdout.readline()
        if not line:
            fail("the server ended before listening", server.stderr.read())
        m = re.match(r"qzserver: listening on port (\d+) with TLS", line)
        if m:
            port = m.group(1)
        m = re.match(r"qzserver: certificate sha256 ([0-9a-f]{64})", line)
        if m:
            fingerprint = m.group(1)
    return server, port, fingerprint


def free_port():
    """A loopback port a server can take a moment later: outside the range the system hands out
    to outgoing connections (on a busy machine one may take a port freed there meanwhile), and
    free now for TCP and UDP."""
    low, high = 32768, 60999
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(n) for n in f.read().split())
    except (OSError, ValueError):
        pass
    rng = random.Random()
    for _ in range(1000):
        port = rng.randrange(10000, low) if low > 11000 else rng.randrange(high + 1, 65535)
        try:
            with socket.socket() as tcp, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
                tcp.bind(("127.0.0.1", port))
                udp.bind(("0.0.0.0", port))
            return port
        except OSError:
            continue
    fail("no free port outside the system's range")


def scram_keys(password, salt, iterations):
    """What a password gives for a salt and count (SCRAM-SHA-256): the client key, the stored key
    and the server key."""
    salted = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations, 32)
    client_key = hmac.new(salted, b"Client Key", hashlib.sha256).digest()
    return client_key, hashlib.sha256(client_key).digest(), hmac.new(salted, b"Server Key", hashlib.sha256).digest()


def password_hash_setting(password):
    """The settings' form of the SQL Administrator's password: its SCRAM-SHA-256 verifier, a
    fresh salt, 100,000 rounds (qzbuild moves it into the passwords file beside the structure)."""
    salt = os.urandom(16)
    _, stored_key, server_key = scram_keys(password, salt, 100000)
    return "scram-sha-256$100000$%s" % "$".join(base64.b64encode(b).decode() for b in (salt, stored_key, server_key))


def scram_login(ask, user, password):
    """A login at the SQL server that proves the password without sending it: the first step,
    then the proof; the last answer (None when the connection closed). ask(message) sends one
    message and returns the answer. The server's signature is checked: it proves that the server
    holds the user's verifier. A server whose own authentication method decides asks for the
    password instead, which it does over TLS only."""
    client_nonce = base64.b64encode(os.urandom(18)).decode()
    first = ask({"request": "login", "user": user, "client_nonce": client_nonce})
    if first and first.get("ok") and first.get("mechanism") == "password":
        # The application's own method decides and takes the password: asked over TLS only.
        return ask({"request": "login", "user": user, "password": password})
    if not first or not first.get("ok") or first.get("mechanism") != "scram-sha-256":
        return first
    client_key, stored_key, server_key = scram_keys(password, base64.b64decode(first["salt"]), first["iterations"])
    message = ("%s:%s" % (user, first["nonce"])).encode()
    signature = hmac.new(stored_key, message, hashlib.sha256).digest()
    proof = bytes(a ^ b for a, b in zip(client_key, signature))
    answer = ask({"request": "login", "user": user, "nonce": first["nonce"], "proof": base64.b64encode(proof).decode()})
    if answer and answer.get("ok"):
        expected = hmac.new(server_key, message, hashlib.sha256).digest()
        if base64.b64decode(answer.get("server_signature", "")) != expected:
            return {"ok": False, "error": {"message": "the server did not prove that it holds the verifier"}}
    return answer


def post_soap(port, path, envelope, action="a"):
    """The answer's body of a SOAP 1.1 request posted on loopback, a fault's as well."""
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=envelope.encode(),
                                     headers={"Content-Type": "text/xml; charset=UTF-8", "SOAPAction": '"%s"' % action})
    try:
        with urllib.request.urlopen(request, timeout=60) as answer:
            return answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.read().decode()
