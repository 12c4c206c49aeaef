"""A port whose connection attempts never complete.

The socket listens with the smallest backlog and is never accepted from; once the
service's own connections fill that backlog the kernel drops further connection
requests, so clients run into their connect time-out.
"""

import socket


class StallingPort:
    def __init__(self, host="127.0.0.1"):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind((host, 0))
        self._listener.listen(0)
        self.port = self._listener.getsockname()[1]
        self._fillers = []
        for _ in range(8):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            filler.connect_ex((host, self.port))
            self._fillers.append(filler)
