"""What the sample runners written in Python share: each puts this folder on its path."""
import base64
import hashlib
import os
import random
import socket
import sys
import urllib.error
import urllib.request


def fail(message, output=""):
    print("FAILED: " + message)
    if output:
        print(output)
    sys.exit(1)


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


def password_hash_setting(password):
    """The settings' form of a password digest: PBKDF2-SHA256, a fresh salt, 100,000 rounds."""
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, 100000, 32)
    return "pbkdf2-sha256$100000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(digest).decode())


def post_soap(port, path, envelope, action="a"):
    """The answer's body of a SOAP 1.1 request posted on loopback, a fault's as well."""
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=envelope.encode(),
                                     headers={"Content-Type": "text/xml; charset=UTF-8", "SOAPAction": '"%s"' % action})
    try:
        with urllib.request.urlopen(request, timeout=60) as answer:
            return answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.read().decode()
