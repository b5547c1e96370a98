"""What the sample runners written in Python share: each puts this folder on its path."""
import base64
import hashlib
import os
import socket
import sys


def fail(message, output=""):
    print("FAILED: " + message)
    if output:
        print(output)
    sys.exit(1)


def free_port():
    """A loopback port free at the time of asking."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def password_hash_setting(password):
    """The settings' form of a password digest: PBKDF2-SHA256, a fresh salt, 100,000 rounds."""
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, 100000, 32)
    return "pbkdf2-sha256$100000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(digest).decode())
