"""An FTP server for the tests: pyftpdlib on 127.0.0.1, port chosen by the
system and printed on the first line, one user with full rights on the root
folder, and a line "connect" for every control connection it takes.
Arguments: root, user, password, lifetime in seconds, then optional words:
"busy": every connection is turned away with 421 before the login;
"cp1251": commands (the login included), replies and name listings are
Windows-1251 text, as the controller's server has them, instead of UTF-8."""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, lifetime = sys.argv[1:5]
options = sys.argv[5:]
busy = "busy" in options
wire_encoding = "cp1251" if "cp1251" in options else "utf8"


class Handler(FTPHandler):
    auth_failed_timeout = 0

    def on_connect(self):
        print("connect", flush=True)

    def decode(self, line):
        return line.decode(wire_encoding, self.unicode_errors)

    def push(self, text):
        # The chat below FTPHandler sends bytes as they are.
        super(FTPHandler, self).push(text.encode(wire_encoding, self.unicode_errors))

    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        # Name listings are made as UTF-8 bytes.
        if cmd == "NLST" and wire_encoding != "utf8":
            data = data.decode("utf8").encode(wire_encoding, self.unicode_errors)
        super().push_dtp_data(data, isproducer, file, cmd)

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
