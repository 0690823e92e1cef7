"""An FTP server for the tests: pyftpdlib on 127.0.0.1, port chosen by the
system and printed on the first line, one user with full rights on the root
folder, and a line "connect" for every control connection it takes.
Arguments: root, user, password, lifetime in seconds, and optionally the mode
"busy": every connection is turned away with 421 before the login."""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, lifetime = sys.argv[1:5]
busy = sys.argv[5:6] == ["busy"]


class Handler(FTPHandler):
    auth_failed_timeout = 0

    def on_connect(self):
        print("connect", flush=True)

    def handle(self):
        if not busy:
            super().handle()
            return
        self.on_connect()
        self.respond("421 Service not available.")
        self.close_when_done()


logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
threading.Timer(float(lifetime), server.close_all).start()
server.serve_forever(timeout=0.2)
