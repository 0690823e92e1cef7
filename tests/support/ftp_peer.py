"""An FTP server for the tests: pyftpdlib on 127.0.0.1, port chosen by the
system and printed on the first line, one user with full rights on the root
folder. Arguments: root, user, password, lifetime in seconds."""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, lifetime = sys.argv[1:5]
logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
threading.Timer(float(lifetime), server.close_all).start()
server.serve_forever(timeout=0.2)
