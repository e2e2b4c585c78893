#!/usr/bin/python3
"""Local servers for the URL tests, all on 127.0.0.1 on ports the system picks.

    test_servers.py start DIR    start them in the background, serving DIR/root;
                                 returns once they accept connections
    test_servers.py stop DIR     stop them and remove DIR

Servers: http, https (a certificate for 127.0.0.1 made now and signed by a
test certificate authority, DIR/ca.pem), https_untrusted (a self-signed
certificate that nothing trusts) and ftp (anonymous, read-only). DIR/servers.txt
holds one "name base-url" line for each, a line "down base-url" for a
port where nothing listens, and a line "silent base-url" for a port whose
queue of connections is full, so that a connection to it never completes. The HTTP servers also answer
/redirect?to=URL with a 302 to URL and /status/N with status N, and
misbehave on purpose at these paths (with any ending, such as /drip.cal),
each for at most a minute and only until the client leaves:
    /endless     a body without end, as fast as it can be taken
    /claims/N    a Content-Length of N, then nothing
    /drip        a Content-Length of 1000, then one byte a second
    /stall       a Content-Length of 1000, 10 bytes, then nothing
    /cut         a Content-Length of 100000, 1000 bytes, then the end
Left running, the servers stop by themselves after an hour.

Needs Debian's python3-pyftpdlib and openssl: run it with /usr/bin/python3.
"""
import functools
import http.server
import logging
import os
import select
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LIFETIME_SECONDS = 3600
MISBEHAVE_SECONDS = 60
START_TIMEOUT_SECONDS = 30
HOST = "127.0.0.1"


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        stem = os.path.splitext(parts.path)[0]
        if parts.path == "/redirect":
            target = urllib.parse.parse_qs(parts.query).get("to", [""])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif parts.path.startswith("/status/"):
            body = b"status page"
            self.send_response(int(parts.path[len("/status/"):]))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif stem in MISBEHAVIOURS or stem.startswith("/claims/"):
            self.misbehave(stem)
        else:
            super().do_GET()

    def misbehave(self, path):
        """Answers one of the misbehaving paths, for at most
        MISBEHAVE_SECONDS; a client that leaves ends it sooner."""
        deadline = time.monotonic() + MISBEHAVE_SECONDS
        if path.startswith("/claims/"):
            length, action = int(path[len("/claims/"):]), "hold"
        else:
            length, action = MISBEHAVIOURS[path]
        self.send_response(200)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        try:
            if action == "flood":
                block = bytes(1 << 20)
                while time.monotonic() < deadline:
                    self.wfile.write(block)
            elif action == "drip":
                while time.monotonic() < deadline and self.client_waits(1.0):
                    self.wfile.write(b"x")
                    self.wfile.flush()
            elif action in ("stall", "hold"):
                if action == "stall":
                    self.wfile.write(bytes(10))
                    self.wfile.flush()
                while time.monotonic() < deadline and self.client_waits(1.0):
                    pass
            elif action == "cut":
                self.wfile.write(bytes(1000))
        except OSError:
            pass  # the client left
        self.close_connection = True

    def client_waits(self, seconds):
        """Waits up to seconds; False once the client has closed its end."""
        readable, _, _ = select.select([self.connection], [], [], seconds)
        if readable:
            try:
                # Below TLS, if any: only whether the peer closed counts.
                data = socket.socket.recv(self.connection, 1, socket.MSG_PEEK)
            except OSError:
                return False
            if not data:
                return False
            time.sleep(seconds)  # bytes the client sent: none are expected
        return True


# Path: (announced length or None, what follows the headers).
MISBEHAVIOURS = {
    "/endless": (None, "flood"),
    "/drip": (1000, "drip"),
    "/stall": (1000, "stall"),
    "/cut": (100000, "cut"),
}


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(state):
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    path = functools.partial(os.path.join, state)
    openssl("req", "-x509", *key, "-keyout", path("ca.key"), "-out", path("ca.pem"),
            "-days", "2", "-subj", "/CN=ruzivoz test authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *key, "-keyout", path("server.key"), "-out", path("server.csr"),
            "-subj", "/CN=" + HOST)
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:%s\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n" % HOST)
    openssl("x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"),
            "-CAkey", path("ca.key"), "-CAcreateserial", "-days", "2",
            "-extfile", path("server.ext"), "-out", path("server.pem"))
    openssl("req", "-x509", *key, "-keyout", path("untrusted.key"),
            "-out", path("untrusted.pem"), "-days", "2", "-subj", "/CN=" + HOST,
            "-addext", "subjectAltName=IP:" + HOST)


class BusyHTTPServer(http.server.ThreadingHTTPServer):
    # Many tests run at once against one server. With the default queue of 5,
    # connections beyond it lose their first SYN and wait a second for the
    # retry, which a client with a one-second connect timeout reports as a
    # timeout that the test never asked for.
    request_queue_size = 128


def http_server(root, certificate=None, key=None):
    server = BusyHTTPServer((HOST, 0), functools.partial(Handler, directory=root))
    if certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        # The handshake is left to the request's own thread, so that a slow
        # one holds up no other connection.
        server.socket = context.wrap_socket(
            server.socket, server_side=True, do_handshake_on_connect=False)
    return server, server.serve_forever


def ftp_server(root):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer

    logging.getLogger("pyftpdlib").addHandler(logging.NullHandler())
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)
    handler = type("TestFTPHandler", (FTPHandler,), {"authorizer": authorizer})
    server = ThreadedFTPServer((HOST, 0), handler)
    return server, functools.partial(server.serve_forever, handle_exit=False)


def silent_port():
    """A listening socket that accepts nothing and has its queue filled, so
    that further connections to it wait for ever; kept open by the caller."""
    listener = socket.socket()
    listener.bind((HOST, 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    held = [listener]
    for _ in range(2):
        filler = socket.socket()
        filler.setblocking(False)
        filler.connect_ex((HOST, port))
        held.append(filler)
    return port, held


def free_port():
    with socket.socket() as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def serve(state, root):
    """Runs in the background process until stopped or its lifetime ends."""
    # Only this thread takes the stop signal: the server threads inherit the mask.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    path = functools.partial(os.path.join, state)
    servers = {
        "http": http_server(root),
        "https": http_server(root, path("server.pem"), path("server.key")),
        "https_untrusted": http_server(root, path("untrusted.pem"), path("untrusted.key")),
        "ftp": ftp_server(root),
    }
    lines = []
    for name, (server, run) in servers.items():
        port = server.socket.getsockname()[1]
        scheme = "ftp" if name == "ftp" else name.split("_")[0]
        lines.append("%s %s://%s:%d/\n" % (name, scheme, HOST, port))
        threading.Thread(target=run, daemon=True).start()
    lines.append("down http://%s:%d/\n" % (HOST, free_port()))
    port, silent_sockets = silent_port()  # held open until the process ends
    lines.append("silent http://%s:%d/\n" % (HOST, port))
    with open(path("servers.tmp"), "w") as out:
        out.writelines(lines)
    os.replace(path("servers.tmp"), path("servers.txt"))
    signal.sigtimedwait({signal.SIGTERM}, LIFETIME_SECONDS)
    os._exit(0)


def start(state):
    stop_servers(state)
    root = os.path.join(state, "root")
    os.makedirs(root)
    # The tests may run as another user (Windows programs under Wine do).
    os.chmod(root, 0o777)
    make_certificates(state)
    child = os.fork()
    if child == 0:
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        log = os.open(os.path.join(state, "servers.log"), os.O_WRONLY | os.O_CREAT, 0o644)
        os.dup2(null, 0)
        os.dup2(null, 1)
        os.dup2(log, 2)
        try:
            serve(state, root)
        finally:
            os._exit(1)
    with open(os.path.join(state, "servers.pid"), "w") as out:
        out.write("%d\n" % child)
    deadline = time.monotonic() + START_TIMEOUT_SECONDS
    while not os.path.exists(os.path.join(state, "servers.txt")):
        finished, status = os.waitpid(child, os.WNOHANG)
        if finished or time.monotonic() > deadline:
            sys.exit("the test servers did not start; see " +
                     os.path.join(state, "servers.log"))
        time.sleep(0.05)


def stop_servers(state):
    try:
        with open(os.path.join(state, "servers.pid")) as pid_file:
            pid = int(pid_file.read())
    except (OSError, ValueError):
        pid = None
    if pid and serving(pid, state):
        try:
            os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + 10
            while serving(pid, state) and time.monotonic() < deadline:
                time.sleep(0.02)
            if serving(pid, state):
                os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    shutil.rmtree(state, ignore_errors=True)


def serving(pid, state):
    """True while pid is the server process of state. One that has ended but
    waits for the system to collect it counts as ended, and a process that
    took the number over later is not ours."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            arguments = cmdline.read().split(b"\0")
        with open("/proc/%d/stat" % pid) as stat:
            ended = stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return False
    names = [os.path.abspath(os.fsdecode(argument)) for argument in arguments if argument]
    return not ended and state in names and any(
        name.endswith("test_servers.py") for name in names)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    state = os.path.abspath(sys.argv[2])
    if sys.argv[1] == "start":
        start(state)
    else:
        stop_servers(state)


if __name__ == "__main__":
    main()
