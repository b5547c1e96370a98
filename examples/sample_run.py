"""What the sample runners written in Python share: each puts this folder on its path."""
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
